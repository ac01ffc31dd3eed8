#include "managers/appliance/appliance_event_data.h"

#include <memory>

#include "managers/appliance/appliance_protocol.h"

CLogContainer::CLogContainer(CAMEventDataObserver* owner)
    : CNotifyingContainer(owner, "log-item", kAmLogItems, kApplianceManagerVersion) {}

CAMEventData::CAMEventData(uint32_t event_data_id, CBaseMessageQueue* sink, int32_t observer_places)
    : places_(observer_places), event_data_id_(event_data_id), sink_(sink), logs_(this) {
  logs_.Reset(false);
}

CAMEventData::~CAMEventData() {
  system_setup_id_ = kNoId;
  logs_.Reset(false);
  places_.ReleaseAll(this);
}

void CAMEventData::OnLogItems(uint32_t kind, uint32_t request_id, CObjectVector<CAMLog>& list) {
  places_.ForEach([&](CAMEventDataObserver* observer) { observer->OnLogItems(kind, request_id, list); });
}

bool CAMEventData::AddObserver(CAMEventDataObserver* observer) {
  if (!places_.Add(observer)) return false;
  logs_.NotifyObserver(observer);
  return true;
}

bool CAMEventData::RemoveObserver(CAMEventDataObserver* observer) { return places_.Remove(observer); }

void CAMEventData::SetMessageHeader(uint16_t manager, uint32_t address) { logs_.SetMessageHeader(sink_, manager, address); }

void CAMEventData::Reset(bool unsubscribe) {
  system_setup_id_ = kNoId;
  logs_.Reset(unsubscribe);
}

void CAMEventData::Subscribe(int64_t from, int64_t to) {
  uint32_t remembered = system_setup_id_;
  system_setup_id_ = kNoId;
  logs_.Reset(true);
  from_ = from;
  to_ = to;
  time_range_set_ = true;
  if (remembered == kNoId) return;
  system_setup_id_ = remembered;
  if (logs_.IsRequested()) logs_.Request(true, remembered, from_, to_, 0, event_data_id_);
}

void CAMEventData::Resubscribe(uint32_t system_setup_id, bool subscribe) {
  system_setup_id_ = system_setup_id;
  if (logs_.IsRequested())
    logs_.Request(subscribe, time_range_set_ ? system_setup_id_ : kNoId, from_, to_, 0, event_data_id_);
}

bool CAMEventData::RequestData(bool subscribe, uint32_t type, uint32_t request_id) {
  if (type != kDataLogItems) return false;
  logs_.Request(subscribe, time_range_set_ ? system_setup_id_ : kNoId, from_, to_, request_id, event_data_id_);
  return true;
}

void CAMEventData::SetDataOptions(uint32_t type, bool keep_id_map, uint32_t caching, uint32_t option) {
  if (type == kDataLogItems) logs_.SetRequestOptions(keep_id_map ? 1 : 0, caching, option);
}

void CAMEventData::OnMessage(CMessage* message) {
  std::unique_ptr<CMessage> owned(message);
  if (!message) return;
  busy_ = true;
  switch (message->GetId()) {
    case kAmLogItems:
      logs_.OnAllData(*message);
      break;
    case kAmLogItems + 1:
      logs_.OnInserted(*message);
      break;
    default:
      LogNotImplemented(*message);
      break;
  }
  busy_ = false;
}
