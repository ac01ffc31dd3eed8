// CObjectVector<T>: an ordered list of T pointers with one built-in cursor.
// The vector does not own what it points to: destroying or emptying it
// leaves the objects alive, only DeleteAll deletes them.
//
// The cursor is a position from 0 to the count (the count meaning: at the
// end), or none. Cursor operations leave it on the element they returned.
// Adding keeps the position; removing keeps the number, so that the cursor
// then stands on whatever element now has that position (at the end when the
// number is now the count, none when it is past it); emptying clears it. A
// copy starts without a cursor.
//
// One thread at a time (whoever owns the list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class CObjectVector {
 public:
  using const_iterator = typename std::vector<T*>::const_iterator;

  CObjectVector() = default;
  CObjectVector(const CObjectVector& other) : elements_(other.elements_) {}
  CObjectVector& operator=(const CObjectVector& other) {
    if (this != &other) {
      elements_ = other.elements_;
      cursor_ = kNoCursor;
    }
    return *this;
  }
  virtual ~CObjectVector() = default;

  uint32_t GetCount() const { return static_cast<uint32_t>(elements_.size()); }
  bool IsEmpty() const { return elements_.empty(); }

  T* GetHead() {
    if (elements_.empty()) return nullptr;
    cursor_ = 0;
    return elements_[0];
  }

  T* GetTail() {
    if (elements_.empty()) return nullptr;
    cursor_ = elements_.size() - 1;
    return elements_[cursor_];
  }

  // With a start object the cursor first goes to its first place (to the end,
  // with a null result, when it is absent); then one step on.
  T* GetNext(T* start = nullptr) {
    if (start && !PlaceOn(start)) return nullptr;
    if (cursor_ == kNoCursor || cursor_ >= elements_.size()) return nullptr;
    ++cursor_;
    return cursor_ < elements_.size() ? elements_[cursor_] : nullptr;
  }

  // The mirror of GetNext; on the first element (or without a cursor) the
  // result is null and the cursor stays; from the end it gives the last.
  T* GetPrevious(T* start = nullptr) {
    if (start && !PlaceOn(start)) return nullptr;
    if (cursor_ == kNoCursor || cursor_ == 0) return nullptr;
    if (cursor_ > elements_.size()) cursor_ = elements_.size();
    --cursor_;
    return elements_[cursor_];
  }

  T* GetAt(uint32_t index) {
    if (index >= elements_.size()) return nullptr;
    cursor_ = index;
    return elements_[index];
  }

  // With unique: false, and nothing changed, when the pointer is present.
  bool Add(T* object, bool unique = false) {
    if (unique && IndexOf(object) != kNoCursor) return false;
    elements_.push_back(object);
    return true;
  }

  void Append(const CObjectVector& other) {
    if (&other == this) {
      std::vector<T*> copy(other.elements_);
      elements_.insert(elements_.end(), copy.begin(), copy.end());
      return;
    }
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
  }

  // Removes the first equal pointer; the object is not deleted.
  bool Remove(T* object) {
    size_t at = IndexOf(object);
    if (at == kNoCursor) return false;
    elements_.erase(elements_.begin() + static_cast<ptrdiff_t>(at));
    if (cursor_ != kNoCursor && cursor_ > elements_.size()) cursor_ = kNoCursor;
    return true;
  }

  void RemoveAll() {
    elements_.clear();
    cursor_ = kNoCursor;
  }

  // Deletes every non-null element in order, then empties the vector. The
  // vector is emptied first so that a destructor sees no dangling entries.
  void DeleteAll() {
    std::vector<T*> doomed;
    doomed.swap(elements_);
    cursor_ = kNoCursor;
    for (T* object : doomed) delete object;
  }

  void Reserve(uint32_t count) { elements_.reserve(count); }
  // Empties the list and gives its storage back when it holds room for
  // more than keep elements.
  void RemoveAllKeeping(uint32_t keep) {
    RemoveAll();
    if (elements_.capacity() > keep) std::vector<T*>().swap(elements_);
  }
  // Exchanges the elements (and so the storage) with another list; both
  // cursors are cleared.
  void Swap(CObjectVector& other) {
    elements_.swap(other.elements_);
    cursor_ = kNoCursor;
    other.cursor_ = kNoCursor;
  }

  // Plain iteration that leaves the cursor alone.
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }
  T* operator[](size_t index) const { return elements_[index]; }

 private:
  static constexpr size_t kNoCursor = static_cast<size_t>(-1);

  size_t IndexOf(const T* object) const {
    for (size_t i = 0; i < elements_.size(); ++i)
      if (elements_[i] == object) return i;
    return kNoCursor;
  }

  bool PlaceOn(const T* start) {
    size_t at = IndexOf(start);
    cursor_ = at == kNoCursor ? elements_.size() : at;
    return at != kNoCursor;
  }

  std::vector<T*> elements_;
  size_t cursor_ = kNoCursor;
};
