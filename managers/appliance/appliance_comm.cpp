#include "managers/appliance/appliance_comm.h"

#include <memory>

#include "foundation/trace.h"
#include "managers/appliance/appliance_protocol.h"

const CKindRights CAMComm::kSystemSetupRights = {"a system-setup", kLevelEdit, kLevelEdit, kLevelDelete, false};
const CKindRights CAMComm::kPictureRights = {"the system-setup picture", kLevelNever, kLevelEdit, kLevelNever, true};

CAMComm::CAMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CEventDataComm(sink, log_writer, client_name, observer_places, kApplianceManager, kApplianceManagerVersion,
                     kNoId, 1),
      container_(&places_, this) {
  slots_.Add(container_);
  container_.Reset(false);
  container_.ClearPicture();
}

CAMComm::~CAMComm() {
  ResetState(false);
  ReleaseAll();
}

void CAMComm::ResetState(bool unsubscribe) {
  ResetFollowing();
  in_use_id_ = kNoId;
  manager_values_[0] = manager_values_[1] = manager_values_[2] = 0;
  container_.Reset(unsubscribe);
  container_.ClearPicture();
}

void CAMComm::OnMessage(CMessage* message) {
  if (!message) return;
  uint32_t id = message->GetId();
  if (id == kAmLogItems || id == kAmLogItems + 1) {
    RouteToEventData(message);
    return;
  }
  std::unique_ptr<CMessage> owned(message);
  if (HandleLinkMessage(*message, kAmConnected, kAmDisconnected, kAmAddressChanged)) return;
  if (id == kAmSystemSetupSubscribe) {
    OnSystemSetupSubscribed(*message);
  } else if (id == kAmManagerValues) {
    OnManagerValues(*message);
  } else if (!slots_.HandleMessage(*message)) {
    LogNotImplemented(*message);
  }
}

void CAMComm::OnAnnounced() {
  container_.SetMessageHeader(sink_, kApplianceManager, manager_address_);
  uint32_t address = manager_address_;
  ForEachEventData([address](CAMEventData* e) {
    e->Reset(true);
    e->SetMessageHeader(kApplianceManager, address);
  });
  container_.RequestTimezones(0xFFFFFFFFu);
  container_.Request(true, 0, kOpenTime, kOpenTime, 0, 0);
  container_.ClearPicture();
  ForEachObserver([](CAMCommObserver* o) { o->OnConnected(); });
}

CMessage* CAMComm::NewSubscription(uint32_t id) {
  CMessage* message = NewMessage(kAmSystemSetupSubscribe);
  message->WriteUInt32(id).WriteInt64(kOpenTime).WriteInt64(kOpenTime);
  return message;
}

void CAMComm::OnSystemSetupAccepted(uint32_t id) {
  ForEachObserver([id](CAMCommObserver* o) { o->OnSystemSetupSubscribed(id); });
  if (container_.IsPictureRequested()) container_.RequestPicture(true, current_id_, kOpenTime, 0);
  ForEachEventData([this](CAMEventData* e) { e->Resubscribe(current_id_, true); });
}

void CAMComm::OnSystemSetupLeft(bool drop_picture) {
  if (drop_picture) container_.ClearPicture();
}

void CAMComm::OnManagerValues(CMessage& message) {
  uint32_t values[3] = {0, 0, 0};
  message.ReadUInt32(values[0]).ReadUInt32(values[1]).ReadUInt32(values[2]);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  for (int i = 0; i < 3; ++i) manager_values_[i] = values[i];
}

bool CAMComm::CommitAll(uint32_t request_id) {
  container_.Commit(request_id);
  return true;
}

void CAMComm::RollbackAll() { container_.Rollback(); }

bool CAMComm::RequestData(bool subscribe, uint32_t type, uint32_t request_id) {
  if (type != kDataPicture) return false;
  container_.RequestPicture(subscribe, current_id_, kOpenTime, request_id);
  return true;
}

bool CAMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  if (type == kDataSystemSetups) return IsOperationAllowed(kSystemSetupRights, operation, user_level_);
  if (type == kDataPicture) return IsOperationAllowed(kPictureRights, operation, user_level_);
  return false;
}

bool CAMComm::IsDataAvailable(uint32_t type) const {
  if (type == kDataPicture) return container_.IsPictureAvailable();
  if (type == kDataSystemSetups) return container_.IsAvailable();
  return false;
}

void CAMComm::AfterSystemSetups(uint32_t kind, CObjectVector<CAMSystemSetup>& list) {
  if (kind == kChangeCleared) {
    in_use_id_ = kNoId;
    return;
  }
  for (CAMSystemSetup* setup = list.GetHead(); setup; setup = list.GetNext()) {
    if (!setup->IsInUse() || setup->GetId() == in_use_id_) continue;
    uint32_t id = setup->GetId();
    in_use_id_ = id;
    ForEachObserver([id](CAMCommObserver* o) { o->OnSystemSetupInUse(id); });
    break;
  }
}

CAMModifySystemSetup* CAMComm::InsertSystemSetup(uint32_t id) {
  if (!MayEdit(kSystemSetupRights, kOperationInsert, user_level_, current_id_)) return nullptr;
  return container_.Insert(kNoId, id, id != kNoId);
}

CAMModifySystemSetup* CAMComm::UpdateSystemSetup(uint32_t id) {
  if (!MayEdit(kSystemSetupRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container_.Update(id);
}

bool CAMComm::DeleteSystemSetup(uint32_t id) {
  if (!MayEdit(kSystemSetupRights, kOperationDelete, user_level_, current_id_)) return false;
  return container_.Delete(id);
}

CAMModifySystemSetup* CAMComm::GetModifySystemSetup(const void* handle) {
  if (!MayEdit(kSystemSetupRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container_.GetModify(handle);
}

CAMModifySystemSetupPicture* CAMComm::UpdateSystemSetupPicture() {
  if (!MayEdit(kPictureRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container_.UpdatePicture();
}

CAMModifySystemSetupPicture* CAMComm::GetModifySystemSetupPicture(const void* handle) {
  if (!MayEdit(kPictureRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container_.GetModifyPicture(handle);
}
