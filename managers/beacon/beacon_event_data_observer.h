// CBMEventDataObserver: the observer of a beacon-manager event data
// (CBMEventData, its subject through CObserverSubject): the beacon-download
// statuses, the beacon-download triggers and the beacon logs, each with (kind
// of change, request id, list valid for the call). For logs, VKR_KIND_ALLDATA
// carries the logs of a trigger asked for and VKR_KIND_INSERTED logs the
// manager sent by itself; each log holds its own samples. Every operation
// does nothing by default.
//
// Application thread only; operations are called synchronously and may call
// back into the event data.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CBMBeaconDownloadStatus;
class CBMBeaconDownloadTrigger;
class CBMBeaconLog;

class CBMEventDataObserver : public CObserverLink<CBMEventDataObserver> {
 public:
  CBMEventDataObserver() = default;
  virtual ~CBMEventDataObserver() { Detach(GetSubject()); }

  virtual void OnBeaconDownloadStatuses(uint32_t /*kind*/, uint32_t /*request_id*/,
                                        CObjectVector<CBMBeaconDownloadStatus>& /*list*/) {}
  virtual void OnBeaconDownloadTriggers(uint32_t /*kind*/, uint32_t /*request_id*/,
                                        CObjectVector<CBMBeaconDownloadTrigger>& /*list*/) {}
  virtual void OnBeaconLogs(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CBMBeaconLog>& /*list*/) {}
};
