/*
 * Moves transponder activities between their 48-byte wire form, the kept record and the parameter
 * form. For an incoming list, the container first checks the count against the bytes left, then
 * reads the two ids of an entry and leaves the other 40 bytes to the record's own binary reader.
 * That split makes writing and reading asymmetric: a written record starts with its ids, while a
 * reader must already be past them. The finished list replaces the kept one in a single step at
 * the end.
 */
#include "managers/decoder/transponder_activity.h"

#include <cstddef>

#include "foundation/buffer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/record_fields.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

namespace {

using Record = CTransponderActivityRecord;
using Activity = CTransponderActivity;

// Offsets count from the start of the record struct, so the writer must be given the address of
// record_, not of the object.
const CRecordField kActivityFields[] = {
    {"id", Activity::kFieldId, offsetof(Record, id), CRecordField::kU32},
    {"day", Activity::kFieldDay, offsetof(Record, day), CRecordField::kU32},
    {"transponderid", Activity::kFieldTransponderId, offsetof(Record, transponderid), CRecordField::kU32},
    {"systemsetupid", Activity::kFieldSystemSetupId, offsetof(Record, systemsetupid), CRecordField::kU32},
    {"utcbegintime", Activity::kFieldBeginTimes, offsetof(Record, utcbegintime), CRecordField::kI64},
    {"utcendtime", Activity::kFieldEndTimes, offsetof(Record, utcendtime), CRecordField::kI64},
    {"begintimeofday", Activity::kFieldBeginTimes, offsetof(Record, begintimeofday), CRecordField::kI64},
    {"endtimeofday", Activity::kFieldEndTimes, offsetof(Record, endtimeofday), CRecordField::kI64},
};

// The list entry's two ids and the rest of the record.
constexpr uint32_t kEntrySize = CTransponderActivity::kBinarySize;

}  // namespace

CTransponderActivity::CTransponderActivity(uint32_t system_setup_id, uint32_t id) : CRKObject("transponderactivity") {
  record_.id = id;
  record_.systemsetupid = system_setup_id;
}

void CTransponderActivity::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(record_.systemsetupid).WriteUInt32(record_.id).WriteUInt32(record_.day);
    buffer.WriteUInt32(record_.transponderid).WriteInt64(record_.utcbegintime).WriteInt64(record_.utcendtime);
    buffer.WriteInt64(record_.begintimeofday).WriteInt64(record_.endtimeofday);
    return;
  }
  // The copy starts from record_, so the ids set by the constructor survive the assignment back.
  Record r = record_;
  buffer.ReadUInt32(r.day).ReadUInt32(r.transponderid).ReadInt64(r.utcbegintime).ReadInt64(r.utcendtime);
  buffer.ReadInt64(r.begintimeofday).ReadInt64(r.endtimeofday);
  if (!buffer.HasFailed()) record_ = r;
}

void CTransponderActivity::SerializeParameters(CParameters& parameters, bool read) {
  if (!read) WriteRecordFields(parameters, &record_, kActivityFields);
}

bool CTransponderActivity::IsValidAt(int64_t time) const {
  // The open value needs its own test here: as a plain limit, INT64_MAX would put the begin after
  // nearly every time.
  bool after_begin = record_.utcbegintime == INT64_MAX || record_.utcbegintime <= time;
  bool before_end = record_.utcendtime == INT64_MAX || time <= record_.utcendtime;
  return after_begin && before_end;
}

void CTransponderActivityContainer::OnTransponderActivities(CMessage& message) {
  uint32_t count = 0;
  message.ReadUInt32(count);
  // The product is taken in 64 bits: a count of 89478486 times 48 is 4294967328, which would wrap
  // to 32 in 32 bits and pass. The check also precedes Reserve, so the count cannot ask for more
  // entries than the body holds.
  if (message.HasFailed() || static_cast<uint64_t>(count) * kEntrySize > message.GetRemaining()) {
    return LogShortMessage(message);
  }
  CObjectVector<CTransponderActivity> received;
  received.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t system_setup_id = 0, id = 0;
    message.ReadUInt32(system_setup_id).ReadUInt32(id);
    CTransponderActivity* activity = new CTransponderActivity(system_setup_id, id);
    received.Add(activity);
    activity->SerializeBinary(message, true);
  }
  // A count of zero also arrives here and empties the kept list.
  Replace(received, message.GetRequestId());
}
