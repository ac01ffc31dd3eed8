// CObjectBlock<T>: room for a run of objects of one type in one block of
// memory, reused from run to run: the objects of one received list that
// live for one notification only (a container with caching off), so that a
// list costs no allocation once the block is large enough. Reserve makes
// room for a run while none lives; Make builds the next object in place;
// Release destroys every object of the run.
//
// Ownership: the block owns its memory and the objects it made until
// Release. Application thread only, like its container.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <utility>

template <typename T>
class CObjectBlock {
 public:
  CObjectBlock() = default;
  CObjectBlock(const CObjectBlock&) = delete;
  CObjectBlock& operator=(const CObjectBlock&) = delete;
  ~CObjectBlock() {
    Release();
    Free();
  }

  // Whether objects of a run live in the block.
  bool InUse() const { return live_ != 0; }
  size_t GetCapacity() const { return capacity_; }
  // Whether the object is one of the run's.
  bool Holds(const T* object) const {
    return live_ != 0 && std::less_equal<const T*>()(storage_, object) &&
           std::less<const T*>()(object, storage_ + live_);
  }

  // Room for count objects; only while none lives (a larger block replaces
  // the old one, which is never smaller than half the new).
  void Reserve(size_t count) {
    if (count <= capacity_ || live_ != 0) return;
    size_t capacity = capacity_ * 2 > count ? capacity_ * 2 : count;
    Free();
    storage_ = static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t(alignof(T))));
    capacity_ = capacity;
  }
  // The next object, built with the arguments; null when the block is full.
  template <typename... Args>
  T* Make(Args&&... args) {
    if (live_ == capacity_) return nullptr;
    T* object = new (storage_ + live_) T(std::forward<Args>(args)...);
    ++live_;
    return object;
  }
  // Destroys every object of the run, last first; the block is kept for
  // the next run unless it holds more than keep objects.
  void Release(size_t keep = static_cast<size_t>(-1)) {
    while (live_ != 0) storage_[--live_].~T();
    if (capacity_ > keep) Free();
  }

 private:
  void Free() {
    if (storage_) ::operator delete(storage_, std::align_val_t(alignof(T)));
    storage_ = nullptr;
    capacity_ = 0;
  }

  T* storage_ = nullptr;
  size_t capacity_ = 0;
  size_t live_ = 0;
};
