// CAMEventData: the appliance manager's part of one event-data handle of
// the application (a CEventData: the handle's time range, the comm's
// current system setup) with one log container (CLogContainer: base id
// 0x10000D, type name "log-item", not editable) whose lists reach its
// observers (CAMEventDataObserver). The library never subscribes the log
// items; items the manager sends all the same are received, cached and
// passed on.
//
// The comm (CAMComm) creates, registers, routes to, resets, resubscribes and
// deletes its event datas; the event data owns its log container.
//
// Application thread only; the busy flag tells the event-data handle that a
// notification of this event data is under way.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"
#include "managers/appliance/appliance_log.h"
#include "managers/event_data.h"
#include "transport/hwl_container.h"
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
  explicit CLogContainer(CReportTarget<CAMEventDataObserver> target);
  // The manager sends log items as all data (0x10000D) and inserted
  // (0x10000E) only; its other ids are not handled.
  bool HandleMessage(CMessage& message) override;
  void AddMessageIds(std::vector<uint32_t>& ids) const override;
};

class CAMEventData : public CEventData<CAMEventDataObserver> {
 public:
  // The only data type of the appliance manager's event data.
  static constexpr uint32_t kDataLogItems = 1;

  CAMEventData(uint32_t event_data_id, CBaseMessageQueue* sink, int32_t observer_places);
  ~CAMEventData() override;

  bool IsAllowed(uint32_t type, uint32_t operation) const {
    return type == kDataLogItems && operation == VKR_OPERATION_READ;
  }

  CLogContainer& GetLogContainer() { return logs_; }

 private:
  CLogContainer logs_;
};
