#include "foundation/monotonic_clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock_source.h"

namespace {

uint32_t g_ticks = 0;
uint32_t FakeTicks() { return g_ticks; }

// Runs the clock on the tick-count path with a fake tick source.
class TickClock : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = monotonic_clock_internal::GetFrequency();
    monotonic_clock_internal::SetFrequency(0);
    monotonic_clock_internal::ResetTickEpoch();
    platform::SetTickSource(&FakeTicks);
  }
  void TearDown() override {
    platform::SetTickSource(nullptr);
    monotonic_clock_internal::ResetTickEpoch();
    monotonic_clock_internal::SetFrequency(saved_);
  }
  int64_t saved_ = 0;
};

TEST(MonotonicClock, CounterPathIsChosenAndNeverGoesBackwards) {
  EXPECT_FALSE(InitMonotonicClock());
  EXPECT_NE(monotonic_clock_internal::GetFrequency(), 0);
  uint64_t previous = GetMonotonicMicroseconds();
  for (int i = 0; i < 100000; ++i) {
    uint64_t now = GetMonotonicMicroseconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
  // The clock is CLOCK_MONOTONIC, which every timed wait is measured on.
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int64_t host = static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  EXPECT_LT(std::llabs(host - static_cast<int64_t>(GetMonotonicMicroseconds())), 100000);
}

TEST(MonotonicClock, CounterConversionDoesNotOverflow) {
  const uint64_t f = 10000000;  // 10 MHz
  uint64_t weeks = 8ull * 7 * 24 * 3600;
  EXPECT_EQ(CounterToMicroseconds(weeks * f + 5, f), weeks * 1000000 + 0);
  EXPECT_EQ(CounterToMicroseconds(weeks * f + 15, f), weeks * 1000000 + 1);
  // The largest counter value still converts exactly.
  uint64_t c = UINT64_MAX;
  EXPECT_EQ(CounterToMicroseconds(c, f), c / f * 1000000 + (c % f) * 1000000 / f);
}

TEST(MonotonicClock, GetMonotonicClockSplitsSecondsAndRefusesOtherIds) {
  int64_t s = -5, ns = -5;
  EXPECT_EQ(GetMonotonicClock(0, &s, &ns), -1);
  EXPECT_EQ(GetMonotonicClock(2, &s, &ns), -1);
  EXPECT_EQ(s, -5);
  EXPECT_EQ(ns, -5);
  EXPECT_EQ(GetMonotonicClock(1, &s, &ns), 0);
  EXPECT_GE(ns, 0);
  EXPECT_LT(ns, 1000000000);
  EXPECT_EQ(ns % 1000, 0);
}

TEST_F(TickClock, WaitMilliseconds) {
  // On the tick path "now" lies on a whole millisecond: 1000 ms.
  g_ticks = 1000;
  EXPECT_EQ(GetWaitMilliseconds(1, 1400000), 1u);  // 1.4 ms ahead
  EXPECT_EQ(GetWaitMilliseconds(1, 1600000), 2u);  // rounded to the nearest
  EXPECT_EQ(GetWaitMilliseconds(0, 999000000), 0u);
  EXPECT_EQ(GetWaitMilliseconds(1, 0), 0u);
  EXPECT_EQ(GetWaitMilliseconds(61, 0), 60000u);
}

TEST_F(TickClock, EpochBoundaryAndWrapAround) {
  g_ticks = 0x0FFFFFFF;
  EXPECT_EQ(GetExtendedTickCount(), 268435455u);
  g_ticks = 0x10000000;
  EXPECT_EQ(GetExtendedTickCount(), 268435456u);
  EXPECT_EQ(GetMonotonicMicroseconds(), 268435456000u);
  // Walk up to the 32-bit wrap one epoch at a time, as a reader that reads at
  // least once per 74 hours would.
  for (uint32_t top = 2; top < 16; ++top) {
    g_ticks = top << 28;
    ASSERT_EQ(GetExtendedTickCount(), static_cast<uint64_t>(top) << 28);
  }
  g_ticks = 0xFFFFFFFF;
  EXPECT_EQ(GetExtendedTickCount(), 0xFFFFFFFFull);
  g_ticks = 0;
  EXPECT_EQ(GetExtendedTickCount(), 4294967296ull);
  g_ticks = 5;
  EXPECT_EQ(GetExtendedTickCount(), 4294967301ull);
}

TEST_F(TickClock, FirstReadingAndAMissedEpoch) {
  g_ticks = 0x30000010;
  EXPECT_EQ(GetExtendedTickCount(), 0x30000010u);
  // Two epochs later without a reading: the epoch cannot be told.
  g_ticks = 0x50000000;
  EXPECT_EQ(GetExtendedTickCount(), 0xFFFFFFFFu);
  // The counter did not advance: a reading in the known epoch still works.
  g_ticks = 0x30000020;
  EXPECT_EQ(GetExtendedTickCount(), 0x30000020u);
}

}  // namespace
