// CCommLink<TObserver>: the layer every manager comm has, written once: the
// observer places, the sink and the log writer, the user level, the link to
// the manager itself (its address, the name and word of its announcement,
// its disconnect and its move to another address), the dispatch of every
// message the manager sends, and the connection request and watchdog for a
// caller that follows the managers' presence. The manager's numbers and
// texts come from its row (CManagerRow, manager_row.h). A manager that keeps
// nothing more (the graphics manager) derives from it directly; the others
// take the system-setup following, the event-data and the object-kind layers
// on top (system_setup_following.h, event_data_comm.h, comm_kinds.h).
//
// The dispatch of a received message: the layers above route what is not
// the comm's (event-data messages) and take their own (the system-setup
// reply), then the manager's own messages, then the container that takes
// the id (one lookup in the slots' table); anything else is logged as not
// implemented.
//
// Ownership: the comm owns its containers (as members of the manager's
// class, registered as slots); it does not own its observers or its sink,
// whose Post takes over every message the comm sends.
//
// Application thread only; no locks. Observers are called synchronously and
// may call back into the comm.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/log_writer.h"
#include "foundation/observer.h"
#include "foundation/package.h"
#include "foundation/trace.h"
#include "managers/comm_face.h"
#include "managers/connection_watchdog.h"
#include "managers/container_slot.h"
#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_queue.h"

template <typename TObserver>
class CCommLink : public CObserverSubject<TObserver>, public CManagerCommFace {
 public:
  using Observer = TObserver;

  CCommLink(const CCommLink&) = delete;
  CCommLink& operator=(const CCommLink&) = delete;

  // A duplicate or a full array is refused; a new observer first gets the
  // current data of each container that has data (kind all data).
  bool AddObserver(TObserver* observer) override {
    if (!places_.Add(observer)) return false;
    ReplayTo(observer);
    return true;
  }
  bool RemoveObserver(TObserver* observer) override { return places_.Remove(observer); }

  // Takes the message over and dispatches it (see the top of this file).
  void OnMessage(CMessage* message) final {
    if (!message) return;
    if (RouteElsewhere(message)) return;
    std::unique_ptr<CMessage> owned(message);
    const uint32_t id = message->GetId();
    if (id == row_.connected) {
      if (TakeAnnouncement(*message)) Announce();
    } else if (id == row_.disconnected) {
      OnDisconnected(row_.disconnect_notice);
    } else if (id == row_.address_changed) {
      OnAddressChanged(*message);
    } else if (!HandleLayerMessage(*message) && !HandleOwnMessage(*message) && !slots_.HandleMessage(*message)) {
      LogNotImplemented(*message);
    }
  }

  void SetUserLevel(uint32_t level) override { user_level_ = level; }
  void Reset(bool unsubscribe) override { ResetState(unsubscribe); }
  void SetMessageHeader(uint16_t manager, uint32_t address) override {
    slots_.SetMessageHeader(sink_, manager, address);
  }

  // For a caller that follows the managers' presence: this manager at the
  // address came up (a connect request goes out unless one is pending or
  // the manager is known) or went away (handled as its disconnect when it
  // is the manager's address or all ones).
  void OnServiceAvailable(uint16_t manager, uint32_t address, bool up) {
    if (manager != row_.service) return;
    if (!up) {
      connect_pending_ = false;
      if (address == kNoId || address == manager_address_) OnDisconnected(row_.disconnect_notice);
      return;
    }
    if (address == manager_address_ || connect_pending_ || manager_address_ != kNoId) return;
    connect_pending_ = true;
    CMessage* request = new CMessage(row_.connected, row_.service, address, row_.version);
    if (row_.connect_request_carries_version) request->WriteUInt32(row_.version);
    Send(request);
  }
  // For a caller that ticks the comm (monotonic microseconds): once a
  // minute, a log item (and a notice to the client) while the manager is
  // not connected, and one log item once it is again.
  void CheckConnection(int64_t now) {
    switch (watchdog_.Check(now, IsConnected())) {
      case CConnectionWatchdog::kNotConnected:
        if (log_writer_)
          log_writer_->Log(row_.not_connected_label, 3, 0, row_.not_connected_text, client_name_.c_str());
        Send(new CMessage(1, 0, 0, 0));
        break;
      case CConnectionWatchdog::kConnectedAgain:
        if (log_writer_) log_writer_->Log(row_.connected_label, 3, 0, row_.connected_text, client_name_.c_str());
        break;
      case CConnectionWatchdog::kNothing: break;
    }
  }

  uint32_t GetManagerAddress() const { return manager_address_; }
  bool IsConnected() const { return manager_address_ != kNoId; }
  bool IsConnectPending() const { return connect_pending_; }
  uint32_t GetUserLevel() const { return user_level_; }
  CRKLogWriter* GetLogWriter() const { return log_writer_; }
  const char* GetClientName() const { return client_name_.c_str(); }
  // The text and the word of the manager's last announcement.
  const std::string& GetManagerName() const { return manager_name_; }
  uint16_t GetService() const { return row_.service; }
  uint32_t GetVersion() const { return row_.version; }

 protected:
  CCommLink(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places,
            const CManagerRow& row)
      : places_(observer_places),
        sink_(sink),
        log_writer_(log_writer),
        client_name_(client_name ? client_name : ""),
        row_(row),
        manager_word_(row.initial_word),
        watchdog_(CPackage::GetMonotonicTime()) {}
  // The manager's comm calls ReleaseAll at the end of its own destructor,
  // while its containers can still tell the observers.
  ~CCommLink() override = default;

  const CManagerRow& Row() const { return row_; }
  CObserverPlaces<TObserver>& Places() { return places_; }
  CSlotList<TObserver>& Slots() { return slots_; }
  const CSlotList<TObserver>& Slots() const { return slots_; }
  CBaseMessageQueue* Sink() const { return sink_; }

  // Forgets the manager; the containers reset with the flag. The layers
  // and the manager add what they forget (their fields first, so that an
  // observer called from a reset finds them forgotten).
  virtual void ResetState(bool unsubscribe) {
    ForgetManager();
    slots_.Reset(unsubscribe);
  }
  // No manager address, no connect request pending.
  void ForgetManager() {
    manager_address_ = kNoId;
    connect_pending_ = false;
  }
  // The replay to a new observer: the slots in registration order. A comm
  // whose replay order differs overrides it.
  virtual void ReplayTo(TObserver* observer) { slots_.Replay(observer); }

  // The layers' and the manager's parts of the dispatch: a layer above that
  // routes a message elsewhere takes it over (true); a layer's own message
  // and the manager's own messages are handled in place (true).
  virtual bool RouteElsewhere(CMessage* /*message*/) { return false; }
  virtual bool HandleLayerMessage(CMessage& /*message*/) { return false; }
  virtual bool HandleOwnMessage(CMessage& /*message*/) { return false; }
  // After a good announcement, between the containers' new header and the
  // observers' OnConnected: what the layers and the manager do then.
  virtual void OnAnnounced() {}

  // Every observer still attached forgets the comm.
  void ReleaseAll() { places_.ReleaseAll(this); }

  void Send(CMessage* message) {
    if (sink_)
      sink_->Post(message);
    else
      delete message;
  }
  // A message to the manager at its address, with the comm's version word.
  CMessage* NewMessage(uint32_t id) const { return new CMessage(id, row_.service, manager_address_, row_.version); }

  // The connection to the manager is lost: observers reset, then the
  // comm; with post a notice goes to the client, which forwards nothing
  // without a service.
  void OnDisconnected(bool post) {
    ForEachObserver([](TObserver* o) { o->OnReset(); });
    ResetState(true);
    if (post) Send(new CMessage(1, 0, 0, 0));
  }

  template <typename Fn>
  void ForEachObserver(Fn&& fn) {
    places_.ForEach(fn);
  }

 private:
  friend class CCommLinkTestPeer;  // comm_link_test_peer.h
  // The body of the manager's announcement (a text, then a u32), read
  // before anything is reset: false (and dropped with the line) when it is
  // short. On success the name, the word and the address are the new ones.
  bool TakeAnnouncement(CMessage& message) {
    std::string name;
    uint32_t word = 0;
    message.ReadString(name).ReadUInt32(word);
    if (message.HasFailed()) {
      LogShortMessage(message);
      return false;
    }
    ResetState(true);
    manager_name_ = name;
    manager_word_ = word;
    manager_address_ = message.GetSourceAddress();
    return true;
  }
  // The containers take the manager's new address, the layers and the
  // manager do their part, then the observers hear of it (the client
  // handle answers by subscribing its current system setup).
  void Announce() {
    slots_.SetMessageHeader(sink_, row_.service, manager_address_);
    OnAnnounced();
    ForEachObserver([](TObserver* o) { o->OnConnected(); });
  }
  // The comm waits, unconnected, for the manager to announce itself again.
  void OnAddressChanged(CMessage& message) {
    manager_address_ = message.GetSourceAddress();
    ForEachObserver([](TObserver* o) { o->OnAddressChanged(); });
    ForEachObserver([](TObserver* o) { o->OnReset(); });
    ResetState(true);
  }

  CObserverPlaces<TObserver> places_;
  CSlotList<TObserver> slots_;
  CBaseMessageQueue* sink_;
  CRKLogWriter* log_writer_;
  std::string client_name_;
  const CManagerRow& row_;
  uint32_t user_level_ = 100;
  uint32_t manager_address_ = kNoId;
  std::string manager_name_;
  uint32_t manager_word_;
  bool connect_pending_ = false;
  CConnectionWatchdog watchdog_;
};
