// CRKTimeTestPeer: what the tests read of a time object that the library
// itself never asks for: whether it has its shared block and under which
// name, its leap-file path, and its local offset. Test code only; the
// local offset may be read from any thread, the rest on the owner's.
#pragma once

#include <cstdint>

#include "foundation/rk_time.h"
#include "platform/sync.h"

class CRKTimeTestPeer {
 public:
  static bool HasSharedMemory(const CRKTime& time) { return time.block_.IsOpen(); }
  static const char* GetBlockName(const CRKTime& time) { return time.block_name_; }
  static const char* GetLeapFilePath(const CRKTime& time) { return time.leap_file_path_; }
  // Under the cache's lock, as the time object reads it.
  static int64_t GetLocalOffset(CRKTime& time) {
    platform::MutexLock lock(&time.cache_mutex_);
    return time.cache_.local_offset;
  }
};
