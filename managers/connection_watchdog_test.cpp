// The once-a-minute watchdog of the comms' connection check: the exact
// minute, a clock that goes back, the missing manager every time and its
// return once.
#include "managers/connection_watchdog.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "managers/connection_watchdog_test_peer.h"

TEST(ConnectionWatchdog, ActsOnlyMoreThanAMinuteAfterItsLastAction) {
  const int64_t start = 1000;
  CConnectionWatchdog w(start);
  EXPECT_EQ(w.Check(start + CConnectionWatchdog::kInterval, false), CConnectionWatchdog::kNothing);
  EXPECT_EQ(w.Check(start - 1, false), CConnectionWatchdog::kNothing);
  EXPECT_EQ(w.Check(start + CConnectionWatchdog::kInterval + 1, false), CConnectionWatchdog::kNotConnected);
  EXPECT_EQ(CConnectionWatchdogTestPeer::GetLastCheck(w), start + CConnectionWatchdog::kInterval + 1);
  // Missing every time it acts; back once, then nothing.
  int64_t now = CConnectionWatchdogTestPeer::GetLastCheck(w);
  EXPECT_EQ(w.Check(now += 2 * CConnectionWatchdog::kInterval, false), CConnectionWatchdog::kNotConnected);
  EXPECT_EQ(w.Check(now += 2 * CConnectionWatchdog::kInterval, true), CConnectionWatchdog::kConnectedAgain);
  EXPECT_EQ(w.Check(now += 2 * CConnectionWatchdog::kInterval, true), CConnectionWatchdog::kNothing);
  // The extremes of the clock do not overflow.
  EXPECT_EQ(w.Check(INT64_MIN, false), CConnectionWatchdog::kNothing);
  EXPECT_EQ(w.Check(INT64_MAX, false), CConnectionWatchdog::kNotConnected);
}
