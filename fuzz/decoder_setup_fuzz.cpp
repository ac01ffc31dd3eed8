// The readers of the decoder manager's setup data over arbitrary bodies:
// the lists of decoders, I/O terminals, loops, transponders and transponder
// groups (all data, inserted, updated, deleted) and the diagnostic
// settings, delivered through the decoder-manager comm with an event data
// attached, with resets between them. The input is a run of messages, each
// a selector byte, a u16 body length and the body, handled in order.
// After each message every cached object must write and read back
// unchanged with its texts terminated, the decoder index must name only
// cached decoders at their own address, and every list an observer gets is
// touched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// Touches everything it is given, so a freed object shows.
class Walker : public CDMCommObserver {
 public:
  template <typename T>
  void Touch(CObjectVector<T>& list) {
    for (T* object : list) sum += static_cast<uint64_t>(object->GetId()) + strlen(object->GetRecord()->name);
  }
  void OnDecoders(uint32_t, uint32_t, CObjectVector<CDMDecoder>& l) override { Touch(l); }
  void OnIOTerminals(uint32_t, uint32_t, CObjectVector<CDMIOTerminal>& l) override { Touch(l); }
  void OnLoops(uint32_t, uint32_t, CObjectVector<CDMLoop>& l) override { Touch(l); }
  void OnTransponders(uint32_t, uint32_t, CObjectVector<CDMTransponder>& l) override {
    for (CDMTransponder* t : l) sum += t->GetId() + strlen(t->GetLabel());
  }
  void OnTransponderGroups(uint32_t, uint32_t, CObjectVector<CDMTransponderGroup>& l) override { Touch(l); }
  uint64_t sum = 0;
};

template <typename C>
void CheckCache(C& container) {
  using T = typename C::Object;
  uint32_t walked = 0;
  for (T* object = container.GetHead(); object; object = container.GetNext()) {
    ++walked;
    // A list that names a key twice leaves both in the list, the id map
    // naming the later.
    if (const T* named = container.Find(object->GetId()))
      if (named->GetId() != object->GetId()) abort();
    RoundTrip<T, typename C::Key>(*object);
  }
  if (walked != container.GetCount()) abort();
}

void Check(CDMComm& comm) {
  CheckCache(comm.Container<CDMDecoderKind>());
  CheckCache(comm.Container<CDMIOTerminalKind>());
  CheckCache(comm.Container<CDMLoopKind>());
  CheckCache(comm.Container<CDMTransponderKind>());
  CheckCache(comm.Container<CDMTransponderGroupKind>());
  CDecoderContainer& decoders = comm.Container<CDMDecoderKind>();
  for (CDMDecoder* d = decoders.GetHead(); d; d = decoders.GetNext()) {
    if (strnlen(d->GetName(), 32) == 32) abort();
    if (d->GetConnectionIp() == kNoId) continue;
    const CDMDecoder* at = comm.FindDecoderByIp(d->GetConnectionIp());
    if (!at || at->GetConnectionIp() != d->GetConnectionIp()) abort();
    CObjectVector<CDMDecoder> all;
    decoders.GetNotifyList(VKR_KIND_ALLDATA, all);
    bool cached = false;
    for (CDMDecoder* other : all) cached = cached || other == at;
    if (!cached) abort();
  }
  for (CDMLoop* l = comm.Container<CDMLoopKind>().GetHead(); l; l = comm.Container<CDMLoopKind>().GetNext())
    if (l->GetTwoWayId() > CDMLoop::kMaxTwoWayId || strnlen(l->GetDescription(), 52) == 52) abort();
}

const uint32_t kBases[] = {kDmDecoders, kDmIOTerminals, kDmLoops, kDmTransponders, kDmTransponderGroups};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullSender sender;
  CDMComm comm(&sender, nullptr, "fuzz", 64);
  comm.SetMessageHeader(kDecoderManager, 0);
  CDMEventData* events = comm.AllocEventData(1);
  events->SetTimeRange(kOpenTime, kOpenTime);
  Walker walker;
  walker.Attach(&comm);
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    uint8_t selector = entry.selector;
    size_t which = (selector & 0x7F) % 24;
    if (which >= 21) {
      // 21: a reset (bit 7: unsubscribe); 22: leave the system setup (bit 7:
      // the containers too); 23: a system setup subscribed (the body's first
      // byte its id).
      uint8_t setup = entry.length ? entry.body[0] : 1;
      if (which == 21) comm.Reset((selector & 128) != 0);
      if (which == 22) comm.UnsubscribeSystemSetup((selector & 128) != 0);
      if (which == 23) {
        comm.SubscribeSystemSetup(setup);
        uint8_t reply[4] = {setup, 0, 0, 0};
        CMessage* m = NewFuzzMessage(kDmSystemSetupSubscribe, kDecoderManager, kDecoderManagerVersion, 0,
                                     CFuzzEntry{0, reply, sizeof(reply)});
        if (m) comm.OnMessage(m);
      }
      Check(comm);
      return;
    }
    uint32_t id = which < 20 ? kBases[which / 4] + static_cast<uint32_t>(which % 4) : uint32_t{kDmDiagnosticSettings};
    CMessage* m = NewFuzzMessage(id, kDecoderManager, kDecoderManagerVersion, 0, entry);
    if (!m) {
      failed = true;
      return;
    }
    comm.OnMessage(m);
    Check(comm);
  });
  walker.Detach(&comm);
  return 0;
}
