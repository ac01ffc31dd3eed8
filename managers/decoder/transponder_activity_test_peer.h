// CTransponderActivityTestPeer: what the tests read of a transponder
// activity that the library itself does not: the day of its record.
//
// Test-only; application thread, like the records.
#pragma once

#include <cstdint>

#include "managers/decoder/transponder_activity.h"

class CTransponderActivityTestPeer {
 public:
  static uint32_t GetDay(const CTransponderActivity& activity) { return activity.GetRecord().day; }
};
