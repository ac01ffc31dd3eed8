#include "managers/decoder/decoder_event_data.h"

#include <iterator>
#include <memory>

#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// A container's own request (its base id, its option word; an unsubscribe
// resets the container first) and its options.
template <typename C>
class COwnSubscription : public CDMSubscription {
 public:
  explicit COwnSubscription(C& container) : container_(container) {}
  bool IsRequested() const override { return container_.IsRequested(); }
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) override {
    return container_.Request(on, system_setup_id, from, to, request_id, event_data_id);
  }
  void SetRequestOptions(uint8_t keep_id_map, uint32_t caching, uint32_t option) override {
    container_.SetRequestOptions(keep_id_map, caching, option);
  }

 private:
  C& container_;
};

// One of a container's additional requests; it has no options of its own.
template <typename C, bool (C::*RequestOperation)(bool, uint32_t, int64_t, int64_t, uint32_t, uint32_t),
          bool (C::*RequestedOperation)() const>
class CExtraSubscription : public CDMSubscription {
 public:
  explicit CExtraSubscription(C& container) : container_(container) {}
  bool IsRequested() const override { return (container_.*RequestedOperation)(); }
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) override {
    return (container_.*RequestOperation)(on, system_setup_id, from, to, request_id, event_data_id);
  }

 private:
  C& container_;
};

// Resubscription sends the containers' own requests in this order (aux
// events, aux statuses, decoder statuses, driver infos, loop statuses, loop
// triggers, manual events, passings, transponder statuses, 2-way messages)...
const uint32_t kOwnRequestOrder[] = {
    CDMEventData::kDataAuxEvents,      CDMEventData::kDataAuxStatuses,   CDMEventData::kDataDecoderStatuses,
    CDMEventData::kDataDriverInfos,    CDMEventData::kDataLoopStatuses,  CDMEventData::kDataLoopTriggers,
    CDMEventData::kDataManualEvents,   CDMEventData::kDataPassings,      CDMEventData::kDataTransponderStatuses,
    CDMEventData::kDataTwoWayMessages,
};
// ... then the additional ones in this.
const uint32_t kExtraRequestOrder[] = {
    CDMEventData::kDataCurrentAuxStatuses,         CDMEventData::kDataFirmwareUpdateInfo,
    CDMEventData::kDataGPSInfo,                    CDMEventData::kDataNTPInfo,
    CDMEventData::kDataResendDataInfo,             CDMEventData::kDataCurrentDecoderStatuses,
    CDMEventData::kDataSystemInfo,                 CDMEventData::kDataVersionInfo,
    CDMEventData::kDataCurrentLoopStatuses,        CDMEventData::kDataFirstContacts,
    CDMEventData::kDataPassingInfo,                CDMEventData::kDataCurrentTransponderStatuses,
};

// The data type whose container takes the options of a data type; 0 for
// types that set none.
uint32_t OptionsTypeOf(uint32_t type) {
  switch (type) {
    case CDMEventData::kDataAuxEvents:
    case CDMEventData::kDataAuxStatuses:
    case CDMEventData::kDataDecoderStatuses:
    case CDMEventData::kDataDriverInfos:
    case CDMEventData::kDataLoopTriggers:
    case CDMEventData::kDataLoopStatuses:
    case CDMEventData::kDataManualEvents:
    case CDMEventData::kDataPassings:
    case CDMEventData::kDataTransponderStatuses:
    case CDMEventData::kDataTwoWayMessages:
      return type;
    case CDMEventData::kDataCurrentDecoderStatuses:
      return CDMEventData::kDataDecoderStatuses;
    case CDMEventData::kDataCurrentLoopStatuses:
      return CDMEventData::kDataLoopStatuses;
    case CDMEventData::kDataCurrentTransponderStatuses:
      return CDMEventData::kDataTransponderStatuses;
    default:
      return 0;
  }
}

}  // namespace

// The dispatch table: every id the manager sends to an event data. Rows
// without a handler belong to containers that are not built yet.
const CDMEventData::Route CDMEventData::kRoutes[] = {
    {kDmTransponderActivities, kDmTransponderActivities, nullptr},
    {kDmAuxEvents, kDmAuxEvents + 3, nullptr},
    {kDmAuxStatuses, kDmAuxStatuses + 3, nullptr},
    {kDmDecoderStatuses, kDmDecoderStatuses + 3, nullptr},
    {kDmDriverInfos, kDmDriverInfos + 3, nullptr},
    {kDmHitGroups, kDmHitGroups + 1, nullptr},
    {kDmLoopTriggers, kDmLoopTriggers + 3, nullptr},
    {kDmManualEvents, kDmManualEvents + 3, nullptr},
    {kDmPassings, kDmPassings + 3, &CDMEventData::OnList<CPassingContainer, &CDMEventData::passings_>},
    {kDmTransponderStatuses, kDmTransponderStatuses + 3, nullptr},
    {kDmTwoWayMessages, kDmTwoWayMessages + 3, nullptr},
    {kDmFirmwareUpdateInfo, kDmNTPInfo, nullptr},  // firmware update, FPGA, GPS, log, NTP
    {kDmFirstContacts, kDmFirstContacts, &CDMEventData::OnFirstContactMessage},
    {kDmPassingInfo, kDmPassingInfo, &CDMEventData::OnPassingInfoMessage},
    {kDmResendDataInfo, kDmSystemInfo, nullptr},                       // resend data, system
    {kDmCurrentDecoderStatuses, kDmCurrentDecoderStatuses, nullptr},  // decoder statuses, all data
    {kDmVersionInfo, kDmVersionInfo, nullptr},
    {kDmCurrentTransponderStatuses, kDmCurrentTransponderStatuses, nullptr},  // all data
    {kDmCurrentAuxStatuses, kDmCurrentAuxStatuses, nullptr},                  // all data
    {kDmLoopStatuses, kDmLoopStatuses + 3, nullptr},
};

const CDMEventData::Route* CDMEventData::FindRoute(uint32_t id) {
  for (const Route& route : kRoutes)
    if (route.first <= id && id <= route.last) return &route;
  return nullptr;
}

bool CDMEventData::IsEventDataMessage(uint32_t id) { return FindRoute(id) != nullptr; }

CDMEventData::CDMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places)
    : places_(observer_places), event_data_id_(event_data_id), sender_(sender), passings_(this) {
  subscriptions_[kDataPassings].reset(new COwnSubscription<CPassingContainer>(passings_));
  subscriptions_[kDataFirstContacts].reset(
      new CExtraSubscription<CPassingContainer, &CPassingContainer::RequestFirstContacts,
                             &CPassingContainer::IsFirstContactRequested>(passings_));
  subscriptions_[kDataPassingInfo].reset(
      new CExtraSubscription<CPassingContainer, &CPassingContainer::RequestPassingInfo,
                             &CPassingContainer::IsPassingInfoRequested>(passings_));
  Reset(false);
}

CDMEventData::~CDMEventData() {
  // What the containers held is reported cleared to the observers still
  // attached, before the containers go.
  Reset(false);
  places_.ReleaseAll(this);
}

void CDMEventData::HandleMessage(CMessage* message) {
  bool was_busy = busy_;
  busy_ = true;
  OnMessage(message);
  busy_ = was_busy;
}

uint32_t CDMEventData::OnMessage(CMessage* message) {
  std::unique_ptr<CMessage> owned(message);
  if (!message) return 0;
  uint32_t id = message->GetId();
  const Route* route = FindRoute(id);
  if (route && route->handler)
    (this->*route->handler)(*message, id - route->first);
  else
    LogSdk("Message 0x%08X not implemented (0x%04X -> 0x%04X)!\r\n", id, message->GetSourceService(),
           message->GetDestinationService());
  return 0;
}

template <typename C, C CDMEventData::*Container>
void CDMEventData::OnList(CMessage& message, uint32_t offset) {
  C& container = this->*Container;
  switch (offset) {
    case 0:
      container.OnAllData(message);
      break;
    case 1:
      container.OnInserted(message);
      break;
    case 2:
      container.OnUpdated(message);
      break;
    case 3:
      container.OnDeleted(message);
      break;
  }
}

void CDMEventData::OnFirstContactMessage(CMessage& message, uint32_t) { passings_.OnFirstContact(message); }

void CDMEventData::OnPassingInfoMessage(CMessage& message, uint32_t) { passings_.OnPassingInfo(message); }

template <typename... Params, typename... Args>
void CDMEventData::FanOut(void (CDMEventDataObserver::*operation)(Params...), Args&&... args) {
  places_.ForEach([&](CDMEventDataObserver* observer) { (observer->*operation)(args...); });
}

void CDMEventData::OnDecoderFirmwareUpdateInfo(uint32_t kind, CDecoderFirmwareUpdateInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderFirmwareUpdateInfo, kind, info);
}
void CDMEventData::OnDecoderFPGAInfos(uint32_t kind, CObjectVector<CDecoderFPGAInfo>& list) {
  FanOut(&CDMEventDataObserver::OnDecoderFPGAInfos, kind, list);
}
void CDMEventData::OnDecoderGPSInfo(uint32_t kind, CDecoderGPSInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderGPSInfo, kind, info);
}
void CDMEventData::OnDecoderLogInfo(uint32_t kind, CDecoderLogInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderLogInfo, kind, info);
}
void CDMEventData::OnDecoderNTPInfo(uint32_t kind, CDecoderNTPInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderNTPInfo, kind, info);
}
void CDMEventData::OnDecoderResendDataInfo(uint32_t kind, CDecoderResendDataInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderResendDataInfo, kind, info);
}
void CDMEventData::OnDecoderSystemInfo(uint32_t kind, CDecoderSystemInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderSystemInfo, kind, info);
}
void CDMEventData::OnDecoderVersionInfo(uint32_t kind, CDecoderVersionInfo* info) {
  FanOut(&CDMEventDataObserver::OnDecoderVersionInfo, kind, info);
}
void CDMEventData::OnHitGroups(uint32_t kind, uint32_t request_id, CObjectVector<CHitGroup>& list) {
  FanOut(&CDMEventDataObserver::OnHitGroups, kind, request_id, list);
}
void CDMEventData::OnPassingInfo(uint32_t kind, CPassingInfo* info) {
  FanOut(&CDMEventDataObserver::OnPassingInfo, kind, info);
}
void CDMEventData::OnPassingFirstContact(uint32_t kind, CDMPassingFirstContact* contact) {
  FanOut(&CDMEventDataObserver::OnPassingFirstContact, kind, contact);
}
void CDMEventData::OnTransponderActivities(uint32_t kind, uint32_t request_id,
                                           CObjectVector<CTransponderActivity>& list) {
  FanOut(&CDMEventDataObserver::OnTransponderActivities, kind, request_id, list);
}
void CDMEventData::OnAuxStatus(uint32_t kind, CDMAuxStatus* status) {
  FanOut(&CDMEventDataObserver::OnAuxStatus, kind, status);
}
void CDMEventData::OnDecoderStatus(uint32_t kind, CDMDecoderStatus* status) {
  FanOut(&CDMEventDataObserver::OnDecoderStatus, kind, status);
}
void CDMEventData::OnDriverInfo(uint32_t kind, CDMDriverInfo* info) {
  FanOut(&CDMEventDataObserver::OnDriverInfo, kind, info);
}
void CDMEventData::OnLoopStatus(uint32_t kind, CDMLoopStatus* status) {
  FanOut(&CDMEventDataObserver::OnLoopStatus, kind, status);
}
void CDMEventData::OnLoopTrigger(uint32_t kind, CLoopTrigger* trigger) {
  FanOut(&CDMEventDataObserver::OnLoopTrigger, kind, trigger);
}
void CDMEventData::OnTransponderStatus(uint32_t kind, CDMTransponderStatus* status) {
  FanOut(&CDMEventDataObserver::OnTransponderStatus, kind, status);
}
void CDMEventData::OnAuxEvents(uint32_t kind, uint32_t request_id, CObjectVector<CDMAuxEvent>& list) {
  FanOut(&CDMEventDataObserver::OnAuxEvents, kind, request_id, list);
}
void CDMEventData::OnAuxStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMAuxStatus>& list) {
  FanOut(&CDMEventDataObserver::OnAuxStatuses, kind, request_id, list);
}
void CDMEventData::OnDecoderStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoderStatus>& list) {
  FanOut(&CDMEventDataObserver::OnDecoderStatuses, kind, request_id, list);
}
void CDMEventData::OnDriverInfos(uint32_t kind, uint32_t request_id, CObjectVector<CDMDriverInfo>& list) {
  FanOut(&CDMEventDataObserver::OnDriverInfos, kind, request_id, list);
}
void CDMEventData::OnLoopStatuses(uint32_t kind, uint32_t request_id, CObjectVector<CDMLoopStatus>& list) {
  FanOut(&CDMEventDataObserver::OnLoopStatuses, kind, request_id, list);
}
void CDMEventData::OnLoopTriggers(uint32_t kind, uint32_t request_id, CObjectVector<CLoopTrigger>& list) {
  FanOut(&CDMEventDataObserver::OnLoopTriggers, kind, request_id, list);
}
void CDMEventData::OnManualEvents(uint32_t kind, uint32_t request_id, CObjectVector<CDMManualEvent>& list) {
  FanOut(&CDMEventDataObserver::OnManualEvents, kind, request_id, list);
}
void CDMEventData::OnPassings(uint32_t kind, uint32_t request_id, CObjectVector<CDMPassing>& list) {
  FanOut(&CDMEventDataObserver::OnPassings, kind, request_id, list);
}
void CDMEventData::OnTransponderStatuses(uint32_t kind, uint32_t request_id,
                                         CObjectVector<CDMTransponderStatus>& list) {
  FanOut(&CDMEventDataObserver::OnTransponderStatuses, kind, request_id, list);
}
void CDMEventData::OnTwoWayMessages(uint32_t kind, uint32_t request_id, CObjectVector<CDMTwoWayMessage>& list) {
  FanOut(&CDMEventDataObserver::OnTwoWayMessages, kind, request_id, list);
}

bool CDMEventData::AddObserver(CDMEventDataObserver* observer) {
  if (!places_.Add(observer)) return false;
  // The replay order: aux events, aux statuses, decoder statuses, driver
  // infos, loop statuses, loop triggers, manual events, passings,
  // transponder statuses, 2-way messages.
  passings_.NotifyObserver(observer);
  return true;
}

bool CDMEventData::RemoveObserver(CDMEventDataObserver* observer) { return places_.Remove(observer); }

bool CDMEventData::Request(bool on, uint32_t type, uint32_t request_id) {
  if (type >= kDataTypeCount || !subscriptions_[type]) return false;
  subscriptions_[type]->Request(on, RequestSystemSetupId(), from_, to_, request_id, event_data_id_);
  return true;
}

void CDMEventData::SetRequestOptions(uint32_t type, uint8_t keep_id_map, uint32_t caching, uint32_t option) {
  uint32_t container_type = OptionsTypeOf(type);
  if (container_type && subscriptions_[container_type])
    subscriptions_[container_type]->SetRequestOptions(keep_id_map, caching, option);
}

void CDMEventData::SetTimeRange(int64_t from, int64_t to) {
  uint32_t remembered = system_setup_id_;
  Reset(true);
  from_ = from;
  to_ = to;
  time_range_set_ = true;
  if (remembered != kNoId) Resubscribe(remembered, true);
}

void CDMEventData::Resubscribe(uint32_t system_setup_id, bool on) {
  system_setup_id_ = system_setup_id;
  uint32_t id = RequestSystemSetupId();
  auto send_wanted = [&](const uint32_t* first, const uint32_t* last) {
    for (const uint32_t* type = first; type != last; ++type) {
      CDMSubscription* subscription = subscriptions_[*type].get();
      if (subscription && subscription->IsRequested()) subscription->Request(on, id, from_, to_, 0, event_data_id_);
    }
  };
  send_wanted(std::begin(kOwnRequestOrder), std::end(kOwnRequestOrder));
  send_wanted(std::begin(kExtraRequestOrder), std::end(kExtraRequestOrder));
}

void CDMEventData::Reset(bool unsubscribe) {
  system_setup_id_ = kNoId;
  // In member order: aux events, aux statuses, decoder information, decoder
  // statuses, driver infos, hit groups, loop statuses, loop triggers,
  // manual events, passings, transponder activities, transponder statuses,
  // 2-way messages.
  passings_.Reset(unsubscribe);
}

void CDMEventData::SetManagerAddress(uint16_t manager, uint32_t address) {
  passings_.SetMessageHeader(sender_, manager, address);
}

bool CDMEventData::CommitAll(uint32_t request_id) {
  // Manual events, passings, 2-way messages.
  passings_.Commit(request_id);
  return true;
}

void CDMEventData::RollbackAll() { passings_.Rollback(); }

bool CDMEventData::IsAllowed(uint32_t type, uint32_t operation) const {
  if (operation > 3) return false;
  if (operation == 0) return true;
  switch (type) {
    case kDataManualEvents:
      return operation != 3 && user_level_ < kLevelEdit;
    case kDataPassings:
      if (operation == 1) return user_level_ < kLevelInsertPassing;
      return operation == 2 && user_level_ < kLevelEdit;
    case kDataTwoWayMessages:
      return operation == 1 && user_level_ < kLevelInsertPassing;
    default:
      return false;
  }
}

bool CDMEventData::MayEdit(uint32_t limit, const char* refusal) const {
  if (system_setup_id_ == kNoId) {
    LogSdk("[SDK] Not subscribed to a system-setup.\n");
    return false;
  }
  if (user_level_ >= limit) {
    LogSdk("%s", refusal);
    return false;
  }
  return true;
}

CDMModifyPassing* CDMEventData::InsertPassing() {
  if (!MayEdit(kLevelInsertPassing, "[SDK] The user is not allowed to insert a passing.\n")) return nullptr;
  return passings_.Insert(system_setup_id_, kNoId, false);
}

CDMModifyPassing* CDMEventData::UpdatePassing(uint32_t id) {
  if (!MayEdit(kLevelEdit, "[SDK] The user is not allowed to update a passing.\n")) return nullptr;
  return passings_.Update(id);
}
