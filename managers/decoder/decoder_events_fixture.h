// For the tests of the decoder manager's event data beside the passings:
// the fake appliance's encoders of these kinds run from Python
// (tests/fake_appliance/decoder_events.py, imported as de, written from the
// wire tables independently of these classes), an observer that notes
// every report of an event data, and a live event data of a ready comm.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "managers/decoder/decoder_comm_fixture.h"
#include "managers/decoder/hit_group_test_peer.h"
#include "support/python_reference.h"

namespace dm_test {

// A Python snippet with decoder_events imported as de (and dm, wire, json,
// struct, sys); its standard output.
inline std::string EventsPython(const std::string& body, const std::string& input = "") {
  return Python("import decoder_events as de\n" + body, input);
}

// The lines of a snippet's output, each hexadecimal bytes.
inline std::vector<std::vector<uint8_t>> EventsPythonBodies(const std::string& body) {
  return HexLines(EventsPython(body));
}

// An object read as a container reads a list entry: the two ids first.
template <typename T>
std::unique_ptr<T> ReadEntry(const std::vector<uint8_t>& bytes, CRKBuffer& b) {
  am_test::Fill(b, bytes, kDecoderManagerVersion);
  uint32_t system_setup_id = 0, id = 0;
  b.ReadUInt32(system_setup_id).ReadUInt32(id);
  std::unique_ptr<T> object(new T(system_setup_id, id));
  object->SerializeBinary(b, true);
  return object;
}

// The object's list entry as it is written, in hexadecimal.
inline std::string EntryHex(CRKObject& object) {
  CRKBuffer out(0);
  WriteObject(out, object);
  return am_test::BodyHex(out);
}

inline std::string IdOf(const void* object, uint32_t id) { return object ? std::to_string(id) : std::string("-"); }

// Every report of an event data, one line each: lists as "name kind #request
// [ids]" in lists, latest entries as "name kind id" in singles (id "-" for
// none), decoder information as "name kind decoder" in infos; and all of
// them in the order they came in all.
class AllEvents : public CDMEventDataObserver {
 public:
  template <typename T>
  void List(const char* name, uint32_t kind, uint32_t request_id, CObjectVector<T>& list) {
    Note(lists, std::string(name) + " " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + Ids(list));
  }
  template <typename T>
  void Single(const char* name, uint32_t kind, T* object) {
    Note(singles, std::string(name) + " " + std::to_string(kind) + " " + IdOf(object, object ? object->GetId() : 0));
    if (on_single) on_single(name, kind);
  }
  template <typename T>
  void Info(const char* name, uint32_t kind, T* info) {
    Note(infos, std::string(name) + " " + std::to_string(kind) + " " +
                    (info ? std::to_string(info->GetDecoderId()) : std::string("-")));
  }

  void OnDecoderFirmwareUpdateInfo(uint32_t kind, CDecoderFirmwareUpdateInfo* info) override {
    Info("firmware", kind, info);
  }
  void OnDecoderFPGAInfos(uint32_t kind, CObjectVector<CDecoderFPGAInfo>& list) override {
    std::string ids;
    for (CDecoderFPGAInfo* info : list) ids += " " + std::to_string(info->GetDecoderId());
    Note(infos, "fpga " + std::to_string(kind) + ids);
    fpga_values.clear();
    for (CDecoderFPGAInfo* info : list) fpga_values.push_back(info->GetValues());
  }
  void OnDecoderGPSInfo(uint32_t kind, CDecoderGPSInfo* info) override { Info("gps", kind, info); }
  void OnDecoderLogInfo(uint32_t kind, CDecoderLogInfo* info) override { Info("log", kind, info); }
  void OnDecoderNTPInfo(uint32_t kind, CDecoderNTPInfo* info) override { Info("ntp", kind, info); }
  void OnDecoderResendDataInfo(uint32_t kind, CDecoderResendDataInfo* info) override { Info("resend", kind, info); }
  void OnDecoderSystemInfo(uint32_t kind, CDecoderSystemInfo* info) override { Info("system", kind, info); }
  void OnDecoderVersionInfo(uint32_t kind, CDecoderVersionInfo* info) override { Info("version", kind, info); }
  void OnHitGroups(uint32_t kind, uint32_t request_id, CObjectVector<CHitGroup>& list) override {
    std::string words = "[";
    for (CHitGroup* g : list)
      words += (words.size() > 1 ? " " : "") + std::to_string(CHitGroupTestPeer::GetLeadingWord(*g));
    Note(lists, "hitgroups " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + words + "]");
  }
  void OnTransponderActivities(uint32_t kind, uint32_t request_id, CObjectVector<CTransponderActivity>& list) override {
    List("activities", kind, request_id, list);
  }
  void OnAuxStatus(uint32_t kind, CDMAuxStatus* s) override { Single("auxstatus", kind, s); }
  void OnDecoderStatus(uint32_t kind, CDMDecoderStatus* s) override { Single("decoderstatus", kind, s); }
  void OnDriverInfo(uint32_t kind, CDMDriverInfo* s) override { Single("driverinfo", kind, s); }
  void OnLoopStatus(uint32_t kind, CDMLoopStatus* s) override { Single("loopstatus", kind, s); }
  void OnLoopTrigger(uint32_t kind, CLoopTrigger* s) override { Single("looptrigger", kind, s); }
  void OnTransponderStatus(uint32_t kind, CDMTransponderStatus* s) override { Single("transponderstatus", kind, s); }
  void OnAuxEvents(uint32_t kind, uint32_t r, CObjectVector<CDMAuxEvent>& l) override { List("auxevents", kind, r, l); }
  void OnAuxStatuses(uint32_t kind, uint32_t r, CObjectVector<CDMAuxStatus>& l) override {
    List("auxstatuses", kind, r, l);
  }
  void OnDecoderStatuses(uint32_t kind, uint32_t r, CObjectVector<CDMDecoderStatus>& l) override {
    List("decoderstatuses", kind, r, l);
  }
  void OnDriverInfos(uint32_t kind, uint32_t r, CObjectVector<CDMDriverInfo>& l) override {
    List("driverinfos", kind, r, l);
  }
  void OnLoopStatuses(uint32_t kind, uint32_t r, CObjectVector<CDMLoopStatus>& l) override {
    List("loopstatuses", kind, r, l);
  }
  void OnLoopTriggers(uint32_t kind, uint32_t r, CObjectVector<CLoopTrigger>& l) override {
    List("looptriggers", kind, r, l);
  }
  void OnManualEvents(uint32_t kind, uint32_t r, CObjectVector<CDMManualEvent>& l) override {
    List("manualevents", kind, r, l);
  }
  void OnPassings(uint32_t kind, uint32_t r, CObjectVector<CDMPassing>& l) override { List("passings", kind, r, l); }
  void OnTransponderStatuses(uint32_t kind, uint32_t r, CObjectVector<CDMTransponderStatus>& l) override {
    List("transponderstatuses", kind, r, l);
  }
  void OnTwoWayMessages(uint32_t kind, uint32_t r, CObjectVector<CDMTwoWayMessage>& l) override {
    List("twowaymessages", kind, r, l);
  }

  static std::vector<std::string> Take(std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  void Clear() {
    lists.clear();
    singles.clear();
    infos.clear();
    all.clear();
  }
  void Note(std::vector<std::string>& lines, const std::string& line) {
    lines.push_back(line);
    all.push_back(line);
  }

  std::vector<std::string> lists;
  std::vector<std::string> singles;
  std::vector<std::string> infos;
  std::vector<std::string> all;
  std::vector<std::vector<uint16_t>> fpga_values;
  std::function<void(const std::string&, uint32_t)> on_single;
};

// A message to the event data through its entry, as the comm routes it.
inline void Deliver(CDMEventData& e, uint32_t id, const std::vector<uint8_t>& body, uint32_t request_id = 0) {
  Incoming in(id, kDecoderManagerVersion);
  in.Bytes(body).RequestId(request_id).ContainerId(e.GetEventDataId()).SourceAddress(kManagerAddress);
  e.HandleMessage(in.Release());
}

// A comm with system setup 1 subscribed and one live event data with the
// observer attached.
struct LiveEvents {
  LiveEvents() {
    fixture.Ready();
    fixture.comm.SetUserLevel(10);
    events = fixture.comm.AllocEventData(1);
    events->SetTimeRange(kOpenTime, kOpenTime);
    observer.Attach(events);
    fixture.sender.Clear();
  }
  void Deliver(uint32_t id, const std::vector<uint8_t>& body, uint32_t request_id = 0) {
    dm_test::Deliver(*events, id, body, request_id);
  }

  DecoderFixture fixture;
  CDMEventData* events = nullptr;
  AllEvents observer;
};

}  // namespace dm_test
