// CDMEventDataObserver: the observer of a decoder-manager event data
// (CDMEventData), one event-data handle's view of the decoder manager's
// event data. The event-data-handle object implements it; the event data
// itself derives from it, so that its containers report to it, and passes
// every call on to its own observers. Every operation does nothing by
// default.
//
// Lists (any VKR_KIND_*) and single objects are valid only during the call;
// the objects stay their container's. The latest-entry operations
// (OnAuxStatus to OnTransponderStatus) take VKR_KIND_INSERTED new,
// VKR_KIND_UPDATED updated, VKR_KIND_DELETED removed or VKR_KIND_CLEARED
// cleared, with the object or null.
//
// Application thread only; operations are called synchronously and may call
// back into the event data, but must not free it.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"

class CDecoderFirmwareUpdateInfo;
class CDecoderFPGAInfo;
class CDecoderGPSInfo;
class CDecoderLogInfo;
class CDecoderNTPInfo;
class CDecoderResendDataInfo;
class CDecoderSystemInfo;
class CDecoderVersionInfo;
class CHitGroup;
class CPassingInfo;
class CDMPassingFirstContact;
class CTransponderActivity;
class CDMAuxStatus;
class CDMDecoderStatus;
class CDMDriverInfo;
class CDMLoopStatus;
class CLoopTrigger;
class CDMTransponderStatus;
class CDMAuxEvent;
class CDMManualEvent;
class CDMPassing;
class CDMTwoWayMessage;

class CDMEventDataObserver : public CObserverLink<CDMEventDataObserver> {
 public:
  CDMEventDataObserver() = default;
  virtual ~CDMEventDataObserver() { Detach(GetSubject()); }

  // Decoder information.
  virtual void OnDecoderFirmwareUpdateInfo(uint32_t /*kind*/, CDecoderFirmwareUpdateInfo* /*info*/) {}
  virtual void OnDecoderFPGAInfos(uint32_t /*kind*/, CObjectVector<CDecoderFPGAInfo>& /*list*/) {}
  virtual void OnDecoderGPSInfo(uint32_t /*kind*/, CDecoderGPSInfo* /*info*/) {}
  virtual void OnDecoderLogInfo(uint32_t /*kind*/, CDecoderLogInfo* /*info*/) {}
  virtual void OnDecoderNTPInfo(uint32_t /*kind*/, CDecoderNTPInfo* /*info*/) {}
  virtual void OnDecoderResendDataInfo(uint32_t /*kind*/, CDecoderResendDataInfo* /*info*/) {}
  virtual void OnDecoderSystemInfo(uint32_t /*kind*/, CDecoderSystemInfo* /*info*/) {}
  virtual void OnDecoderVersionInfo(uint32_t /*kind*/, CDecoderVersionInfo* /*info*/) {}
  virtual void OnHitGroups(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CHitGroup>& /*list*/) {}
  // Passing information received (VKR_KIND_INSERTED); the record stays the
  // container's.
  virtual void OnPassingInfo(uint32_t /*kind*/, CPassingInfo* /*info*/) {}
  // The first contact of a transponder (VKR_KIND_INSERTED); the object lives
  // for the call only.
  virtual void OnPassingFirstContact(uint32_t /*kind*/, CDMPassingFirstContact* /*contact*/) {}
  virtual void OnTransponderActivities(uint32_t /*kind*/, uint32_t /*request_id*/,
                                       CObjectVector<CTransponderActivity>& /*list*/) {}
  // The latest entries.
  virtual void OnAuxStatus(uint32_t /*kind*/, CDMAuxStatus* /*status*/) {}
  virtual void OnDecoderStatus(uint32_t /*kind*/, CDMDecoderStatus* /*status*/) {}
  virtual void OnDriverInfo(uint32_t /*kind*/, CDMDriverInfo* /*info*/) {}
  virtual void OnLoopStatus(uint32_t /*kind*/, CDMLoopStatus* /*status*/) {}
  virtual void OnLoopTrigger(uint32_t /*kind*/, CLoopTrigger* /*trigger*/) {}
  virtual void OnTransponderStatus(uint32_t /*kind*/, CDMTransponderStatus* /*status*/) {}
  // The lists of the keyed containers.
  virtual void OnAuxEvents(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMAuxEvent>& /*list*/) {}
  virtual void OnAuxStatuses(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMAuxStatus>& /*list*/) {}
  virtual void OnDecoderStatuses(uint32_t /*kind*/, uint32_t /*request_id*/,
                                 CObjectVector<CDMDecoderStatus>& /*list*/) {}
  virtual void OnDriverInfos(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMDriverInfo>& /*list*/) {}
  virtual void OnLoopStatuses(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMLoopStatus>& /*list*/) {}
  virtual void OnLoopTriggers(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CLoopTrigger>& /*list*/) {}
  virtual void OnManualEvents(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMManualEvent>& /*list*/) {}
  virtual void OnPassings(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMPassing>& /*list*/) {}
  virtual void OnTransponderStatuses(uint32_t /*kind*/, uint32_t /*request_id*/,
                                     CObjectVector<CDMTransponderStatus>& /*list*/) {}
  virtual void OnTwoWayMessages(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CDMTwoWayMessage>& /*list*/) {
  }
};
