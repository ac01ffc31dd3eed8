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
// Of the thirteen containers the passing container (passings, first
// contacts, passing information) is here; the others slot into the
// dispatch, data-type and resubscription tables as they come, and until
// then their messages take the not-implemented path and their data types
// are refused.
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
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/passing_container.h"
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

  // Lookups.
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

 private:
  using Handler = void (CDMEventData::*)(CMessage& message, uint32_t offset);
  // One row of the dispatch table: the ids first to last, and the handler
  // (with the id's offset from first); none while its container is not
  // built.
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
  void OnFirstContactMessage(CMessage& message, uint32_t offset);
  void OnPassingInfoMessage(CMessage& message, uint32_t offset);

  // The observers' operation with the arguments, in place order.
  template <typename... Params, typename... Args>
  void FanOut(void (CDMEventDataObserver::*operation)(Params...), Args&&... args);

  // The system setup a request carries: none until a window is set.
  uint32_t RequestSystemSetupId() const { return time_range_set_ ? system_setup_id_ : kNoId; }
  // The checks every edit runs: a system setup, then the level.
  bool MayEdit(uint32_t limit, const char* refusal) const;

  CObserverPlaces<CDMEventDataObserver> places_;
  uint32_t event_data_id_;
  CBaseMessageQueue* sender_;
  bool busy_ = false;
  uint32_t system_setup_id_ = kNoId;
  int64_t from_ = kOpenTime;
  int64_t to_ = kOpenTime;
  bool time_range_set_ = false;
  uint32_t user_level_ = 100;
  CPassingContainer passings_;
  // The request behind each data type; none for types without a container.
  std::unique_ptr<CDMSubscription> subscriptions_[kDataTypeCount];
};
