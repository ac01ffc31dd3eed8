// CSystemSetupFollowing<TObserver>: the layer of a manager comm that
// follows the client's system setup (every manager but the graphics
// manager): the current system setup, the subscription that is pending, and
// the newest wish made while it was, so that a switch asked for during a
// pending subscription goes out after the reply and the comm ends on the
// system setup asked for last.
//
// The manager's comm gives the subscription message (NewSubscription) and
// what follows an accepted reply (OnSystemSetupAccepted); the rest reads
// the same for every manager.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "managers/comm_link.h"

template <typename TObserver>
class CSystemSetupFollowing : public CCommLink<TObserver> {
 public:
  // The observer operation of the same name as the reply handler below.
  using TObserver::OnSystemSetupSubscribed;

  // Subscribes the system setup on the manager unless it is the current
  // one; while a subscription is pending the wish is kept for after its
  // reply. A current system setup is given up (what the manager drops
  // tells the observers). The subscription is pending before anything is
  // told, so that a switch an observer asks for from inside is kept as the
  // newest wish rather than overtaken by this one.
  void SubscribeSystemSetup(uint32_t id) {
    if (DeferWhilePending(id)) return;
    if (id == current_id_ || connect_pending_ || !this->sink_) return;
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
  bool IsSubscribePending() const { return subscribe_pending_; }

 protected:
  using CCommLink<TObserver>::CCommLink;

  // The manager's subscription message for the id.
  virtual CMessage* NewSubscription(uint32_t id) = 0;
  // The reply made the id current: the manager's resubscriptions and
  // observer reports, in its own order.
  virtual void OnSystemSetupAccepted(uint32_t id) = 0;
  // What the manager drops when it leaves a system setup.
  virtual void OnSystemSetupLeft(bool /*reset_containers*/) {}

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

  // The fields of a reset: no manager, no system setup, nothing pending.
  void ResetFollowing() {
    this->manager_address_ = kNoId;
    current_id_ = kNoId;
    subscribe_pending_ = false;
    connect_pending_ = false;
    pending_id_ = kNoId;
    wanted_id_ = kNoId;
  }

  uint32_t current_id_ = kNoId;
  bool subscribe_pending_ = false;
  bool connect_pending_ = false;

 private:
  // True when a subscription is pending: the wish is kept (none when it is
  // the pending one) and nothing is sent.
  bool DeferWhilePending(uint32_t id) {
    if (!subscribe_pending_) return false;
    wanted_id_ = id == pending_id_ ? kNoId : id;
    return true;
  }

  // The id the pending subscription asked for, and the newest wish made
  // while it was pending.
  uint32_t pending_id_ = kNoId;
  uint32_t wanted_id_ = kNoId;
};
