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

// Written and read back as a list entry: the same bytes.
template <typename T, typename Key>
void RoundTrip(T& object) {
  CRKBuffer b(0);
  WriteObject(b, object);
  b.Rewind();
  uint32_t system_setup_id = 0;
  Key id = 0;
  b.ReadUInt32(system_setup_id);
  ReadContainerKey(b, id);
  T back(system_setup_id, id);
  back.SerializeBinary(b, true);
  if (b.HasFailed() || b.GetRemaining() != 0) abort();
  CRKBuffer again(0);
  WriteObject(again, back);
  if (again.GetLength() != b.GetLength() || memcmp(again.GetData(), b.GetData(), b.GetLength()) != 0) abort();
}

template <typename C>
void CheckCache(C& container) {
  using T = typename C::Object;
  uint32_t walked = 0;
  for (T* object = container.GetHead(); object; object = container.GetNext()) {
    ++walked;
    if (container.Find(object->GetId()) == nullptr) abort();
    RoundTrip<T, typename C::Key>(*object);
  }
  if (walked != container.GetCount()) abort();
}

void Check(CDMComm& comm) {
  CheckCache(comm.GetDecoderContainer());
  CheckCache(comm.GetIOTerminalContainer());
  CheckCache(comm.GetLoopContainer());
  CheckCache(comm.GetTransponderContainer());
  CheckCache(comm.GetTransponderGroupContainer());
  CDecoderContainer& decoders = comm.GetDecoderContainer();
  for (CDMDecoder* d = decoders.GetHead(); d; d = decoders.GetNext()) {
    if (strnlen(d->GetName(), 32) == 32) abort();
    if (d->GetConnectionIp() == kNoId) continue;
    const CDMDecoder* at = comm.FindDecoderByIp(d->GetConnectionIp());
    if (!at || at->GetConnectionIp() != d->GetConnectionIp()) abort();
    CObjectVector<CDMDecoder> all;
    decoders.GetNotifyList(kChangeAllData, all);
    bool cached = false;
    for (CDMDecoder* other : all) cached = cached || other == at;
    if (!cached) abort();
  }
  for (CDMLoop* l = comm.GetLoopContainer().GetHead(); l; l = comm.GetLoopContainer().GetNext())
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
  size_t at = 0;
  while (size - at >= 3) {
    uint8_t selector = data[at];
    size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    size_t which = (selector & 0x7F) % 24;
    uint32_t id;
    if (which < 20) {
      id = kBases[which / 4] + which % 4;
    } else if (which == 20) {
      id = kDmDiagnosticSettings;
    } else {
      // 21: a reset (bit 7: unsubscribe); 22: leave the system setup (bit 7:
      // the containers too); 23: a system setup subscribed (the body's first
      // byte its id).
      if (which == 21) comm.Reset((selector & 128) != 0);
      if (which == 22) comm.UnsubscribeSystemSetup((selector & 128) != 0);
      if (which == 23) {
        comm.SubscribeSystemSetup(length ? data[at] : 1);
        std::unique_ptr<CMessage> reply(new CMessage(kDmSystemSetupSubscribe, 0, 0, kDecoderManagerVersion));
        reply->SetSource(kDecoderManager, 0);
        reply->WriteUInt32(length ? data[at] : 1);
        reply->Rewind();
        comm.OnMessage(reply.release());
      }
      at += length;
      Check(comm);
      continue;
    }
    std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, kDecoderManagerVersion));
    m->SetSource(kDecoderManager, 0);
    // Exact-size body: the sanitizer sees any read past it.
    uint8_t* body = m->Allocate(static_cast<uint32_t>(length), true);
    if (!body) return 0;
    if (length) memcpy(body, data + at, length);
    at += length;
    comm.OnMessage(m.release());
    Check(comm);
  }
  walker.Detach(&comm);
  return 0;
}
