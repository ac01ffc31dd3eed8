// CDMPassingFirstContact: the first contact of a transponder with a loop, as
// the decoder manager reports it (message 0x3005A, one 40-byte record and
// nothing else), with its binary and parameter (JSON) forms. The passing
// container builds one on the stack for each message and hands it to its
// owner for the span of one call; nothing keeps it.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "foundation/rk_object.h"
#include "kestro_sdk_decoder_classes.h"

class CDMPassingFirstContact : public QBX::CPassingFirstContact, public CRKObject {
 public:
  static constexpr uint32_t kRecordSize = sizeof(qbx_passingfirstcontact_t);

  // Parameter-form mask bits.
  enum : uint64_t {
    kFieldUtcTime = 0x1,
    kFieldTimeOfDay = 0x2,
    kFieldSystemSetupId = 0x4,
    kFieldLoopId = 0x8,
    kFieldTransponderId = 0x10,
    kFieldTransponderShortId = 0x20,
    kFieldFlags = 0x40,
  };

  // The record zeroed, the system-setup id all ones.
  CDMPassingFirstContact();
  CDMPassingFirstContact(const CDMPassingFirstContact&) = delete;
  CDMPassingFirstContact& operator=(const CDMPassingFirstContact&) = delete;

  // The 40 record bytes, with no ids before them; reading recomputes the
  // local time. A body that runs short leaves the object as it was.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  qbx_passingfirstcontact_t& MutableRecord() { return m_record; }
};
