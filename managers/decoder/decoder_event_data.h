// CDMEventData: the decoder manager's event data of one event-data handle of
// the application (a CEventData: time window, the comm's current system
// setup, user level) with one container per kind of event data. It
// receives every decoder-manager message that carries its event-data id (the
// comm routes them here) and hands each to the container that takes it; the
// containers report to its observers (CDMEventDataObserver) themselves. It
// subscribes the data types the handle asks for and resubscribes them
// whenever the system setup or the time window changes, and makes the
// editable copies of its editable kinds under the user's level.
//
// The thirteen containers, in member order: aux events, aux statuses,
// decoder information, decoder statuses, driver infos, hit groups, loop
// statuses, loop triggers, manual events, passings (with first contacts and
// passing information), transponder activities, transponder statuses, 2-way
// messages. The read members (counts, walks of the cached lists, walks of
// the latest-entry maps, finds) change nothing but the cursors and write no
// trace line.
//
// The comm (CDMComm) creates, registers, routes to, resets, resubscribes and
// deletes its event datas; an event data owns its containers, not its
// observers or its sender (the client, whose Post takes over every message
// sent).
//
// Application thread only; no locks. The busy flag is set while a received
// message is handled, so that the event-data handle can refuse to be freed
// from inside its own callback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object_vector.h"
#include "managers/decoder/aux_event_container.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_info_container.h"
#include "managers/decoder/hit_group.h"
#include "managers/decoder/manual_event_container.h"
#include "managers/decoder/passing_container.h"
#include "managers/decoder/status_containers.h"
#include "managers/decoder/transponder_activity.h"
#include "managers/decoder/two_way_message_container.h"
#include "managers/event_data.h"
#include "transport/message_queue.h"

class CDMEventData : public CEventData<CDMEventDataObserver> {
 public:
  // Data types of Request, SetRequestOptions and IsAllowed.
  enum : uint32_t {
    kDataAuxEvents = 1,
    kDataAuxStatuses = 2,
    kDataCurrentAuxStatuses = 3,
    kDataFirmwareUpdateInfo = 4,
    kDataGPSInfo = 5,
    kDataNTPInfo = 6,
    kDataResendDataInfo = 7,
    kDataDecoderStatuses = 8,
    kDataCurrentDecoderStatuses = 9,
    kDataSystemInfo = 10,
    kDataVersionInfo = 11,
    kDataDriverInfos = 12,
    kDataLoopTriggers = 14,
    kDataLoopStatuses = 15,
    kDataCurrentLoopStatuses = 16,
    kDataManualEvents = 17,
    kDataPassings = 18,
    kDataFirstContacts = 19,
    kDataPassingInfo = 20,
    kDataTransponderStatuses = 21,
    kDataCurrentTransponderStatuses = 22,
    kDataTwoWayMessages = 24,
    kDataTypeCount = 25,
  };
  // The rights of the editable kinds.
  static const CKindRights kPassingRights;
  static const CKindRights kManualEventRights;
  static const CKindRights kTwoWayMessageRights;

  CDMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places);
  // Resets (every container that held data reports VKR_KIND_CLEARED to the
  // observers still attached), deletes the containers, and makes every
  // attached observer forget this subject.
  ~CDMEventData() override;
  CDMEventData(const CDMEventData&) = delete;
  CDMEventData& operator=(const CDMEventData&) = delete;

  // Edits and rights.
  bool IsAllowed(uint32_t type, uint32_t operation) const;
  // A new pending passing (id all ones) for the application to fill.
  CDMModifyPassing* InsertPassing();
  // A pending copy of the cached passing; every call adds another.
  CDMModifyPassing* UpdatePassing(uint32_t id);
  // A new pending manual event (id all ones, no time yet); no data needed.
  CDMModifyManualEvent* InsertManualEvent();
  // A pending copy of the cached manual event; every call adds another.
  CDMModifyManualEvent* UpdateManualEvent(uint32_t id);
  // A new pending 2-way message (id all ones); no data needed.
  CDMModifyTwoWayMessage* InsertTwoWayMessage();
  // A preset 2-way message for the transponder, committed at once (with
  // any other pending 2-way insert): a data command (CAN id 2043, one data
  // byte 1) or a remote request (CAN id 160, no data).
  bool SendTwoWayDataCommand(uint32_t transponder_id, uint16_t time_to_expire);
  bool SendTwoWayRemoteRequest(uint32_t transponder_id, uint16_t time_to_expire);

  // Requests that no exported function reaches.
  // Hit groups of the window (every call sends).
  void RequestHitGroups(int64_t from, int64_t to, uint32_t value, uint32_t request_id);
  // Transponder activities, all or those the value selects; refused (false,
  // with the trace line) without a system setup.
  bool RequestTransponderActivities(uint32_t request_id);
  bool RequestTransponderActivity(uint32_t value, uint32_t request_id);
  void SendDecoderObjectList(uint64_t value, CObjectVector<CRKObject>& objects);
  void RequestDecoderFPGAInfo(uint64_t value, uint8_t byte);
  void RequestDecoderLogInfo(uint64_t value);

  // A decoder went away (deleted or offline): its latest status, one
  // latest aux status of it and its decoder information are reported
  // removed and dropped.
  void RemoveDecoder(int64_t decoder_id);
  // The same for every decoder of the ids; by id, since a callback may
  // free the decoder objects (an unsubscribe of the setup data) on the way.
  void OnDecoderRemoved(const std::vector<int64_t>& decoder_ids) {
    for (int64_t id : decoder_ids) RemoveDecoder(id);
  }

  // Lookups by id (null with the id map off).
  CDMPassing* FindPassing(uint32_t id) const { return passings_.Find(id); }
  // Read members of the passing list (one cursor, shared by every caller).
  CDMPassing* GetPassingHead() { return passings_.GetHead(); }
  CDMPassing* GetPassingTail() { return passings_.GetTail(); }
  CDMPassing* GetPassingNext() { return passings_.GetNext(); }
  CDMPassing* GetPassingPrevious() { return passings_.GetPrevious(); }
  uint32_t GetPassingCount() const { return passings_.GetCount(); }
  CDMPassing* FindLatestPassing(uint32_t transponder_id) const { return passings_.FindLatestPassing(transponder_id); }
  CDMPassing* FindLatestPassingOnLoop(uint32_t transponder_id, uint32_t loop_id) const {
    return passings_.FindLatestLoopPassing(transponder_id, loop_id);
  }
  CPassingInfo* FindPassingInfo(uint32_t key) const { return passings_.FindPassingInfo(key); }
  CDMAuxEvent* FindAuxEvent(uint32_t id) const { return aux_events_.Find(id); }
  CDMAuxStatus* FindAuxStatus(uint32_t id) const { return aux_statuses_.Find(id); }
  CDMDriverInfo* FindDriverInfo(uint32_t id) const { return driver_infos_.Find(id); }
  CLoopTrigger* FindLoopTrigger(uint32_t id) const { return loop_triggers_.Find(id); }
  CDMManualEvent* FindManualEvent(uint32_t id) const { return manual_events_.Find(id); }

  // Counts of the cached lists (0 while caching is off).
  uint32_t GetAuxEventCount() const { return aux_events_.GetCount(); }
  uint32_t GetAuxStatusCount() const { return aux_statuses_.GetCount(); }
  uint32_t GetDriverInfoCount() const { return driver_infos_.GetCount(); }
  uint32_t GetLoopTriggerCount() const { return loop_triggers_.GetCount(); }
  uint32_t GetManualEventCount() const { return manual_events_.GetCount(); }
  uint32_t GetTwoWayMessageCount() const { return two_way_messages_.GetCount(); }
  bool IsDriverInfoAvailable() const { return driver_infos_.IsAvailable(); }

  // Walks of the cached lists, and of the hit groups and transponder
  // activities last received.
  CDMAuxEvent* GetAuxEventHead() { return aux_events_.GetHead(); }
  CDMAuxEvent* GetAuxEventNext() { return aux_events_.GetNext(); }
  CDMAuxEvent* GetAuxEventAt(uint32_t index) { return aux_events_.GetAt(index); }
  CDMAuxStatus* GetAuxStatusHead() { return aux_statuses_.GetHead(); }
  CDMAuxStatus* GetAuxStatusNext() { return aux_statuses_.GetNext(); }
  CDMAuxStatus* GetAuxStatusAt(uint32_t index) { return aux_statuses_.GetAt(index); }
  CDMDecoderStatus* GetDecoderStatusHead() { return decoder_statuses_.GetHead(); }
  CDMDecoderStatus* GetDecoderStatusNext() { return decoder_statuses_.GetNext(); }
  CDMDriverInfo* GetDriverInfoHead() { return driver_infos_.GetHead(); }
  CDMDriverInfo* GetDriverInfoNext() { return driver_infos_.GetNext(); }
  CDMLoopStatus* GetLoopStatusHead() { return loop_statuses_.GetHead(); }
  CDMLoopStatus* GetLoopStatusNext() { return loop_statuses_.GetNext(); }
  CLoopTrigger* GetLoopTriggerHead() { return loop_triggers_.GetHead(); }
  CLoopTrigger* GetLoopTriggerNext() { return loop_triggers_.GetNext(); }
  CLoopTrigger* GetLoopTriggerAt(uint32_t index) { return loop_triggers_.GetAt(index); }
  CDMManualEvent* GetManualEventHead() { return manual_events_.GetHead(); }
  CDMManualEvent* GetManualEventNext() { return manual_events_.GetNext(); }
  CDMManualEvent* GetManualEventTail() { return manual_events_.GetTail(); }
  CDMManualEvent* GetManualEventPrevious() { return manual_events_.GetPrevious(); }
  CDMManualEvent* GetManualEventAt(uint32_t index) { return manual_events_.GetAt(index); }
  CDMTransponderStatus* GetTransponderStatusHead() { return transponder_statuses_.GetHead(); }
  CDMTransponderStatus* GetTransponderStatusNext() { return transponder_statuses_.GetNext(); }
  CDMTwoWayMessage* GetTwoWayMessageHead() { return two_way_messages_.GetHead(); }
  CDMTwoWayMessage* GetTwoWayMessageNext() { return two_way_messages_.GetNext(); }
  CDMTwoWayMessage* GetTwoWayMessageAt(uint32_t index) { return two_way_messages_.GetAt(index); }
  CHitGroup* GetHitGroupHead() { return hit_groups_.GetHead(); }
  CHitGroup* GetHitGroupNext() { return hit_groups_.GetNext(); }
  CTransponderActivity* GetTransponderActivityHead() { return transponder_activities_.GetHead(); }
  CTransponderActivity* GetTransponderActivityNext() { return transponder_activities_.GetNext(); }

  // Walks of the latest entries, in ascending key order.
  CDMAuxStatus* GetCurrentAuxStatusHead() { return aux_statuses_.GetCurrentHead(); }
  CDMAuxStatus* GetCurrentAuxStatusNext() { return aux_statuses_.GetCurrentNext(); }
  CDMDecoderStatus* GetCurrentDecoderStatusHead() { return decoder_statuses_.GetCurrentHead(); }
  CDMDecoderStatus* GetCurrentDecoderStatusNext() { return decoder_statuses_.GetCurrentNext(); }
  CDMDriverInfo* GetCurrentDriverInfoHead() { return driver_infos_.GetCurrentHead(); }
  CDMDriverInfo* GetCurrentDriverInfoNext() { return driver_infos_.GetCurrentNext(); }
  CDMLoopStatus* GetCurrentLoopStatusHead() { return loop_statuses_.GetCurrentHead(); }
  CDMLoopStatus* GetCurrentLoopStatusNext() { return loop_statuses_.GetCurrentNext(); }
  CLoopTrigger* GetCurrentLoopTriggerHead() { return loop_triggers_.GetCurrentHead(); }
  CLoopTrigger* GetCurrentLoopTriggerNext() { return loop_triggers_.GetCurrentNext(); }
  CDMTransponderStatus* GetCurrentTransponderStatusHead() { return transponder_statuses_.GetCurrentHead(); }
  CDMTransponderStatus* GetCurrentTransponderStatusNext() { return transponder_statuses_.GetCurrentNext(); }

  // Finds of the latest entries (exact keys; the cursors stay).
  CDMAuxEvent* FindLatestAuxEvent(int64_t decoder_id, uint8_t flags_byte) const {
    return aux_events_.FindLatest(decoder_id, flags_byte);
  }
  // The I/O terminal id with high word 0.
  CDMAuxStatus* FindCurrentAuxStatus(uint32_t io_terminal_id) const {
    return aux_statuses_.FindCurrent(static_cast<int64_t>(io_terminal_id));
  }
  CDMDecoderStatus* FindCurrentDecoderStatus(int64_t decoder_id) const {
    return decoder_statuses_.FindCurrent(decoder_id);
  }
  CDMDriverInfo* FindCurrentDriverInfo(uint32_t transponder_id) const {
    return driver_infos_.FindCurrent(transponder_id);
  }
  CDMLoopStatus* FindCurrentLoopStatus(uint32_t loop_id) const { return loop_statuses_.FindCurrent(loop_id); }
  CLoopTrigger* FindCurrentLoopTrigger(uint32_t loop_id) const { return loop_triggers_.FindCurrent(loop_id); }
  CDMTransponderStatus* FindCurrentTransponderStatus(uint32_t transponder_id) const {
    return transponder_statuses_.FindCurrent(transponder_id);
  }
  CDecoderFirmwareUpdateInfo* FindDecoderFirmwareUpdateInfo(int64_t id) const {
    return decoder_info_.FindFirmwareUpdateInfo(id);
  }
  CDecoderGPSInfo* FindDecoderGPSInfo(int64_t id) const { return decoder_info_.FindGPSInfo(id); }
  CDecoderLogInfo* FindDecoderLogInfo(int64_t id) const { return decoder_info_.FindLogInfo(id); }
  CDecoderNTPInfo* FindDecoderNTPInfo(int64_t id) const { return decoder_info_.FindNTPInfo(id); }
  CDecoderResendDataInfo* FindDecoderResendDataInfo(int64_t id) const { return decoder_info_.FindResendDataInfo(id); }
  CDecoderSystemInfo* FindDecoderSystemInfo(int64_t id) const { return decoder_info_.FindSystemInfo(id); }
  CDecoderVersionInfo* FindDecoderVersionInfo(int64_t id) const { return decoder_info_.FindVersionInfo(id); }

  CPassingContainer& GetPassingContainer() { return passings_; }
  const CPassingContainer& GetPassingContainer() const { return passings_; }
  CAuxEventContainer& GetAuxEventContainer() { return aux_events_; }
  CAuxStatusContainer& GetAuxStatusContainer() { return aux_statuses_; }
  CDecoderStatusContainer& GetDecoderStatusContainer() { return decoder_statuses_; }
  CDriverInfoContainer& GetDriverInfoContainer() { return driver_infos_; }
  CLoopStatusContainer& GetLoopStatusContainer() { return loop_statuses_; }
  CLoopTriggerContainer& GetLoopTriggerContainer() { return loop_triggers_; }
  CManualEventContainer& GetManualEventContainer() { return manual_events_; }
  CTransponderStatusContainer& GetTransponderStatusContainer() { return transponder_statuses_; }
  CTwoWayMessageContainer& GetTwoWayMessageContainer() { return two_way_messages_; }

 private:
  friend class CDMEventDataTestPeer;

  uint32_t OptionsTypeOf(uint32_t type) const override;
  bool SendTwoWayPreset(uint32_t transponder_id, uint16_t time_to_expire, uint32_t can_id, bool remote_request,
                        uint32_t length, const uint8_t* data);

  CAuxEventContainer aux_events_;
  CAuxStatusContainer aux_statuses_;
  CDecoderInfoContainer decoder_info_;
  CDecoderStatusContainer decoder_statuses_;
  CDriverInfoContainer driver_infos_;
  CHitGroupContainer hit_groups_;
  CLoopStatusContainer loop_statuses_;
  CLoopTriggerContainer loop_triggers_;
  CManualEventContainer manual_events_;
  CPassingContainer passings_;
  CTransponderActivityContainer transponder_activities_;
  CTransponderStatusContainer transponder_statuses_;
  CTwoWayMessageContainer two_way_messages_;
};
