// CDMManualEvent: a manual event of the decoder manager (a time with flags,
// user flags and a 64-bit user value of the application's; no transponder,
// no loop): the public 40-byte record (QBX::CManualEvent) with its binary
// form (list entries and commits; the local time follows the UTC offset of
// flags bits 16-23) and its parameter form (JSON).
// CDMModifyManualEvent: the editable copy the application fills in through
// its modify handle.
//
// A fresh event has no time yet: its UTC time is the largest value.
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_decoder_classes.h"
#include "managers/record_object.h"

class CDMManualEvent : public CRecordObject<QBX::CManualEvent, qbx_manualevent_t, 16> {
 public:
  enum : uint64_t {
    kFieldUtcTime = 0x1,
    kFieldTimeOfDay = 0x2,
    kFieldId = 0x4,
    kFieldSystemSetupId = 0x8,
    kFieldFlags = 0x10,
    kFieldUserFlags = 0x20,
    kFieldUserData = 0x40,
  };

  CDMManualEvent(uint32_t system_setup_id, uint32_t id);

  // Writing puts the keys of the mask; reading takes every key present but
  // "timeofday", which only the binary reader computes.
  void SerializeParameters(CParameters& parameters, bool read) override;
};

class CDMModifyManualEvent : public CModifyRecord<QBX::CModifyManualEvent, CDMManualEvent> {
 public:
  CDMModifyManualEvent() : CModifyRecord(0xFFFFFFFFu, 0xFFFFFFFFu) {}
  explicit CDMModifyManualEvent(const CDMManualEvent& source) : CModifyRecord(0xFFFFFFFFu, 0xFFFFFFFFu, source) {}
};
