// The element index of an XML document: records of eight 32-bit words, one
// per element, in segments of 65,536 records. Index 0 is the document record.
// A record holds offsets into the document text and links to its relatives;
// nothing of the text is copied.
//
// Growth follows one rule: the last segment is only as large as the records
// it holds and is reallocated when it grows; moving on into the next segment
// first completes the partly allocated one, and one growth adds at most one
// segment. Allocation failure leaves the index as it was.
//
// Owned by one CXmlDocument; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct XmlElementRecord {
  int32_t start;             // offset of the "<" of the start tag
  int32_t length;            // to the end of the end tag, or of the start tag when there is none
  uint32_t tag_lengths;      // bits 21-0 start-tag length, bits 31-22 end-tag length
  uint32_t state;            // bits 15-0 level, then the state bits below
  int32_t parent;            // 0 for top-level elements
  int32_t first_child;       // 0 = none
  int32_t next_sibling;      // 0 = last; released records are chained through it
  int32_t previous_sibling;  // in the first child: the last child

  static constexpr uint32_t kMaxStartTagLength = 0x3FFFFF;
  static constexpr uint32_t kMaxEndTagLength = 0x3FF;
  static constexpr uint32_t kMaxLevel = 0xFFFF;
  static constexpr uint32_t kLevelMask = 0xFFFF;
  static constexpr uint32_t kReleased = 0x20000;
  static constexpr uint32_t kFirstChild = 0x80000;
  static constexpr uint32_t kUnended = 0x100000;
  static constexpr uint32_t kProblem = 0x200000;      // the content holds a well-formedness problem
  static constexpr uint32_t kPassProblem = 0x800000;  // on the record an indexing pass began with
  static constexpr uint32_t kUserBits = 0x0F000000;

  uint32_t StartTagLength() const { return tag_lengths & kMaxStartTagLength; }
  uint32_t EndTagLength() const { return tag_lengths >> 22; }
  // Callers check the limits first; the fields never spill into each other.
  void SetTagLengths(uint32_t start_tag, uint32_t end_tag) {
    tag_lengths = (start_tag & kMaxStartTagLength) | ((end_tag & kMaxEndTagLength) << 22);
  }
  uint32_t Level() const { return state & kLevelMask; }
  void SetLevel(uint32_t level) { state = (state & ~kLevelMask) | (level & kLevelMask); }
  bool IsEmpty() const { return StartTagLength() == static_cast<uint32_t>(length); }
  int32_t End() const { return start + length; }
  int32_t ContentStart() const { return start + static_cast<int32_t>(StartTagLength()); }
  int32_t ContentLength() const {
    return length - static_cast<int32_t>(StartTagLength()) - static_cast<int32_t>(EndTagLength());
  }
};
static_assert(sizeof(XmlElementRecord) == 32, "an element record is eight 32-bit words");

class CXmlElementIndex {
 public:
  static constexpr int32_t kSegmentBits = 16;
  static constexpr int32_t kSegmentSize = 1 << kSegmentBits;
  static constexpr int32_t kSegmentMask = kSegmentSize - 1;

  CXmlElementIndex() = default;
  ~CXmlElementIndex();
  CXmlElementIndex(const CXmlElementIndex&) = delete;
  CXmlElementIndex& operator=(const CXmlElementIndex&) = delete;

  // Records allocated (valid indexes are 0 .. Allocated() - 1).
  int32_t Allocated() const { return allocated_; }
  // One growth step towards count records (at most one more segment).
  // False when memory ran out or count is beyond the index's range.
  bool Grow(int32_t count);
  // Grows step by step until count records are allocated.
  bool Reserve(int32_t count);
  void Free();
  // Copies records 0 .. count - 1 of other (which must hold them).
  bool CopyFrom(const CXmlElementIndex& other, int32_t count);

  XmlElementRecord& operator[](int32_t i) { return segments_[i >> kSegmentBits][i & kSegmentMask]; }
  const XmlElementRecord& operator[](int32_t i) const { return segments_[i >> kSegmentBits][i & kSegmentMask]; }

 private:
  XmlElementRecord** segments_ = nullptr;
  int32_t segment_count_ = 0;     // segments allocated
  int32_t segment_capacity_ = 0;  // entries of segments_
  int32_t allocated_ = 0;         // records allocated
};
