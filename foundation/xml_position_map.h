// A numbered position map of an XML document: remembered cursors by name in
// a hash table whose bucket count is fixed when the map is created. The
// bucket of a name is the sum of its bytes as signed 8-bit values, in 32-bit
// unsigned arithmetic, modulo the bucket count. Owned by its document; one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CXmlPositionMap {
 public:
  // Entry flags.
  static constexpr uint32_t kMain = 1;
  static constexpr uint32_t kChild = 2;
  static constexpr uint32_t kInUse = 4;
  static constexpr uint32_t kLast = 8;

  explicit CXmlPositionMap(int buckets);
  int bucket_count() const { return static_cast<int>(buckets_.size()); }
  // Stores or overwrites the entry of name; flags is kMain, kChild or 0.
  void Set(const char* name, int32_t element, uint32_t flags);
  bool Get(const char* name, int32_t* element, uint32_t* flags) const;
  // Deletes every entry for which released(element) is true.
  template <typename Released>
  void Forget(Released released) {
    for (auto& bucket : buckets_)
      for (Entry& e : bucket)
        if ((e.flags & kInUse) && released(e.element)) {
          e.flags &= kLast;
          e.name.clear();
        }
  }

 private:
  struct Entry {
    std::string name;
    int32_t element;
    uint32_t flags;
  };
  size_t Bucket(const char* name) const;
  std::vector<std::vector<Entry>> buckets_;
};
