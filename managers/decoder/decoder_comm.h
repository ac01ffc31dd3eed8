// CDMComm: the client side of the decoder manager (service 3, protocol
// 1.0.66) for one appliance client, on the shared comm layers (link,
// system-setup following, event datas). It takes every message of that
// manager:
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
// transponder groups) are registered as slots and data types as they come;
// until then their messages take the not-implemented path and their data
// types are refused.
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
#include "managers/edit_rights.h"
#include "managers/event_data_comm.h"
#include "transport/message_queue.h"

class CDMComm : public CEventDataComm<CDMCommObserver, CDMEventData> {
 public:
  // Data types of RequestData and IsAllowed.
  enum : uint32_t {
    kDataDecoders = 1,
    kDataIOTerminals = 2,
    kDataLoops = 3,
    kDataTransponders = 4,
    kDataTransponderGroups = 5,
  };
  // The rights of the setup kinds, by data type (decoders are read-only).
  static const CKindRights kSetupRights[kDataTransponderGroups + 1];

  CDMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CDMComm() override;
  CDMComm(const CDMComm&) = delete;
  CDMComm& operator=(const CDMComm&) = delete;

  // Dispatches by message id and deletes the message, or hands it to the
  // event data it is for, which deletes it.
  void OnMessage(CMessage* message) override;
  // The setup containers in registration order (decoders have no edits).
  bool CommitAll(uint32_t request_id) override;
  void RollbackAll() override;
  // Setup data by type (kDataDecoders to kDataTransponderGroups): the
  // subscription of the current system setup, the rights of the kind's row,
  // and whether its all-data list has come.
  bool RequestData(bool on, uint32_t type, uint32_t request_id) override;
  bool IsAllowed(uint32_t type, uint32_t operation) const override;
  bool IsDataAvailable(uint32_t type) const override;

  const CDMDiagnosticSettings& GetDiagnosticSettings() const { return diagnostic_settings_; }

 private:
  void OnAnnounced() override;
  // The manager's message is 0x30005 (the id).
  CMessage* NewSubscription(uint32_t id) override;
  // The requested setup data, then the event datas, then the observers.
  void OnSystemSetupAccepted(uint32_t id) override;
  // The event datas empty (and, when asked, the setup containers).
  void OnSystemSetupLeft(bool reset_containers) override;
  void OnDiagnosticSettings(CMessage& message);

  // Manager address and system setup none, nothing pending; the containers
  // and then the event datas reset with the flag.
  void ResetState(bool unsubscribe) override;

  CDMDiagnosticSettings diagnostic_settings_;
  // The request behind each setup data type; none until its container is
  // built.
  std::unique_ptr<CSubscription> setup_subscriptions_[kDataTransponderGroups + 1];
};
