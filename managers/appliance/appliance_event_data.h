// CAMEventData: the appliance manager's part of one event-data handle of
// the application: the handle's time range, the comm's current system
// setup, and a log container (CLogContainer: base id 0x10000D, type name
// "log-item", not editable) whose lists it passes to its observers
// (CAMEventDataObserver). The library never subscribes the log items; items
// the manager sends all the same are received, cached and passed on.
//
// The comm (CAMComm) creates, registers, routes to, resets, resubscribes and
// deletes its event datas; the event data owns its log container.
//
// Application thread only; the busy flag tells the event-data handle that a
// notification of this event data is under way.
#pragma once

#include <cstdint>

#include "transport/hwl_container.h"
#include "foundation/object_vector.h"
#include "foundation/observer.h"
#include "managers/appliance/appliance_log.h"
#include "transport/message_queue.h"

class CAMEventDataObserver : public CObserverLink<CAMEventDataObserver> {
 public:
  CAMEventDataObserver() = default;
  virtual ~CAMEventDataObserver() { Detach(GetSubject()); }

  virtual void OnLogItems(uint32_t /*kind*/, uint32_t /*request_id*/, CObjectVector<CAMLog>& /*list*/) {}
};

class CLogContainer : public CNotifyingContainer<CHWLContainer<uint32_t, CAMLog>, CAMEventDataObserver,
                                                 &CAMEventDataObserver::OnLogItems> {
 public:
  explicit CLogContainer(CAMEventDataObserver* owner);
};

class CAMEventData : public CAMEventDataObserver, public CObserverSubject<CAMEventDataObserver> {
 public:
  // The only data type of the appliance manager's event data.
  static constexpr uint32_t kDataLogItems = 1;

  CAMEventData(uint32_t event_data_id, CBaseMessageQueue* sink, int32_t observer_places);
  ~CAMEventData() override;

  // Passes the lists of the log container to every observer, in place order.
  void OnLogItems(uint32_t kind, uint32_t request_id, CObjectVector<CAMLog>& list) override;
  // A duplicate or a full array is refused; a new observer gets the cached
  // log items (kind 0) when there are any.
  bool AddObserver(CAMEventDataObserver* observer) override;
  bool RemoveObserver(CAMEventDataObserver* observer) override;

  void SetMessageHeader(uint16_t manager, uint32_t address);
  void Reset(bool unsubscribe);
  void Subscribe(int64_t from, int64_t to);
  void Resubscribe(uint32_t system_setup_id, bool subscribe);
  bool RequestData(bool subscribe, uint32_t type, uint32_t request_id);
  bool IsAllowed(uint32_t type, uint32_t operation) const { return type == kDataLogItems && operation == 0; }
  bool CommitAll(uint32_t) { return true; }
  void RollbackAll() {}
  // Handles 0x10000D (all data) and 0x10000E (inserted) and deletes the
  // message.
  void OnMessage(CMessage* message);
  void SetDataOptions(uint32_t type, bool keep_id_map, uint32_t caching, uint32_t option);

  bool IsBusy() const { return busy_; }
  uint32_t GetEventDataId() const { return event_data_id_; }
  uint32_t GetSystemSetupId() const { return system_setup_id_; }
  int64_t GetFrom() const { return from_; }
  int64_t GetTo() const { return to_; }
  bool IsTimeRangeSet() const { return time_range_set_; }
  uint32_t GetUserLevel() const { return user_level_; }
  void SetUserLevel(uint32_t level) { user_level_ = level; }
  CLogContainer& GetLogContainer() { return logs_; }

 private:
  CObserverPlaces<CAMEventDataObserver> places_;
  uint32_t event_data_id_;
  CBaseMessageQueue* sink_;
  bool busy_ = false;
  uint32_t system_setup_id_ = kNoId;
  int64_t from_ = kOpenTime;
  int64_t to_ = kOpenTime;
  bool time_range_set_ = false;
  uint32_t user_level_ = 100;
  CLogContainer logs_;
};
