// CRKLogWriterTestPeer: what the tests read of a log writer that the
// library itself never asks for (its level). Test code only, on the
// writer's thread.
#pragma once

#include <cstdint>

#include "foundation/log_writer.h"

class CRKLogWriterTestPeer {
 public:
  static int32_t GetLogLevel(const CRKLogWriter& writer) { return writer.level_; }
};
