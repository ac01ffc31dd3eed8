#include "managers/decoder/transponder_activity.h"

#include <cstddef>

#include "foundation/buffer.h"
#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"
#include "transport/hwl_container.h"
#include "managers/decoder/record_fields.h"

namespace {

using Record = CTransponderActivityRecord;
using Activity = CTransponderActivity;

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
  Record r = record_;
  buffer.ReadUInt32(r.day).ReadUInt32(r.transponderid).ReadInt64(r.utcbegintime).ReadInt64(r.utcendtime);
  buffer.ReadInt64(r.begintimeofday).ReadInt64(r.endtimeofday);
  if (!buffer.HasFailed()) record_ = r;
}

void CTransponderActivity::SerializeParameters(CParameters& parameters, bool read) {
  if (!read) WriteRecordFields(parameters, &record_, kActivityFields);
}

bool CTransponderActivity::IsValidAt(int64_t time) const {
  bool after_begin = record_.utcbegintime == INT64_MAX || record_.utcbegintime <= time;
  bool before_end = record_.utcendtime == INT64_MAX || time <= record_.utcendtime;
  return after_begin && before_end;
}

CTransponderActivityContainer::~CTransponderActivityContainer() { Clear(); }

void CTransponderActivityContainer::SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) {
  sender_ = sender;
  manager_ = manager;
  address_ = address;
}

void CTransponderActivityContainer::Request(uint32_t system_setup_id, int64_t from, int64_t to, uint32_t value,
                                            uint32_t request_id, uint32_t event_data_id) {
  if (!sender_) return;
  CMessage* message = new CMessage(kDmTransponderActivities, manager_, address_, kDecoderManagerVersion);
  message->SetRequestId(request_id);
  message->SetContainerId(event_data_id);
  message->WriteUInt32(system_setup_id).WriteInt64(from).WriteInt64(to).WriteUInt32(0xFFFFFFFFu).WriteUInt8(1);
  message->WriteUInt32(value);
  sender_->Post(message);
}

void CTransponderActivityContainer::Clear() { list_.DeleteAll(); }

void CTransponderActivityContainer::OnTransponderActivities(CMessage& message) {
  uint32_t count = 0;
  message.ReadUInt32(count);
  if (message.HasFailed() || static_cast<uint64_t>(count) * kEntrySize > message.GetRemaining()) {
    LogSdk("[SDK] Message 0x%08X is shorter than its fields; dropped.\n", message.GetId());
    return;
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
  Clear();
  list_ = received;
  CObjectVector<CTransponderActivity> reported(list_);
  if (owner_) owner_->OnTransponderActivities(kChangeAllData, message.GetRequestId(), reported);
}
