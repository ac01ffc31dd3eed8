// CCommLink<TObserver>: the layer every manager comm has, written once: the
// observer places, the sink and the log writer, the user level, and the link
// to the manager itself (its address, the name and word of its
// announcement, its disconnect and its move to another address), with the
// comm's own containers kept as slots. A manager that keeps nothing more
// (the graphics manager) derives from it directly; the others take the
// system-setup following and the event-data layers on top
// (system_setup_following.h, event_data_comm.h).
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
#include "foundation/trace.h"
#include "managers/comm_face.h"
#include "managers/container_slot.h"
#include "transport/message.h"
#include "transport/hwl_container.h"
#include "transport/message_queue.h"

template <typename TObserver>
class CCommLink : public TObserver, public CObserverSubject<TObserver>, public CManagerCommFace {
 public:
  CCommLink(const CCommLink&) = delete;
  CCommLink& operator=(const CCommLink&) = delete;

  // The observer operation of the same name as the message handler below.
  using TObserver::OnAddressChanged;

  // A duplicate or a full array is refused; a new observer first gets the
  // current data of each container that has data (kind 0).
  bool AddObserver(TObserver* observer) override {
    if (!places_.Add(observer)) return false;
    ReplayTo(observer);
    return true;
  }
  bool RemoveObserver(TObserver* observer) override { return places_.Remove(observer); }

  void SetUserLevel(uint32_t level) override { user_level_ = level; }
  void Reset(bool unsubscribe) override { ResetState(unsubscribe); }
  void SetMessageHeader(uint16_t manager, uint32_t address) override {
    service_ = manager;
    slots_.SetMessageHeader(sink_, manager, address);
  }

  uint32_t GetManagerAddress() const { return manager_address_; }
  bool IsConnected() const { return manager_address_ != kNoId; }
  uint32_t GetUserLevel() const { return user_level_; }
  CRKLogWriter* GetLogWriter() const { return log_writer_; }
  const char* GetClientName() const { return client_name_.c_str(); }
  // The text and the word of the manager's last announcement.
  const std::string& GetManagerName() const { return manager_name_; }
  uint32_t GetManagerWord() const { return manager_word_; }
  uint16_t GetService() const { return service_; }
  uint32_t GetVersion() const { return version_; }
  const CObserverPlaces<TObserver>& GetPlaces() const { return places_; }

 protected:
  CCommLink(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places,
            uint16_t service, uint32_t version, uint32_t manager_word)
      : places_(observer_places),
        sink_(sink),
        log_writer_(log_writer),
        client_name_(client_name ? client_name : ""),
        manager_word_(manager_word),
        service_(service),
        version_(version) {}
  // The manager's comm calls ReleaseAll at the end of its own destructor,
  // while its containers can still tell the observers.
  ~CCommLink() override = default;

  // Forgets the manager; the manager's own state and containers reset with
  // the flag.
  virtual void ResetState(bool unsubscribe) = 0;
  // The replay to a new observer: the slots in registration order. A comm
  // whose replay order differs overrides it.
  virtual void ReplayTo(TObserver* observer) { slots_.Replay(observer); }

  // Every observer still attached forgets the comm.
  void ReleaseAll() { places_.ReleaseAll(this); }

  void Send(CMessage* message) {
    if (sink_)
      sink_->Post(message);
    else
      delete message;
  }
  // A message to the manager at its address, with the comm's version word.
  CMessage* NewMessage(uint32_t id) const { return new CMessage(id, service_, manager_address_, version_); }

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

  // The three messages every manager sends the same way (announce,
  // disconnect, address change); false for any other id.
  bool HandleLinkMessage(CMessage& message, uint32_t connected, uint32_t disconnected, uint32_t address_changed) {
    uint32_t id = message.GetId();
    if (id == connected) {
      if (TakeAnnouncement(message)) OnAnnounced();
    } else if (id == disconnected) {
      OnDisconnected(true);
    } else if (id == address_changed) {
      OnAddressChanged(message);
    } else {
      return false;
    }
    return true;
  }
  // After a good announcement (the comm is reset, the address taken).
  virtual void OnAnnounced() {}

  template <typename Fn>
  void ForEachObserver(Fn&& fn) {
    places_.ForEach(fn);
  }

  CObserverPlaces<TObserver> places_;
  CSlotList<TObserver> slots_;
  CBaseMessageQueue* sink_;
  CRKLogWriter* log_writer_;
  std::string client_name_;
  uint32_t user_level_ = 100;
  uint32_t manager_address_ = kNoId;
  std::string manager_name_;
  uint32_t manager_word_;
  uint16_t service_;
  uint32_t version_;
};
