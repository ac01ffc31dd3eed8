// CConnectionWatchdogTestPeer: what the tests read of a connection
// watchdog that its comm does not: when its last check acted.
//
// Test-only; application thread, like the comm.
#pragma once

#include <cstdint>

#include "managers/connection_watchdog.h"

class CConnectionWatchdogTestPeer {
 public:
  static int64_t GetLastCheck(const CConnectionWatchdog& watchdog) { return watchdog.last_check_; }
};
