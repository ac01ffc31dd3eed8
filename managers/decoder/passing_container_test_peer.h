// CPassingContainerTestPeer: what the tests read of a passing container
// that the library itself does not: the sizes of the latest maps and of
// the passing information, and whether the two additional requests are
// subscribed.
//
// Test-only; application thread, like the container.
#pragma once

#include <cstdint>

#include "managers/decoder/passing_container.h"

class CPassingContainerTestPeer {
 public:
  static uint32_t GetLatestCount(const CPassingContainer& c) { return c.GetLatest().GetCount(); }
  static uint32_t GetLatestOnLoopCount(const CPassingContainer& c) { return c.GetLatestOnLoop().GetCount(); }
  static uint32_t GetPassingInfoCount(const CPassingContainer& c) { return c.GetPassingInfos().GetCount(); }
  static bool IsFirstContactSubscribed(const CPassingContainer& c) { return c.first_contacts_.IsSubscribed(); }
  static bool IsPassingInfoSubscribed(const CPassingContainer& c) { return c.passing_info_.IsSubscribed(); }
};
