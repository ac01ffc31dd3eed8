// CDMTwoWayMessage: a 2-way message of the decoder manager, which carries a
// CAN frame to a transponder: the public 64-byte record
// (QBX::CTwoWayMessage) with its binary form (list entries and commits; the
// local time follows the UTC offset of flags bits 24-31) and its parameter
// form (JSON; reading always rewrites the CAN frame).
// CDMModifyTwoWayMessage: the editable copy the application fills in
// through its modify handle.
//
// A fresh message has no loop (all ones), 120 as its time to expire and
// transponder type 7.
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_decoder_classes.h"
#include "managers/record_object.h"

class CDMTwoWayMessage : public CRecordObject<QBX::CTwoWayMessage, qbx_twowaymessage_t, 24> {
 public:
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldRequestId = 0x2,
    kFieldTransponderId = 0x4,
    kFieldTransponderShortId = 0x8,
    kFieldTimeToExpire = 0x20,
  };
  static constexpr uint32_t kFreshTimeToExpire = 120;
  static constexpr uint32_t kFreshTransponderType = 7;

  CDMTwoWayMessage(uint32_t system_setup_id, uint32_t id);

  // Writing: "systemsetupid" and "loopid" always, the other keys by the
  // mask. Reading: "transponderid", "transpondershortid" and "timetoexpire"
  // when present; then the CAN frame from "canid", "canrtr",
  // "candatalength" and "candata" (hexadecimal), each 0 or empty when
  // absent.
  void SerializeParameters(CParameters& parameters, bool read) override;
};

class CDMModifyTwoWayMessage : public CModifyRecord<QBX::CModifyTwoWayMessage, CDMTwoWayMessage> {
 public:
  CDMModifyTwoWayMessage() : CModifyRecord(0xFFFFFFFFu, 0) {}
  explicit CDMModifyTwoWayMessage(const CDMTwoWayMessage& source) : CModifyRecord(0xFFFFFFFFu, 0, source) {}
};
