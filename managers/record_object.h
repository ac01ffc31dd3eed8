// CRecordObject<Public, Record, UtcOffsetShift, ListSystemSetup>: the
// shape that the decoder manager's fixed-record kinds share (manual events,
// 2-way messages, aux events and the status kinds): the public class (a
// virtual destructor and the record, which the application receives), then
// CRKObject with the binary form of a list entry:
//
//   writing  u32 system-setup id, u32 id, the record bytes as they stand;
//   reading  the record bytes only (the container has read the entry's two
//            ids and constructed the object with them); the object's id, and
//            its system-setup id unless ListSystemSetup is false, win over
//            the copies inside the record; then "timeofday" becomes
//            "utctime" plus the UTC offset of the quarter-hour byte at bit
//            UtcOffsetShift of "flags" (a negative shift: the kind has no
//            time of day). A body that runs short leaves the object as it
//            was.
//
// Each kind derives from it, sets its record defaults in its constructor
// and adds its parameter (JSON) form.
// CModifyRecord<ModifyPublic, Object>: the editable copy of such a kind;
// its modify handle points at the record of its own Object part.
//
// An object belongs to its container (cached, current entry or pending);
// application thread only.
#pragma once

#include <cstdint>

#include "foundation/buffer.h"
#include "foundation/rk_object.h"
#include "kestro_sdk_classes.h"

template <typename Public, typename Record, int UtcOffsetShift, bool ListSystemSetup = true>
class CRecordObject : public Public, public CRKObject {
 public:
  using RecordType = Record;
  static constexpr uint32_t kRecordSize = sizeof(Record);
  // One object in a list body: system-setup id, id, record. What
  // SerializeBinary reads after the ids: the record (a kind that reads
  // more says so in its own kEntryBodySize).
  static constexpr uint32_t kBinarySize = 4 + 4 + kRecordSize;
  static constexpr uint32_t kEntryBodySize = kRecordSize;

  CRecordObject(const char* type_name, uint32_t system_setup_id, uint32_t id) : Public(nullptr), CRKObject(type_name) {
    this->m_record.id = id;
    this->m_record.systemsetupid = system_setup_id;
  }
  CRecordObject(const CRecordObject&) = delete;
  CRecordObject& operator=(const CRecordObject&) = delete;

  void SerializeBinary(CRKBuffer& buffer, bool read) override {
    if (!read) {
      buffer.WriteUInt32(this->m_record.systemsetupid).WriteUInt32(this->m_record.id);
      buffer.WriteBytes(&this->m_record, sizeof(Record));
      return;
    }
    ReadRecordInPlace(buffer);
  }

  uint32_t GetBinarySize() const { return kBinarySize; }
  // The record as the library itself edits it (containers, tests).
  Record& MutableRecord() { return this->m_record; }
  // The record of the other object; nothing when it is this one.
  void CopyFrom(const CRecordObject& source) {
    if (&source != this) this->m_record = source.m_record;
  }

 protected:
  // The record bytes at the cursor, read once straight into the object,
  // with its ids and the time of day put in; false (the buffer marked, the
  // object as it was) when they run short.
  bool ReadRecordInPlace(CRKBuffer& buffer, uint32_t more = 0) {
    if (buffer.HasFailed() || buffer.GetRemaining() < sizeof(Record) + more) {
      buffer.MarkFailed();
      return false;
    }
    const uint32_t id = this->m_record.id, system_setup_id = this->m_record.systemsetupid;
    buffer.ReadBytes(&this->m_record, sizeof(Record));
    this->m_record.id = id;
    if (ListSystemSetup) this->m_record.systemsetupid = system_setup_id;
    if constexpr (UtcOffsetShift >= 0) {
      uint32_t byte = static_cast<uint32_t>(this->m_record.flags) >> UtcOffsetShift;
      this->m_record.timeofday = QBX::AddUtcOffset(this->m_record.utctime, QBX::detail::QuarterHoursToSeconds(byte));
    }
    return true;
  }
};

template <typename ModifyPublic, typename Object>
class CModifyRecord : public ModifyPublic, public Object {
 public:
  // An empty copy with the ids given.
  CModifyRecord(uint32_t system_setup_id, uint32_t id) : ModifyPublic(nullptr), Object(system_setup_id, id) {
    this->SetModifyHandle(&this->m_record);
  }
  // A copy of the object, under the given empty ids first.
  CModifyRecord(uint32_t system_setup_id, uint32_t id, const Object& source) : CModifyRecord(system_setup_id, id) {
    this->CopyFrom(source);
  }
};
