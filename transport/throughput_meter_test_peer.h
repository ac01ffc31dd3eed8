// CThroughputMeterTestPeer: what the tests read of a throughput meter that
// the library itself never asks for (the running second's bytes). Test code
// only, on the meter's thread.
#pragma once

#include <cstdint>

#include "transport/throughput_meter.h"

class CThroughputMeterTestPeer {
 public:
  static uint64_t GetRunning(const CThroughputMeter& meter) { return meter.running_; }
};
