// CObjectMap<K,T>: a map from key to T pointer in ascending key order
// (unsigned for unsigned keys, signed for signed ones), with one cursor.
// The map does not own what it points to, except through DeleteKey and
// DeleteAll, which delete the objects.
//
// The cursor is the entry last returned by GetHead or GetNext, or none;
// removing that entry, or emptying the map, clears it. A copy starts without
// a cursor.
//
// One thread at a time (whoever owns the map).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "foundation/node_pool.h"

template <typename K, typename T>
class CObjectMap {
  // The entries' nodes come from the map's own pool: a map of many
  // objects costs no allocation per entry.
  using Allocator = CNodePoolAllocator<std::pair<const K, T*>>;
  using Entries = std::map<K, T*, std::less<K>, Allocator>;

 public:
  using const_iterator = typename Entries::const_iterator;

  CObjectMap() : entries_(Allocator(&pool_)) {}
  CObjectMap(const CObjectMap& other) : entries_(other.entries_.begin(), other.entries_.end(), Allocator(&pool_)) {}
  CObjectMap& operator=(const CObjectMap& other) {
    if (this != &other) {
      entries_ = other.entries_;
      has_cursor_ = false;
    }
    return *this;
  }
  virtual ~CObjectMap() = default;

  uint32_t GetCount() const { return static_cast<uint32_t>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }

  T* GetHead() {
    if (entries_.empty()) return nullptr;
    cursor_ = entries_.begin();
    has_cursor_ = true;
    return cursor_->second;
  }

  // The object of the next larger key after the cursor; null at the end
  // (where the cursor then stays) or without a cursor.
  T* GetNext() {
    if (!has_cursor_ || cursor_ == entries_.end()) return nullptr;
    ++cursor_;
    return cursor_ != entries_.end() ? cursor_->second : nullptr;
  }

  T* Find(const K& key) const {
    auto it = entries_.find(key);
    return it != entries_.end() ? it->second : nullptr;
  }

  // An earlier pointer under the key is replaced, not deleted.
  void SetAt(const K& key, T* object) { entries_[key] = object; }

  // Erases the entry; the object is not deleted.
  bool Remove(const K& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    Erase(it);
    return true;
  }

  // Deletes the object stored under the key and erases the entry.
  bool DeleteKey(const K& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    T* object = it->second;
    Erase(it);
    delete object;
    return true;
  }

  void RemoveAll() {
    entries_.clear();
    has_cursor_ = false;
  }

  // Deletes every non-null object in key order, then erases all entries.
  void DeleteAll() {
    Entries doomed(std::move(entries_));
    entries_.clear();
    has_cursor_ = false;
    for (auto& entry : doomed) delete entry.second;
  }

  // Plain iteration that leaves the cursor alone.
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  void Erase(typename Entries::iterator it) {
    if (has_cursor_ && cursor_ == it) has_cursor_ = false;
    entries_.erase(it);
  }

  CNodePool pool_;
  Entries entries_;
  typename Entries::iterator cursor_;
  bool has_cursor_ = false;
};
