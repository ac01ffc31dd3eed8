// CManagerComm<TObserver, TEventData>: what the client-side comm of every
// manager keeps alike, written once: the observer places, the sink and the
// log writer, the user level, the manager's address, the current system
// setup with the subscription that is pending and the newest wish made
// while it was, and the event datas by id.
//
// The comm of a manager derives from it and handles the manager's own
// messages; the connection-loss and address-change messages, the
// system-setup reply and the event-data bookkeeping read the same for every
// manager and live here. ResetState and SubscribeSystemSetup are the
// manager's own.
//
// Ownership: the comm owns its event datas; it does not own its observers
// or its sink, whose Post takes over every message the comm sends.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/object_map.h"
#include "foundation/observer.h"
#include "foundation/trace.h"
#include "managers/short_message.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_queue.h"

template <typename TObserver, typename TEventData>
class CManagerComm : public TObserver, public CObserverSubject<TObserver> {
 public:
  CManagerComm(const CManagerComm&) = delete;
  CManagerComm& operator=(const CManagerComm&) = delete;

  // The observer operation of the same name as the message handler below.
  using TObserver::OnAddressChanged;

  // Subscribes the system setup on the manager unless it is the current
  // one; while a subscription is pending the wish is kept for after its
  // reply.
  virtual void SubscribeSystemSetup(uint32_t id) = 0;

  bool RemoveObserver(TObserver* observer) override { return places_.Remove(observer); }

  void SetUserLevel(uint32_t level) {
    user_level_ = level;
    for (const auto& entry : event_datas_) entry.second->SetUserLevel(level);
  }

  // Withdraws the event data's subscriptions (when connected and a system
  // setup is current), then deletes it; false for an unknown id.
  bool FreeEventData(uint32_t event_data_id) {
    TEventData* event_data = event_datas_.Find(event_data_id);
    if (!event_data) return false;
    if (manager_address_ != kNoId && current_id_ != kNoId) event_data->Resubscribe(current_id_, false);
    event_datas_.Remove(event_data_id);
    delete event_data;
    return true;
  }
  TEventData* FindEventData(uint32_t event_data_id) const { return event_datas_.Find(event_data_id); }
  uint32_t GetEventDataCount() const { return event_datas_.GetCount(); }

  uint32_t GetCurrentSystemSetupId() const { return current_id_; }
  uint32_t GetManagerAddress() const { return manager_address_; }
  bool IsConnected() const { return manager_address_ != kNoId; }
  bool IsSubscribePending() const { return subscribe_pending_; }
  uint32_t GetUserLevel() const { return user_level_; }
  CRKLogWriter* GetLogWriter() const { return log_writer_; }
  const char* GetClientName() const { return client_name_.c_str(); }

 protected:
  CManagerComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places,
               uint32_t first_event_data_id)
      : places_(observer_places),
        sink_(sink),
        log_writer_(log_writer),
        client_name_(client_name ? client_name : ""),
        next_event_data_id_(first_event_data_id) {}
  // The manager's comm calls ReleaseAll at the end of its own destructor,
  // while its containers can still tell the observers.
  ~CManagerComm() override = default;

  // Forgets the manager and the system setup; the manager's own state and
  // containers reset with the flag.
  virtual void ResetState(bool unsubscribe) = 0;

  // Deletes the event datas; every observer still attached forgets the
  // comm.
  void ReleaseAll() {
    event_datas_.DeleteAll();
    places_.ReleaseAll(this);
  }

  void Send(CMessage* message) {
    if (sink_)
      sink_->Post(message);
    else
      delete message;
  }

  // The connection to the manager is lost: observers reset, then the
  // comm; with post a notice goes to the client, which forwards nothing
  // without a service.
  void OnDisconnected(bool post) {
    ForEachObserver([](TObserver* o) { o->OnReset(); });
    ResetState(true);
    if (post) Send(new CMessage(1, 0, 0, 0));
  }
  // The comm waits, unconnected, for the manager to announce itself again.
  void OnAddressChanged(CMessage& message) {
    manager_address_ = message.GetSourceAddress();
    ForEachObserver([](TObserver* o) { o->OnAddressChanged(); });
    ForEachObserver([](TObserver* o) { o->OnReset(); });
    ResetState(true);
  }

  // The common fields of ResetState.
  void ResetConnection() {
    manager_address_ = kNoId;
    current_id_ = kNoId;
    subscribe_pending_ = false;
    pending_id_ = kNoId;
    wanted_id_ = kNoId;
  }

  // True when a subscription is pending: the wish is kept (none when it is
  // the pending one) and nothing is sent.
  bool DeferWhilePending(uint32_t id) {
    if (!subscribe_pending_) return false;
    wanted_id_ = id == pending_id_ ? kNoId : id;
    return true;
  }
  void MarkSubscribePending(uint32_t id) {
    subscribe_pending_ = true;
    pending_id_ = id;
    wanted_id_ = kNoId;
  }
  // The manager's reply to a subscription: whatever was asked for, its id
  // is current. False (and dropped) when it is short.
  bool TakeSubscribedReply(CMessage& message, uint32_t& id) {
    message.ReadUInt32(id);
    if (message.HasFailed()) {
      LogShortMessage(message);
      return false;
    }
    subscribe_pending_ = false;
    pending_id_ = kNoId;
    current_id_ = id;
    return true;
  }
  // A switch asked for while the reply was outstanding.
  void SubscribeWanted() {
    uint32_t wanted = wanted_id_;
    wanted_id_ = kNoId;
    if (wanted != kNoId && !subscribe_pending_) SubscribeSystemSetup(wanted);
  }

  // A new event data with the next id (ids are never reused) and the
  // comm's user level; the comm keeps it.
  TEventData* RegisterEventData(int32_t observer_places) {
    uint32_t id = next_event_data_id_++;
    TEventData* event_data = new TEventData(id, sink_, observer_places);
    event_datas_.SetAt(id, event_data);
    event_data->SetUserLevel(user_level_);
    return event_data;
  }
  // The event data a message is for by its header; an unknown one is
  // logged and the message deleted.
  TEventData* EventDataFor(CMessage* message) {
    TEventData* event_data = event_datas_.Find(message->GetContainerId());
    if (!event_data) {
      LogSdk("[SDK] Received message 0x%08X for unknown container (%u)\n", message->GetId(), message->GetContainerId());
      delete message;
    }
    return event_data;
  }
  // The registered ids in ascending order: the walks that call out look
  // each one up again, so an event data freed from inside is skipped.
  std::vector<uint32_t> EventDataIds() const {
    std::vector<uint32_t> ids;
    ids.reserve(event_datas_.GetCount());
    for (const auto& entry : event_datas_) ids.push_back(entry.first);
    return ids;
  }
  template <typename Fn>
  void ForEachEventData(Fn&& fn) {
    for (uint32_t id : EventDataIds())
      if (TEventData* event_data = event_datas_.Find(id)) fn(event_data);
  }
  template <typename Fn>
  void ForEachObserver(Fn&& fn) {
    places_.ForEach(fn);
  }

  CObserverPlaces<TObserver> places_;
  CBaseMessageQueue* sink_;
  CRKLogWriter* log_writer_;
  std::string client_name_;
  uint32_t user_level_ = 100;
  uint32_t manager_address_ = kNoId;
  uint32_t current_id_ = kNoId;
  bool subscribe_pending_ = false;
  // The id the pending subscription asked for, and the newest wish made
  // while it was pending.
  uint32_t pending_id_ = kNoId;
  uint32_t wanted_id_ = kNoId;
  uint32_t next_event_data_id_;
  CObjectMap<uint32_t, TEventData> event_datas_;
};
