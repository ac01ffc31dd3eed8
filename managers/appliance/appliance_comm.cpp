#include "managers/appliance/appliance_comm.h"

#include <memory>
#include <vector>

#include "foundation/trace.h"
#include "managers/appliance/appliance_protocol.h"

CAMComm::CAMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CManagerComm(sink, log_writer, client_name, observer_places, 1), container_(this) {
  container_.Reset(false);
  container_.ClearPicture();
}

CAMComm::~CAMComm() {
  ResetState(false);
  ReleaseAll();
}

void CAMComm::SetMessageHeader(uint16_t manager, uint32_t address) { container_.SetMessageHeader(sink_, manager, address); }

void CAMComm::ResetState(bool unsubscribe) {
  ResetConnection();
  in_use_id_ = kNoId;
  connect_pending_ = false;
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
  switch (id) {
    case kAmConnected:
      OnConnected(*message);
      break;
    case kAmDisconnected:
      OnDisconnected(true);
      break;
    case kAmAddressChanged:
      OnAddressChanged(*message);
      break;
    case kAmTimezones:
      container_.OnTimezones(*message);
      break;
    case kAmPictureSubscribe:
    case kAmPicture:
      container_.OnPicture(*message);
      break;
    case kAmSystemSetupSubscribe:
      OnSystemSetupSubscribed(*message);
      break;
    case kAmSystemSetups:
      container_.OnAllData(*message);
      break;
    case kAmSystemSetups + 1:
      container_.OnInserted(*message);
      break;
    case kAmSystemSetups + 2:
      container_.OnUpdated(*message);
      break;
    case kAmSystemSetups + 3:
      container_.OnDeleted(*message);
      break;
    case kAmManagerValues:
      OnManagerValues(*message);
      break;
    default:
      LogNotImplemented(*message);
      break;
  }
}

void CAMComm::OnConnected(CMessage& message) {
  std::string text;
  uint32_t value = 0;
  message.ReadString(text).ReadUInt32(value);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  ResetState(true);
  manager_text_ = text;
  manager_value_ = value;
  manager_address_ = message.GetSourceAddress();
  connect_pending_ = false;
  container_.SetMessageHeader(sink_, kApplianceManager, manager_address_);
  for (uint32_t event_data_id : EventDataIds()) {
    if (CAMEventData* event_data = event_datas_.Find(event_data_id)) {
      event_data->Reset(true);
      event_data->SetMessageHeader(kApplianceManager, manager_address_);
    }
  }
  container_.RequestTimezones(0xFFFFFFFFu);
  container_.Request(true, 0, kOpenTime, kOpenTime, 0, 0);
  container_.ClearPicture();
  ForEachObserver([](CAMCommObserver* o) { o->OnConnected(); });
}

void CAMComm::OnSystemSetupSubscribed(CMessage& message) {
  uint32_t id = 0;
  if (!TakeSubscribedReply(message, id)) return;
  ForEachObserver([id](CAMCommObserver* o) { o->OnSystemSetupSubscribed(id); });
  if (container_.IsPictureRequested()) container_.RequestPicture(true, current_id_, kOpenTime, 0);
  for (uint32_t event_data_id : EventDataIds())
    if (CAMEventData* event_data = event_datas_.Find(event_data_id)) event_data->Resubscribe(current_id_, true);
  SubscribeWanted();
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

void CAMComm::RouteToEventData(CMessage* message) {
  if (CAMEventData* event_data = EventDataFor(message)) event_data->OnMessage(message);
}

void CAMComm::Reset(bool unsubscribe) { ResetState(unsubscribe); }

void CAMComm::UnsubscribeSystemSetup(bool drop_picture) {
  if (drop_picture) container_.ClearPicture();
  current_id_ = kNoId;
}

bool CAMComm::CommitAll(uint32_t request_id) {
  container_.Commit(request_id);
  return true;
}

void CAMComm::RollbackAll() { container_.RollbackAll(); }

void CAMComm::SubscribeSystemSetup(uint32_t id) {
  if (DeferWhilePending(id)) return;
  if (id == current_id_ || connect_pending_ || !sink_) return;
  if (current_id_ != kNoId) {
    container_.ClearPicture();
    current_id_ = kNoId;
  }
  MarkSubscribePending(id);
  CMessage* message = new CMessage(kAmSystemSetupSubscribe, kApplianceManager, manager_address_, kApplianceManagerVersion);
  message->WriteUInt32(id).WriteInt64(kOpenTime).WriteInt64(kOpenTime);
  Send(message);
}

bool CAMComm::RequestData(bool subscribe, uint32_t type, uint32_t request_id) {
  if (type != kDataPicture) return false;
  container_.RequestPicture(subscribe, current_id_, kOpenTime, request_id);
  return true;
}

bool CAMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  if (type == kDataSystemSetups) {
    switch (operation) {
      case 0:
        return true;
      case 1:
      case 2:
        return user_level_ < kLevelEdit;
      case 3:
        return user_level_ < kLevelDelete;
      default:
        return false;
    }
  }
  if (type == kDataPicture) return operation == 0 || (operation == 2 && user_level_ < kLevelEdit);
  return false;
}

bool CAMComm::AddObserver(CAMCommObserver* observer) {
  if (!places_.Add(observer)) return false;
  container_.NotifyObserver(observer);
  return true;
}

CAMEventData* CAMComm::AllocEventData(int32_t observer_places) {
  CAMEventData* event_data = RegisterEventData(observer_places);
  if (manager_address_ != kNoId) event_data->SetMessageHeader(kApplianceManager, manager_address_);
  if (current_id_ != kNoId) event_data->Resubscribe(current_id_, true);
  return event_data;
}

void CAMComm::OnSystemSetups(uint32_t kind, uint32_t request_id, CObjectVector<CAMSystemSetup>& list) {
  ForEachObserver([&](CAMCommObserver* o) { o->OnSystemSetups(kind, request_id, list); });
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

void CAMComm::OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t request_id) {
  ForEachObserver([&](CAMCommObserver* o) { o->OnSystemSetupPicture(kind, picture, request_id); });
}

CAMModifySystemSetup* CAMComm::InsertSystemSetup(uint32_t id) {
  if (user_level_ >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to insert a system-setup.\n");
    return nullptr;
  }
  return container_.Insert(kNoId, id, id != kNoId);
}

CAMModifySystemSetup* CAMComm::UpdateSystemSetup(uint32_t id) {
  if (user_level_ >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to update a system-setup.\n");
    return nullptr;
  }
  return container_.Update(id);
}

bool CAMComm::DeleteSystemSetup(uint32_t id) {
  if (user_level_ >= kLevelDelete) {
    LogSdk("[SDK] The user is not allowed to delete a system-setup.\n");
    return false;
  }
  return container_.Delete(id);
}

CAMModifySystemSetup* CAMComm::GetModifySystemSetup(const void* handle) {
  if (user_level_ >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to update a system-setup.\n");
    return nullptr;
  }
  return container_.GetModify(handle);
}

CAMModifySystemSetupPicture* CAMComm::UpdateSystemSetupPicture() {
  if (current_id_ == kNoId) {
    LogSdk("[SDK] Not subscribed to a system-setup.\n");
    return nullptr;
  }
  if (user_level_ >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to update the system-setup picture.\n");
    return nullptr;
  }
  return container_.UpdatePicture();
}

CAMModifySystemSetupPicture* CAMComm::GetModifySystemSetupPicture(const void* handle) {
  if (current_id_ == kNoId) {
    LogSdk("[SDK] Not subscribed to a system-setup.\n");
    return nullptr;
  }
  if (user_level_ >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to update the system-setup picture.\n");
    return nullptr;
  }
  return container_.GetModifyPicture(handle);
}
