// CSystemSetupContainerTestPeer: what the tests read of the system-setup
// container that the library itself does not: the picture's pending edit
// and whether the picture is subscribed.
//
// Test-only; application thread, like the container.
#pragma once

#include "managers/appliance/system_setup_container.h"

class CSystemSetupContainerTestPeer {
 public:
  static CAMModifySystemSetupPicture* GetEditedPicture(const CSystemSetupContainer& c) {
    return c.edited_picture_.get();
  }
  static bool IsPictureSubscribed(const CSystemSetupContainer& c) { return c.picture_subscribed_; }
};
