// CVKREventDataObserver: the object behind a vkr_eventdata_t. It holds the
// event-data objects of the managers that have event data (appliance,
// beacon and decoder manager, made and attached in this order), all bound to
// the handle's time range (live, live with resend from a begin time, or a
// closed window), observes them and turns their notifications into calls of
// the application's callbacks. The event-data objects belong to their
// comms; the handle belongs to its client handle.
//
// Threads: application thread only; callbacks run inside the pump.
#pragma once

#include <cstdint>

#include "kestro_sdk_eventdata.h"
#include "managers/appliance/appliance_event_data.h"
#include "managers/beacon/beacon_event_data_observer.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "sdk/handles/call_out.h"

class CAMComm;
class CBMComm;
class CBMEventData;
class CDMComm;
class CDMEventData;
class CVKRClientObserver;

class CVKREventDataObserver : public CAMEventDataObserver, public CBMEventDataObserver, public CDMEventDataObserver {
 public:
  CVKREventDataObserver(CVKRClientObserver* client, int64_t begin, int64_t end, CAMComm* appliance_comm,
                        CBMComm* beacon_comm, CDMComm* decoder_comm, void* context);
  ~CVKREventDataObserver() override;
  CVKREventDataObserver(const CVKREventDataObserver&) = delete;
  CVKREventDataObserver& operator=(const CVKREventDataObserver&) = delete;

  bool Subscribe(bool subscribe, uint32_t code, uint32_t option, uint8_t resend);
  void CommitAll();
  void RollbackAll();
  bool IsAllowed(uint32_t code, uint32_t operation) const;
  // Whether one of its callbacks runs, or one of its event-data objects is
  // delivering a notification.
  bool IsBusy() const;
  // Frees the event-data objects through their comms (detaching first).
  void Release();

  CVKRClientObserver* GetClient() const { return client_; }
  int64_t GetBeginTime() const { return begin_; }
  int64_t GetEndTime() const { return end_; }
  CDMEventData* GetDecoderEventData() const { return decoder_; }
  CAMEventData* GetApplianceEventData() const { return appliance_; }
  CBMEventData* GetBeaconEventData() const { return beacon_; }
  void* GetContext() const { return context_; }
  vkr_eventdata_t* Handle() { return reinterpret_cast<vkr_eventdata_t*>(this); }

  // The decoder manager's notifications that reach the application.
  void OnPassings(uint32_t kind, uint32_t request_id, CObjectVector<CDMPassing>& list) override;
  void OnPassingFirstContact(uint32_t kind, CDMPassingFirstContact* contact) override;
  void OnManualEvents(uint32_t kind, uint32_t request_id, CObjectVector<CDMManualEvent>& list) override;
  void OnDriverInfos(uint32_t kind, uint32_t request_id, CObjectVector<CDMDriverInfo>& list) override;
  // Only events with an I/O terminal (unless asked otherwise); no call when
  // none remains.
  void OnAuxEvents(uint32_t kind, uint32_t request_id, CObjectVector<CDMAuxEvent>& list) override;
  // Only messages without flags bit 4; no call when none remains.
  void OnTwoWayMessages(uint32_t kind, uint32_t request_id, CObjectVector<CDMTwoWayMessage>& list) override;
  // The current status of one input, decoder, loop or transponder changed.
  void OnAuxStatus(uint32_t kind, CDMAuxStatus* status) override;
  void OnDecoderStatus(uint32_t kind, CDMDecoderStatus* status) override;
  void OnLoopStatus(uint32_t kind, CDMLoopStatus* status) override;
  void OnTransponderStatus(uint32_t kind, CDMTransponderStatus* status) override;

  // The beacon manager's notifications: statuses and triggers as lists
  // (also empty ones), logs one call per log with its samples.
  void OnBeaconDownloadStatuses(uint32_t kind, uint32_t request_id,
                                CObjectVector<CBMBeaconDownloadStatus>& list) override;
  void OnBeaconDownloadTriggers(uint32_t kind, uint32_t request_id,
                                CObjectVector<CBMBeaconDownloadTrigger>& list) override;
  void OnBeaconLogs(uint32_t kind, uint32_t request_id, CObjectVector<CBMBeaconLog>& list) override;

  // Callback fields (vkr_notify_*).
  vkr_notify_auxevent_t auxevent = nullptr;
  vkr_notify_auxstatus_t auxstatus = nullptr;
  vkr_notify_decoderstatus_t decoderstatus = nullptr;
  vkr_notify_driverinfo_t driverinfo = nullptr;
  vkr_notify_loopstatus_t loopstatus = nullptr;
  vkr_notify_manualevent_t manualevent = nullptr;
  vkr_notify_passing_t passing = nullptr;
  vkr_notify_passingfirstcontact_t passingfirstcontact = nullptr;
  vkr_notify_transponderstatus_t transponderstatus = nullptr;
  vkr_notify_twowaymessage_t twowaymessage = nullptr;
  vkr_notify_beacondownloadstatus_t beacondownloadstatus = nullptr;
  vkr_notify_beacondownloadtrigger_t beacondownloadtrigger = nullptr;
  vkr_notify_beaconlog_t beaconlog = nullptr;
  // Aux events without an I/O terminal are passed on too (no setter).
  bool keep_aux_without_terminal = false;

 private:
  CVKRClientObserver* client_;
  int64_t begin_;
  int64_t end_;
  CAMComm* appliance_comm_;
  CBMComm* beacon_comm_;
  CDMComm* decoder_comm_;
  CAMEventData* appliance_ = nullptr;
  CBMEventData* beacon_ = nullptr;
  CDMEventData* decoder_ = nullptr;
  void* context_;
  CCallOuts call_outs_;
};
