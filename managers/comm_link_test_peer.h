// CCommLinkTestPeer: what the tests read of a comm's link layer that the
// library itself does not: the word of the manager's announcement.
//
// Test-only; application thread, like the comm.
#pragma once

#include <cstdint>

#include "managers/comm_link.h"

class CCommLinkTestPeer {
 public:
  template <typename TObserver>
  static uint32_t GetManagerWord(const CCommLink<TObserver>& link) {
    return link.manager_word_;
  }
};
