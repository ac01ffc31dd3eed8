// CRKBufferTestPeer: what the tests read of a buffer that the library
// itself never asks for (the growth step). Test code only; any thread that
// may read the buffer.
#pragma once

#include <cstdint>

#include "foundation/buffer.h"

class CRKBufferTestPeer {
 public:
  static uint32_t GetGrowthStep(const CRKBuffer& buffer) { return buffer.growth_step_; }
};
