// CEventData<TObserver>: what every manager's event data holds alike (the
// appliance, decoder and beacon managers'), written once: its id, the sink
// its requests go to, the busy flag, the time window, the comm's current
// system setup and user level, its observer places, its containers as slots
// and its data types as subscriptions. Reset, the message header, the
// routing of received messages, the replay to a new observer, commit and
// rollback are loops over the slots; requests, options and resubscription
// go through the subscriptions.
//
// The manager's event data derives from it, registers its containers (which
// report to the places themselves) and its data types in its constructor,
// and adds its own reads and edits. Its destructor calls Release while the
// containers still exist.
//
// Ownership: the comm creates, registers, routes to, resets, resubscribes
// and deletes its event datas; an event data owns its containers and
// subscriptions, not its observers or its sender (the client, whose Post
// takes over every message sent).
//
// Application thread only; no locks. The busy flag is set while a received
// message is handled, so that the event-data handle can refuse to be freed
// from inside its own callback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/observer.h"
#include "managers/container_slot.h"
#include "managers/edit_rights.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_queue.h"

// A data type's request as the event data drives it: the wish, the request
// with the window and the ids, and the options of the container it fills.
class CSubscription {
 public:
  virtual ~CSubscription() = default;
  virtual bool IsRequested() const = 0;
  virtual bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                       uint32_t event_data_id) = 0;
  virtual void SetRequestOptions(uint8_t /*keep_id_map*/, uint32_t /*caching*/, uint32_t /*option*/) {}
};

// A keyed container's own request (its base id, its option word; an
// unsubscribe resets the container first) and its options.
template <typename C>
class COwnSubscription final : public CSubscription {
 public:
  explicit COwnSubscription(C& container) : container_(container) {}
  bool IsRequested() const override { return container_.IsRequested(); }
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) override {
    return container_.Request(on, system_setup_id, from, to, request_id, event_data_id);
  }
  void SetRequestOptions(uint8_t keep_id_map, uint32_t caching, uint32_t option) override {
    container_.SetRequestOptions(keep_id_map, caching, option);
  }

 private:
  C& container_;
};

// One of a container's additional requests; it has no options of its own.
template <typename C, bool (C::*RequestOperation)(bool, uint32_t, int64_t, int64_t, uint32_t, uint32_t),
          bool (C::*RequestedOperation)() const>
class CExtraSubscription final : public CSubscription {
 public:
  explicit CExtraSubscription(C& container) : container_(container) {}
  bool IsRequested() const override { return (container_.*RequestedOperation)(); }
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) override {
    return (container_.*RequestOperation)(on, system_setup_id, from, to, request_id, event_data_id);
  }

 private:
  C& container_;
};

template <typename TObserver>
class CEventData : public CObserverSubject<TObserver> {
 public:
  CEventData(const CEventData&) = delete;
  CEventData& operator=(const CEventData&) = delete;

  // A duplicate or a full array is refused; a new observer first gets the
  // current data of each container that has data (VKR_KIND_ALLDATA).
  bool AddObserver(TObserver* observer) override {
    if (!places_.Add(observer)) return false;
    slots_.Replay(observer);
    return true;
  }
  bool RemoveObserver(TObserver* observer) override { return places_.Remove(observer); }

  // The entry for received messages: busy while it is dispatched to the
  // container that takes it (or logged as not implemented). Takes the
  // message over.
  void HandleMessage(CMessage* message) {
    bool was_busy = busy_;
    busy_ = true;
    OnMessage(message);
    busy_ = was_busy;
  }
  // The dispatch alone; deletes the message.
  void OnMessage(CMessage* message) {
    std::unique_ptr<CMessage> owned(message);
    if (!message) return;
    if (!slots_.HandleMessage(*message)) LogNotImplemented(*message);
  }

  // Forgets the system setup and empties every container; with unsubscribe
  // the subscriptions count as withdrawn (the wishes stay).
  void Reset(bool unsubscribe) {
    system_setup_id_ = kNoId;
    slots_.Reset(unsubscribe);
  }
  void SetMessageHeader(uint16_t manager, uint32_t address) { slots_.SetMessageHeader(sender_, manager, address); }
  bool CommitAll(uint32_t request_id) {
    slots_.Commit(request_id);
    return true;
  }
  void RollbackAll() { slots_.Rollback(); }

  // Requests the data type with the stored window and system setup (none
  // until a window is set, which records the wish only); true for every
  // type that has a subscription, whatever the request did.
  bool Request(bool on, uint32_t type, uint32_t request_id) {
    CSubscription* subscription = SubscriptionOf(type);
    if (!subscription) return false;
    subscription->Request(on, RequestSystemSetupId(), from_, to_, request_id, event_data_id_);
    return true;
  }
  // The options of the container the type fills; other types are ignored.
  void SetRequestOptions(uint32_t type, uint8_t keep_id_map, uint32_t caching, uint32_t option) {
    if (CSubscription* subscription = SubscriptionOf(OptionsTypeOf(type)))
      subscription->SetRequestOptions(keep_id_map, caching, option);
  }
  // A new window: everything is reset and every wish sent again with it.
  void SetTimeRange(int64_t from, int64_t to) {
    uint32_t remembered = system_setup_id_;
    Reset(true);
    from_ = from;
    to_ = to;
    time_range_set_ = true;
    if (remembered != kNoId) Resubscribe(remembered, true);
  }
  // Stores the system setup and sends (on) or withdraws every wanted
  // request, in the manager's resubscription order.
  void Resubscribe(uint32_t system_setup_id, bool on) {
    system_setup_id_ = system_setup_id;
    uint32_t id = RequestSystemSetupId();
    for (uint32_t type : resubscribe_order_) {
      CSubscription* subscription = SubscriptionOf(type);
      if (subscription && subscription->IsRequested()) subscription->Request(on, id, from_, to_, 0, event_data_id_);
    }
  }

  bool IsBusy() const { return busy_; }
  // Every id some container takes, ascending.
  std::vector<uint32_t> GetMessageIds() const { return slots_.GetMessageIds(); }
  uint32_t GetEventDataId() const { return event_data_id_; }
  uint32_t GetSystemSetupId() const { return system_setup_id_; }
  uint32_t GetUserLevel() const { return user_level_; }
  void SetUserLevel(uint32_t level) { user_level_ = level; }
  CBaseMessageQueue* GetSender() const { return sender_; }

 protected:
  CEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places)
      : places_(observer_places), event_data_id_(event_data_id), sender_(sender) {}
  ~CEventData() override = default;

  // The manager's destructor, while its containers exist: what they held is
  // reported cleared to the observers still attached, then every attached
  // observer forgets this subject.
  void Release() {
    Reset(false);
    places_.ReleaseAll(this);
  }

  // Where the containers report.
  CReportTarget<TObserver> Target() { return CReportTarget<TObserver>(&places_); }

  // Registration, in the constructor: the containers in the order of the
  // loops, the data types with their requests, and the order of the
  // resubscription.
  template <typename C>
  void AddSlot(C& container) {
    slots_.Add(container);
  }
  void AddSubscription(uint32_t type, CSubscription* subscription) {
    if (type >= subscriptions_.size()) subscriptions_.resize(type + 1);
    subscriptions_[type].reset(subscription);
  }
  template <typename C>
  void AddOwnSubscription(uint32_t type, C& container) {
    AddSubscription(type, new COwnSubscription<C>(container));
  }
  void SetResubscribeOrder(std::vector<uint32_t> order) { resubscribe_order_ = std::move(order); }

  // The data type whose container takes the options of a data type (its
  // own, unless the manager says otherwise; 0 for none).
  virtual uint32_t OptionsTypeOf(uint32_t type) const { return type; }

  CSubscription* SubscriptionOf(uint32_t type) const {
    return type < subscriptions_.size() ? subscriptions_[type].get() : nullptr;
  }
  // The system setup a request carries: none until a window is set.
  uint32_t RequestSystemSetupId() const { return time_range_set_ ? system_setup_id_ : kNoId; }
  // The gate of an edit of the kind, with its refusal lines.
  bool MayEdit(const CKindRights& rights, uint32_t operation) const {
    return ::MayEdit(rights, operation, user_level_, system_setup_id_);
  }

  CObserverPlaces<TObserver> places_;

 private:
  friend class CEventDataTestPeer;

  uint32_t event_data_id_;
  CBaseMessageQueue* sender_;
  bool busy_ = false;
  uint32_t system_setup_id_ = kNoId;
  int64_t from_ = kOpenTime;
  int64_t to_ = kOpenTime;
  bool time_range_set_ = false;
  uint32_t user_level_ = 100;
  CSlotList<TObserver> slots_;
  std::vector<std::unique_ptr<CSubscription>> subscriptions_;
  std::vector<uint32_t> resubscribe_order_;
};

// The ids a manager's event datas take: those of an event data's
// containers, the same for every one of them.
template <typename TEventData>
std::vector<uint32_t> EventDataMessageIds() {
  TEventData prototype(0, nullptr, 0);
  return prototype.GetMessageIds();
}
