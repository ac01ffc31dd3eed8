// Transponder activity of a decoder event data: for one transponder on one
// day, the UTC window and the time-of-day window in which it was active.
//
//   CTransponderActivity           a CRKObject: u32 system-setup id, u32 id
//                                  (both the list entry's, read by the
//                                  container), u32 day, u32 transponder id,
//                                  i64 UTC begin and end, i64 begin and end
//                                  time of day (48 bytes); a JSON writer
//   CTransponderActivityContainer  asks for the records (0x30006), keeps the
//                                  list of the last 0x30006 message and hands
//                                  it to the owner's OnTransponderActivities
//                                  (VKR_KIND_ALLDATA)
//
// A list the bytes left cannot hold, or a body that runs short, drops the
// message whole with a trace line, and the kept list stays.
//
// Ownership: the container owns its records. Application thread only; no
// locks.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/rk_object.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/requested_list.h"
#include "transport/message.h"
#include "transport/message_queue.h"

// The fields of a transponder activity, in the order of its parameter
// form.
struct CTransponderActivityRecord {
  uint32_t id;
  uint32_t day = 0xFFFFFFFFu;
  uint32_t transponderid = 0xFFFFFFFFu;
  uint32_t systemsetupid;
  int64_t utcbegintime = INT64_MAX;
  int64_t utcendtime = INT64_MAX;
  int64_t begintimeofday = INT64_MAX;
  int64_t endtimeofday = INT64_MAX;
};

class CTransponderActivity : public CRKObject {
 public:
  // One record in a list body.
  static constexpr uint32_t kBinarySize = 48;
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldDay = 0x2,
    kFieldSystemSetupId = 0x4,
    kFieldTransponderId = 0x8,
    kFieldBeginTimes = 0x10,
    kFieldEndTimes = 0x20,
  };

  CTransponderActivity(uint32_t system_setup_id, uint32_t id);

  // Writing: setup id, id, then the rest; reading starts after the two ids
  // and leaves the record as it was when the body runs short.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  // Writing only (the low 32 bits of the mask; one bit writes both begin
  // times, one both end times); reading does nothing.
  void SerializeParameters(CParameters& parameters, bool read) override;

  // Within the UTC window, both ends included; the largest value leaves
  // its side open, so a record without times is valid at every time.
  bool IsValidAt(int64_t time) const;

  const CTransponderActivityRecord& GetRecord() const { return record_; }
  CTransponderActivityRecord& MutableRecord() { return record_; }
  uint32_t GetId() const { return record_.id; }
  uint32_t GetSystemSetupId() const { return record_.systemsetupid; }
  uint32_t GetTransponderId() const { return record_.transponderid; }
  int64_t GetUtcBeginTime() const { return record_.utcbegintime; }
  int64_t GetUtcEndTime() const { return record_.utcendtime; }
  int64_t GetBeginTimeOfDay() const { return record_.begintimeofday; }
  int64_t GetEndTimeOfDay() const { return record_.endtimeofday; }

 private:
  CTransponderActivityRecord record_;
};

class CTransponderActivityContainer : public CRequestedList<CTransponderActivity, CDMEventDataObserver> {
 public:
  explicit CTransponderActivityContainer(CReportTarget<CDMEventDataObserver> target)
      : CRequestedList(target, kDmTransponderActivities, kDecoderManagerVersion,
                       &CDMEventDataObserver::OnTransponderActivities) {}

  // 0x30006; false for any other id.
  bool HandleMessage(CMessage& message) {
    if (message.GetId() != kDmTransponderActivities) return false;
    OnTransponderActivities(message);
    return true;
  }
  void AddMessageIds(std::vector<uint32_t>& ids) const { ids.push_back(kDmTransponderActivities); }

  // 0x30006: the list replaces the kept one, then VKR_KIND_ALLDATA.
  void OnTransponderActivities(CMessage& message);
};
