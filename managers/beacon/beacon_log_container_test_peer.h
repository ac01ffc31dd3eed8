// CBDLogContainerTestPeer: what the tests read of the beacon-log container
// that the library itself does not: how many triggers hold logs.
//
// Test-only; application thread, like the container.
#pragma once

#include <cstdint>

#include "managers/beacon/beacon_log_container.h"

class CBDLogContainerTestPeer {
 public:
  static uint32_t GetTriggerCount(const CBDLogContainer& logs) { return logs.GetTriggers().GetCount(); }
};
