/*
 * Turns decoder information objects into bytes and back. Six kinds share one routine that walks a
 * constant table of fields, while the log and FPGA kinds have routines of their own because they
 * end in counted lists. Writing and reading are not symmetric: the writer puts the decoder id
 * first, but the reader expects its caller to have consumed the id already. Reads go into locals
 * that replace the members in a last step, after the buffer is known not to have failed.
 */
#include "managers/decoder/decoder_info.h"

#include <cstring>
#include <iterator>

#include "foundation/buffer.h"

namespace {

using F = CInfoField;

// Shared by the firmware-update and resend-data kinds, so a change here alters the wire form of
// both.
const CInfoField kTwoWords[] = {{F::kU32, 0}, {F::kU32, 0}};
const CInfoField kGPSFields[] = {{F::kIdBlock, 96}};
const CInfoField kNTPFields[] = {{F::kIdBlock, 48}};
// Smallest body: 24 for the block, 32 for eight u32 and 6 for six u8, 62 bytes together.
const CInfoField kSystemFields[] = {
    {F::kIdBlock, 24}, {F::kU32, 0}, {F::kU32, 0}, {F::kU8, 0},  {F::kU8, 0},  {F::kU8, 0},  {F::kU8, 0},  {F::kU32, 0},
    {F::kU8, 0},       {F::kU8, 0},  {F::kU32, 0}, {F::kU32, 0}, {F::kU32, 0}, {F::kU32, 0}, {F::kU32, 0},
};
// With both texts empty the body takes 27 bytes. The third number of an entry is its value before
// the first read; where it is left out that value is 0.
const CInfoField kVersionFields[] = {
    {F::kU32, 0}, {F::kU8, 0},  {F::kText, 0}, {F::kText, 0}, {F::kU32, 0},
    {F::kU16, 0}, {F::kU16, 0}, {F::kU32, 0},  {F::kU8, 0},   {F::kU8, 0, 48},
};

// A text counts only its length word, which makes the sum over a table a lower bound for layouts
// with texts and the exact size for the others.
uint32_t FieldSize(const CInfoField& f) {
  switch (f.kind) {
    case F::kU8: return 1;
    case F::kU16: return 2;
    case F::kU32:
    case F::kText: return 4;
    case F::kI64: return 8;
    case F::kIdBlock: return f.block_size;
  }
  return 0;
}

// GetText returns a reference, so its fallback has to outlive the call.
const std::string kNoText;

}  // namespace

// Each object copies only the pointer and the count of its list; the tables have static storage
// and outlive the objects.
const CInfoFieldList CDecoderFirmwareUpdateInfo::kFields = {kTwoWords, std::size(kTwoWords)};
const CInfoFieldList CDecoderResendDataInfo::kFields = {kTwoWords, std::size(kTwoWords)};
const CInfoFieldList CDecoderGPSInfo::kFields = {kGPSFields, std::size(kGPSFields)};
const CInfoFieldList CDecoderNTPInfo::kFields = {kNTPFields, std::size(kNTPFields)};
const CInfoFieldList CDecoderSystemInfo::kFields = {kSystemFields, std::size(kSystemFields)};
const CInfoFieldList CDecoderVersionInfo::kFields = {kVersionFields, std::size(kVersionFields)};

CDecoderFirmwareUpdateInfo::CDecoderFirmwareUpdateInfo(int64_t id)
    : CDecoderFieldInfo("decoderfirmwareupdateinfo", id, kFields) {}
CDecoderResendDataInfo::CDecoderResendDataInfo(int64_t id) : CDecoderFieldInfo("decoderresenddatainfo", id, kFields) {}
CDecoderGPSInfo::CDecoderGPSInfo(int64_t id) : CDecoderFieldInfo("decodergpsinfo", id, kFields) {}
CDecoderNTPInfo::CDecoderNTPInfo(int64_t id) : CDecoderFieldInfo("decoderntpinfo", id, kFields) {}
CDecoderSystemInfo::CDecoderSystemInfo(int64_t id) : CDecoderFieldInfo("decodersysteminfo", id, kFields) {}
CDecoderVersionInfo::CDecoderVersionInfo(int64_t id) : CDecoderFieldInfo("decoderversioninfo", id, kFields) {}

uint32_t CInfoFieldList::MinSize() const {
  uint32_t size = 0;
  for (size_t i = 0; i < count; ++i) size += FieldSize(fields[i]);
  return size;
}

// Values and texts both get one slot per field, so one index serves both; the slot that does not
// match a field's kind keeps its default. There is a single block member, hence only the first id
// block of a layout sets its size. The id is copied in the machine's byte order, and no more of it
// than the block can hold.
CDecoderFieldInfo::CDecoderFieldInfo(const char* type_name, int64_t decoder_id, const CInfoFieldList& layout)
    : CDecoderInfo(type_name, decoder_id), layout_(layout), values_(layout.count), texts_(layout.count) {
  for (size_t i = 0; i < layout.count; ++i) {
    const CInfoField& f = layout.fields[i];
    values_[i] = f.initial;
    if (f.kind == F::kIdBlock && block_.empty()) {
      block_.assign(f.block_size, 0);
      memcpy(block_.data(), &decoder_id_, block_.size() < 8 ? block_.size() : 8);
    }
  }
}

const std::string& CDecoderFieldInfo::GetText(size_t i) const { return i < texts_.size() ? texts_[i] : kNoText; }

void CDecoderFieldInfo::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteInt64(decoder_id_);
    for (size_t i = 0; i < layout_.count; ++i) {
      const CInfoField& f = layout_.fields[i];
      switch (f.kind) {
        case F::kU8: buffer.WriteUInt8(static_cast<uint8_t>(values_[i])); break;
        case F::kU16: buffer.WriteUInt16(static_cast<uint16_t>(values_[i])); break;
        case F::kU32: buffer.WriteUInt32(static_cast<uint32_t>(values_[i])); break;
        // Same 64 bits as the signed value; the slots are unsigned for all kinds.
        case F::kI64: buffer.WriteUInt64(values_[i]); break;
        case F::kText: buffer.WriteString(texts_[i]); break;
        case F::kIdBlock: buffer.WriteBytes(block_.data(), block_.size()); break;
      }
    }
    return;
  }
  // Read aside, kept only when the whole body was there.
  std::vector<uint64_t> values(layout_.count);
  std::vector<std::string> texts(layout_.count);
  // Takes the size fixed by the constructor, so the swap at the end never changes the block's
  // length.
  std::vector<uint8_t> block(block_.size());
  for (size_t i = 0; i < layout_.count && !buffer.HasFailed(); ++i) {
    const CInfoField& f = layout_.fields[i];
    switch (f.kind) {
      case F::kU8: {
        uint8_t v = 0;
        buffer.ReadUInt8(v);
        values[i] = v;
        break;
      }
      case F::kU16: {
        uint16_t v = 0;
        buffer.ReadUInt16(v);
        values[i] = v;
        break;
      }
      case F::kU32: {
        uint32_t v = 0;
        buffer.ReadUInt32(v);
        values[i] = v;
        break;
      }
      case F::kI64: buffer.ReadUInt64(values[i]); break;
      case F::kText:
        // The length is checked against the bytes left before anything is
        // allocated.
        buffer.ReadString(texts[i]);
        break;
      case F::kIdBlock:
        // The id is put in place even after a failed read, which does no harm to the object
        // because the local block is then thrown away.
        buffer.ReadBytes(block.data(), block.size());
        // The block's own copy of the id is not taken.
        memcpy(block.data(), &decoder_id_, block.size() < 8 ? block.size() : 8);
        break;
    }
  }
  // Up to here no member has been touched; the swaps below replace all three together.
  if (buffer.HasFailed()) return;
  values_.swap(values);
  texts_.swap(texts);
  block_.swap(block);
}

void CDecoderLogInfo::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteInt64(decoder_id_).WriteInt64(value1_).WriteInt64(value2_);
    buffer.WriteUInt32(static_cast<uint32_t>(items_.size()));
    for (CLogItem& item : items_) WriteObject(buffer, item);
    return;
  }
  int64_t value1 = 0, value2 = 0;
  uint32_t count = 0;
  buffer.ReadInt64(value1).ReadInt64(value2).ReadUInt32(count);
  if (buffer.HasFailed()) return;
  // Multiplied in 64 bits: a count of 138547333 times 31 would wrap to 27 in 32 bits and pass.
  // With 62 bytes left, 2 items pass and 3 (93 bytes) fail.
  if (static_cast<uint64_t>(count) * kMinItemSize > buffer.GetRemaining()) {
    buffer.MarkFailed();
    return;
  }
  std::vector<CLogItem> items;
  items.reserve(count);
  // The check above used the smallest item size, so longer items can still run out of bytes; the
  // loop then stops early.
  for (uint32_t i = 0; i < count && !buffer.HasFailed(); ++i) {
    uint32_t id = 0;
    buffer.ReadUInt32(id);
    items.emplace_back(id);
    items.back().SerializeBinary(buffer, true);
  }
  if (buffer.HasFailed()) return;
  value1_ = value1;
  value2_ = value2;
  items_.swap(items);
}

void CDecoderFPGAInfo::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteInt64(decoder_id_).WriteUInt8(byte_).WriteInt64(value_);
    buffer.WriteUInt32(static_cast<uint32_t>(values_.size()));
    for (uint16_t v : values_) buffer.WriteUInt16(v);
    return;
  }
  uint8_t byte = 0;
  int64_t value = 0;
  uint32_t count = 0;
  buffer.ReadUInt8(byte).ReadInt64(value).ReadUInt32(count);
  if (buffer.HasFailed()) return;
  // Elements have a fixed size, so this check is exact: 10 bytes left allow 5 values. In 32 bits a
  // count of 0x80000000 would double to 0 and pass.
  if (static_cast<uint64_t>(count) * 2 > buffer.GetRemaining()) {
    buffer.MarkFailed();
    return;
  }
  std::vector<uint16_t> values(count);
  for (uint16_t& v : values) buffer.ReadUInt16(v);
  if (buffer.HasFailed()) return;
  byte_ = byte;
  value_ = value;
  values_.swap(values);
}
