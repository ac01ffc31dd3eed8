// CObserverPlacesTestPeer: what the tests read of a subject's observer
// places that the library itself never asks for: how many places there are
// and how many of them hold an observer. Test code only, on the subject's
// thread.
#pragma once

#include <cstdint>

#include "foundation/observer.h"

class CObserverPlacesTestPeer {
 public:
  template <typename TObserver>
  static int32_t GetPlaceCount(const CObserverPlaces<TObserver>& places) {
    return static_cast<int32_t>(places.places_.size());
  }
  template <typename TObserver>
  static uint32_t GetObserverCount(const CObserverPlaces<TObserver>& places) {
    uint32_t n = 0;
    for (TObserver* place : places.places_) n += place != nullptr;
    return n;
  }
};
