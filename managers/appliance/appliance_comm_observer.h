// CAMCommObserver: the observer of an appliance-manager comm (CAMComm). The
// client-handle object implements it; the comm itself derives from it, so
// that its own system-setup container reports to it. Every operation does
// nothing by default. Lists and pictures are valid only during the call.
//
// Application thread only; operations are called synchronously and may call
// back into the comm.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CAMSystemSetup;
class CAMSystemSetupPicture;

class CAMCommObserver : public CObserverLink<CAMCommObserver> {
 public:
  CAMCommObserver() = default;
  virtual ~CAMCommObserver() { Detach(GetSubject()); }

  // The manager announced itself (0x100001 handled).
  virtual void OnConnected() {}
  // Never raised by the appliance-manager comm.
  virtual void OnReserved() {}
  // The comm dropped its manager state (0x100002, and 0x100003 after the
  // address change).
  virtual void OnReset() {}
  virtual void OnAddressChanged() {}
  // The manager confirmed a system-setup subscription.
  virtual void OnSystemSetupSubscribed(uint32_t /*system_setup_id*/) {}
  // A list showed another system setup in use on the appliance.
  virtual void OnSystemSetupInUse(uint32_t /*system_setup_id*/) {}
  // Every notification of the system-setup container (any VKR_KIND_*).
  virtual void OnSystemSetups(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CAMSystemSetup>& /*list*/) {}
  // A picture received (VKR_KIND_ALLDATA new, VKR_KIND_UPDATED updated) or
  // dropped (VKR_KIND_CLEARED; picture may be null).
  virtual void OnSystemSetupPicture(uint32_t /*kind*/, CAMSystemSetupPicture* /*picture*/, uint32_t /*request_id*/) {}
};
