// CHitTestPeer, CHitGroupTestPeer: what the tests read of a hit and a hit
// group beyond what the library itself reads: the fields as received and
// the bits of a hit's raw bytes, which the library gives no meaning.
//
// Test-only; application thread, like the records.
#pragma once

#include <cstdint>

#include "kestro_sdk_classes.h"
#include "managers/decoder/hit_group.h"

class CHitTestPeer {
 public:
  static uint16_t GetFirstValue(const CHit& hit) { return hit.first_; }
  // Bytes 0-1 as a signed number.
  static int16_t GetSignedValue(const CHit& hit) { return static_cast<int16_t>(QBX::detail::SignedWord(hit.first_)); }
  // Bytes 4-9.
  static const uint8_t* GetRaw(const CHit& hit) { return hit.raw_; }
  // Bit 0 of byte 9.
  static bool GetByte9Bit0(const CHit& hit) { return (hit.raw_[5] & 1u) != 0; }
  // Bits 0-5 of byte 6 not all zero.
  static bool HasByte6Bits(const CHit& hit) { return (hit.raw_[2] & 0x3Fu) != 0; }
  static bool GetByte7Bit3(const CHit& hit) { return (hit.raw_[3] & 8u) != 0; }
  static bool GetByte7Bit2(const CHit& hit) { return (hit.raw_[3] & 4u) != 0; }
};

class CHitGroupTestPeer {
 public:
  static uint32_t GetLeadingWord(const CHitGroup& group) { return group.leading_; }
  static uint32_t GetWord1(const CHitGroup& group) { return group.word1_; }
  static uint32_t GetWord2(const CHitGroup& group) { return group.word2_; }
  static int64_t GetValue1(const CHitGroup& group) { return group.value1_; }
  static int64_t GetValue2(const CHitGroup& group) { return group.value2_; }
  static uint16_t GetHalfWord1(const CHitGroup& group) { return group.half1_; }
  static uint16_t GetHalfWord2(const CHitGroup& group) { return group.half2_; }
  static uint32_t GetHitCount(const CHitGroup& group) { return group.GetHits().GetCount(); }
};
