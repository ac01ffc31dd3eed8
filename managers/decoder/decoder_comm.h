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
// The setup data lives in five containers (decoders, I/O terminals, loops,
// transponders, transponder groups; setup_containers.h), registered as slots
// and data types 1 to 5. The comm checks the rights of every edit and
// command (the system setup first where the operation needs one, then the
// user level, then the data) and keeps, from every decoder notification,
// the decoder index by connection IP and the set of online decoders; a
// decoder that goes offline or is deleted while online is dropped from
// every event data (its statuses and information) once.
//
// Ownership: the comm owns its containers, event datas and diagnostic
// settings; it does not own its observers or its sink (the client), whose
// Post takes over every message the comm sends. OnMessage takes over the
// message it is given. The online set holds decoder ids, not objects (an
// all-data list frees the decoders it replaces while their ids stay).
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "managers/decoder/decoder_comm_observer.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/diagnostic_settings.h"
#include "managers/decoder/setup_containers.h"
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

  // The setup containers: walks, finds and counts of the exported
  // functions go to them directly.
  CDecoderContainer& GetDecoderContainer() { return decoders_; }
  CIOTerminalContainer& GetIOTerminalContainer() { return io_terminals_; }
  CLoopContainer& GetLoopContainer() { return loops_; }
  CTransponderContainer& GetTransponderContainer() { return transponders_; }
  CTransponderGroupContainer& GetTransponderGroupContainer() { return transponder_groups_; }
  CDMDecoder* FindDecoder(int64_t id) const { return decoders_.Find(id); }

  // Edits of the four editable kinds: a system setup must be current, the
  // user level below the kind's limit (get-modify counts as update), then
  // the container's own checks; each refusal writes its line. An insert
  // with the id all ones skips the data checks.
  CDMModifyIOTerminal* InsertIOTerminal(uint32_t id) { return Insert(io_terminals_, kDataIOTerminals, id); }
  CDMModifyIOTerminal* UpdateIOTerminal(uint32_t id) { return Update(io_terminals_, kDataIOTerminals, id); }
  bool DeleteIOTerminal(uint32_t id) { return Delete(io_terminals_, kDataIOTerminals, id); }
  CDMModifyIOTerminal* GetModifyIOTerminal(const void* handle) {
    return GetModify(io_terminals_, kDataIOTerminals, handle);
  }
  CDMModifyLoop* InsertLoop(uint32_t id) { return Insert(loops_, kDataLoops, id); }
  CDMModifyLoop* UpdateLoop(uint32_t id) { return Update(loops_, kDataLoops, id); }
  bool DeleteLoop(uint32_t id) { return Delete(loops_, kDataLoops, id); }
  CDMModifyLoop* GetModifyLoop(const void* handle) { return GetModify(loops_, kDataLoops, handle); }
  CDMModifyTransponder* InsertTransponder(uint32_t id) { return Insert(transponders_, kDataTransponders, id); }
  CDMModifyTransponder* UpdateTransponder(uint32_t id) { return Update(transponders_, kDataTransponders, id); }
  bool DeleteTransponder(uint32_t id) { return Delete(transponders_, kDataTransponders, id); }
  CDMModifyTransponder* GetModifyTransponder(const void* handle) {
    return GetModify(transponders_, kDataTransponders, handle);
  }
  CDMModifyTransponderGroup* InsertTransponderGroup(uint32_t id) {
    return Insert(transponder_groups_, kDataTransponderGroups, id);
  }
  CDMModifyTransponderGroup* UpdateTransponderGroup(uint32_t id) {
    return Update(transponder_groups_, kDataTransponderGroups, id);
  }
  bool DeleteTransponderGroup(uint32_t id) { return Delete(transponder_groups_, kDataTransponderGroups, id); }
  CDMModifyTransponderGroup* GetModifyTransponderGroup(const void* handle) {
    return GetModify(transponder_groups_, kDataTransponderGroups, handle);
  }

  // Decoder commands; each answers whether the command went out.
  // Connect by address: user level below 51; port at most 65535 and an
  // address other than 0; the loop or, failing that, the I/O terminal must
  // be known (its system setup goes with the command); refused when the
  // decoder at that address and port is online already.
  bool ConnectDecoder(uint32_t ip, uint32_t port, uint32_t loop_id, uint32_t ioterminal_id);
  // Connect a known decoder (the current system setup) and identify one:
  // no rights check; nothing is sent for a decoder the container lacks.
  bool ConnectDecoderById(int64_t id, uint32_t loop_id, uint32_t ioterminal_id);
  bool IdentifyDecoder(int64_t id, uint32_t first, int64_t second);
  // User level below 31; nothing is sent for a decoder the container lacks.
  bool DisconnectDecoder(int64_t id);
  // Outputs of an I/O terminal: a system setup current, user level below
  // 90, output and state or value at most 255, the terminal known (its own
  // system setup goes with the command).
  bool SetIOTerminalOutputState(uint32_t ioterminal_id, uint32_t output, uint32_t state);
  bool SetIOTerminalAnalogOutputDac(uint32_t ioterminal_id, uint32_t output, uint32_t value);

  // The decoder of the index at the connection IP, and whether a decoder
  // counts as online.
  CDMDecoder* FindDecoderByIp(uint32_t ip) const;
  bool IsDecoderOnline(int64_t id) const { return online_decoders_.count(id) != 0; }

  // The comm hears of every decoder list before the observers: the index
  // is rebuilt, the online set updated, and the decoders that went away are
  // dropped from every event data.
  void OnDecoders(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoder>& list) override;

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
  // and then the event datas reset with the flag; index and online set
  // emptied.
  void ResetState(bool unsubscribe) override;
  // A new observer hears of loops, I/O terminals, decoders, transponder
  // groups and transponders, in this order.
  void ReplayTo(CDMCommObserver* observer) override;

  void RebuildDecoderIndexes();
  void UpdateOnlineDecoders(uint32_t kind, CObjectVector<CDMDecoder>& list);

  template <typename C>
  typename C::Modify* Insert(C& container, uint32_t type, uint32_t id);
  template <typename C>
  typename C::Modify* Update(C& container, uint32_t type, uint32_t id);
  template <typename C>
  bool Delete(C& container, uint32_t type, uint32_t id);
  template <typename C>
  typename C::Modify* GetModify(C& container, uint32_t type, const void* handle);
  bool SetOutput(bool dac, uint32_t ioterminal_id, uint32_t output, uint32_t value);

  CDMDiagnosticSettings diagnostic_settings_;
  // Slots in this order (the order of a reset); commit, replay and the
  // reset of a system-setup change have orders of their own.
  CDecoderContainer decoders_;
  CIOTerminalContainer io_terminals_;
  CLoopContainer loops_;
  CTransponderContainer transponders_;
  CTransponderGroupContainer transponder_groups_;
  // The request behind each setup data type.
  std::unique_ptr<CSubscription> setup_subscriptions_[kDataTransponderGroups + 1];
  // The cached decoders by connection IP (a later decoder in list order
  // wins), rebuilt from the cache on every decoder notification, which
  // comes before any cached decoder is freed, and emptied by every reset;
  // and the ids of the decoders online.
  std::map<uint32_t, CDMDecoder*> decoders_by_ip_;
  std::set<int64_t> online_decoders_;
};

// The gates of the edits, then the container's own operation.
template <typename C>
inline typename C::Modify* CDMComm::Insert(C& container, uint32_t type, uint32_t id) {
  if (!MayEdit(kSetupRights[type], kOperationInsert, user_level_, current_id_)) return nullptr;
  return container.Insert(current_id_, id, id != kNoId);
}

template <typename C>
inline typename C::Modify* CDMComm::Update(C& container, uint32_t type, uint32_t id) {
  if (!MayEdit(kSetupRights[type], kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container.Update(id);
}

template <typename C>
inline bool CDMComm::Delete(C& container, uint32_t type, uint32_t id) {
  return MayEdit(kSetupRights[type], kOperationDelete, user_level_, current_id_) && container.Delete(id);
}

template <typename C>
inline typename C::Modify* CDMComm::GetModify(C& container, uint32_t type, const void* handle) {
  if (!MayEdit(kSetupRights[type], kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container.GetModify(handle);
}
