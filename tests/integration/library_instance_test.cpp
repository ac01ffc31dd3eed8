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

TEST(LibraryInstance, RedirectionFlagIsReturned) {
  EXPECT_EQ(qbx_sdk_redirect_to_stderr(nullptr, 1), 1);
  EXPECT_EQ(qbx_sdk_redirect_to_stderr(nullptr, 0), 0);
}

}  // namespace
