/*
 * Keeps cursors in bucket vectors whose entries are reused, not erased: an entry counts only while
 * kInUse is set. Set overwrites the live entry of a name, else fills the first free slot, else
 * grows the bucket; Get searches the same bucket.
 */
#include "foundation/xml_position_map.h"

#include <cstring>

CXmlPositionMap::CXmlPositionMap(int buckets) : buckets_(static_cast<size_t>(buckets > 0 ? buckets : 1)) {}

size_t CXmlPositionMap::Bucket(const char* name) const {
  uint32_t sum = 0;
  for (const char* p = name; *p; ++p) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return sum % buckets_.size();
}

void CXmlPositionMap::Set(const char* name, int32_t element, uint32_t flags) {
  std::vector<Entry>& bucket = buckets_[Bucket(name)];
  Entry* free_entry = nullptr;
  for (Entry& e : bucket) {
    if ((e.flags & kInUse) && e.name == name) {
      e.element = element;
      e.flags = (e.flags & kLast) | kInUse | flags;
      return;
    }
    // The scan goes on past a free slot, because Forget leaves holes and the live entry of this
    // name may lie behind one; stopping here would store the name twice.
    if (!(e.flags & kInUse) && !free_entry) free_entry = &e;
  }
  if (!free_entry) {
    // A bucket starts with room for 2 entries and grows to 2c + 10.
    size_t c = bucket.size();
    size_t grown = c == 0 ? 2 : 2 * c + 10;
    if (c) bucket[c - 1].flags &= ~kLast;
    bucket.resize(grown, Entry{std::string(), 0, 0});
    bucket[grown - 1].flags = kLast;
    // Taken only after the resize, which may move the entries.
    free_entry = &bucket[c];
  }
  free_entry->name = name;
  free_entry->element = element;
  free_entry->flags = (free_entry->flags & kLast) | kInUse | flags;
}

bool CXmlPositionMap::Get(const char* name, int32_t* element, uint32_t* flags) const {
  const std::vector<Entry>& bucket = buckets_[Bucket(name)];
  for (const Entry& e : bucket) {
    if ((e.flags & kInUse) && e.name == name) {
      *element = e.element;
      *flags = e.flags & (kMain | kChild);
      return true;
    }
  }
  return false;
}
