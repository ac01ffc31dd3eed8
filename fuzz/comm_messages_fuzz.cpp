// The appliance and decoder comms' own messages over arbitrary bodies: the
// announcement, disconnect, address change, system-setup reply, manager
// values and diagnostic settings, with subscriptions, switches, event datas
// made and freed, resets and lost connections between them, as a run of
// entries (fuzz/message_sequence.h). Bit 7 of a selector picks the comm,
// the low bits a message or an action. After each entry the comms must be
// consistent (a comm counts as connected exactly when it has an address)
// and every observer call gets a walkable list.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

class ApplianceWalker : public CAMCommObserver {
 public:
  void OnSystemSetups(uint32_t, uint32_t, CObjectVector<CAMSystemSetup>& list) override {
    for (CAMSystemSetup* s : list) sum += s->GetId();
  }
  void OnSystemSetupPicture(uint32_t, CAMSystemSetupPicture* picture, uint32_t) override {
    if (picture) sum += picture->GetDataLength();
  }
  uint64_t sum = 0;
};

// The actions a selector names after the comm's messages.
enum Action : uint32_t { kSubscribe, kAllocEventData, kFreeEventData, kReset, kConnectionLost, kActionCount };

template <typename Comm>
void Act(Comm& comm, uint32_t action, const CFuzzEntry& entry, std::vector<uint32_t>& event_datas) {
  uint32_t value = entry.length ? entry.body[0] : 0;
  switch (action) {
    case kSubscribe:
      // Few ids, so that switches meet the pending and current ones.
      comm.SubscribeSystemSetup(value & 3);
      break;
    case kAllocEventData:
      if (event_datas.size() < 4) {
        auto* e = comm.AllocEventData(1);
        e->SetTimeRange(kOpenTime, kOpenTime);
        event_datas.push_back(e->GetEventDataId());
      }
      break;
    case kFreeEventData:
      if (!event_datas.empty()) {
        size_t at = value % event_datas.size();
        comm.FreeEventData(event_datas[at]);
        event_datas.erase(event_datas.begin() + static_cast<std::ptrdiff_t>(at));
      }
      break;
    case kReset: comm.Reset((value & 1) != 0); break;
    case kConnectionLost: comm.UnsubscribeSystemSetup(false); break;
  }
}

template <typename Comm>
void Check(const Comm& comm) {
  if (comm.IsConnected() != (comm.GetManagerAddress() != kNoId)) abort();
  if (comm.GetManagerName().size() > 0xFFFF) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t kApplianceIds[] = {
      kAmConnected, kAmDisconnected, kAmAddressChanged, kAmSystemSetupSubscribe, kAmManagerValues, kAmTimezones};
  static const uint32_t kDecoderIds[] = {kDmConnected, kDmDisconnected, kDmAddressChanged, kDmSystemSetupSubscribe,
                                         kDmDiagnosticSettings};
  NullSender sender;
  CAMComm appliance(&sender, nullptr, "fuzz", 16);
  CDMComm decoder(&sender, nullptr, "fuzz", 64);
  appliance.SetMessageHeader(kApplianceManager, 0);
  decoder.SetMessageHeader(kDecoderManager, 0);
  ApplianceWalker walker;
  walker.Attach(&appliance);
  std::vector<uint32_t> appliance_events, decoder_events;
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    bool to_decoder = (entry.selector & 0x80) != 0;
    uint32_t which = entry.selector & 0x7F;
    size_t ids = to_decoder ? std::size(kDecoderIds) : std::size(kApplianceIds);
    which %= static_cast<uint32_t>(ids + kActionCount);
    if (which >= ids) {
      if (to_decoder)
        Act(decoder, which - static_cast<uint32_t>(ids), entry, decoder_events);
      else
        Act(appliance, which - static_cast<uint32_t>(ids), entry, appliance_events);
    } else {
      uint32_t id = to_decoder ? kDecoderIds[which] : kApplianceIds[which];
      uint16_t service = to_decoder ? kDecoderManager : kApplianceManager;
      uint32_t version = to_decoder ? kDecoderManagerVersion : kApplianceManagerVersion;
      // The source address comes from the body's first byte, so that a
      // move to another address is seen.
      uint32_t address = entry.length ? entry.body[0] : 0;
      CMessage* m = NewFuzzMessage(id, service, version, 0, entry, address);
      if (!m) {
        failed = true;
        return;
      }
      if (to_decoder)
        decoder.OnMessage(m);
      else
        appliance.OnMessage(m);
    }
    Check(appliance);
    Check(decoder);
  });
  walker.Detach(&appliance);
  return 0;
}
