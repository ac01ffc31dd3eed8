/*
 * Checks the system facts on the running machine by their relations and ranges, since exact values
 * differ from host to host.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SystemInfo, TimesGrowAndKernelIncludesIdle) {
  uint64_t idle0, kernel0, user0, idle1, kernel1, user1;
  ASSERT_TRUE(platform::GetSystemTimes(&idle0, &kernel0, &user0));
  EXPECT_GE(kernel0, idle0);
  volatile uint64_t spin = 0;
  // Burns processor time so that the tick counters move between the two samples; volatile keeps
  // the compiler from removing the loop.
  for (int i = 0; i < 20000000; ++i) spin = spin + static_cast<uint64_t>(i);
  ASSERT_TRUE(platform::GetSystemTimes(&idle1, &kernel1, &user1));
  EXPECT_GE(idle1, idle0);
  EXPECT_GE(kernel1, kernel0);
  EXPECT_GE(user1, user0);
  EXPECT_GT(kernel1 + user1, kernel0 + user0);
}

TEST(SystemInfo, MemoryLoadAndOsName) {
  uint32_t load = platform::GetMemoryLoad();
  EXPECT_GT(load, 0u);
  EXPECT_LE(load, 100u);
  char name[128];
  ASSERT_TRUE(platform::GetOsName(name, sizeof(name)));
  EXPECT_EQ(strncmp(name, "Linux ", 6), 0);
}

}  // namespace
