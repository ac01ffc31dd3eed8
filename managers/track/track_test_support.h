// What the track manager's unit tests share: the comm fixture's protocol
// row, an observer that records every list it is told of (one line each)
// and can act inside a call, and the fake appliance's track-manager
// encoders and decoders (tests/fake_appliance/track_manager.py, written from
// the wire tables independently of these classes) run from Python.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "managers/appliance/appliance_test_support.h"
#include "managers/comm_fixture.h"
#include "managers/track/track_comm.h"
#include "managers/track/track_protocol.h"

namespace tm_test {

using am_test::Hex;
using am_test::Unhex;

constexpr uint32_t kManagerAddress = 0x30;

// Runs a Python snippet with the fake appliance's track-manager module
// imported as tm (and wire, json, struct, base64); returns its output.
inline std::string Python(const std::string& body, const std::string& input = "") {
  return am_test::Python("import track_manager as tm\n" + body, input);
}

// The list body of objects (a JSON array of field objects) as the fake
// encodes it, with an optional lie (a JSON object).
inline std::vector<uint8_t> FakeList(const std::string& kind, const std::string& objects,
                                     const std::string& lie = "None") {
  return Unhex(Python("print(tm.list_body('" + kind + "', json.loads(sys.stdin.read()), " + lie + ").hex())", objects));
}

// A list body of new objects of a kind with the ids (system setup 1), each
// shaped by the function, in the library's own binary form (which the
// record tests check against the fake's).
template <typename T>
std::vector<uint8_t> ListOf(const std::vector<uint32_t>& ids,
                            const std::function<void(typename T::RecordType&)>& shape = nullptr) {
  CRKBuffer b(0);
  b.WriteUInt32(static_cast<uint32_t>(ids.size()));
  for (uint32_t id : ids) {
    T object(1, id);
    if (shape) shape(object.MutableRecord());
    WriteObject(b, object);
  }
  return comm_test::Bytes(b);
}

// The ids of a list, as text: "[1 2 3]".
template <typename T>
std::string Ids(const CObjectVector<T>& list) {
  std::string line = "[";
  for (T* object : list) line += (line.size() > 1 ? " " : "") + std::to_string(object->GetId());
  return line + "]";
}

// Every list is one line: "<kind> <change> #<request id> [ids]"; each
// operation may also run an action inside the call.
class Observer : public comm_test::RecordingFollowerOf<CTMCommObserver> {
 public:
  using Action = std::function<void(uint32_t kind)>;

  void OnSectors(uint32_t kind, uint32_t request_id, CObjectVector<CTMSector>& list) override {
    Note("sectors", kind, request_id, list);
  }
  void OnSegments(uint32_t kind, uint32_t request_id, CObjectVector<CTMSegment>& list) override {
    Note("segments", kind, request_id, list);
  }
  void OnSegmentDiagSettings(uint32_t kind, uint32_t request_id, CObjectVector<CTMSegmentDiagSettings>& list) override {
    Note("diagsettings", kind, request_id, list);
  }
  void OnSequences(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequence>& list) override {
    Note("sequences", kind, request_id, list);
  }
  void OnSequenceSegments(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequenceSegment>& list) override {
    Note("sequencesegments", kind, request_id, list);
  }
  void OnTrackSolutions(uint32_t kind, uint32_t request_id, CObjectVector<CTMTrackSolution>& list) override {
    Note("tracksolutions", kind, request_id, list);
  }
  void OnTrackSolutionGroups(uint32_t kind, uint32_t request_id, CObjectVector<CTMTrackSolutionGroup>& list) override {
    Note("groups", kind, request_id, list);
  }

  // Runs once, inside the next call of the named list with that change.
  void ActOnce(const std::string& what, uint32_t kind, Action action) {
    act_on_ = what;
    act_kind_ = kind;
    action_ = std::move(action);
  }

 private:
  template <typename T>
  void Note(const std::string& what, uint32_t kind, uint32_t request_id, const CObjectVector<T>& list) {
    // Every object is read, so a freed one shows under the sanitizer.
    uint64_t sum = 0;
    for (T* object : list) sum += object->GetRecord()->systemsetupid;
    (void)sum;
    events.push_back(what + " " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + Ids(list));
    if (action_ && what == act_on_ && kind == act_kind_) {
      Action action = std::move(action_);
      action_ = nullptr;
      action(kind);
    }
  }

  std::string act_on_;
  uint32_t act_kind_ = 0;
  Action action_;
};

struct TrackProtocol {
  using Comm = CTMComm;
  using Observer = tm_test::Observer;
  static constexpr uint16_t kService = kTrackManager;
  static constexpr uint32_t kVersion = kTrackManagerVersion;
  static constexpr uint32_t kConnected = kTmConnected;
  static constexpr uint32_t kSubscribe = kTmSystemSetupSubscribe;
  static constexpr int32_t kPlaces = 16;
  static constexpr uint32_t kAddress = kManagerAddress;
  static constexpr const char* kName = "track-manager";
};

template <typename TObserver>
struct TrackFixtureOf : comm_test::CommFixtureOf<TrackProtocol, TObserver> {
  // A list message of a kind (offset 0 all data, 1 inserted, 2 updated, 3
  // deleted) with the fake's body of the objects.
  void List(uint32_t base, uint32_t offset, const std::string& kind, const std::string& objects,
            uint32_t request_id = 0) {
    this->Deliver(base + offset, FakeList(kind, objects), request_id);
  }
  // Every kind requested, then system setup 1 subscribed (the requests sent
  // and the reports forgotten).
  void ReadyWithEverything() {
    this->Connect();
    for (uint32_t type = 1; type <= CTMComm::kDataTypeCount; ++type) this->comm.RequestData(true, type, 0);
    this->comm.SubscribeSystemSetup(1);
    this->Subscribed(1);
    this->sender.Clear();
    this->observer.Take();
  }
};
using TrackFixture = TrackFixtureOf<Observer>;

}  // namespace tm_test
