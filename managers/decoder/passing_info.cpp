/*
 * Carries a passing-information record to and from its 233 bytes, in an asymmetric way: writing
 * starts with the id, reading expects the caller to have taken it already.
 */
#include "managers/decoder/passing_info.h"

#include <cstring>

#include "foundation/buffer.h"

static_assert(CPassingInfo::kBinarySize == 233, "passing-info record");

namespace {

// Evaluated at compile time: 16+16+24+24+32+32+24+24+16 gives 208, so a changed block size cannot
// leave kBlocksSize behind.
constexpr uint32_t SumOfBlocks() {
  uint32_t sum = 0;
  for (uint32_t size : CPassingInfo::kBlockSizes) sum += size;
  return sum;
}
static_assert(SumOfBlocks() == CPassingInfo::kBlocksSize, "passing-info blocks");

}  // namespace

CPassingInfo::CPassingInfo(uint64_t id) : CRKObject("passinginfo"), id_(id) {}

void CPassingInfo::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt64(id_).WriteUInt32(key_).WriteUInt32(word_).WriteUInt8(byte_).WriteInt64(value_);
    buffer.WriteBytes(blocks_, sizeof(blocks_));
    return;
  }
  // Locals take the fields first; the members change together, after the failure check.
  uint32_t key = 0, word = 0;
  uint8_t byte = 0;
  int64_t value = 0;
  uint8_t blocks[kBlocksSize];
  buffer.ReadUInt32(key).ReadUInt32(word).ReadUInt8(byte).ReadInt64(value).ReadBytes(blocks, sizeof(blocks));
  if (buffer.HasFailed()) return;
  key_ = key;
  word_ = word;
  byte_ = byte;
  value_ = value;
  memcpy(blocks_, blocks, sizeof(blocks_));
}
