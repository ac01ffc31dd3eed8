// CBMCommObserver: the observer of a beacon-manager comm (CBMComm, which
// derives from it and is its subject through CObserverSubject). The first
// five operations follow the manager's connection and system setup; then
// the list operation of the beacon-download configurations with (kind of
// change, request id, list valid for the call). Every operation does nothing
// by default.
//
// Application thread only; operations are called synchronously and may call
// back into the comm.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CBMBeaconDownloadConfig;

class CBMCommObserver : public CObserverLink<CBMCommObserver> {
 public:
  CBMCommObserver() = default;
  virtual ~CBMCommObserver() { Detach(GetSubject()); }

  virtual void OnConnected() {}
  virtual void OnReserved() {}
  virtual void OnReset() {}
  virtual void OnAddressChanged() {}
  virtual void OnSystemSetupSubscribed(uint32_t /*system_setup_id*/) {}
  virtual void OnBeaconDownloadConfigs(uint32_t /*kind*/, uint32_t /*request_id*/,
                                       CObjectVector<CBMBeaconDownloadConfig>& /*list*/) {}
};
