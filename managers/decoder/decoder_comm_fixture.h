// A CDMComm with a recording sender and recording observers of the comm and
// of one event data, the manager's messages built by hand from the wire
// tables, and the fake appliance's decoder-manager encoders run from Python
// (tests/fake_appliance/decoder_manager.py, written independently of these
// classes), for the comm, event-data, container and record tests.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "managers/appliance/appliance_test_support.h"
#include "managers/comm_fixture.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"
#include "support/python_reference.h"
#include "support/recording_sender.h"

namespace dm_test {

constexpr uint32_t kManagerAddress = 0x20;
constexpr const char* kOpenHex = "ffffffffffffff7f";

using am_test::Hex;
using am_test::Unhex;

// Runs a Python snippet with the fake appliance's decoder-manager module
// imported as dm (and wire, json, struct); returns its standard output.
inline std::string Python(const std::string& body, const std::string& input = "") {
  return am_test::Python("import decoder_manager as dm\n" + body, input);
}

// The lines of a snippet's output, each hexadecimal bytes.
inline std::vector<std::vector<uint8_t>> HexLines(const std::string& output) {
  std::vector<std::vector<uint8_t>> bodies;
  for (const std::string& line : SplitLines(output)) bodies.push_back(Unhex(line));
  return bodies;
}

// One passing of a list, written field by field as the manager does.
struct Entry {
  uint32_t id;
  uint32_t transponder = 7;
  uint32_t loop = 3;
  int64_t utctime = 1000;
  uint32_t flags = 0;
  uint32_t system_setup = 1;
  uint32_t userflags = 0;
  int16_t strength = 0;
  uint16_t hits = 0;
  uint32_t algorithm = 0;
  // The id inside the record; the entry's own by default.
  uint32_t record_id = 0xFFFFFFFFu;
};

inline void WriteEntry(CRKBuffer& b, const Entry& e) {
  b.WriteUInt32(e.system_setup).WriteUInt32(e.id);
  b.WriteInt64(e.utctime).WriteInt64(0);  // the reader computes the time of day
  b.WriteUInt32(e.record_id == 0xFFFFFFFFu ? e.id : e.record_id).WriteUInt32(e.system_setup);
  b.WriteUInt32(e.loop).WriteUInt32(e.transponder).WriteUInt32(0xFFFFFFFFu).WriteUInt32(e.flags);
  b.WriteUInt32(e.userflags).WriteInt16(e.strength).WriteUInt16(e.hits);
  b.WriteUInt32(e.algorithm);
}

inline std::vector<uint8_t> Bytes(const CRKBuffer& b) {
  return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}

inline std::vector<uint8_t> List(const std::vector<Entry>& entries) {
  CRKBuffer b(0);
  b.WriteUInt32(static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) WriteEntry(b, e);
  return Bytes(b);
}

inline std::vector<uint8_t> U32(uint32_t v) {
  CRKBuffer b(0);
  b.WriteUInt32(v);
  return Bytes(b);
}

// The ids of a list, as text: "[1 2 3]".
template <typename T>
std::string Ids(CObjectVector<T>& list) {
  std::string line = "[";
  for (T* object : list) line += (line.size() > 1 ? " " : "") + std::to_string(object->GetId());
  return line + "]";
}

// Everything a comm observer is told, one line each.
using CommObserver = comm_test::RecordingFollowerOf<CDMCommObserver>;

struct DecoderProtocol {
  using Comm = CDMComm;
  using Observer = CommObserver;
  static constexpr uint16_t kService = kDecoderManager;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  static constexpr uint32_t kConnected = kDmConnected;
  static constexpr uint32_t kSubscribe = kDmSystemSetupSubscribe;
  static constexpr int32_t kPlaces = 64;
  static constexpr uint32_t kAddress = kManagerAddress;
  static constexpr const char* kName = "decoder-manager";
};

// Everything an event-data observer is told of passings, one line each;
// busy notes whether the event data was busy at every call.
class EventObserver : public CDMEventDataObserver {
 public:
  void OnPassings(uint32_t kind, uint32_t request_id, CObjectVector<CDMPassing>& list) override {
    Note();
    events.push_back("passings " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + Ids(list));
    if (on_passings) on_passings(kind, list);
  }
  void OnPassingFirstContact(uint32_t kind, CDMPassingFirstContact* contact) override {
    Note();
    events.push_back("first contact " + std::to_string(kind) + " " + std::to_string(contact->GetTransponderId()));
    last_contact = *contact->GetRecord();
  }
  void OnPassingInfo(uint32_t kind, CPassingInfo* info) override {
    Note();
    events.push_back("passing info " + std::to_string(kind) + " " + std::to_string(info->GetKey()));
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  void Note() {
    if (CDMEventData* e = dynamic_cast<CDMEventData*>(GetSubject())) busy = busy && e->IsBusy();
  }

  std::vector<std::string> events;
  std::function<void(uint32_t, CObjectVector<CDMPassing>&)> on_passings;
  qbx_passingfirstcontact_t last_contact = {};
  bool busy = true;
};

struct DecoderFixture : comm_test::CommFixtureOf<DecoderProtocol> {
  // A live event data with its observer attached and passings subscribed.
  CDMEventData* LivePassings(EventObserver& events, int64_t from = kOpenTime, int64_t to = kOpenTime) {
    CDMEventData* e = comm.AllocEventData(1);
    e->SetTimeRange(from, to);
    events.Attach(e);
    e->SetRequestOptions(CDMEventData::kDataPassings, 1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    e->Request(true, CDMEventData::kDataPassings, 0);
    return e;
  }
  void Passings(const CDMEventData* e, uint32_t offset, const std::vector<Entry>& entries, uint32_t request_id = 0) {
    Deliver(kDmPassings + offset, List(entries), request_id, e->GetEventDataId());
  }
};

}  // namespace dm_test
