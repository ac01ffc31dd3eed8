// CBMEventData: the beacon manager's event data of one event-data handle of
// the application (a CEventData: time window, the comm's current system
// setup, user level) with three containers: the beacon-download statuses
// (CBDStatusContainer, base id 0x29000A, type name "beacon-download
// status"), the beacon-download triggers (CBDTriggerContainer, base id
// 0x29000E, "beacon-download trigger"; the manager sends no updated list)
// and the beacon logs of the triggers asked for (CBDLogContainer). It
// receives every beacon-manager message that carries its event-data id (the
// comm routes them here) and hands each to the container that takes it; the
// containers report to its observers (CBMEventDataObserver) themselves. It
// subscribes statuses (data type 1) and triggers (data type 2) as the
// handle asks and resubscribes them whenever the system setup or the time
// window changes. Nothing of it is editable.
//
// The comm (CBMComm) creates, registers, routes to, resets, resubscribes and
// deletes its event datas; an event data owns its containers, not its
// observers or its sender (the client, whose Post takes over every message
// sent).
//
// Application thread only; no locks. The busy flag is set while a received
// message is handled, so that the event-data handle can refuse to be freed
// from inside its own callback.
#pragma once

#include <cstdint>

#include "managers/beacon/beacon_event_data_observer.h"
#include "managers/beacon/beacon_log_container.h"
#include "managers/beacon/beacon_records.h"
#include "managers/event_data.h"
#include "transport/hwl_container.h"
#include "transport/message_queue.h"

class CBDStatusContainer
    : public CNotifyingContainer<CHWLContainer<uint32_t, CBMBeaconDownloadStatus>, CBMEventDataObserver,
                                 &CBMEventDataObserver::OnBeaconDownloadStatuses> {
 public:
  explicit CBDStatusContainer(CReportTarget<CBMEventDataObserver> target);
};

class CBDTriggerContainer
    : public CNotifyingContainer<CHWLContainer<uint32_t, CBMBeaconDownloadTrigger>, CBMEventDataObserver,
                                 &CBMEventDataObserver::OnBeaconDownloadTriggers> {
 public:
  explicit CBDTriggerContainer(CReportTarget<CBMEventDataObserver> target);
  // All data, inserted and deleted; the manager's updated list (0x290010)
  // is not one of its messages.
  bool HandleMessage(CMessage& message) override;
  void AddMessageIds(std::vector<uint32_t>& ids) const override;
};

class CBMEventData : public CEventData<CBMEventDataObserver> {
 public:
  // Data types of RequestData and SetContainerOptions.
  static constexpr uint32_t kDataStatuses = 1;
  static constexpr uint32_t kDataTriggers = 2;

  CBMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places);
  // Resets (what the containers held is reported cleared to the observers
  // still attached), then makes every attached observer forget this subject.
  ~CBMEventData() override;
  CBMEventData(const CBMEventData&) = delete;
  CBMEventData& operator=(const CBMEventData&) = delete;

  // The handle's time window: everything is dropped (VKR_KIND_CLEARED), then
  // the wishes go out again with the window and the known system setup.
  void Subscribe(int64_t begin, int64_t end) { SetTimeRange(begin, end); }
  // The options of the statuses (1) or triggers (2) for their next request.
  void SetContainerOptions(uint32_t type, uint8_t keep_id_map, uint32_t caching, uint32_t option) {
    SetRequestOptions(type, keep_id_map, caching, option);
  }
  // Subscribes or withdraws statuses (1) or triggers (2); true for these
  // two whether or not a request went out, false for any other type.
  bool RequestData(bool subscribe, uint32_t type, uint32_t request_id) { return Request(subscribe, type, request_id); }
  // Only reading, whatever the type.
  bool IsAllowed(uint32_t /*type*/, uint32_t operation) const { return operation == VKR_OPERATION_READ; }

  // Asks for the logs of a trigger (see CBDLogContainer::RequestLogs).
  bool RequestBeaconLogs(uint32_t trigger_id, uint32_t request_id) {
    return logs_.RequestLogs(GetSystemSetupId(), trigger_id, request_id, GetEventDataId());
  }

  // Read members: walks of the cached lists (one cursor each), counts, and
  // finds in the id maps (null with the id map off); the logs per trigger.
  CBMBeaconDownloadStatus* GetBeaconDownloadStatusHead() { return statuses_.GetHead(); }
  CBMBeaconDownloadStatus* GetBeaconDownloadStatusNext() { return statuses_.GetNext(); }
  uint32_t GetBeaconDownloadStatusCount() const { return statuses_.GetCount(); }
  CBMBeaconDownloadStatus* FindBeaconDownloadStatus(uint32_t id) const { return statuses_.Find(id); }
  CBMBeaconDownloadTrigger* GetBeaconDownloadTriggerHead() { return triggers_.GetHead(); }
  CBMBeaconDownloadTrigger* GetBeaconDownloadTriggerNext() { return triggers_.GetNext(); }
  uint32_t GetBeaconDownloadTriggerCount() const { return triggers_.GetCount(); }
  CBMBeaconDownloadTrigger* FindBeaconDownloadTrigger(uint32_t id) const { return triggers_.Find(id); }
  CBMBeaconLog* GetBeaconLogHead(uint32_t trigger_id) { return logs_.GetLogHead(trigger_id); }
  CBMBeaconLog* GetBeaconLogNext(uint32_t trigger_id) { return logs_.GetLogNext(trigger_id); }
  uint32_t GetBeaconLogCount(uint32_t trigger_id) const { return logs_.GetLogCount(trigger_id); }
  CBMBeaconLog* FindBeaconLog(uint32_t trigger_id, uint32_t log_id) const { return logs_.FindLog(trigger_id, log_id); }

  CBDStatusContainer& GetStatusContainer() { return statuses_; }
  CBDTriggerContainer& GetTriggerContainer() { return triggers_; }
  CBDLogContainer& GetLogContainer() { return logs_; }

 private:
  CBDStatusContainer statuses_;
  CBDTriggerContainer triggers_;
  CBDLogContainer logs_;
};
