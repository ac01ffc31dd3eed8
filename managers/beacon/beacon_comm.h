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

#include "kestro_sdk_client.h"
#include "managers/beacon/beacon_comm_observer.h"
#include "managers/beacon/beacon_event_data.h"
#include "managers/beacon/beacon_protocol.h"
#include "managers/beacon/beacon_records.h"
#include "managers/comm_kinds.h"
#include "managers/edit_rights.h"
#include "managers/event_data_comm.h"
#include "transport/message_queue.h"
#include "transport/modify_container.h"

class CBDConfigContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, CBMBeaconDownloadConfig, CBMModifyBeaconDownloadConfig>,
                                 CBMCommObserver, &CBMCommObserver::OnBeaconDownloadConfigs> {
 public:
  explicit CBDConfigContainer(CReportTarget<CBMCommObserver> target);
};

// The beacon manager's one object kind: its configurations.
struct CBMConfigKind : CKindRow<CBMBeaconDownloadConfig, CBMModifyBeaconDownloadConfig, CBDConfigContainer> {
  static constexpr const char* kName = "beacon-download config";
  static constexpr uint32_t kBaseId = kBmConfigs;
  static constexpr uint32_t kDataType = 1;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_BEACONDOWNLOADCONFIG;
  static constexpr CKindRights kRights = {
      "a beacon-download configuration",  kLevelEdit, kLevelEdit, kLevelDelete, true,
      "the beacon-download configuration"};
  // Every field (the record has no tail).
  static constexpr uint64_t kJsonMask = JsonMaskWithout(0);
};
struct CBMKinds {
  using All = CKindList<CBMConfigKind>;
};

class CBMComm : public CKindsComm<CEventDataComm<CBMCommObserver, CBMEventData>, CBMKinds> {
 public:
  using Kinds = CKindsComm<CEventDataComm<CBMCommObserver, CBMEventData>, CBMKinds>;

  CBMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CBMComm() override;
  CBMComm(const CBMComm&) = delete;
  CBMComm& operator=(const CBMComm&) = delete;

  // Beacon downloads: the cancel (no body) and a manual download (u32
  // first, i64 second, as given); false, with the line, without a system
  // setup. No reply is awaited.
  bool CancelBeaconDownload();
  bool StartManualBeaconDownload(uint32_t first, int64_t second);

 private:
  // Leaving a system setup for another: the configurations and every event
  // data are reset with unsubscribe. A lost connection keeps them.
  void OnSystemSetupLeft(bool reset_containers) override;
};
