// A CAMComm with a recording sender and a recording observer, and the
// manager's messages built by hand from the wire tables, for the comm,
// container and event-data tests.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_protocol.h"
#include "support/recording_sender.h"

namespace am_test {

constexpr uint32_t kManagerAddress = 0x10;

// One system setup of a list, written field by field as the manager does.
struct ListedSetup {
  uint32_t id;
  uint32_t flags = 0;
  std::string description = "Setup";
  std::string timezone = "Europe/Amsterdam";
};

inline void WriteSetupEntry(CRKBuffer& b, const ListedSetup& s) {
  qbx_systemsetup_t r;
  memset(&r, 0, sizeof(r));
  r.id = s.id;
  r.flags = s.flags;
  r.syncpulseinput = 2;
  r.replayerutcstarttime = INT64_MAX;
  memcpy(r.description, s.description.data(), std::min<size_t>(s.description.size(), 63));
  memcpy(r.timezoneid, s.timezone.data(), std::min<size_t>(s.timezone.size(), 63));
  b.WriteUInt32(s.id).WriteUInt32(s.id).WriteBytes(&r, sizeof(r));
  b.WriteUInt32(0).WriteInt64(0).WriteInt64(INT64_MAX);
  b.WriteUInt32(0).WriteUInt32(0);  // no user data
  b.WriteUInt32(0);                 // no thumbnail
}

// Everything an observer is told, as one line each.
class RecordingObserver : public CAMCommObserver {
 public:
  void OnConnected() override { events.push_back("connected"); }
  void OnReserved() override { events.push_back("reserved"); }
  void OnReset() override { events.push_back("reset"); }
  void OnAddressChanged() override { events.push_back("address"); }
  void OnSystemSetupSubscribed(uint32_t id) override { events.push_back("subscribed " + std::to_string(id)); }
  void OnSystemSetupInUse(uint32_t id) override { events.push_back("in use " + std::to_string(id)); }
  void OnSystemSetups(uint32_t kind, uint32_t request_id, CObjectVector<CAMSystemSetup>& list) override {
    std::string line = "setups " + std::to_string(kind) + " #" + std::to_string(request_id) + " [";
    for (CAMSystemSetup* s : list) line += (line.back() == '[' ? "" : " ") + std::to_string(s->GetId());
    events.push_back(line + "]");
  }
  void OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t request_id) override {
    events.push_back("picture " + std::to_string(kind) + " " +
                     (picture ? std::to_string(picture->GetSystemSetupId()) + "/" + std::to_string(picture->GetDataLength())
                              : std::string("none")) +
                     " #" + std::to_string(static_cast<int32_t>(request_id)));
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  std::vector<std::string> events;
};

struct CommFixture {
  CommFixture() : comm(&sender, nullptr, "VKR-client", 16) {
    comm.SetMessageHeader(kApplianceManager, 0);
    observer.Attach(&comm);
  }

  void Deliver(Incoming& in) { comm.OnMessage(in.Release()); }
  void Deliver(uint32_t id, const std::vector<uint8_t>& body = {}, uint32_t request_id = 0) {
    Incoming in(id, kApplianceManagerVersion);
    in.Bytes(body).RequestId(request_id).SourceAddress(kManagerAddress).DestinationService(0);
    Deliver(in);
  }
  // 0x100001 from the manager; what it makes the comm send and tell is
  // forgotten.
  void Connect() {
    CRKBuffer b(0);
    b.WriteString("appliance-manager").WriteUInt32(1);
    Deliver(kAmConnected, Bytes(b));
    sender.Clear();
    observer.Take();
  }
  void Setups(uint32_t offset, const std::vector<ListedSetup>& setups, uint32_t request_id = 0) {
    CRKBuffer b(0);
    b.WriteUInt32(static_cast<uint32_t>(setups.size()));
    for (const ListedSetup& s : setups) WriteSetupEntry(b, s);
    Deliver(kAmSystemSetups + offset, Bytes(b), request_id);
  }
  void Subscribed(uint32_t id) { Deliver(kAmSystemSetupSubscribe, U32(id)); }
  // Connected, the list of setups 1 (in use) and 2, setup 1 subscribed.
  void Ready() {
    Connect();
    Setups(0, {{1, 1, "Practice"}, {2, 0, "Race"}});
    comm.SubscribeSystemSetup(1);
    Subscribed(1);
    sender.Clear();
    observer.Take();
  }

  static std::vector<uint8_t> Bytes(const CRKBuffer& b) { return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength()); }
  static std::vector<uint8_t> U32(uint32_t v) {
    CRKBuffer b(0);
    b.WriteUInt32(v);
    return Bytes(b);
  }

  RecordingSender sender;
  CAMComm comm;
  RecordingObserver observer;
};

}  // namespace am_test
