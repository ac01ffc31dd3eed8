// The passing container's readers over arbitrary bodies: all-data,
// inserted, updated and deleted passing lists, first contacts and passing
// information, delivered through the decoder-manager comm to one event
// data, with caching switched on and off and resets between them. The input
// is a run of messages, each a selector byte, a u16 body length and the
// body, handled in order, so updates and deletes meet cached passings.
// After each message the cache must be consistent, the latest maps must
// point only at cached passings, the id map only at live passings of their
// key, and what is cached must write and read back unchanged; every list an
// observer gets is walked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// Touches every passing it is given, so a freed one shows.
class Walker : public CDMEventDataObserver {
 public:
  void OnPassings(uint32_t, uint32_t, CObjectVector<CDMPassing>& list) override {
    for (CDMPassing* p : list) sum += static_cast<uint64_t>(p->GetUtcTime()) + p->GetTransponderId();
  }
  void OnPassingFirstContact(uint32_t, CDMPassingFirstContact* contact) override { sum += contact->GetLoopId(); }
  void OnPassingInfo(uint32_t, CPassingInfo* info) override { sum += info->GetKey(); }
  uint64_t sum = 0;
};

void Check(CPassingContainer& passings) {
  std::set<const CDMPassing*> cached;
  uint32_t walked = 0;
  for (CDMPassing* p = passings.GetHead(); p; p = passings.GetNext()) {
    ++walked;
    cached.insert(p);
    // A key listed twice leaves the earlier passing in the list only; what
    // the id map names must be alive and carry its key.
    if (const CDMPassing* named = passings.Find(p->GetId()))
      if (named->GetId() != p->GetId()) abort();
    CRKBuffer b(0);
    WriteObject(b, *p);
    b.Rewind();
    uint32_t system_setup_id = 0, id = 0;
    b.ReadUInt32(system_setup_id).ReadUInt32(id);
    CDMPassing back(system_setup_id, id);
    back.SerializeBinary(b, true);
    if (b.HasFailed() || b.GetRemaining() != 0) abort();
    if (memcmp(back.GetRecord(), p->GetRecord(), sizeof(qbx_passing_t)) != 0) abort();
    if (back.GetAlgorithm() != p->GetAlgorithm()) abort();
  }
  if (walked != passings.GetCount()) abort();
  for (const auto& entry : passings.GetLatest())
    if (!cached.count(entry.second)) abort();
  for (const auto& entry : passings.GetLatestOnLoop())
    if (!cached.count(entry.second)) abort();
  for (const auto& entry : passings.GetPassingInfos())
    if (entry.second->GetKey() != entry.first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t kIds[] = {kDmPassings,     kDmPassings + 1,  kDmPassings + 2,
                                  kDmPassings + 3, kDmFirstContacts, kDmPassingInfo};
  NullSender sender;
  CDMComm comm(&sender, nullptr, "fuzz", 64);
  comm.SetMessageHeader(kDecoderManager, 0);
  CDMEventData* events = comm.AllocEventData(1);
  events->SetTimeRange(kOpenTime, kOpenTime);
  Walker walker;
  walker.Attach(events);
  CPassingContainer& passings = events->GetPassingContainer();
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    uint8_t selector = entry.selector;
    uint32_t kind = selector & 7;
    if (kind >= 6) {
      // Bit 3: on; bit 4: keep the id map.
      bool on = (selector & 8) != 0;
      if (kind == 6)
        events->SetRequestOptions(CDMEventData::kDataPassings, (selector & 16) ? 1 : 0, on ? 0xFFFFFFFFu : 0, 0);
      else
        events->Reset(on);
      Check(passings);
      return;
    }
    CMessage* m = NewFuzzMessage(kIds[kind], kDecoderManager, kDecoderManagerVersion, events->GetEventDataId(), entry);
    if (!m) {
      failed = true;
      return;
    }
    comm.OnMessage(m);
    Check(passings);
  });
  walker.Detach(events);
  return 0;
}
