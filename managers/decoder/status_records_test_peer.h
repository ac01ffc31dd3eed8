// CLoopTriggerDataTestPeer: what the tests read of a loop trigger that the
// library itself does not: the trigger id of its record.
//
// Test-only; application thread, like the records.
#pragma once

#include <cstdint>

#include "managers/decoder/status_records.h"

class CLoopTriggerDataTestPeer {
 public:
  static uint32_t GetTriggerId(const CLoopTriggerData& trigger) { return trigger.GetRecord()->triggerid; }
};
