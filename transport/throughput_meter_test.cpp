#include "transport/throughput_meter.h"

#include <gtest/gtest.h>

#include "transport/throughput_meter_test_peer.h"

namespace {

TEST(ThroughputMeter, CountsEveryTransferInTotalAndRunningSecond) {
  CThroughputMeter meter;
  meter.Add(100);
  meter.Add(23);
  EXPECT_EQ(meter.GetTotal(), 123u);
  EXPECT_EQ(CThroughputMeterTestPeer::GetRunning(meter), 123u);
  meter.Sample(1000000);
  EXPECT_EQ(meter.GetTotal(), 123u);
  EXPECT_EQ(CThroughputMeterTestPeer::GetRunning(meter), 0u);
}

TEST(ThroughputMeter, RateOverTheRingOfTenSamples) {
  struct Step {
    uint64_t bytes;
    int64_t time;
    int32_t rate;
  };
  // Before ten samples exist the oldest is an unused one at time 0; equal
  // newest and oldest times give 0.
  const Step steps[] = {
      {1000, 0, 0},            // newest at 0, oldest unused at 0: no span
      {1000, 1000000, 16000},  // 2000 bytes over 1 s (oldest unused at 0)
      {1000, 2000000, 12000},  // 3000 bytes over 2 s
      {0, 3000000, 8000},      // 3000 bytes over 3 s
      {0, 4000000, 6000},     {0, 5000000, 4800}, {0, 6000000, 4000}, {0, 7000000, 3428},  // truncated
      {0, 8000000, 3000},     {0, 9000000, 2666},  // ten samples: oldest is the first, at 0
      {0, 10000000, 1777},                         // first sample gone: 2000 bytes over 9 s
  };
  CThroughputMeter meter;
  for (const Step& s : steps) {
    meter.Add(s.bytes);
    meter.Sample(s.time);
    EXPECT_EQ(meter.GetRate(), s.rate) << "at " << s.time;
  }
}

TEST(ThroughputMeter, SameTimeTwiceAndAClockGoingBackGiveRateZero) {
  CThroughputMeter meter;
  for (int i = 0; i < 10; ++i) {
    meter.Add(500);
    meter.Sample(5000000);
  }
  EXPECT_EQ(meter.GetRate(), 0);
  meter.Add(500);
  meter.Sample(1000000);  // newest earlier than the oldest
  EXPECT_EQ(meter.GetRate(), 0);
}

TEST(ThroughputMeter, LargeRatesAreCutTo32Bits) {
  CThroughputMeter meter;
  meter.Sample(0);
  meter.Add(4000000000u);  // 32 Gbit over 1 s does not fit 31 bits
  meter.Sample(1000000);
  uint64_t bits = 4000000000ull * 8;
  EXPECT_EQ(meter.GetRate(), static_cast<int32_t>(static_cast<uint32_t>(bits)));
}

}  // namespace
