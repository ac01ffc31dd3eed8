// CCommLinkTestPeer: what the tests read of a manager comm's link layer
// that the library itself never asks for: its observer places (read them
// with CObserverPlacesTestPeer) and the word of the manager's announcement.
// Test code only, on the application thread.
#pragma once

#include <cstdint>

#include "foundation/observer.h"
#include "managers/comm_link.h"

class CCommLinkTestPeer {
 public:
  template <typename TObserver>
  static const CObserverPlaces<TObserver>& GetPlaces(const CCommLink<TObserver>& comm) {
    return comm.places_;
  }
  template <typename TObserver>
  static uint32_t GetManagerWord(const CCommLink<TObserver>& link) {
    return link.manager_word_;
  }
};
