// CSystemSetupFollowingTestPeer: what the tests read of a comm's
// system-setup layer that the library itself does not: whether a
// subscription is pending.
//
// Test-only; application thread, like the comm.
#pragma once

#include "managers/system_setup_following.h"

class CSystemSetupFollowingTestPeer {
 public:
  template <typename TObserver>
  static bool IsSubscribePending(const CSystemSetupFollowing<TObserver>& following) {
    return following.subscribe_pending_;
  }
};
