// CDMPassing: a passing of a transponder over a loop as the decoder manager
// reports it: the public 48-byte record (QBX::CPassing) the application
// sees, plus the manager's algorithm word, with its binary form (list
// entries and commits) and parameter form (JSON).
// CDMModifyPassing: the editable copy the application fills in through its
// modify handle, the pointer to the copy's own record.
//
// Every binary read sets the record's local time ("timeofday") from its UTC
// time and UTC offset; the JSON reader takes "timeofday" as it stands.
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>

#include "foundation/rk_object.h"
#include "kestro_sdk_decoder_classes.h"

class CDMPassing : public QBX::CPassing, public CRKObject {
 public:
  static constexpr uint32_t kRecordSize = sizeof(qbx_passing_t);
  // One passing in a list body: system-setup id, id, record, algorithm.
  static constexpr uint32_t kBinarySize = 4 + 4 + kRecordSize + 4;
  // What SerializeBinary reads of every list entry after its ids (a
  // container checks a list's fit by it).
  static constexpr uint32_t kEntryBodySize = kRecordSize + 4;

  // Parameter-form mask bits.
  enum : uint64_t {
    kFieldUtcTime = 0x1,
    kFieldTimeOfDay = 0x2,
    kFieldId = 0x4,
    kFieldSystemSetupId = 0x8,
    kFieldLoopId = 0x10,
    kFieldTransponderId = 0x20,
    kFieldTransponderShortId = 0x40,
    kFieldFlags = 0x80,
    kFieldUserFlags = 0x100,
    kFieldStrength = 0x200,
    kFieldHits = 0x400,
    kFieldAlgorithm = 0x800,
  };

  // The record zeroed, then the id and the system-setup id set.
  CDMPassing(uint32_t system_setup_id, uint32_t id);
  CDMPassing(const CDMPassing&) = delete;
  CDMPassing& operator=(const CDMPassing&) = delete;

  // Writing: system-setup id, id, record, algorithm. Reading starts at the
  // record (the list entry's ids are the container's); the object's own id
  // and system-setup id win over the record's copies. A body that runs short
  // leaves the object as it was.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  uint32_t GetBinarySize() const { return kBinarySize; }
  uint32_t GetAlgorithm() const { return algorithm_; }
  // The record as the library itself edits it (tests, containers).
  qbx_passing_t& MutableRecord() { return m_record; }

 protected:
  // Record and algorithm of the other passing; nothing when it is this one.
  void CopyAll(const CDMPassing& source);

 private:
  uint32_t algorithm_ = 0;
};

class CDMModifyPassing : public QBX::CModifyPassing, public CDMPassing {
 public:
  // An empty copy (system-setup id and id all ones).
  CDMModifyPassing();
  // A copy of the passing.
  explicit CDMModifyPassing(const CDMPassing& source);

  void CopyFrom(const CDMPassing& source) { CopyAll(source); }
};

// The local time of a decoder-manager record: its UTC time plus the UTC
// offset of its quarter-hour byte, in wrapping 64-bit arithmetic (the
// largest time with a positive offset gives the appliance's own bytes).
inline int64_t DmTimeOfDay(int64_t utc_time, uint32_t offset_byte) {
  return QBX::AddUtcOffset(utc_time, QBX::detail::QuarterHoursToSeconds(offset_byte));
}
