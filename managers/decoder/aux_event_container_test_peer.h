// CAuxEventContainerTestPeer: what the tests read of an aux-event container
// that the library itself does not: the size of the index of latest events.
//
// Test-only; application thread, like the container.
#pragma once

#include <cstdint>

#include "managers/decoder/aux_event_container.h"

class CAuxEventContainerTestPeer {
 public:
  static uint32_t GetLatestCount(const CAuxEventContainer& c) { return c.GetLatest().GetCount(); }
};
