// Client handles through the public C interface against the fake appliance
// (stream protocol and appliance manager): connection states, the login,
// the system-setup list and its following, switching, disconnecting.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"

namespace {

// Drives client handles through the C interface against a fake appliance and checks what the
// application gets told. The callbacks append what they receive to a Seen, which is passed as the
// context when the handle is allocated. Tests pump the SDK's queue until the recorded values meet
// a condition, then compare whole sequences, so an extra notification fails just as a missing one
// does. The death test does without the appliance and checks that freeing a handle from inside its
// own callback aborts the process.
struct Seen {
  std::vector<uint32_t> states;
  std::vector<bool> connects;
  std::vector<uint32_t> switched;
  std::vector<std::vector<uint32_t>> setup_lists;  // ids per all-data list
  // Starts outside the ids the test expects, so a 1 here proves that a record arrived with flag
  // bit 0 set.
  uint32_t in_use = 0xFFFFFFFFu;
};

void OnState(vkr_handle_t*, uint32_t state, void* context) { static_cast<Seen*>(context)->states.push_back(state); }
void OnConnect(vkr_handle_t*, bool connected, void* context) {
  static_cast<Seen*>(context)->connects.push_back(connected);
}
void OnSetups(vkr_handle_t*, uint32_t kind, const qbx_systemsetup_t* const* records, uint32_t count, void* context) {
  Seen* seen = static_cast<Seen*>(context);
  // Other kinds are dropped, so that each entry of setup_lists is one full list.
  if (kind != 0) return;
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < count; ++i) {
    ids.push_back(records[i]->id);
    // If no record is flagged the previous id stays; if several are, the last one wins.
    if (records[i]->flags & 1) seen->in_use = records[i]->id;
  }
  seen->setup_lists.push_back(ids);
}

class ClientHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    appliance_ = fake::StartFakeAppliance({"appliance_manager"}, 50);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    host_ = appliance_->host();
    sdk_ = qbx_sdk_alloc("client-test", nullptr);
    ASSERT_NE(sdk_, nullptr);
    handle_ = vkr_handle_alloc(sdk_, &seen_);
    ASSERT_NE(handle_, nullptr);
    // The inner call's result is the handle for the outer one, so this single check needs both
    // registrations to return the handle they were given.
    EXPECT_EQ(vkr_notify_connectionstate(vkr_notify_connect(handle_, &OnConnect), &OnState), handle_);
    vkr_notify_systemsetup(handle_, &OnSetups);
  }
  // Runs even when an ASSERT in SetUp failed, hence the check on handle_. The handle goes before
  // its instance, while appliance_ and seen_ live on until the fixture is destroyed.
  void TearDown() override {
    if (handle_) vkr_handle_dealloc(sdk_, handle_);
    qbx_sdk_dealloc(sdk_);
  }
  // Pumps until pred holds (bounded).
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return fake::PumpUntil(sdk_, pred, timeout);
  }
  // Judges by the latest state only, so the states passed through on the way do not matter.
  bool Streaming() {
    return PumpUntil([&] { return !seen_.states.empty() && seen_.states.back() == 5; });
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  std::string host_;
  qbx_sdk_t* sdk_ = nullptr;
  vkr_handle_t* handle_ = nullptr;
  Seen seen_;
};

TEST_F(ClientHandle, ANewHandle) {
  EXPECT_EQ(vkr_get_connectionstate(handle_), 0u);
  EXPECT_FALSE(vkr_is_connected(handle_));
  EXPECT_EQ(vkr_get_user(handle_), nullptr);
  EXPECT_STREQ(vkr_get_hostname(handle_), "");
  EXPECT_FALSE(vkr_time_is_synced(handle_));
  EXPECT_EQ(vkr_time_get_local(handle_, 12345), 12345);    // no time zone yet
  EXPECT_FALSE(vkr_objectdata_is_allowed(handle_, 5, 0));  // no login yet
  // A null password is refused at the call itself, without waiting for a login to fail.
  EXPECT_FALSE(vkr_connect(handle_, host_.c_str(), "race", nullptr, 1));
  EXPECT_FALSE(vkr_objectdata_subscribe(handle_, 99));
  // NULL handles do nothing.
  EXPECT_EQ(vkr_handle_alloc(nullptr, nullptr), nullptr);
  EXPECT_EQ(vkr_notify_loop(nullptr, nullptr), nullptr);
  EXPECT_FALSE(vkr_connect(nullptr, "h", "u", "p", 0));
  EXPECT_EQ(vkr_get_connectionstate(nullptr), 0u);
  vkr_handle_dealloc(sdk_, nullptr);
}

TEST_F(ClientHandle, ConnectFollowsTheSystemSetupInUseAndSwitches) {
  ASSERT_TRUE(vkr_connect(handle_, host_.c_str(), "race", "control", 1));
  EXPECT_STREQ(vkr_get_hostname(handle_), host_.c_str());
  ASSERT_TRUE(Streaming());
  // The exact sequence also shows that state 4, which a wrong password leads to, was not passed
  // through.
  EXPECT_EQ(seen_.states, (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(seen_.connects, std::vector<bool>{true});
  EXPECT_TRUE(vkr_is_connected(handle_));
  EXPECT_TRUE(vkr_is_authenticated(handle_));
  ASSERT_NE(vkr_get_user(handle_), nullptr);
  EXPECT_EQ(vkr_get_user(handle_)[4], 50);
  // The list arrives; the client follows the one in use (auto switch).
  ASSERT_TRUE(PumpUntil([&] { return !seen_.setup_lists.empty(); }));
  EXPECT_EQ(seen_.setup_lists.back(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(seen_.in_use, 1u);
  EXPECT_TRUE(vkr_objectdata_is_allowed(handle_, 5, 0));
  // Refused only because the client already follows 1, which is why the list has to be awaited
  // first.
  EXPECT_FALSE(vkr_systemsetup_switch(handle_, 1));   // already current
  EXPECT_FALSE(vkr_systemsetup_switch(handle_, 77));  // unknown
  EXPECT_TRUE(vkr_systemsetup_switch(handle_, 2));
  // The first subscription's reply comes, then the switch goes out.
  EXPECT_TRUE(PumpUntil([&] { return appliance_->Frames(fake::FrameFilter::Id(0x100007)).size() >= 2; }));
  // The clock becomes synchronised.
  ASSERT_TRUE(PumpUntil([&] { return vkr_time_get_utcsyncsource(handle_) != 0 || vkr_time_get_utc(handle_) > 0; }));
  int64_t utc = vkr_time_get_utc(handle_);
  // Converted to microseconds to match the handle's clock; the 60000000 allowed below is then 60
  // seconds.
  int64_t now = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  EXPECT_LT(std::llabs(utc - now), 60000000) << "the appliance's UTC time is the system's, within a minute";
  vkr_disconnect(handle_);
  // Disconnecting is not immediate: state 8 comes first, and pumping must go on until 0 follows
  // it.
  ASSERT_TRUE(PumpUntil([&] { return seen_.states.size() >= 5 && seen_.states.back() == 0; }));
  EXPECT_EQ(seen_.states, (std::vector<uint32_t>{1, 3, 5, 8, 0}));
  EXPECT_EQ(seen_.connects, (std::vector<bool>{true, false}));
}

TEST_F(ClientHandle, AWrongPasswordAndASecondHandleOnTheSameHost) {
  ASSERT_TRUE(vkr_connect(handle_, host_.c_str(), "race", "nope", 0));
  ASSERT_TRUE(PumpUntil([&] { return !seen_.states.empty() && seen_.states.back() == 4; }));
  // The connect callback reports neither true nor false for a login that was refused.
  EXPECT_TRUE(seen_.connects.empty());
  // Drops the states of the refused attempt; the same handle can then connect again.
  seen_.states.clear();
  ASSERT_TRUE(vkr_connect(handle_, host_.c_str(), "race", "control", 0));
  ASSERT_TRUE(Streaming());
  Seen other_seen;
  vkr_handle_t* other = vkr_handle_alloc(sdk_, &other_seen);
  ASSERT_NE(other, nullptr);
  // Refused while the first handle of this instance is connected to the same host.
  EXPECT_FALSE(vkr_connect(other, host_.c_str(), "race", "control", 0));
  vkr_handle_dealloc(sdk_, other);
  vkr_handle_dealloc(sdk_, other);  // not the instance's any more: nothing happens
}

// The context is the SDK instance here, not a Seen, because freeing the handle needs it.
void FreeInside(vkr_handle_t* handle, uint32_t, void* context) {
  vkr_handle_dealloc(static_cast<qbx_sdk_t*>(context), handle);
}

TEST(ClientHandleDeathTest, FreeingAHandleInsideANotificationAborts) {
  // In this style the child process runs the test binary afresh instead of continuing from a bare
  // fork, which matters when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        qbx_sdk_redirect_to_stderr(nullptr, 1);
        qbx_sdk_t* sdk = qbx_sdk_alloc("abort", nullptr);
        vkr_handle_t* h = vkr_handle_alloc(sdk, sdk);
        vkr_notify_connectionstate(h, &FreeInside);
        vkr_connect(h, "127.0.0.1", "u", "p", 0);  // VKR_CONNECTIONSTATE_TRYING_TO_CONNECT at once
        for (int i = 0; i < 500; ++i) qbx_sdk_messagequeue_process(sdk, 1, 10000);
      },
      "\\[SDK\\] Attempt to deallocate VKR while handling notifications in message queue\\. This is a client "
      "programming error\\. Aborting\\.\\.");
}

}  // namespace
