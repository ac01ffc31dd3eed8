// CHitTestPeer, CHitGroupTestPeer: what the tests read of a hit and a hit
// group beyond what the records offer: the fields as received.
//
// Test-only; application thread, like the records.
#pragma once

#include <cstdint>

#include "kestro_sdk_classes.h"
#include "managers/decoder/hit_group.h"

class CHitTestPeer {
 public:
  static uint16_t GetFirstValue(const CHit& hit) { return hit.first_; }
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
