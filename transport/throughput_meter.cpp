#include "transport/throughput_meter.h"

void CThroughputMeter::Sample(int64_t now) {
  ring_[index_].bytes = running_;
  ring_[index_].time = now;
  const SampleEntry& newest = ring_[index_];
  index_ = (index_ + 1) % kSamples;
  running_ = 0;
  rate_ = 0;
  const SampleEntry& oldest = ring_[index_];
  if (newest.time > oldest.time) {
    uint64_t sum = 0;
    for (const SampleEntry& s : ring_) sum += s.bytes;
    // The span is positive; unsigned arithmetic keeps a clock that jumped far
    // from overflowing. The rate is cut to 32 bits as the statistics show it.
    uint64_t span = static_cast<uint64_t>(newest.time) - static_cast<uint64_t>(oldest.time);
    uint64_t rate = sum * 8u * 1000000u / span;
    rate_ = static_cast<int32_t>(static_cast<uint32_t>(rate));
  }
}
