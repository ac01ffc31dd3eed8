// CSystemSetupFollowing<TObserver>: the layer of a manager comm that
// follows the client's system setup (every manager but the graphics
// manager): the current system setup, the subscription that is pending, and
// the newest wish made while it was, so that a switch asked for during a
// pending subscription goes out after the reply and the comm ends on the
// system setup asked for last.
//
// Written once from the manager's row: the subscription message (the id,
// with an open window where the row says so), its reply, and what follows
// an accepted reply (the observers told, before or after the manager's data
// is asked for again as the row says; the layers above do the asking,
// ResubscribeData). What the manager drops when it leaves a system setup is
// its own (OnSystemSetupLeft).
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "managers/comm_link.h"

template <typename TObserver>
class CSystemSetupFollowing : public CCommLink<TObserver> {
 public:
  // Subscribes the system setup on the manager unless it is the current
  // one; while a subscription is pending the wish is kept for after its
  // reply. A current system setup is given up (what the manager drops
  // tells the observers). The subscription is pending before anything is
  // told, so that a switch an observer asks for from inside is kept as the
  // newest wish rather than overtaken by this one.
  void SubscribeSystemSetup(uint32_t id) {
    if (DeferWhilePending(id)) return;
    if (id == current_id_ || this->IsConnectPending() || !this->Sink()) return;
    bool leaving = current_id_ != kNoId;
    subscribe_pending_ = true;
    pending_id_ = id;
    wanted_id_ = kNoId;
    this->Send(NewSubscription(id));
    if (leaving) UnsubscribeSystemSetup(true);
  }

  // Forgets the current system setup, then the manager's own part empties
  // what it drops (its observers may hear of it: none is current then, so
  // a request made from inside waits for the next one).
  void UnsubscribeSystemSetup(bool reset_containers) override {
    current_id_ = kNoId;
    OnSystemSetupLeft(reset_containers);
  }

  uint32_t GetCurrentSystemSetupId() const { return current_id_; }

 protected:
  using CCommLink<TObserver>::CCommLink;

  // What the manager drops when it leaves a system setup.
  virtual void OnSystemSetupLeft(bool /*reset_containers*/) {}
  // Asks the manager again for what was asked for, for the system setup
  // current now: the layers above (object kinds, event datas) do their part.
  virtual void ResubscribeData(uint32_t /*system_setup_id*/) {}

  // The fields of a reset: no manager, no system setup, nothing pending;
  // then the containers.
  void ResetState(bool unsubscribe) override {
    current_id_ = kNoId;
    subscribe_pending_ = false;
    pending_id_ = kNoId;
    wanted_id_ = kNoId;
    CCommLink<TObserver>::ResetState(unsubscribe);
  }

 private:
  friend class CSystemSetupFollowingTestPeer;

  bool HandleLayerMessage(CMessage& message) override {
    if (message.GetId() != this->Row().system_setup_subscribe) return false;
    OnSystemSetupSubscribed(message);
    return true;
  }

  CMessage* NewSubscription(uint32_t id) const {
    CMessage* message = this->NewMessage(this->Row().system_setup_subscribe);
    message->WriteUInt32(id);
    if (this->Row().subscription_window) message->WriteInt64(kOpenTime).WriteInt64(kOpenTime);
    return message;
  }

  // The manager's reply to a subscription: whatever was asked for, its id is
  // current; then a switch asked for meanwhile goes out. A short reply is
  // dropped with the line.
  void OnSystemSetupSubscribed(CMessage& message) {
    uint32_t id = 0;
    message.ReadUInt32(id);
    if (message.HasFailed()) {
      LogShortMessage(message);
      return;
    }
    subscribe_pending_ = false;
    pending_id_ = kNoId;
    current_id_ = id;
    OnSystemSetupAccepted(id);
    uint32_t wanted = wanted_id_;
    wanted_id_ = kNoId;
    if (wanted != kNoId && !subscribe_pending_) SubscribeSystemSetup(wanted);
  }
  // The reply made the id current: the observers hear of it and the data
  // is asked for again, in the row's order; the asking uses the system
  // setup current then (an observer may have switched from inside: then
  // none is, and the data waits for that reply).
  void OnSystemSetupAccepted(uint32_t id) {
    const bool observers_first = this->Row().observers_first;
    if (observers_first) this->ForEachObserver([id](TObserver* o) { o->OnSystemSetupSubscribed(id); });
    ResubscribeData(current_id_);
    if (!observers_first) this->ForEachObserver([id](TObserver* o) { o->OnSystemSetupSubscribed(id); });
  }

  // True when a subscription is pending: the wish is kept (none when it is
  // the pending one) and nothing is sent.
  bool DeferWhilePending(uint32_t id) {
    if (!subscribe_pending_) return false;
    wanted_id_ = id == pending_id_ ? kNoId : id;
    return true;
  }

  uint32_t current_id_ = kNoId;
  bool subscribe_pending_ = false;
  // The id the pending subscription asked for, and the newest wish made
  // while it was pending.
  uint32_t pending_id_ = kNoId;
  uint32_t wanted_id_ = kNoId;
};
