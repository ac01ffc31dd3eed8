// CAMTimezoneTestPeer: the entries of a time zone, which the library reads
// only through the correction it answers.
//
// Test-only; application thread, like the time zone.
#pragma once

#include <cstdint>
#include <map>

#include "managers/appliance/timezone.h"

class CAMTimezoneTestPeer {
 public:
  static const std::map<int32_t, int32_t>& GetEntries(const CAMTimezone& timezone) { return timezone.entries_; }
};
