// CPassingInfoTestPeer: what the tests read of passing information that the
// library carries without reading: the word, the byte and the nine blocks.
//
// Test-only; application thread, like the records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "managers/decoder/passing_info.h"

class CPassingInfoTestPeer {
 public:
  static uint32_t GetWord(const CPassingInfo& info) { return info.word_; }
  static uint8_t GetByte(const CPassingInfo& info) { return info.byte_; }
  // Block i (0 to 8) and its size; null and 0 past the last.
  static const uint8_t* GetBlock(const CPassingInfo& info, size_t i) {
    if (i >= CPassingInfo::kBlockCount) return nullptr;
    size_t at = 0;
    for (size_t k = 0; k < i; ++k) at += CPassingInfo::kBlockSizes[k];
    return info.blocks_ + at;
  }
  static uint32_t GetBlockSize(size_t i) { return i < CPassingInfo::kBlockCount ? CPassingInfo::kBlockSizes[i] : 0; }
};
