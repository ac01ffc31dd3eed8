// CDMComm: the client side of the decoder manager (service 3, protocol
// 1.0.66) for one appliance client. It takes every message of that manager:
// it handles the connection, address-change, system-setup and diagnostic
// messages itself, hands the setup data to its setup containers, and routes
// event-data messages by the event-data id of their header to its event
// datas (CDMEventData). It keeps the manager's address, the current system
// setup, the user level and the event datas, tells its observers (up to the
// place count given at construction) of every change, and builds every
// message the manager gets from this client.
//
// A system-setup subscription asked for while another is pending is
// remembered: once the pending reply has come, the newest wish is
// subscribed, so that the decoder manager ends on the system setup the
// client asked for last.
//
// The setup containers (decoders, I/O terminals, loops, transponders,
// transponder groups) slot into the dispatch and data-type tables as they
// come; until then their messages take the not-implemented path and their
// data types are refused.
//
// Ownership: the comm owns its event datas and diagnostic settings; it does
// not own its observers or its sink (the client), whose Post takes over
// every message the comm sends. OnMessage takes over the message it is
// given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "managers/decoder/decoder_comm_observer.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/diagnostic_settings.h"
#include "managers/manager_comm.h"
#include "transport/message_queue.h"

class CDMComm : public CManagerComm<CDMCommObserver, CDMEventData> {
 public:
  // Data types of RequestData and IsAllowed.
  enum : uint32_t {
    kDataDecoders = 1,
    kDataIOTerminals = 2,
    kDataLoops = 3,
    kDataTransponders = 4,
    kDataTransponderGroups = 5,
  };
  // User levels below which an edit is allowed.
  static constexpr uint32_t kLevelEdit = 90;
  static constexpr uint32_t kLevelDelete = 50;

  CDMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CDMComm() override;
  CDMComm(const CDMComm&) = delete;
  CDMComm& operator=(const CDMComm&) = delete;

  // The observer operations the comm keeps; the overloads below handle the
  // manager's messages of the same names.
  using CDMCommObserver::OnConnected;
  using CDMCommObserver::OnSystemSetupSubscribed;
  using CManagerComm::OnAddressChanged;

  // The manager number and address the setup containers' messages carry.
  void SetMessageHeader(uint16_t manager, uint32_t address);
  // Dispatches by message id and deletes the message, or hands it to the
  // event data it is for, which deletes it.
  void OnMessage(CMessage* message);
  // Forgets the manager and the system setup and empties every container
  // and event data; with unsubscribe the subscriptions count as withdrawn
  // (the wishes stay). No observer is told but through the containers.
  void Reset(bool unsubscribe);
  // Forgets the current system setup and empties the event datas (and,
  // when asked, the setup containers); nothing is sent.
  void UnsubscribeSystemSetup(bool reset_containers);
  // The manager's message is 0x30005.
  void SubscribeSystemSetup(uint32_t id) override;
  bool CommitAll(uint32_t request_id);
  void RollbackAll();
  bool RequestData(bool on, uint32_t type, uint32_t request_id);
  bool IsAllowed(uint32_t type, uint32_t operation) const;

  bool AddObserver(CDMCommObserver* observer) override;

  // A new event data with the next id (ids are never reused), the comm's
  // user level, the manager's address when known, and the current system
  // setup's subscriptions when one is current. The comm keeps it.
  CDMEventData* AllocEventData(int32_t observer_places);

  // The setup containers' notifications, passed on to every observer.
  void OnDecoders(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoder>& list) override;
  void OnIOTerminals(uint32_t kind, uint32_t request_id, CObjectVector<CDMIOTerminal>& list) override;
  void OnLoops(uint32_t kind, uint32_t request_id, CObjectVector<CDMLoop>& list) override;
  void OnTransponders(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponder>& list) override;
  void OnTransponderGroups(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponderGroup>& list) override;

  const std::string& GetManagerName() const { return manager_name_; }
  uint32_t GetManagerWord() const { return manager_word_; }
  const CDMDiagnosticSettings& GetDiagnosticSettings() const { return diagnostic_settings_; }

 private:
  // The handlers of the manager's messages.
  void OnConnected(CMessage& message);
  void OnSystemSetupSubscribed(CMessage& message);
  void OnDiagnosticSettings(CMessage& message);
  void RouteToEventData(CMessage* message);

  // Manager address and system setup none, nothing pending; the containers
  // and then the event datas reset with the flag.
  void ResetState(bool unsubscribe) override;

  std::string manager_name_;
  uint32_t manager_word_ = 0;
  CDMDiagnosticSettings diagnostic_settings_;
  // The request behind each setup data type; none until its container is
  // built.
  std::unique_ptr<CDMSubscription> setup_subscriptions_[kDataTransponderGroups + 1];
  uint16_t manager_ = kServiceDecoderManager;
};
