/*
 * Keeps one bit per point beside a segment record and carries those bits through creation,
 * editing, copying and the binary and parameter forms. New bytes are put in place through Take,
 * which ties the length to the buffer, and ByteOf checks single points against that length. A
 * binary read fills read_bits_ first and CommitExtra then moves it over, so a read that fails
 * leaves the held bitmask as it was.
 */
#include "managers/track/track_segment.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr CRecordField::Use kReadWrite = CRecordField::kReadWrite;
constexpr CRecordField::Use kWriteOnly = CRecordField::kWriteOnly;
constexpr const char* kBitmaskKey = "bitmaskdata";

// Null when the bytes cannot be had: a bitmask that is not there is a
// refusal every reader already handles.
std::unique_ptr<uint8_t[]> NewBytes(size_t n) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]); }

}  // namespace

// The segment's reader takes "systemsetupid" but not "id".
const CRecordField CTMSegmentRow::kFields[12] = {
    {"id", 0x1, offsetof(qbx_segment_t, id), CRecordField::kU32, kWriteOnly},
    {"systemsetupid", 0x2, offsetof(qbx_segment_t, systemsetupid), CRecordField::kU32},
    {"loopid1", 0x4, offsetof(qbx_segment_t, loopid1), CRecordField::kU32},
    {"loopid2", 0x8, offsetof(qbx_segment_t, loopid2), CRecordField::kU32},
    {"flags", 0x10, offsetof(qbx_segment_t, flags), CRecordField::kU32},
    {"length", 0x20, offsetof(qbx_segment_t, length), CRecordField::kI64},
    {"bitmaskx", 0x40, offsetof(qbx_segment_t, bitmaskx), CRecordField::kU16},
    {"bitmasky", 0x80, offsetof(qbx_segment_t, bitmasky), CRecordField::kU16},
    {"bitmaskwidth", 0x100, offsetof(qbx_segment_t, bitmaskwidth), CRecordField::kU16},
    {"bitmaskheight", 0x200, offsetof(qbx_segment_t, bitmaskheight), CRecordField::kU16},
    {"name", 0x800, offsetof(qbx_segment_t, name), CRecordField::kText, kReadWrite, sizeof(qbx_segment_t::name)},
    {"description", 0x1000, offsetof(qbx_segment_t, description), CRecordField::kText, kReadWrite,
     sizeof(qbx_segment_t::description)},
};

void CTMSegmentRow::SetDefaults(qbx_segment_t& record) {
  record.loopid1 = kNone;
  record.loopid2 = kNone;
}

// For a width of 16, point (10, 3) is in byte 3 * 2 + 1 = 7, and its bit is 0x80 >> 2 = 0x20.
bool CTMSegment::ByteOf(uint16_t x, uint16_t y, size_t& index) const {
  if (!bits_ || x >= m_record.bitmaskwidth || y >= m_record.bitmaskheight) return false;
  // In size_t: a rectangle near 65535 points stays within range.
  index = static_cast<size_t>(y) * (m_record.bitmaskwidth / 8u) + x / 8u;
  return index < length_;
}

bool CTMSegment::BitmaskBitIsSet(uint16_t x, uint16_t y) const {
  size_t index = 0;
  return ByteOf(x, y, index) && (bits_[index] & (0x80u >> (x % 8u))) != 0;
}

bool CTMSegment::SetBitmaskBit(uint16_t x, uint16_t y) {
  size_t index = 0;
  if (!ByteOf(x, y, index)) return false;
  bits_[index] = static_cast<uint8_t>(bits_[index] | (0x80u >> (x % 8u)));
  return true;
}

void CTMSegment::Take(std::unique_ptr<uint8_t[]> bits, uint32_t length) {
  bits_ = std::move(bits);
  // Tested after the move, so a null buffer gives length 0 whatever was passed.
  length_ = bits_ ? length : 0;
}

void CTMSegment::DeleteBitmask() { Take(nullptr, 0); }

// The rectangle is stored first and stays even when no bytes can be had for it. A width of 10 and
// a height of 4 are stored as 16 and 4 and take (4 + 1) * 2 = 10 bytes.
void CTMSegment::CreateBitmask(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  m_record.bitmaskx = x;
  m_record.bitmasky = y;
  // Widths from 65529 up round to 65536, which the 16-bit field holds as 0.
  m_record.bitmaskwidth = width == 0 ? 0 : static_cast<uint16_t>((static_cast<uint32_t>(width) + 7u) / 8u * 8u);
  m_record.bitmaskheight = width == 0 ? 0 : height;
  // The height plus the spare row is counted wide: a height of 65535 has
  // 65536 rows, not 0.
  size_t length = (static_cast<size_t>(m_record.bitmaskheight) + 1u) * (m_record.bitmaskwidth / 8u);
  // Dropped before the early returns, so old bytes never stay under a new rectangle.
  DeleteBitmask();
  if (length == 0) return;
  std::unique_ptr<uint8_t[]> bits = NewBytes(length);
  if (!bits) return;
  memset(bits.get(), 0, length);
  // At most 65536 rows of 8191 bytes, 536805376 in all, so the cast loses nothing.
  Take(std::move(bits), static_cast<uint32_t>(length));
}

void CTMSegment::WriteExtra(CRKBuffer& buffer) const {
  buffer.WriteUInt32(length_);
  buffer.WriteBytes(bits_.get(), length_);
}

bool CTMSegment::ReadExtra(CRKBuffer& buffer) {
  // Clears what an earlier read may have left uncommitted.
  read_bits_.reset();
  read_length_ = 0;
  uint32_t n = 0;
  buffer.ReadUInt32(n);
  if (buffer.HasFailed()) return false;
  // The length is outside input: never more than the body still holds.
  if (n > buffer.GetRemaining()) {
    buffer.MarkFailed();
    return false;
  }
  // A length of 0 is a good read; the commit then drops the held bitmask.
  if (n == 0) return true;
  read_bits_ = NewBytes(n);
  if (!read_bits_) {
    // Passed over: the segment is left without a bitmask.
    buffer.SetPosition(buffer.GetPosition() + n);
    return true;
  }
  buffer.ReadBytes(read_bits_.get(), n);
  read_length_ = n;
  return !buffer.HasFailed();
}

void CTMSegment::CommitExtra() {
  Take(std::move(read_bits_), read_length_);
  read_length_ = 0;
}

// The cast is unchecked, so source must be a CTMSegment. The new bytes start zeroed: those past
// the source's length stay 0, and a source with a rectangle but no bytes gives a bitmask of zeros.
void CTMSegment::CopyExtraFrom(const CSetupRecordObject& source) {
  const CTMSegment& segment = static_cast<const CTMSegment&>(source);
  const qbx_segment_t& r = segment.m_record;
  CreateBitmask(r.bitmaskx, r.bitmasky, r.bitmaskwidth, r.bitmaskheight);
  size_t n = std::min<size_t>(length_, segment.length_);
  if (n) memcpy(bits_.get(), segment.bits_.get(), n);
}

void CTMSegment::SerializeParameters(CParameters& parameters, bool read) {
  CTMRecord::SerializeParameters(parameters, read);
  if (!read) {
    if ((parameters.GetFieldMask() & CTMSegmentRow::kBitmaskBit) && length_ != 0)
      parameters.SetBinary(kBitmaskKey, new CParameters::Bytes(bits_.get(), bits_.get() + length_));
    return;
  }
  // Without the key the held bitmask stays; with it the old one goes, even when the value turns
  // out empty.
  if (!parameters.HasValue(kBitmaskKey)) return;
  // The bytes as they come, whatever the rectangle says; the readers check
  // every point against the bytes held.
  DeleteBitmask();
  const CParameters::Bytes* bytes = parameters.GetBinary(kBitmaskKey, true);
  if (!bytes || bytes->empty() || bytes->size() > UINT32_MAX) return;
  std::unique_ptr<uint8_t[]> bits = NewBytes(bytes->size());
  if (!bits) return;
  memcpy(bits.get(), bytes->data(), bytes->size());
  Take(std::move(bits), static_cast<uint32_t>(bytes->size()));
}

// Null bytes count as none and leave the bitmask zeroed. When no bitmask could be made its length
// is 0, so the copy is skipped.
void CTMModifySegment::SetBitmask(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* bytes,
                                  uint32_t count) {
  CreateBitmask(x, y, width, height);
  size_t n = std::min<size_t>(GetBitmaskLength(), bytes ? count : 0);
  if (n) memcpy(MutableBitmask(), bytes, n);
}
