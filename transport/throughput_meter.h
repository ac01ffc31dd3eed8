// CThroughputMeter: bytes moved by one socket in one direction, and the rate
// over the last ten samples. Every transfer adds its bytes; the socket
// server's one-second timer takes a sample, so the rate covers about the last
// ten seconds. Unused samples count as 0 bytes at time 0.
//
// Belongs to its socket and runs on the socket server's thread.
#pragma once

#include <cstdint>

class CThroughputMeter {
 public:
  static constexpr uint32_t kSamples = 10;

  void Add(uint64_t bytes) {
    total_ += bytes;
    running_ += bytes;
  }

  // Stores the running second's bytes at time now (microseconds), advances
  // the ring and recomputes the rate from the newest and the oldest sample.
  void Sample(int64_t now);

  uint64_t GetTotal() const { return total_; }
  // Bits per second; 0 while the newest sample is not later than the oldest.
  int32_t GetRate() const { return rate_; }

 private:
  friend class CThroughputMeterTestPeer;  // throughput_meter_test_peer.h
  struct SampleEntry {
    uint64_t bytes = 0;
    int64_t time = 0;
  };

  uint64_t total_ = 0;
  uint64_t running_ = 0;
  int32_t rate_ = 0;
  uint32_t index_ = 0;
  SampleEntry ring_[kSamples];
};
