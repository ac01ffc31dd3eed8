// CPassingInfo: passing information as the decoder manager sends it
// (message 0x3005B): a 64-bit id, the u32 key the passing container keeps it
// under, and fields the library carries without interpreting them: a u32, a
// byte, an i64 and nine fixed-length byte blocks (16, 16, 24, 24, 32, 32,
// 24, 24 and 16 bytes). It has no public class and no parameter form.
//
// The passing container owns the records it keeps; application thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/rk_object.h"

class CPassingInfo : public CRKObject {
 public:
  static constexpr size_t kBlockCount = 9;
  static constexpr uint32_t kBlockSizes[kBlockCount] = {16, 16, 24, 24, 32, 32, 24, 24, 16};
  static constexpr uint32_t kBlocksSize = 208;
  // The whole record: id, key, word, byte, value, blocks.
  static constexpr uint32_t kBinarySize = 8 + 4 + 4 + 1 + 8 + kBlocksSize;

  explicit CPassingInfo(uint64_t id);
  CPassingInfo(const CPassingInfo&) = delete;
  CPassingInfo& operator=(const CPassingInfo&) = delete;

  // Writing gives the whole record, id first; reading starts after the id
  // (the container reads it to construct the object). A body that runs
  // short leaves the object as it was.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  uint64_t GetId() const { return id_; }
  uint32_t GetKey() const { return key_; }
  int64_t GetValue() const { return value_; }

 private:
  friend class CPassingInfoTestPeer;

  uint32_t key_ = 0;
  uint64_t id_;
  uint32_t word_ = 0;
  uint8_t byte_ = 0;
  int64_t value_ = INT64_MAX;
  uint8_t blocks_[kBlocksSize] = {};
};
