// CDMEventData: the decoder manager's event data of one event-data handle of
// the application: its time window, the comm's current system setup, the
// user level, and one container per kind of event data. It receives every
// decoder-manager message that carries its event-data id (the comm routes
// them here), dispatches each by message id to the container that handles
// it, passes every report of its containers on to its observers
// (CDMEventDataObserver, in place order), subscribes the data types the
// handle asks for and resubscribes them whenever the system setup or the
// time window changes, and makes the editable copies of its editable kinds
// under the user's level.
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

#include "foundation/object_vector.h"
#include "foundation/observer.h"
#include "managers/decoder/aux_event_container.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_info_container.h"
#include "managers/decoder/hit_group.h"
#include "managers/decoder/manual_event_container.h"
#include "managers/decoder/passing_container.h"
#include "managers/decoder/status_containers.h"
#include "managers/decoder/transponder_activity.h"
#include "managers/decoder/two_way_message_container.h"
#include "transport/message_queue.h"

// A data type's request as the event data drives it: the wish, the request
// with the window and the ids, and the options of the container it fills.
class CDMSubscription {
 public:
  virtual ~CDMSubscription() = default;
  virtual bool IsRequested() const = 0;
  virtual bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                       uint32_t event_data_id) = 0;
  virtual void SetRequestOptions(uint8_t /*keep_id_map*/, uint32_t /*caching*/, uint32_t /*option*/) {}
};

class CDMEventData : public CDMEventDataObserver, public CObserverSubject<CDMEventDataObserver> {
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
  // User levels below which an edit is allowed.
  static constexpr uint32_t kLevelEdit = 90;
  static constexpr uint32_t kLevelInsertPassing = 50;

  CDMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places);
  // Resets (every container that held data reports kind 4 to the observers
  // still attached), deletes the containers, and makes every attached
  // observer forget this subject.
  ~CDMEventData() override;
  CDMEventData(const CDMEventData&) = delete;
  CDMEventData& operator=(const CDMEventData&) = delete;

  // True for every id the dispatch table lists: the comm routes exactly
  // these to its event datas.
  static bool IsEventDataMessage(uint32_t id);

  // The entry for received messages: busy while OnMessage runs. Takes the
  // message over.
  void HandleMessage(CMessage* message);
  // Dispatches by message id and deletes the message; always 0.
  uint32_t OnMessage(CMessage* message);

  // The containers' reports, passed on to every observer in place order.
  void OnDecoderFirmwareUpdateInfo(uint32_t kind, CDecoderFirmwareUpdateInfo* info) override;
  void OnDecoderFPGAInfos(uint32_t kind, CObjectVector<CDecoderFPGAInfo>& list) override;
  void OnDecoderGPSInfo(uint32_t kind, CDecoderGPSInfo* info) override;
  void OnDecoderLogInfo(uint32_t kind, CDecoderLogInfo* info) override;
  void OnDecoderNTPInfo(uint32_t kind, CDecoderNTPInfo* info) override;
  void OnDecoderResendDataInfo(uint32_t kind, CDecoderResendDataInfo* info) override;
  void OnDecoderSystemInfo(uint32_t kind, CDecoderSystemInfo* info) override;
  void OnDecoderVersionInfo(uint32_t kind, CDecoderVersionInfo* info) override;
  void OnHitGroups(uint32_t kind, uint32_t request_id, CObjectVector<CHitGroup>& list) override;
  void OnPassingInfo(uint32_t kind, CPassingInfo* info) override;
  void OnPassingFirstContact(uint32_t kind, CDMPassingFirstContact* contact) override;
  void OnTransponderActivities(uint32_t kind, uint32_t request_id, CObjectVector<CTransponderActivity>& list) override;
  void OnAuxStatus(uint32_t kind, CDMAuxStatus* status) override;
  void OnDecoderStatus(uint32_t kind, CDMDecoderStatus* status) override;
  void OnDriverInfo(uint32_t kind, CDMDriverInfo* info) override;
  void OnLoopStatus(uint32_t kind, CDMLoopStatus* status) override;
  void OnLoopTrigger(uint32_t kind, CLoopTrigger* trigger) override;
  void OnTransponderStatus(uint32_t kind, CDMTransponderStatus* status) override;
  void OnAuxEvents(uint32_t kind, uint32_t request_id, CObjectVector<CDMAuxEvent>& list) override;
  void OnAuxStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMAuxStatus>& list) override;
  void OnDecoderStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoderStatus>& list) override;
  void OnDriverInfos(uint32_t kind, uint32_t request_id, CObjectVector<CDMDriverInfo>& list) override;
  void OnLoopStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMLoopStatus>& list) override;
  void OnLoopTriggers(uint32_t kind, uint32_t request_id, CObjectVector<CLoopTrigger>& list) override;
  void OnManualEvents(uint32_t kind, uint32_t request_id, CObjectVector<CDMManualEvent>& list) override;
  void OnPassings(uint32_t kind, uint32_t request_id, CObjectVector<CDMPassing>& list) override;
  void OnTransponderStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponderStatus>& list) override;
  void OnTwoWayMessages(uint32_t kind, uint32_t request_id, CObjectVector<CDMTwoWayMessage>& list) override;

  // A duplicate or a full array is refused; a new observer first gets the
  // current list of each keyed container that has data (kind 0).
  bool AddObserver(CDMEventDataObserver* observer) override;
  bool RemoveObserver(CDMEventDataObserver* observer) override;

  // Subscriptions.
  // Requests the data type with the stored window and system setup (none
  // until a window is set, which records the wish only); true for every
  // type that has a container, whatever the request did.
  bool Request(bool on, uint32_t type, uint32_t request_id);
  // The options of the container the type fills; other types are ignored.
  void SetRequestOptions(uint32_t type, uint8_t keep_id_map, uint32_t caching, uint32_t option);
  // A new window: everything is reset and every wish sent again with it.
  void SetTimeRange(int64_t from, int64_t to);
  // Stores the system setup and sends (on) or withdraws every wanted
  // request: the containers' own requests first, then the additional ones.
  void Resubscribe(uint32_t system_setup_id, bool on);
  // Forgets the system setup and empties every container; with unsubscribe
  // the subscriptions count as withdrawn (the wishes stay).
  void Reset(bool unsubscribe);
  void SetManagerAddress(uint16_t manager, uint32_t address);

  // Edits and rights.
  bool CommitAll(uint32_t request_id);
  void RollbackAll();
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
  // The same for every decoder of the list, up to its end or its first null
  // entry.
  template <typename Decoder>
  void OnDecoderRemoved(CObjectVector<Decoder>& decoders) {
    for (Decoder* decoder : decoders) {
      if (!decoder) break;
      RemoveDecoder(decoder->GetId());
    }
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

  bool IsBusy() const { return busy_; }
  uint32_t GetEventDataId() const { return event_data_id_; }
  uint32_t GetSystemSetupId() const { return system_setup_id_; }
  int64_t GetFrom() const { return from_; }
  int64_t GetTo() const { return to_; }
  bool IsTimeRangeSet() const { return time_range_set_; }
  uint32_t GetUserLevel() const { return user_level_; }
  void SetUserLevel(uint32_t level) { user_level_ = level; }
  CBaseMessageQueue* GetSender() const { return sender_; }
  CPassingContainer& GetPassingContainer() { return passings_; }
  const CPassingContainer& GetPassingContainer() const { return passings_; }
  CAuxEventContainer& GetAuxEventContainer() { return aux_events_; }
  CAuxStatusContainer& GetAuxStatusContainer() { return aux_statuses_; }
  CDecoderInfoContainer& GetDecoderInfoContainer() { return decoder_info_; }
  CDecoderStatusContainer& GetDecoderStatusContainer() { return decoder_statuses_; }
  CDriverInfoContainer& GetDriverInfoContainer() { return driver_infos_; }
  CHitGroupContainer& GetHitGroupContainer() { return hit_groups_; }
  CLoopStatusContainer& GetLoopStatusContainer() { return loop_statuses_; }
  CLoopTriggerContainer& GetLoopTriggerContainer() { return loop_triggers_; }
  CManualEventContainer& GetManualEventContainer() { return manual_events_; }
  CTransponderActivityContainer& GetTransponderActivityContainer() { return transponder_activities_; }
  CTransponderStatusContainer& GetTransponderStatusContainer() { return transponder_statuses_; }
  CTwoWayMessageContainer& GetTwoWayMessageContainer() { return two_way_messages_; }

 private:
  using Handler = void (CDMEventData::*)(CMessage& message, uint32_t offset);
  // One row of the dispatch table: the ids first to last, and the handler
  // (with the id's offset from first).
  struct Route {
    uint32_t first;
    uint32_t last;
    Handler handler;
  };
  static const Route kRoutes[];
  static const Route* FindRoute(uint32_t id);

  // A keyed container's list messages: offset 0 all data, 1 inserted, 2
  // updated, 3 deleted.
  template <typename C, C CDMEventData::*Container>
  void OnList(CMessage& message, uint32_t offset);
  // A container's extra all-data id.
  template <typename C, C CDMEventData::*Container>
  void OnAllDataOf(CMessage& message, uint32_t offset);
  // One handler of a container of its own making; the offset is unused.
  template <typename C, C CDMEventData::*Container, void (C::*Handler)(CMessage&)>
  void OnMessageOf(CMessage& message, uint32_t offset);

  // The observers' operation with the arguments, in place order.
  template <typename... Params, typename... Args>
  void FanOut(void (CDMEventDataObserver::*operation)(Params...), Args&&... args);

  // The system setup a request carries: none until a window is set.
  uint32_t RequestSystemSetupId() const { return time_range_set_ ? system_setup_id_ : kNoId; }
  // The checks every edit runs: a system setup, then the level.
  bool MayEdit(uint32_t limit, const char* refusal) const;
  bool HasSystemSetup() const;
  bool SendTwoWayPreset(uint32_t transponder_id, uint16_t time_to_expire, uint32_t can_id, bool remote_request,
                        uint32_t length, const uint8_t* data);

  CObserverPlaces<CDMEventDataObserver> places_;
  uint32_t event_data_id_;
  CBaseMessageQueue* sender_;
  bool busy_ = false;
  uint32_t system_setup_id_ = kNoId;
  int64_t from_ = kOpenTime;
  int64_t to_ = kOpenTime;
  bool time_range_set_ = false;
  uint32_t user_level_ = 100;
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
  // The request behind each data type; none for types without data.
  std::unique_ptr<CDMSubscription> subscriptions_[kDataTypeCount];
};
