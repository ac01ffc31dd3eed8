// CDMAuxEvent: an auxiliary event of a decoder's I/O terminal: the public
// 40-byte record (QBX::CAuxEvent) with its binary form (list entries; the
// local time follows the UTC offset of flags bits 16-23) and its parameter
// form (JSON; every key is read and written).
//
// A fresh event has no decoder (the largest id).
//
// An object belongs to its container; application thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_decoder_classes.h"
#include "managers/record_object.h"

class CDMAuxEvent : public CRecordObject<QBX::CAuxEvent, qbx_auxevent_t, 16> {
 public:
  enum : uint64_t {
    kFieldDecoderId = 0x1,
    kFieldUtcTime = 0x2,
    kFieldTimeOfDay = 0x4,
    kFieldSystemSetupId = 0x8,
    kFieldIOTerminalId = 0x10,
    kFieldId = 0x20,
    kFieldFlags = 0x40,
  };
  // Flags bit 8: the event enters the latest index of its container.
  static constexpr uint32_t kFlagIndexed = 0x100;

  CDMAuxEvent(uint32_t system_setup_id, uint32_t id);

  void SerializeParameters(CParameters& parameters, bool read) override;
};
