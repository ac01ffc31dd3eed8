// A CTIComm with a recording sender and a recording observer, the fake
// appliance's timing-manager encoders run from Python
// (tests/fake_appliance/timing_manager.py, written from the wire tables
// independently of these classes), and one row per kind for the tests that
// run over all seven.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "managers/appliance/appliance_test_support.h"
#include "managers/comm_fixture.h"
#include "managers/timing/timing_comm.h"
#include "managers/timing/timing_protocol.h"

namespace ti_test {

constexpr uint32_t kManagerAddress = 0x40;

using am_test::Hex;
using am_test::Unhex;

// Runs a Python snippet with the fake appliance's timing-manager module
// imported as tm (and manager, wire, json, struct, base64); returns its
// standard output.
inline std::string Python(const std::string& body, const std::string& input = "") {
  return am_test::Python("import timing_manager as tm\nimport manager\n" + body, input);
}

// The ids of a list, as text: "[1 2 3]".
template <typename T>
std::string Ids(CObjectVector<T>& list) {
  std::string line = "[";
  for (T* object : list) line += (line.size() > 1 ? " " : "") + std::to_string(object->GetId());
  return line + "]";
}

// Everything the comm tells an observer, one line each: "events 0 #5 [1 2]".
class RecordingObserver : public comm_test::RecordingFollowerOf<CTICommObserver> {
 public:
  void OnEvents(uint32_t kind, uint32_t request_id, CObjectVector<CTIEvent>& list) override {
    Note("events", kind, request_id, Ids(list));
  }
  void OnRunGroups(uint32_t kind, uint32_t request_id, CObjectVector<CTIRunGroup>& list) override {
    Note("run groups", kind, request_id, Ids(list));
  }
  void OnRunRanges(uint32_t kind, uint32_t request_id, CObjectVector<CTIRunRange>& list) override {
    Note("run ranges", kind, request_id, Ids(list));
  }
  void OnRuns(uint32_t kind, uint32_t request_id, CObjectVector<CTIRun>& list) override {
    Note("runs", kind, request_id, Ids(list));
  }
  void OnCompetitors(uint32_t kind, uint32_t request_id, CObjectVector<CTICompetitor>& list) override {
    Note("competitors", kind, request_id, Ids(list));
  }
  void OnCompetitorGroups(uint32_t kind, uint32_t request_id, CObjectVector<CTICompetitorGroup>& list) override {
    Note("competitor groups", kind, request_id, Ids(list));
  }
  void OnTimingConfigurations(uint32_t kind, uint32_t request_id,
                              CObjectVector<CTITimingConfiguration>& list) override {
    Note("configurations", kind, request_id, Ids(list));
  }

 private:
  void Note(const char* what, uint32_t kind, uint32_t request_id, const std::string& ids) {
    events.push_back(std::string(what) + " " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + ids);
  }
};

struct TimingProtocol {
  using Comm = CTIComm;
  using Observer = RecordingObserver;
  static constexpr uint16_t kService = kTimingManager;
  static constexpr uint32_t kVersion = kTimingManagerVersion;
  static constexpr uint32_t kConnected = kTiConnected;
  static constexpr uint32_t kSubscribe = kTiSystemSetupSubscribe;
  static constexpr int32_t kPlaces = 16;
  static constexpr uint32_t kAddress = kManagerAddress;
  static constexpr const char* kName = "timing-manager";
};

// The seven data types, in the order of the comm's table of containers.
inline std::vector<uint32_t> AllTypes() {
  return {CTIEventKind::kDataType,
          CTIRunGroupKind::kDataType,
          CTIRunRangeKind::kDataType,
          CTIRunKind::kDataType,
          CTICompetitorGroupKind::kDataType,
          CTICompetitorKind::kDataType,
          CTITimingConfigurationKind::kDataType};
}

struct TimingFixture : comm_test::CommFixtureOf<TimingProtocol> {
  // Every kind asked for, the manager announced, system setup 1 subscribed
  // and the requests it made go out forgotten.
  void Ready() {
    for (uint32_t type : AllTypes()) comm.RequestData(true, type, 0);
    comm_test::CommFixtureOf<TimingProtocol>::Ready();
  }
  // A list body as hexadecimal text, delivered under the id.
  void List(uint32_t id, const std::string& hex, uint32_t request_id = 0) { Deliver(id, Unhex(hex), request_id); }
};

// The list body of objects (a JSON list of objects as the fake takes them)
// of a kind, encoded by the fake, as hexadecimal text.
inline std::string EncodeList(const std::string& kind, const std::string& objects_json) {
  return Python(
      "kind = tm.KINDS[json.loads(sys.stdin.readline())]\n"
      "objects = json.loads(sys.stdin.read())\n"
      "print(kind.list_body([kind.make(**o) for o in objects]).hex())\n",
      "\"" + kind + "\"\n" + objects_json + "\n");
}

// Python that makes count objects of the kind named by the variable kind_name
// with every field random (the same for the same draw; texts printable, up to the field's
// size less one; keys 1 to count; id sets ascending, each id once) into the
// list objects.
inline std::string RandomObjects(uint32_t count, uint32_t draw) {
  return "import random\n"
         "rng = random.Random(" +
         std::to_string(draw) +
         ")\n"
         "kind = tm.KINDS[kind_name]\n"
         "def value(k):\n"
         "    if isinstance(k, tuple):\n"
         "        if k[0] == 'text':\n"
         "            return ''.join(chr(rng.randrange(32, 127)) for _ in range(rng.randrange(k[1])))\n"
         "        return bytes(rng.randrange(256) for _ in range(k[1])).hex()\n"
         "    bits = 8 * struct.calcsize('<' + k)\n"
         "    v = rng.choice([0, (1 << bits) - 1, rng.randrange(1 << bits)])\n"
         "    return v - (1 << bits) if k.islower() and v >= 1 << (bits - 1) else v\n"
         "objects = []\n"
         "for i in range(" +
         std::to_string(count) +
         "):\n"
         "    o = {name: value(k) for name, _, k, _ in kind.layout.fields}\n"
         "    o[kind.key] = i + 1\n"
         "    if 'databaseid' in kind.defaults:\n"
         "        o['databaseid'] = rng.randrange(1 << 32)\n"
         "    for t in ('utcbegintime', 'utcendtime'):\n"
         "        if t in kind.defaults and t not in o:\n"
         "            o[t] = rng.randrange(-(1 << 63), 1 << 63)\n"
         "    if 'userdata' in kind.defaults:\n"
         "        o['userdata'] = {'k%d' % j: 'v' * rng.randrange(5) for j in range(rng.randrange(3))}\n"
         "        o['userdata_binary'] = {'b': 'c0ffee'} if rng.randrange(2) else {}\n"
         "    for s in ('lapcounterloopids', 'pitsequenceids'):\n"
         "        if s in kind.defaults:\n"
         "            o[s] = sorted(rng.sample(range(1 << 32), rng.randrange(4)))\n"
         "    objects.append(o)\n";
}

// One row per kind: the fake's name of the kind, its data type and base id,
// and its container in the comm.
struct EventRow {
  static constexpr const char* kFake = "event";
  static constexpr uint32_t kType = CTIEventKind::kDataType;
  static constexpr uint32_t kBase = kTiEvents;
  static CEventContainer& Container(CTIComm& c) { return c.Container<CTIEventKind>(); }
};
struct RunGroupRow {
  static constexpr const char* kFake = "run_group";
  static constexpr uint32_t kType = CTIRunGroupKind::kDataType;
  static constexpr uint32_t kBase = kTiRunGroups;
  static CRunGroupContainer& Container(CTIComm& c) { return c.Container<CTIRunGroupKind>(); }
};
struct RunRangeRow {
  static constexpr const char* kFake = "run_range";
  static constexpr uint32_t kType = CTIRunRangeKind::kDataType;
  static constexpr uint32_t kBase = kTiRunRanges;
  static CRunRangeContainer& Container(CTIComm& c) { return c.Container<CTIRunRangeKind>(); }
};
struct RunRow {
  static constexpr const char* kFake = "run";
  static constexpr uint32_t kType = CTIRunKind::kDataType;
  static constexpr uint32_t kBase = kTiRuns;
  static CRunContainer& Container(CTIComm& c) { return c.Container<CTIRunKind>(); }
};
struct CompetitorGroupRow {
  static constexpr const char* kFake = "competitor_group";
  static constexpr uint32_t kType = CTICompetitorGroupKind::kDataType;
  static constexpr uint32_t kBase = kTiCompetitorGroups;
  static CCompetitorGroupContainer& Container(CTIComm& c) { return c.Container<CTICompetitorGroupKind>(); }
};
struct CompetitorRow {
  static constexpr const char* kFake = "competitor";
  static constexpr uint32_t kType = CTICompetitorKind::kDataType;
  static constexpr uint32_t kBase = kTiCompetitors;
  static CCompetitorContainer& Container(CTIComm& c) { return c.Container<CTICompetitorKind>(); }
};
struct TimingConfigurationRow {
  static constexpr const char* kFake = "timing_configuration";
  static constexpr uint32_t kType = CTITimingConfigurationKind::kDataType;
  static constexpr uint32_t kBase = kTiTimingConfigurations;
  static CTimingConfigurationContainer& Container(CTIComm& c) { return c.Container<CTITimingConfigurationKind>(); }
};

using AllRows = ::testing::Types<EventRow, RunGroupRow, RunRangeRow, RunRow, CompetitorGroupRow, CompetitorRow,
                                 TimingConfigurationRow>;

}  // namespace ti_test
