// The library instance through the public C interface only.
#include <gtest/gtest.h>

#include <chrono>

#include "kestro_sdk.h"

namespace {

int g_wakeups = 0;
void OnWakeup(qbx_sdk_t*, void* context) { g_wakeups += context == reinterpret_cast<void*>(0x77) ? 1 : 0; }

TEST(LibraryInstance, NullHandlesDoNothing) {
  qbx_sdk_dealloc(nullptr);
  qbx_sdk_messagequeue_process(nullptr, 1, 1000000);
  EXPECT_EQ(qbx_sdk_notify_messagequeue(nullptr, &OnWakeup), nullptr);
}

TEST(LibraryInstance, AllocPumpFree) {
  qbx_sdk_t* sdk = qbx_sdk_alloc("integration", reinterpret_cast<void*>(0x77));
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(qbx_sdk_notify_messagequeue(sdk, &OnWakeup), sdk);
  // The instance's threads report their start (and discovery its browses):
  // a call that waits its whole timeout is one that found the queue empty
  // and nothing arriving.
  std::chrono::steady_clock::duration elapsed{};
  for (int i = 0; i < 50 && elapsed < std::chrono::milliseconds(99); ++i) {
    auto start = std::chrono::steady_clock::now();
    qbx_sdk_messagequeue_process(sdk, 1, 100000);
    elapsed = std::chrono::steady_clock::now() - start;
  }
  EXPECT_GE(elapsed, std::chrono::milliseconds(99));
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_EQ(qbx_sdk_notify_messagequeue(sdk, nullptr), sdk);
  qbx_sdk_dealloc(sdk);
}

// A handle the library has freed, or never gave out, is refused by every
// export before anything is read through it (the sanitizer would see a read
// of freed memory).
TEST(LibraryInstance, FreedAndForeignHandlesAreRefused) {
  qbx_sdk_t* sdk = qbx_sdk_alloc("liveness", nullptr);
  ASSERT_NE(sdk, nullptr);
  vkr_handle_t* client = vkr_handle_alloc(sdk, nullptr);
  ASSERT_NE(client, nullptr);
  vkr_eventdata_t* events = vkr_eventdata_handle_alloc_live(client, nullptr);
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_PASSING, VKR_EVENTDATA_OPTION_DEFAULT, 1));
  // The client frees the event-data handles the application left.
  vkr_handle_dealloc(sdk, client);

  EXPECT_FALSE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_PASSING, VKR_EVENTDATA_OPTION_DEFAULT, 1));
  EXPECT_EQ(vkr_passing_get_head(events), nullptr);
  EXPECT_EQ(vkr_passing_get_count(events), 0u);
  EXPECT_EQ(vkr_notify_passing(events, nullptr), nullptr);
  EXPECT_EQ(vkr_eventdata_get_appliance_handle(events), nullptr);
  EXPECT_EQ(vkr_eventdata_get_begintime(events), INT64_MAX);
  vkr_eventdata_changes_commit(events);
  EXPECT_FALSE(vkr_eventdata_handle_dealloc(client, events));
  EXPECT_FALSE(vkr_connect(client, "127.0.0.1", "u", "p", 0));
  EXPECT_EQ(vkr_get_connectionstate(client), 0u);
  EXPECT_EQ(vkr_get_hostname(client), nullptr);
  EXPECT_EQ(vkr_notify_connect(client, nullptr), nullptr);
  EXPECT_EQ(vkr_eventdata_handle_alloc_live(client, nullptr), nullptr);
  vkr_disconnect(client);
  vkr_changes_commit(client);
  vkr_handle_dealloc(sdk, client);  // a second free is left alone

  // Foreign pointers, and a handle passed as the other kind.
  vkr_handle_t* other = vkr_handle_alloc(sdk, nullptr);
  vkr_eventdata_t* live = vkr_eventdata_handle_alloc_live(other, nullptr);
  int stranger = 0;
  EXPECT_EQ(vkr_get_hostname(reinterpret_cast<vkr_handle_t*>(&stranger)), nullptr);
  EXPECT_EQ(vkr_passing_get_head(reinterpret_cast<vkr_eventdata_t*>(&stranger)), nullptr);
  EXPECT_EQ(vkr_get_hostname(reinterpret_cast<vkr_handle_t*>(live)), nullptr);
  EXPECT_FALSE(vkr_eventdata_subscribe(reinterpret_cast<vkr_eventdata_t*>(other), VKR_EVENTDATA_PASSING, 0, 0));
  EXPECT_NE(vkr_get_hostname(other), nullptr);
  EXPECT_TRUE(vkr_eventdata_subscribe(live, VKR_EVENTDATA_PASSING, VKR_EVENTDATA_OPTION_DEFAULT, 0));
  EXPECT_TRUE(vkr_eventdata_handle_dealloc(other, live));
  vkr_handle_dealloc(sdk, other);
  qbx_sdk_dealloc(sdk);
}

TEST(LibraryInstance, RedirectionFlagIsReturned) {
  EXPECT_EQ(qbx_sdk_redirect_to_stderr(nullptr, 1), 1);
  EXPECT_EQ(qbx_sdk_redirect_to_stderr(nullptr, 0), 0);
}

}  // namespace
