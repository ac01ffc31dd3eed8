// CBMComm: the client side of the beacon manager (service 41, protocol
// 1.0.6) for one appliance client, on the shared comm layers (link,
// system-setup following, event datas). It takes every message of that
// manager: it handles the connection, address-change and system-setup
// messages itself, hands the beacon-download configurations of the current
// system setup to its editable container (CBDConfigContainer, base id
// 0x290006, type name "beacon-download config"), and routes event-data
// messages by the event-data id of their header to its event datas
// (CBMEventData). It sends the cancel and manual beacon downloads, and tells
// its observers (up to the place count given at construction) of every
// change.
//
// On a switch to another system setup the configurations and every event
// data are reset with unsubscribe, so that the reply subscribes them all for
// the new system setup; a switch asked for while a subscription is pending
// goes out after its reply.
//
// Ownership: the comm owns its container and its event datas; it does not
// own its observers or its sink (the client), whose Post takes over every
// message the comm sends. OnMessage takes over the message it is given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>

#include "managers/beacon/beacon_comm_observer.h"
#include "managers/beacon/beacon_event_data.h"
#include "managers/beacon/beacon_records.h"
#include "managers/edit_rights.h"
#include "managers/event_data_comm.h"
#include "transport/message_queue.h"
#include "transport/modify_container.h"

class CBDConfigContainer
    : public CNotifyingContainer<
          CModifyContainer<uint32_t, CBMBeaconDownloadConfig, CBMModifyBeaconDownloadConfig>, CBMCommObserver,
          &CBMCommObserver::OnBeaconDownloadConfigs> {
 public:
  explicit CBDConfigContainer(CReportTarget<CBMCommObserver> target);
};

class CBMComm : public CEventDataComm<CBMCommObserver, CBMEventData> {
 public:
  // The one data type of RequestData, IsAllowed and IsDataAvailable.
  static constexpr uint32_t kDataConfigs = 1;
  // The rights of the configurations.
  static const CKindRights kConfigRights;

  CBMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CBMComm() override;
  CBMComm(const CBMComm&) = delete;
  CBMComm& operator=(const CBMComm&) = delete;

  // Dispatches by message id and deletes the message, or hands it to the
  // event data it is for, which deletes it.
  void OnMessage(CMessage* message) override;
  bool CommitAll(uint32_t request_id) override;
  void RollbackAll() override;
  bool RequestData(bool subscribe, uint32_t type, uint32_t request_id) override;
  bool IsAllowed(uint32_t type, uint32_t operation) const override;
  bool IsDataAvailable(uint32_t type) const override;
  bool IsBeaconDownloadConfigDataAvailable() const { return configs_.IsAvailable(); }

  // The cached configurations, for the exported functions.
  CBMBeaconDownloadConfig* GetBeaconDownloadConfigHead() { return configs_.GetHead(); }
  CBMBeaconDownloadConfig* GetBeaconDownloadConfigNext() { return configs_.GetNext(); }
  uint32_t GetBeaconDownloadConfigCount() const { return configs_.GetCount(); }
  CBMBeaconDownloadConfig* FindBeaconDownloadConfig(uint32_t id) const { return configs_.Find(id); }
  // Edits, each behind its gate (system setup, then user level): a new
  // pending configuration (id all ones: the manager assigns one, and no
  // data or in-use check is made), a pending copy of a cached one, a
  // pending delete.
  CBMModifyBeaconDownloadConfig* InsertBeaconDownloadConfig(uint32_t id);
  CBMModifyBeaconDownloadConfig* UpdateBeaconDownloadConfig(uint32_t id);
  bool DeleteBeaconDownloadConfig(uint32_t id);

  // Beacon downloads: the cancel (no body) and a manual download (u32
  // first, i64 second, as given); false, with the line, without a system
  // setup. No reply is awaited.
  bool CancelBeaconDownload();
  bool StartManualBeaconDownload(uint32_t first, int64_t second);

  // The cached configurations (kind 0) to one observer, once all data has
  // arrived.
  void ReplayBeaconDownloadConfigs(CBMCommObserver* observer) { configs_.NotifyObserver(observer); }
  CBDConfigContainer& GetConfigContainer() { return configs_; }

 private:
  void OnAnnounced() override;
  // The manager's message is 0x290004 (the id).
  CMessage* NewSubscription(uint32_t id) override;
  // The observers, then the configurations when asked for, then the event
  // datas.
  void OnSystemSetupAccepted(uint32_t id) override;
  // Leaving a system setup for another: the configurations and every event
  // data are reset with unsubscribe. A lost connection keeps them.
  void OnSystemSetupLeft(bool reset_containers) override;
  // Manager address and system setup none, nothing pending; the
  // configurations reset with the flag. The event datas are not touched.
  void ResetState(bool unsubscribe) override;

  CBDConfigContainer configs_;
};
