// The session the decoder-manager setup tests share: the fake appliance
// with the appliance and decoder managers and the setup objects below,
// a library instance and a client handle connected to it that follows the
// system setup in use, with the five setup-list callbacks recording what
// they are given.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"

namespace dm_session {

using Lines = std::vector<std::string>;

// What the callbacks saw: per kind, one line per call "<kind> <count>: <the
// records' fields>".
struct Seen {
  std::map<std::string, Lines> lists;
  std::vector<std::string> statuses;
  int switched = 0;
  void Note(const std::string& what, uint32_t kind, uint32_t count, const std::string& fields) {
    lists[what].push_back(std::to_string(kind) + " " + std::to_string(count) + ":" + fields);
  }
  size_t Calls(const std::string& what) { return lists[what].size(); }
};

inline void OnSwitched(vkr_handle_t*, uint32_t, void* context) { ++static_cast<Seen*>(context)->switched; }
inline void OnDecoders(vkr_handle_t*, uint32_t kind, const qbx_decoder_t* const* r, uint32_t n, void* context) {
  std::string fields;
  for (uint32_t i = 0; i < n; ++i)
    fields += " " + std::to_string(r[i]->id) + "/" + r[i]->name + "/" + std::to_string(r[i]->connectionport) + "/" +
              std::to_string(r[i]->flags & 7);
  static_cast<Seen*>(context)->Note("decoder", kind, n, fields);
}
inline void OnTerminals(vkr_handle_t*, uint32_t kind, const qbx_ioterminal_t* const* r, uint32_t n, void* context) {
  std::string fields;
  for (uint32_t i = 0; i < n; ++i)
    fields += " " + std::to_string(r[i]->id) + "/" + r[i]->name + "/" + r[i]->description;
  static_cast<Seen*>(context)->Note("ioterminal", kind, n, fields);
}
inline void OnLoops(vkr_handle_t*, uint32_t kind, const qbx_loop_t* const* r, uint32_t n, void* context) {
  std::string fields;
  for (uint32_t i = 0; i < n; ++i)
    fields += " " + std::to_string(r[i]->id) + "/" + r[i]->name + "/" + std::to_string(r[i]->latitude0);
  static_cast<Seen*>(context)->Note("loop", kind, n, fields);
}
inline void OnTransponders(vkr_handle_t*, uint32_t kind, const qbx_transponder_t* const* r, uint32_t n, void* context) {
  std::string fields;
  for (uint32_t i = 0; i < n; ++i) fields += " " + std::to_string(r[i]->id) + "/" + r[i]->label;
  static_cast<Seen*>(context)->Note("transponder", kind, n, fields);
}
inline void OnGroups(vkr_handle_t*, uint32_t kind, const qbx_transpondergroup_t* const* r, uint32_t n, void* context) {
  std::string fields;
  for (uint32_t i = 0; i < n; ++i) fields += " " + std::to_string(r[i]->id) + "/" + r[i]->name;
  static_cast<Seen*>(context)->Note("transpondergroup", kind, n, fields);
}
inline void OnDecoderStatus(vkr_eventdata_t* events, uint32_t kind, const qbx_decoderstatus_t* r, void* context) {
  std::string decoder = r ? std::to_string(r->decoderid) : "-";
  static_cast<Seen*>(context)->statuses.push_back(std::to_string(reinterpret_cast<uintptr_t>(events)) + " " +
                                                  std::to_string(kind) + " " + decoder);
}

// The setup objects the fake holds: system setup 1 (the one in use) and one
// of system setup 2, which the client never sees.
const char kSetup[] = R"({"dm_setup": {
  "decoder": [{"id": 5, "systemsetupid": 1, "name": "Start", "connectionip": "10.0.0.7", "connectionport": 3097,
               "flags": 2},
              {"id": 6, "systemsetupid": 1, "name": "Pit", "connectionip": "10.0.0.8", "connectionport": 3098},
              {"id": 9, "systemsetupid": 1, "name": "Spare"},
              {"id": 8, "systemsetupid": 2, "name": "Elsewhere"}],
  "ioterminal": [{"id": 20, "systemsetupid": 1, "name": "Lights", "description": "Start lights"}],
  "loop": [{"id": 10, "systemsetupid": 1, "name": "Finish", "latitude0": -12345},
           {"id": 11, "systemsetupid": 1, "name": "Split"}],
  "transponder": [{"id": 1001, "systemsetupid": 1}, {"id": 1002, "systemsetupid": 1, "label": "Car 2"}],
  "transpondergroup": [{"id": 3, "systemsetupid": 1, "name": "Karts"}]
}})";

class DecoderSession : public ::testing::Test {
 protected:
  // A session at the user level; with follow, the client follows the
  // system setup in use (and so does its decoder manager).
  void Start(uint16_t user_level, bool follow = true) {
    appliance_ = fake::StartFakeAppliance({"appliance_manager", "decoder_manager"}, user_level);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    ASSERT_TRUE(Configure(kSetup));
    sdk_ = qbx_sdk_alloc("decoder-setup-test", nullptr);
    client_ = vkr_handle_alloc(sdk_, &seen_);
    vkr_notify_systemsetup_switched(client_, &OnSwitched);
    vkr_notify_decoder(client_, &OnDecoders);
    vkr_notify_ioterminal(client_, &OnTerminals);
    vkr_notify_loop(client_, &OnLoops);
    vkr_notify_transponder(client_, &OnTransponders);
    vkr_notify_transpondergroup(client_, &OnGroups);
    ASSERT_TRUE(vkr_connect(client_, appliance_->host().c_str(), "race", "control", follow ? 1 : 0));
    if (follow)
      ASSERT_TRUE(PumpUntil([&] { return seen_.switched > 0; }));
    else
      ASSERT_TRUE(PumpUntil([&] { return vkr_is_authenticated(client_); }));
  }
  void TearDown() override {
    if (!sdk_) return;
    vkr_disconnect(client_);
    vkr_handle_dealloc(sdk_, client_);
    qbx_sdk_dealloc(sdk_);
  }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return fake::PumpUntil(sdk_, pred, timeout);
  }
  bool Command(const std::string& cmd, const std::string& json) {
    JsonValue args;
    std::string error;
    if (!JsonValue::Parse(json, &args, &error)) return false;
    return appliance_->Command(cmd, args);
  }
  bool Configure(const std::string& json) {
    JsonValue settings;
    return JsonValue::Parse(json, &settings) && appliance_->Configure(settings);
  }
  // Subscribes the five kinds and waits for their all-data lists.
  void SubscribeAll() {
    for (uint32_t code : {VKR_OBJECTDATA_DECODER, VKR_OBJECTDATA_IOTERMINAL, VKR_OBJECTDATA_LOOP,
                          VKR_OBJECTDATA_TRANSPONDER, VKR_OBJECTDATA_TRANSPONDERGROUP})
      ASSERT_TRUE(vkr_objectdata_subscribe(client_, code));
    ASSERT_TRUE(PumpUntil([&] {
      for (uint32_t code : {VKR_OBJECTDATA_DECODER, VKR_OBJECTDATA_IOTERMINAL, VKR_OBJECTDATA_LOOP,
                            VKR_OBJECTDATA_TRANSPONDER, VKR_OBJECTDATA_TRANSPONDERGROUP})
        if (!vkr_objectdata_is_available(client_, code)) return false;
      return true;
    }));
  }
  // The decoded frames of a command id the fake received since `since`.
  std::vector<fake::ReceivedFrame> Commands(uint32_t id, uint64_t since) {
    fake::FrameFilter filter = fake::FrameFilter::Id(id);
    filter.since = since;
    return appliance_->Frames(filter);
  }
  uint64_t LastSeq() {
    std::vector<fake::ReceivedFrame> all = appliance_->Frames();
    return all.empty() ? 0 : all.back().seq;
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  qbx_sdk_t* sdk_ = nullptr;
  vkr_handle_t* client_ = nullptr;
  Seen seen_;
};

}  // namespace dm_session
