// The readers of the decoder manager's other event data over arbitrary
// bodies: the lists of aux events, aux, decoder, loop and transponder
// statuses (with the answers to their current requests), driver infos, loop
// triggers, manual events and 2-way messages, hit groups, transponder
// activities and every kind of decoder information, delivered through the
// decoder-manager comm to one event data, with options switched, resets and
// decoders going away between them. The input is a run of messages, each a
// selector byte, a u16 body length and the body, handled in order.
// After each message every cached object must write and read back
// unchanged, every latest entry must sit under its own key, the aux-event
// index must point only at cached events, and every list and object an
// observer gets is touched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>

#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// Touches everything it is given, so a freed object shows.
class Walker : public CDMEventDataObserver {
 public:
  template <typename T>
  void Touch(CObjectVector<T>& list) {
    for (T* object : list) sum += object->GetId();
  }
  template <typename T>
  void Touch(T* object) {
    if (object) sum += static_cast<uint64_t>(object->GetId());
  }
  void OnDecoderFirmwareUpdateInfo(uint32_t, CDecoderFirmwareUpdateInfo* i) override { Touch(i); }
  void OnDecoderFPGAInfos(uint32_t, CObjectVector<CDecoderFPGAInfo>& l) override {
    for (CDecoderFPGAInfo* i : l) sum += i->GetValues().size() + static_cast<uint64_t>(i->GetId());
  }
  void OnDecoderGPSInfo(uint32_t, CDecoderGPSInfo* i) override { Touch(i); }
  void OnDecoderLogInfo(uint32_t, CDecoderLogInfo* i) override {
    if (i)
      for (const CLogItem& item : i->GetItems()) sum += item.Message().size();
  }
  void OnDecoderNTPInfo(uint32_t, CDecoderNTPInfo* i) override { Touch(i); }
  void OnDecoderResendDataInfo(uint32_t, CDecoderResendDataInfo* i) override { Touch(i); }
  void OnDecoderSystemInfo(uint32_t, CDecoderSystemInfo* i) override { Touch(i); }
  void OnDecoderVersionInfo(uint32_t, CDecoderVersionInfo* i) override {
    if (i) sum += i->GetText(2).size() + i->GetText(3).size();
  }
  void OnHitGroups(uint32_t, uint32_t, CObjectVector<CHitGroup>& l) override {
    for (CHitGroup* g : l)
      for (CHit* h : g->GetHits()) sum += h->GetNumber();
  }
  void OnTransponderActivities(uint32_t, uint32_t, CObjectVector<CTransponderActivity>& l) override { Touch(l); }
  void OnAuxStatus(uint32_t, CDMAuxStatus* s) override { Touch(s); }
  void OnDecoderStatus(uint32_t, CDMDecoderStatus* s) override { Touch(s); }
  void OnDriverInfo(uint32_t, CDMDriverInfo* s) override { Touch(s); }
  void OnLoopStatus(uint32_t, CDMLoopStatus* s) override { Touch(s); }
  void OnLoopTrigger(uint32_t, CLoopTrigger* s) override { Touch(s); }
  void OnTransponderStatus(uint32_t, CDMTransponderStatus* s) override { Touch(s); }
  void OnAuxEvents(uint32_t, uint32_t, CObjectVector<CDMAuxEvent>& l) override { Touch(l); }
  void OnAuxStatuses(uint32_t, uint32_t, CObjectVector<CDMAuxStatus>& l) override { Touch(l); }
  void OnDecoderStatuses(uint32_t, uint32_t, CObjectVector<CDMDecoderStatus>& l) override { Touch(l); }
  void OnDriverInfos(uint32_t, uint32_t, CObjectVector<CDMDriverInfo>& l) override { Touch(l); }
  void OnLoopStatuses(uint32_t, uint32_t, CObjectVector<CDMLoopStatus>& l) override { Touch(l); }
  void OnLoopTriggers(uint32_t, uint32_t, CObjectVector<CLoopTrigger>& l) override { Touch(l); }
  void OnManualEvents(uint32_t, uint32_t, CObjectVector<CDMManualEvent>& l) override { Touch(l); }
  void OnTransponderStatuses(uint32_t, uint32_t, CObjectVector<CDMTransponderStatus>& l) override { Touch(l); }
  void OnTwoWayMessages(uint32_t, uint32_t, CObjectVector<CDMTwoWayMessage>& l) override {
    for (CDMTwoWayMessage* m : l) {
      uint32_t id = 0, rtr = 0, length = 0;
      const uint8_t* data = nullptr;
      m->GetCan(id, rtr, length, data);
      if (length > 8) abort();
      for (uint32_t i = 0; i < length; ++i) sum += data[i];
    }
  }
  uint64_t sum = 0;
};

// The cache of a keyed container: walked, counted, round-tripped; what the
// id map names carries its key. Returns the cached objects.
template <typename C>
std::set<const typename C::Object*> CheckCache(C& container) {
  std::set<const typename C::Object*> cached;
  uint32_t walked = 0;
  for (auto* object = container.GetHead(); object; object = container.GetNext()) {
    ++walked;
    cached.insert(object);
    if (const auto* named = container.Find(object->GetId()))
      if (named->GetId() != object->GetId()) abort();
    RoundTrip(*object);
  }
  if (walked != container.GetCount()) abort();
  return cached;
}

// The latest entries: each under its own key, none of them a cached object.
template <typename C>
void CheckCurrent(C& container) {
  std::set<const typename C::Object*> cached = CheckCache(container);
  uint32_t walked = 0;
  for (auto* entry = container.GetCurrentHead(); entry; entry = container.GetCurrentNext()) {
    ++walked;
    if (cached.count(entry)) abort();
    if (container.FindCurrent(C::KeyOfEntry(*entry)) != entry) abort();
  }
  if (walked != container.GetCurrentCount()) abort();
}

void Check(CDMEventData& e) {
  std::set<const CDMAuxEvent*> events = CheckCache(e.GetAuxEventContainer());
  CheckCache(e.GetManualEventContainer());
  CheckCache(e.GetTwoWayMessageContainer());
  CheckCurrent(e.GetAuxStatusContainer());
  CheckCurrent(e.GetDecoderStatusContainer());
  CheckCurrent(e.GetDriverInfoContainer());
  CheckCurrent(e.GetLoopStatusContainer());
  CheckCurrent(e.GetLoopTriggerContainer());
  CheckCurrent(e.GetTransponderStatusContainer());
  for (const auto& entry : e.GetAuxEventContainer().GetLatest())
    if (!events.count(entry.second)) abort();
  for (CHitGroup* g = e.GetHitGroupHead(); g; g = e.GetHitGroupNext()) {
    CRKBuffer b(0);
    WriteObject(b, *g);
    if (b.GetLength() != g->GetSerializedSize()) abort();
  }
  for (CTransponderActivity* a = e.GetTransponderActivityHead(); a; a = e.GetTransponderActivityNext()) RoundTrip(*a);
}

const uint32_t kIds[] = {
    kDmAuxEvents,
    kDmAuxEvents + 1,
    kDmAuxEvents + 2,
    kDmAuxEvents + 3,
    kDmAuxStatuses,
    kDmAuxStatuses + 1,
    kDmAuxStatuses + 2,
    kDmAuxStatuses + 3,
    kDmCurrentAuxStatuses,
    kDmDecoderStatuses,
    kDmDecoderStatuses + 1,
    kDmDecoderStatuses + 2,
    kDmDecoderStatuses + 3,
    kDmCurrentDecoderStatuses,
    kDmDriverInfos,
    kDmDriverInfos + 1,
    kDmDriverInfos + 2,
    kDmDriverInfos + 3,
    kDmLoopStatuses,
    kDmLoopStatuses + 1,
    kDmLoopStatuses + 2,
    kDmLoopStatuses + 3,
    kDmLoopTriggers,
    kDmLoopTriggers + 1,
    kDmLoopTriggers + 2,
    kDmLoopTriggers + 3,
    kDmManualEvents,
    kDmManualEvents + 1,
    kDmManualEvents + 2,
    kDmManualEvents + 3,
    kDmTransponderStatuses,
    kDmTransponderStatuses + 1,
    kDmTransponderStatuses + 2,
    kDmTransponderStatuses + 3,
    kDmCurrentTransponderStatuses,
    kDmTwoWayMessages,
    kDmTwoWayMessages + 1,
    kDmTwoWayMessages + 2,
    kDmTwoWayMessages + 3,
    kDmHitGroups,
    kDmHitGroup,
    kDmTransponderActivities,
    kDmFirmwareUpdateInfo,
    kDmFPGAInfos,
    kDmGPSInfo,
    kDmLogInfo,
    kDmNTPInfo,
    kDmResendDataInfo,
    kDmSystemInfo,
    kDmVersionInfo,
};
constexpr size_t kIdCount = std::size(kIds);
static_assert(kIdCount == 50, "the selectors below");

// The data types whose options a selector of 50 to 59 switches.
const uint32_t kOptionTypes[] = {1, 2, 8, 12, 14, 15, 17, 21, 24, 22};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullSender sender;
  CDMComm comm(&sender, nullptr, "fuzz", 64);
  comm.SetMessageHeader(kDecoderManager, 0);
  CDMEventData* events = comm.AllocEventData(1);
  events->SetTimeRange(kOpenTime, kOpenTime);
  Walker walker;
  walker.Attach(events);
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    uint8_t selector = entry.selector;
    size_t which = selector & 63;
    if (which >= kIdCount) {
      // Bit 6: keep the id map; bit 7: caching on (or the unsubscribe flag
      // of a reset). The body's first byte names a decoder that goes away.
      bool high = (selector & 128) != 0;
      if (which < kIdCount + std::size(kOptionTypes))
        events->SetRequestOptions(kOptionTypes[which - kIdCount], (selector & 64) ? 1 : 0, high ? 0xFFFFFFFFu : 0, 0);
      else if (which < 62)
        events->Reset(high);
      else
        events->RemoveDecoder(entry.length ? static_cast<int8_t>(entry.body[0]) : 0);
      Check(*events);
      return;
    }
    CMessage* m = NewFuzzMessage(kIds[which], kDecoderManager, kDecoderManagerVersion, events->GetEventDataId(), entry);
    if (!m) {
      failed = true;
      return;
    }
    comm.OnMessage(m);
    Check(*events);
  });
  walker.Detach(events);
  return 0;
}
