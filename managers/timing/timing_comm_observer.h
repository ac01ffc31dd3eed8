// CTICommObserver: the observer of a timing-manager comm (CTIComm, which
// derives from it and is its subject through CObserverSubject). The first
// five operations follow the manager's connection and system setup; then
// one list operation per object kind, each with (kind of change, request id,
// list valid for the call); competitors come before competitor groups.
// Every operation does nothing by default.
//
// Application thread only; operations are called synchronously and may call
// back into the comm.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CTIEvent;
class CTIRunGroup;
class CTIRunRange;
class CTIRun;
class CTICompetitor;
class CTICompetitorGroup;
class CTITimingConfiguration;

class CTICommObserver : public CObserverLink<CTICommObserver> {
 public:
  CTICommObserver() = default;
  virtual ~CTICommObserver() { Detach(GetSubject()); }

  virtual void OnConnected() {}
  virtual void OnReserved() {}
  virtual void OnReset() {}
  virtual void OnAddressChanged() {}
  virtual void OnSystemSetupSubscribed(uint32_t /*system_setup_id*/) {}
  virtual void OnEvents(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTIEvent>& /*list*/) {}
  virtual void OnRunGroups(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTIRunGroup>& /*list*/) {}
  virtual void OnRunRanges(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTIRunRange>& /*list*/) {}
  virtual void OnRuns(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTIRun>& /*list*/) {}
  virtual void OnCompetitors(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTICompetitor>& /*list*/) {}
  virtual void OnCompetitorGroups(uint32_t /*kind*/, uint32_t /*request_id*/,
                                  CObjectVector<CTICompetitorGroup>& /*list*/) {}
  virtual void OnTimingConfigurations(uint32_t /*kind*/, uint32_t /*request_id*/,
                                      CObjectVector<CTITimingConfiguration>& /*list*/) {}
};
