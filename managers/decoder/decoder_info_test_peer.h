// CDecoderFieldInfoTestPeer, CDecoderLogInfoTestPeer,
// CDecoderInfoContainerTestPeer: what the tests read of decoder information
// that the library itself does not: a kind's block, a log's first value,
// and how many objects the container keeps.
//
// Test-only; application thread, like the objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "managers/decoder/decoder_info.h"
#include "managers/decoder/decoder_info_container.h"

class CDecoderFieldInfoTestPeer {
 public:
  // The block (the first field of its kind), and its size; null and 0 without one.
  static const uint8_t* GetBlock(const CDecoderFieldInfo& info) {
    return info.block_.empty() ? nullptr : info.block_.data();
  }
  static size_t GetBlockSize(const CDecoderFieldInfo& info) { return info.block_.size(); }
};

class CDecoderLogInfoTestPeer {
 public:
  static int64_t GetValue1(const CDecoderLogInfo& info) { return info.value1_; }
};

class CDecoderInfoContainerTestPeer {
 public:
  // Objects kept, of every kind.
  static uint32_t GetStoredCount(const CDecoderInfoContainer& c) {
    return c.firmware_update_.GetCount() + c.gps_.GetCount() + c.log_.GetCount() + c.ntp_.GetCount() +
           c.resend_data_.GetCount() + c.system_.GetCount() + c.version_.GetCount();
  }
};
