#include "managers/beacon/beacon_comm.h"

#include <memory>

#include "foundation/trace.h"
#include "managers/beacon/beacon_protocol.h"

const CKindRights CBMComm::kConfigRights = {"a beacon-download configuration", kLevelEdit, kLevelEdit, kLevelDelete,
                                            true, "the beacon-download configuration"};

CBDConfigContainer::CBDConfigContainer(CReportTarget<CBMCommObserver> target)
    : CNotifyingContainer(target, "beacon-download config", kBmConfigs, kBeaconManagerVersion) {}

CBMComm::CBMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CEventDataComm(sink, log_writer, client_name, observer_places, kBeaconManager, kBeaconManagerVersion, kNoId, 1),
      configs_(&places_) {
  slots_.Add(configs_);
  configs_.Reset(false);
}

CBMComm::~CBMComm() {
  ResetState(false);
  ReleaseAll();
}

void CBMComm::ResetState(bool unsubscribe) {
  ResetFollowing();
  configs_.Reset(unsubscribe);
}

void CBMComm::OnMessage(CMessage* message) {
  if (!message) return;
  uint32_t id = message->GetId();
  if (CBMEventData::IsEventDataMessage(id)) {
    RouteToEventData(message);
    return;
  }
  std::unique_ptr<CMessage> owned(message);
  if (HandleLinkMessage(*message, kBmConnected, kBmDisconnected, kBmAddressChanged)) return;
  if (id == kBmSystemSetupSubscribe) {
    OnSystemSetupSubscribed(*message);
  } else if (!slots_.HandleMessage(*message)) {
    LogNotImplemented(*message);
  }
}

void CBMComm::OnAnnounced() {
  slots_.SetMessageHeader(sink_, kBeaconManager, manager_address_);
  uint32_t address = manager_address_;
  ForEachEventData([address](CBMEventData* e) {
    e->Reset(true);
    e->SetMessageHeader(kBeaconManager, address);
  });
  // The client handle answers by subscribing its current system setup.
  ForEachObserver([](CBMCommObserver* o) { o->OnConnected(); });
}

CMessage* CBMComm::NewSubscription(uint32_t id) {
  CMessage* message = NewMessage(kBmSystemSetupSubscribe);
  message->WriteUInt32(id);
  return message;
}

void CBMComm::OnSystemSetupAccepted(uint32_t id) {
  ForEachObserver([id](CBMCommObserver* o) { o->OnSystemSetupSubscribed(id); });
  // With the id current now: an observer may have switched from inside.
  const uint32_t current = current_id_;
  if (configs_.IsRequested()) configs_.Request(true, current, kOpenTime, kOpenTime, 0, 0);
  ForEachEventData([current](CBMEventData* e) { e->Resubscribe(current, true); });
}

void CBMComm::OnSystemSetupLeft(bool reset_containers) {
  if (!reset_containers) return;
  configs_.Reset(true);
  ForEachEventData([](CBMEventData* e) { e->Reset(true); });
}

bool CBMComm::CommitAll(uint32_t request_id) {
  slots_.Commit(request_id);
  return true;
}

void CBMComm::RollbackAll() { slots_.Rollback(); }

bool CBMComm::RequestData(bool subscribe, uint32_t type, uint32_t request_id) {
  if (type != kDataConfigs) return false;
  configs_.Request(subscribe, current_id_, kOpenTime, kOpenTime, request_id, 0);
  return true;
}

bool CBMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  return type == kDataConfigs && IsOperationAllowed(kConfigRights, operation, user_level_);
}

bool CBMComm::IsDataAvailable(uint32_t type) const { return type == kDataConfigs && configs_.IsAvailable(); }

CBMModifyBeaconDownloadConfig* CBMComm::InsertBeaconDownloadConfig(uint32_t id) {
  if (!MayEdit(kConfigRights, kOperationInsert, user_level_, current_id_)) return nullptr;
  return configs_.Insert(current_id_, id, id != kNoId);
}

CBMModifyBeaconDownloadConfig* CBMComm::UpdateBeaconDownloadConfig(uint32_t id) {
  if (!MayEdit(kConfigRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
  return configs_.Update(id);
}

bool CBMComm::DeleteBeaconDownloadConfig(uint32_t id) {
  if (!MayEdit(kConfigRights, kOperationDelete, user_level_, current_id_)) return false;
  return configs_.Delete(id);
}

bool CBMComm::CancelBeaconDownload() {
  if (!HasSystemSetup(current_id_)) return false;
  Send(NewMessage(kBmCancelDownload));
  return true;
}

bool CBMComm::StartManualBeaconDownload(uint32_t first, int64_t second) {
  if (!HasSystemSetup(current_id_)) return false;
  CMessage* message = NewMessage(kBmManualDownload);
  message->WriteUInt32(first).WriteInt64(second);
  Send(message);
  return true;
}
