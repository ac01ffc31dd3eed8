// CTMCommObserver: the observer of a track-manager comm (CTMComm, which
// derives from it and is its subject through CObserverSubject). The first
// five operations follow the manager's connection and system setup; then
// one list operation per object kind, each with (kind of change, request id,
// list valid for the call). Every operation does nothing by default.
//
// Application thread only; operations are called synchronously and may call
// back into the comm.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CTMSector;
class CTMSegment;
class CTMSegmentDiagSettings;
class CTMSequence;
class CTMSequenceSegment;
class CTMTrackSolution;
class CTMTrackSolutionGroup;

class CTMCommObserver : public CObserverLink<CTMCommObserver> {
 public:
  CTMCommObserver() = default;
  virtual ~CTMCommObserver() { Detach(GetSubject()); }

  virtual void OnConnected() {}
  virtual void OnReserved() {}
  virtual void OnReset() {}
  virtual void OnAddressChanged() {}
  virtual void OnSystemSetupSubscribed(uint32_t /*system_setup_id*/) {}
  virtual void OnSectors(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTMSector>& /*list*/) {}
  virtual void OnSegments(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTMSegment>& /*list*/) {}
  virtual void OnSegmentDiagSettings(uint32_t /*kind*/, uint32_t /*request_id*/,
                                     CObjectVector<CTMSegmentDiagSettings>& /*list*/) {}
  virtual void OnSequences(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTMSequence>& /*list*/) {}
  virtual void OnSequenceSegments(uint32_t /*kind*/, uint32_t /*request_id*/,
                                  CObjectVector<CTMSequenceSegment>& /*list*/) {}
  virtual void OnTrackSolutions(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CTMTrackSolution>& /*list*/) {
  }
  virtual void OnTrackSolutionGroups(uint32_t /*kind*/, uint32_t /*request_id*/,
                                     CObjectVector<CTMTrackSolutionGroup>& /*list*/) {}
};
