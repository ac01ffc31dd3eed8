/*
 * Segmented storage for element records: a table of pointers to blocks whose records start out
 * zeroed. Grow extends only the tail, so a record keeps its index, though its address may change.
 * Reserve repeats Grow until the requested count is there, and CopyFrom empties the index,
 * reserves and then copies block by block. They share one invariant: each segment before the last
 * is full, so allocated_ alone tells how far the last one reaches.
 */
#include "foundation/xml_element_index.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int32_t kMaxRecords = 0x7FFFFFFF;
}

CXmlElementIndex::~CXmlElementIndex() { Free(); }

void CXmlElementIndex::Free() {
  for (int32_t s = 0; s < segment_count_; ++s) free(segments_[s]);
  free(segments_);
  segments_ = nullptr;
  segment_count_ = 0;
  segment_capacity_ = 0;
  allocated_ = 0;
}

bool CXmlElementIndex::Grow(int32_t count) {
  if (count <= allocated_) return true;
  if (count < 0 || count > kMaxRecords) return false;
  int32_t last = segment_count_ - 1;
  // With 70,000 records in two segments, last is 1 and in_last is 70,000 - 65,536 = 4,464.
  int32_t in_last = last < 0 ? 0 : allocated_ - last * kSegmentSize;
  if (last >= 0 && in_last < kSegmentSize) {
    // Grow the partly allocated last segment, at most to its full size.
    int32_t want = count - last * kSegmentSize;
    if (want > kSegmentSize) want = kSegmentSize;
    void* grown = realloc(segments_[last], static_cast<size_t>(want) * sizeof(XmlElementRecord));
    if (!grown) return false;
    segments_[last] = static_cast<XmlElementRecord*>(grown);
    // realloc leaves the added bytes undefined; calloc does the zeroing for a new segment.
    memset(segments_[last] + in_last, 0, static_cast<size_t>(want - in_last) * sizeof(XmlElementRecord));
    allocated_ = last * kSegmentSize + want;
    if (allocated_ >= count || want < kSegmentSize) return true;
    // The request reaches into the next segment: the step ends with the
    // completed segment.
    return true;
  }
  // A new segment, cut to the end of that segment.
  int32_t segment = segment_count_;
  if (segment >= segment_capacity_) {
    // The pointer table grows through 4, 12 and 28 entries, so few segments cost a realloc of it.
    int32_t capacity = segment * 2 + 4;
    void* grown = realloc(segments_, static_cast<size_t>(capacity) * sizeof(XmlElementRecord*));
    if (!grown) return false;
    segments_ = static_cast<XmlElementRecord**>(grown);
    segment_capacity_ = capacity;
  }
  int64_t want64 = static_cast<int64_t>(count) - static_cast<int64_t>(segment) * kSegmentSize;
  int32_t want = want64 > kSegmentSize ? kSegmentSize : static_cast<int32_t>(want64);
  void* block = calloc(static_cast<size_t>(want), sizeof(XmlElementRecord));
  if (!block) return false;
  segments_[segment] = static_cast<XmlElementRecord*>(block);
  segment_count_ = segment + 1;
  allocated_ = segment * kSegmentSize + want;
  return true;
}

bool CXmlElementIndex::Reserve(int32_t count) {
  while (allocated_ < count) {
    int32_t before = allocated_;
    // The comparison with before ends the loop should a step succeed without adding records.
    if (!Grow(count) || allocated_ == before) return false;
  }
  return true;
}

bool CXmlElementIndex::CopyFrom(const CXmlElementIndex& other, int32_t count) {
  if (count > other.allocated_) count = other.allocated_;
  // The old records go first, so a failed Reserve does not bring them back.
  Free();
  if (!Reserve(count)) return false;
  for (int32_t done = 0; done < count;) {
    int32_t segment = done >> kSegmentBits;
    int32_t n = count - done;
    if (n > kSegmentSize) n = kSegmentSize;
    memcpy(segments_[segment], other.segments_[segment], static_cast<size_t>(n) * sizeof(XmlElementRecord));
    done += n;
  }
  return true;
}
