// A CBMComm with a recording sender and recording observers of the comm and
// of its event datas, the manager's lists built by the fake appliance's
// beacon-manager encoders run from Python (tests/fake_appliance/
// beacon_manager.py, written from the wire tables independently of these
// classes), for the comm, event-data, log and record tests.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/appliance/appliance_test_support.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_protocol.h"
#include "managers/comm_fixture.h"
#include "support/python_reference.h"
#include "support/recording_sender.h"

namespace bm_test {

constexpr uint32_t kManagerAddress = 0x50;

using am_test::Hex;
using am_test::Unhex;

// Runs a Python snippet with the fake appliance's beacon-manager module
// imported as bm (and wire, json, struct); returns its standard output.
inline std::string Python(const std::string& body, const std::string& input = "") {
  return am_test::Python("import beacon_manager as bm\n" + body, input);
}

// The list body of a kind ("config", "status", "trigger", "log") from the
// fake's encoder: objects given as Python dict literals of record fields
// (the defaults for the rest), count as written (None: the true count).
inline std::vector<uint8_t> ListBody(const std::string& kind, const std::string& objects,
                                     const std::string& count = "None") {
  return Unhex(Python("k = bm.KINDS['" + kind + "']\nprint(k.list_body([k.make(**o) for o in [" + objects + "]], " +
                      count + ").hex())\n"));
}

// The ids of a list, as text: "[1 2 3]".
template <typename T>
std::string Ids(const CObjectVector<T>& list) {
  std::string line = "[";
  for (T* object : list) line += (line.size() > 1 ? " " : "") + std::to_string(object->GetId());
  return line + "]";
}

class CommObserver : public comm_test::RecordingFollowerOf<CBMCommObserver> {
 public:
  void OnBeaconDownloadConfigs(uint32_t kind, uint32_t request_id,
                               CObjectVector<CBMBeaconDownloadConfig>& list) override {
    events.push_back("configs " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + Ids(list));
  }
};

// Everything an event-data observer is told, one line each ("logs kind
// #request [trigger/log:samples ...]"); busy notes whether the event data
// was busy at every call.
class EventObserver : public CBMEventDataObserver {
 public:
  void OnBeaconDownloadStatuses(uint32_t kind, uint32_t request_id,
                                CObjectVector<CBMBeaconDownloadStatus>& list) override {
    Note();
    events.push_back("statuses " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + Ids(list));
  }
  void OnBeaconDownloadTriggers(uint32_t kind, uint32_t request_id,
                                CObjectVector<CBMBeaconDownloadTrigger>& list) override {
    Note();
    events.push_back("triggers " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + Ids(list));
  }
  void OnBeaconLogs(uint32_t kind, uint32_t request_id, CObjectVector<CBMBeaconLog>& list) override {
    Note();
    std::string line = "logs " + std::to_string(kind) + " #" + std::to_string(static_cast<int32_t>(request_id)) + " [";
    for (CBMBeaconLog* log : list) {
      if (line.back() != '[') line += ' ';
      line += std::to_string(log->GetTriggerId()) + "/" + std::to_string(log->GetId()) + ":" +
              std::to_string(log->GetBeaconDataCount());
    }
    events.push_back(line + "]");
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  void Note() {
    if (CBMEventData* e = dynamic_cast<CBMEventData*>(GetSubject())) busy = busy && e->IsBusy();
  }

  std::vector<std::string> events;
  bool busy = true;
};

struct BeaconProtocol {
  using Comm = CBMComm;
  using Observer = CommObserver;
  static constexpr uint16_t kService = kBeaconManager;
  static constexpr uint32_t kVersion = kBeaconManagerVersion;
  static constexpr uint32_t kConnected = kBmConnected;
  static constexpr uint32_t kSubscribe = kBmSystemSetupSubscribe;
  static constexpr int32_t kPlaces = 16;
  static constexpr uint32_t kAddress = kManagerAddress;
  static constexpr const char* kName = "beacon-manager";
};

struct BeaconFixture : comm_test::CommFixtureOf<BeaconProtocol> {
  // A live event data with its observer attached.
  CBMEventData* Live(EventObserver& events, int64_t from = kOpenTime, int64_t to = kOpenTime) {
    CBMEventData* e = comm.AllocEventData(1);
    e->Subscribe(from, to);
    events.Attach(e);
    return e;
  }
  // Statuses (1) or triggers (2) subscribed with the options the event-data
  // handle gives them.
  void SubscribeData(CBMEventData* e, uint32_t type, bool caching) {
    e->SetContainerOptions(type, 1, caching ? 0xFFFFFFFFu : 0, 0xFFFFFFFFu);
    e->RequestData(true, type, 0);
  }
  void ToEvents(const CBMEventData* e, uint32_t id, const std::vector<uint8_t>& body, uint32_t request_id = 0) {
    Deliver(id, body, request_id, e->GetEventDataId());
  }
};

}  // namespace bm_test
