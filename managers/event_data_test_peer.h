// CEventDataTestPeer: what the tests read of an event data's shared layer
// that the library itself does not: the time window and whether one is set.
//
// Test-only; application thread, like the event data.
#pragma once

#include <cstdint>

#include "managers/event_data.h"

class CEventDataTestPeer {
 public:
  template <typename TObserver>
  static int64_t GetFrom(const CEventData<TObserver>& event_data) {
    return event_data.from_;
  }
  template <typename TObserver>
  static int64_t GetTo(const CEventData<TObserver>& event_data) {
    return event_data.to_;
  }
  template <typename TObserver>
  static bool IsTimeRangeSet(const CEventData<TObserver>& event_data) {
    return event_data.time_range_set_;
  }
};
