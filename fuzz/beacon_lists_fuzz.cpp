// The readers of the beacon manager over arbitrary bodies: the
// configuration lists of the comm, the status and trigger lists and the log
// lists (asked for and sent unasked) of one event data, delivered through
// the beacon-manager comm, with options switched, resets, new time windows
// and log requests between them. The input is a run of messages, each a
// selector byte, a u16 body length and the body, handled in order.
// After each message every cached object must write and read back
// unchanged, every object the id map names must carry its key, every log
// must sit under its own trigger and id with no more samples than its body
// could hold, and every list and object an observer gets is touched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "fuzz/null_sender.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_protocol.h"

namespace {

// Touches everything it is given, so a freed object shows.
class Walker : public CBMEventDataObserver, public CBMCommObserver {
 public:
  template <typename T>
  void Touch(CObjectVector<T>& list) {
    for (T* object : list) sum += object->GetId() + object->GetSystemSetupId();
  }
  void OnBeaconDownloadConfigs(uint32_t, uint32_t, CObjectVector<CBMBeaconDownloadConfig>& l) override { Touch(l); }
  void OnBeaconDownloadStatuses(uint32_t, uint32_t, CObjectVector<CBMBeaconDownloadStatus>& l) override { Touch(l); }
  void OnBeaconDownloadTriggers(uint32_t, uint32_t, CObjectVector<CBMBeaconDownloadTrigger>& l) override { Touch(l); }
  void OnBeaconLogs(uint32_t, uint32_t, CObjectVector<CBMBeaconLog>& l) override {
    Touch(l);
    for (CBMBeaconLog* log : l)
      for (CBMBeaconData* sample : log->GetBeaconData()) sum += sample->GetUtcOffset() + sample->GetRssi();
  }
  uint64_t sum = 0;
};

// Written and read back: the same bytes (ids words as the containers read
// them first).
template <typename T>
void RoundTrip(T& object, int ids) {
  CRKBuffer b(0);
  WriteObject(b, object);
  b.Rewind();
  uint32_t system_setup_id = 0, id = 0, other = 0;
  b.ReadUInt32(system_setup_id);
  if (ids == 3) b.ReadUInt32(other);
  b.ReadUInt32(id);
  T back(system_setup_id, id);
  back.SerializeBinary(b, true);
  if (b.HasFailed() || b.GetRemaining() != 0) abort();
  CRKBuffer again(0);
  WriteObject(again, back);
  if (again.GetLength() != b.GetLength() || memcmp(again.GetData(), b.GetData(), b.GetLength()) != 0) abort();
}

template <typename C>
void CheckCache(C& container) {
  uint32_t walked = 0;
  for (auto* object = container.GetHead(); object; object = container.GetNext()) {
    ++walked;
    if (const auto* named = container.Find(object->GetId()))
      if (named->GetId() != object->GetId()) abort();
    RoundTrip(*object, 2);
  }
  if (walked != container.GetCount()) abort();
}

void CheckLogs(CBDLogContainer& logs, uint32_t body_limit) {
  for (const auto& trigger : logs.GetTriggers()) {
    if (!trigger.second || trigger.second->IsEmpty()) abort();
    uint32_t walked = 0;
    for (const auto& entry : *trigger.second) {
      CBMBeaconLog* log = entry.second;
      ++walked;
      if (!log || log->GetId() != entry.first || logs.FindLog(trigger.first, log->GetId()) != log) abort();
      if (log->GetBeaconDataCount() > body_limit / CBMBeaconData::kRecordSize) abort();
      RoundTrip(*log, 3);
    }
    if (walked != logs.GetLogCount(trigger.first)) abort();
  }
}

const uint32_t kIds[] = {
    kBmConfigs,        kBmConfigs + 1,  kBmConfigs + 2,   kBmConfigs + 3, kBmStatuses,
    kBmStatuses + 1,   kBmStatuses + 2, kBmStatuses + 3,  kBmTriggers,    kBmTriggers + 1,
    kBmTriggerUpdates, kBmTriggers + 3, kBmRequestedLogs, kBmNewLogs,
};
constexpr size_t kIdCount = std::size(kIds);
static_assert(kIdCount == 14, "the selectors below");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullSender sender;
  CBMComm comm(&sender, nullptr, "fuzz", 16);
  comm.SetMessageHeader(kBeaconManager, 0);
  Walker walker;
  walker.CBMCommObserver::Attach(&comm);
  {
    // Announced, system setup 1 confirmed, configurations asked for.
    std::unique_ptr<CMessage> hello(new CMessage(kBmConnected, 0, 0, kBeaconManagerVersion));
    hello->WriteString("fuzz").WriteUInt32(1);
    hello->SetSource(kBeaconManager, 0x50);
    hello->Rewind();
    comm.OnMessage(hello.release());
    comm.SubscribeSystemSetup(1);
    std::unique_ptr<CMessage> reply(new CMessage(kBmSystemSetupSubscribe, 0, 0, kBeaconManagerVersion));
    reply->WriteUInt32(1);
    reply->Rewind();
    comm.OnMessage(reply.release());
    comm.RequestData(true, CBMConfigKind::kDataType, 0);
  }
  CBMEventData* events = comm.AllocEventData(1);
  events->Subscribe(kOpenTime, kOpenTime);
  walker.CBMEventDataObserver::Attach(events);
  events->RequestData(true, CBMEventData::kDataStatuses, 0);
  events->RequestData(true, CBMEventData::kDataTriggers, 0);
  size_t largest = 0;
  size_t at = 0;
  while (size - at >= 3) {
    uint8_t selector = data[at];
    size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    size_t which = selector & 31;
    if (which >= kIdCount) {
      // Bit 6: keep the id map; bit 7: caching on (or the unsubscribe flag
      // of a reset). The body's first byte names a trigger whose logs are
      // asked for.
      bool high = (selector & 128) != 0;
      uint32_t keep = (selector & 64) ? 1 : 0;
      uint32_t trigger = length ? data[at] & 7 : 0;
      switch (which - kIdCount) {
        case 0: events->SetContainerOptions(CBMEventData::kDataStatuses, keep, high ? 0xFFFFFFFFu : 0, 0); break;
        case 1: events->SetContainerOptions(CBMEventData::kDataTriggers, keep, high ? 0xFFFFFFFFu : 0, 0); break;
        case 2:
          events->Reset(high);
          events->Resubscribe(1, true);
          break;
        case 3: events->Subscribe(high ? 5 : kOpenTime, kOpenTime); break;
        case 4: events->RequestBeaconLogs(trigger, 0); break;
        default:
          events->RequestData(high, (selector & 64) ? CBMEventData::kDataTriggers : CBMEventData::kDataStatuses, 0);
          break;
      }
      at += length;
      continue;
    }
    std::unique_ptr<CMessage> m(new CMessage(kIds[which], 0, 0, kBeaconManagerVersion));
    m->SetSource(kBeaconManager, 0x50);
    if (which >= 4) m->SetContainerId(events->GetEventDataId());
    // Exact-size body: the sanitizer sees any read past it.
    uint8_t* body = m->Allocate(static_cast<uint32_t>(length), true);
    if (!body) return 0;
    if (length) memcpy(body, data + at, length);
    at += length;
    if (length > largest) largest = length;
    comm.OnMessage(m.release());
    CheckCache(comm.Container<CBMConfigKind>());
    CheckCache(events->GetStatusContainer());
    CheckCache(events->GetTriggerContainer());
    CheckLogs(events->GetLogContainer(), static_cast<uint32_t>(largest));
  }
  walker.CBMEventDataObserver::Detach(events);
  walker.CBMCommObserver::Detach(&comm);
  return 0;
}
