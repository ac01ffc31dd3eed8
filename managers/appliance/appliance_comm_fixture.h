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
#include "managers/comm_fixture.h"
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
class RecordingObserver : public comm_test::RecordingFollowerOf<CAMCommObserver> {
 public:
  void OnSystemSetupInUse(uint32_t id) override { events.push_back("in use " + std::to_string(id)); }
  void OnSystemSetups(uint32_t kind, uint32_t request_id, CObjectVector<CAMSystemSetup>& list) override {
    std::string line = "setups " + std::to_string(kind) + " #" + std::to_string(request_id) + " [";
    for (CAMSystemSetup* s : list) line += (line.back() == '[' ? "" : " ") + std::to_string(s->GetId());
    events.push_back(line + "]");
  }
  void OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t request_id) override {
    events.push_back("picture " + std::to_string(kind) + " " +
                     (picture
                          ? std::to_string(picture->GetSystemSetupId()) + "/" + std::to_string(picture->GetDataLength())
                          : std::string("none")) +
                     " #" + std::to_string(static_cast<int32_t>(request_id)));
  }
};

struct ApplianceProtocol {
  using Comm = CAMComm;
  using Observer = RecordingObserver;
  static constexpr uint16_t kService = kApplianceManager;
  static constexpr uint32_t kVersion = kApplianceManagerVersion;
  static constexpr uint32_t kConnected = kAmConnected;
  static constexpr uint32_t kSubscribe = kAmSystemSetupSubscribe;
  static constexpr int32_t kPlaces = 16;
  static constexpr uint32_t kAddress = kManagerAddress;
  static constexpr const char* kName = "appliance-manager";
};

struct CommFixture : comm_test::CommFixtureOf<ApplianceProtocol> {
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

  static std::vector<uint8_t> Bytes(const CRKBuffer& b) { return comm_test::Bytes(b); }
  static std::vector<uint8_t> U32(uint32_t v) { return comm_test::U32(v); }
};

}  // namespace am_test
