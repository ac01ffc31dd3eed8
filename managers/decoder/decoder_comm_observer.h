// CDMCommObserver: the observer of a decoder-manager comm (CDMComm). The
// client-handle object implements it; the comm itself derives from it, so
// that its setup containers report to it. Every operation does nothing by
// default. The lists (any VKR_KIND_*) are valid only during the call, and
// their objects stay the container's.
//
// Application thread only; operations are called synchronously and may call
// back into the comm.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CDMDecoder;
class CDMIOTerminal;
class CDMLoop;
class CDMTransponder;
class CDMTransponderGroup;

class CDMCommObserver : public CObserverLink<CDMCommObserver> {
 public:
  CDMCommObserver() = default;
  virtual ~CDMCommObserver() { Detach(GetSubject()); }

  // The decoder manager announced itself (0x30001 handled).
  virtual void OnConnected() {}
  // Never raised.
  virtual void OnReserved() {}
  // All decoder-manager data is being dropped (0x30002, and 0x30003 after
  // the address change).
  virtual void OnReset() {}
  // The manager moved to another address (0x30003); OnReset follows.
  virtual void OnAddressChanged() {}
  // The manager confirmed a system-setup subscription: the id now current.
  virtual void OnSystemSetupSubscribed(uint32_t /*system_setup_id*/) {}
  virtual void OnDecoders(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMDecoder>& /*list*/) {}
  virtual void OnIOTerminals(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMIOTerminal>& /*list*/) {}
  virtual void OnLoops(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMLoop>& /*list*/) {}
  virtual void OnTransponders(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMTransponder>& /*list*/) {}
  virtual void OnTransponderGroups(uint32_t /*kind*/, uint32_t /*request_id*/,
                                   CObjectVector<CDMTransponderGroup>& /*list*/) {}
};
