#include "managers/decoder/decoder_event_data.h"

#include <iterator>
#include <memory>
#include <type_traits>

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

// One of the decoder-information container's live requests.
class CInfoSubscription : public CDMSubscription {
 public:
  CInfoSubscription(CDecoderInfoContainer& container, CDecoderInfoContainer::Request which)
      : container_(container), which_(which) {}
  bool IsRequested() const override { return container_.IsRequested(which_); }
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) override {
    return container_.RequestLive(which_, on, system_setup_id, from, to, request_id, event_data_id);
  }

 private:
  CDecoderInfoContainer& container_;
  CDecoderInfoContainer::Request which_;
};

// The current request of a latest-status container.
template <typename Traits>
using CCurrentSubscription =
    CExtraSubscription<CLatestStatusContainer<Traits>, &CLatestStatusContainer<Traits>::RequestCurrent,
                       &CLatestStatusContainer<Traits>::IsCurrentRequested>;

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

// The dispatch table: every id the manager sends to an event data.
const CDMEventData::Route CDMEventData::kRoutes[] = {
    {kDmTransponderActivities, kDmTransponderActivities,
     &CDMEventData::OnMessageOf<CTransponderActivityContainer, &CDMEventData::transponder_activities_,
                                &CTransponderActivityContainer::OnTransponderActivities>},
    {kDmAuxEvents, kDmAuxEvents + 3, &CDMEventData::OnList<CAuxEventContainer, &CDMEventData::aux_events_>},
    {kDmAuxStatuses, kDmAuxStatuses + 3, &CDMEventData::OnList<CAuxStatusContainer, &CDMEventData::aux_statuses_>},
    {kDmDecoderStatuses, kDmDecoderStatuses + 3,
     &CDMEventData::OnList<CDecoderStatusContainer, &CDMEventData::decoder_statuses_>},
    {kDmDriverInfos, kDmDriverInfos + 3, &CDMEventData::OnList<CDriverInfoContainer, &CDMEventData::driver_infos_>},
    {kDmHitGroups, kDmHitGroups,
     &CDMEventData::OnMessageOf<CHitGroupContainer, &CDMEventData::hit_groups_, &CHitGroupContainer::OnHitGroups>},
    {kDmHitGroup, kDmHitGroup,
     &CDMEventData::OnMessageOf<CHitGroupContainer, &CDMEventData::hit_groups_, &CHitGroupContainer::OnHitGroup>},
    {kDmLoopTriggers, kDmLoopTriggers + 3,
     &CDMEventData::OnList<CLoopTriggerContainer, &CDMEventData::loop_triggers_>},
    {kDmManualEvents, kDmManualEvents + 3,
     &CDMEventData::OnList<CManualEventContainer, &CDMEventData::manual_events_>},
    {kDmPassings, kDmPassings + 3, &CDMEventData::OnList<CPassingContainer, &CDMEventData::passings_>},
    {kDmTransponderStatuses, kDmTransponderStatuses + 3,
     &CDMEventData::OnList<CTransponderStatusContainer, &CDMEventData::transponder_statuses_>},
    {kDmTwoWayMessages, kDmTwoWayMessages + 3,
     &CDMEventData::OnList<CTwoWayMessageContainer, &CDMEventData::two_way_messages_>},
    {kDmFirmwareUpdateInfo, kDmFirmwareUpdateInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnFirmwareUpdateInfo>},
    {kDmFPGAInfos, kDmFPGAInfos,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnFPGAInfo>},
    {kDmGPSInfo, kDmGPSInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnGPSInfo>},
    {kDmLogInfo, kDmLogInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnLogInfo>},
    {kDmNTPInfo, kDmNTPInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnNTPInfo>},
    {kDmFirstContacts, kDmFirstContacts,
     &CDMEventData::OnMessageOf<CPassingContainer, &CDMEventData::passings_, &CPassingContainer::OnFirstContact>},
    {kDmPassingInfo, kDmPassingInfo,
     &CDMEventData::OnMessageOf<CPassingContainer, &CDMEventData::passings_, &CPassingContainer::OnPassingInfo>},
    {kDmResendDataInfo, kDmResendDataInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnResendDataInfo>},
    {kDmSystemInfo, kDmSystemInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnSystemInfo>},
    // The answers to the current requests take the all-data path.
    {kDmCurrentDecoderStatuses, kDmCurrentDecoderStatuses,
     &CDMEventData::OnAllDataOf<CDecoderStatusContainer, &CDMEventData::decoder_statuses_>},
    {kDmVersionInfo, kDmVersionInfo,
     &CDMEventData::OnMessageOf<CDecoderInfoContainer, &CDMEventData::decoder_info_,
                                &CDecoderInfoContainer::OnVersionInfo>},
    {kDmCurrentTransponderStatuses, kDmCurrentTransponderStatuses,
     &CDMEventData::OnAllDataOf<CTransponderStatusContainer, &CDMEventData::transponder_statuses_>},
    {kDmCurrentAuxStatuses, kDmCurrentAuxStatuses,
     &CDMEventData::OnAllDataOf<CAuxStatusContainer, &CDMEventData::aux_statuses_>},
    {kDmLoopStatuses, kDmLoopStatuses + 3,
     &CDMEventData::OnList<CLoopStatusContainer, &CDMEventData::loop_statuses_>},
};

const CDMEventData::Route* CDMEventData::FindRoute(uint32_t id) {
  for (const Route& route : kRoutes)
    if (route.first <= id && id <= route.last) return &route;
  return nullptr;
}

bool CDMEventData::IsEventDataMessage(uint32_t id) { return FindRoute(id) != nullptr; }

CDMEventData::CDMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places)
    : places_(observer_places),
      event_data_id_(event_data_id),
      sender_(sender),
      aux_events_(this),
      aux_statuses_(this),
      decoder_info_(this),
      decoder_statuses_(this),
      driver_infos_(this),
      hit_groups_(this),
      loop_statuses_(this),
      loop_triggers_(this),
      manual_events_(this),
      passings_(this),
      transponder_activities_(this),
      transponder_statuses_(this),
      two_way_messages_(this) {
  auto own = [this](uint32_t type, auto& container) {
    subscriptions_[type].reset(new COwnSubscription<std::remove_reference_t<decltype(container)>>(container));
  };
  own(kDataAuxEvents, aux_events_);
  own(kDataAuxStatuses, aux_statuses_);
  own(kDataDecoderStatuses, decoder_statuses_);
  own(kDataDriverInfos, driver_infos_);
  own(kDataLoopTriggers, loop_triggers_);
  own(kDataLoopStatuses, loop_statuses_);
  own(kDataManualEvents, manual_events_);
  own(kDataPassings, passings_);
  own(kDataTransponderStatuses, transponder_statuses_);
  own(kDataTwoWayMessages, two_way_messages_);
  subscriptions_[kDataCurrentAuxStatuses].reset(new CCurrentSubscription<CAuxStatusTraits>(aux_statuses_));
  subscriptions_[kDataCurrentLoopStatuses].reset(new CCurrentSubscription<CLoopStatusTraits>(loop_statuses_));
  subscriptions_[kDataCurrentTransponderStatuses].reset(
      new CCurrentSubscription<CTransponderStatusTraits>(transponder_statuses_));
  auto info = [this](uint32_t type, CDecoderInfoContainer::Request which) {
    subscriptions_[type].reset(new CInfoSubscription(decoder_info_, which));
  };
  info(kDataFirmwareUpdateInfo, CDecoderInfoContainer::kRequestFirmwareUpdate);
  info(kDataGPSInfo, CDecoderInfoContainer::kRequestGPS);
  info(kDataNTPInfo, CDecoderInfoContainer::kRequestNTP);
  info(kDataResendDataInfo, CDecoderInfoContainer::kRequestResendData);
  info(kDataCurrentDecoderStatuses, CDecoderInfoContainer::kRequestCurrentDecoderStatus);
  info(kDataSystemInfo, CDecoderInfoContainer::kRequestSystem);
  info(kDataVersionInfo, CDecoderInfoContainer::kRequestVersion);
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
    LogNotImplemented(*message);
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

template <typename C, C CDMEventData::*Container>
void CDMEventData::OnAllDataOf(CMessage& message, uint32_t) {
  (this->*Container).OnAllData(message);
}

template <typename C, C CDMEventData::*Container, void (C::*Handler)(CMessage&)>
void CDMEventData::OnMessageOf(CMessage& message, uint32_t) {
  ((this->*Container).*Handler)(message);
}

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
  aux_events_.NotifyObserver(observer);
  aux_statuses_.NotifyObserver(observer);
  decoder_statuses_.NotifyObserver(observer);
  driver_infos_.NotifyObserver(observer);
  loop_statuses_.NotifyObserver(observer);
  loop_triggers_.NotifyObserver(observer);
  manual_events_.NotifyObserver(observer);
  passings_.NotifyObserver(observer);
  transponder_statuses_.NotifyObserver(observer);
  two_way_messages_.NotifyObserver(observer);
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
  // In member order.
  aux_events_.Reset(unsubscribe);
  aux_statuses_.Reset(unsubscribe);
  decoder_info_.Clear(unsubscribe);
  decoder_statuses_.Reset(unsubscribe);
  driver_infos_.Reset(unsubscribe);
  hit_groups_.Clear();
  loop_statuses_.Reset(unsubscribe);
  loop_triggers_.Reset(unsubscribe);
  manual_events_.Reset(unsubscribe);
  passings_.Reset(unsubscribe);
  transponder_activities_.Clear();
  transponder_statuses_.Reset(unsubscribe);
  two_way_messages_.Reset(unsubscribe);
}

void CDMEventData::SetManagerAddress(uint16_t manager, uint32_t address) {
  aux_events_.SetMessageHeader(sender_, manager, address);
  aux_statuses_.SetMessageHeader(sender_, manager, address);
  decoder_info_.SetMessageHeader(sender_, manager, address);
  decoder_statuses_.SetMessageHeader(sender_, manager, address);
  driver_infos_.SetMessageHeader(sender_, manager, address);
  hit_groups_.SetMessageHeader(sender_, manager, address);
  loop_statuses_.SetMessageHeader(sender_, manager, address);
  loop_triggers_.SetMessageHeader(sender_, manager, address);
  manual_events_.SetMessageHeader(sender_, manager, address);
  passings_.SetMessageHeader(sender_, manager, address);
  transponder_activities_.SetMessageHeader(sender_, manager, address);
  transponder_statuses_.SetMessageHeader(sender_, manager, address);
  two_way_messages_.SetMessageHeader(sender_, manager, address);
}

bool CDMEventData::CommitAll(uint32_t request_id) {
  manual_events_.Commit(request_id);
  passings_.Commit(request_id);
  two_way_messages_.Commit(request_id);
  return true;
}

void CDMEventData::RollbackAll() {
  manual_events_.Rollback();
  passings_.Rollback();
  two_way_messages_.Rollback();
}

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

bool CDMEventData::HasSystemSetup() const {
  if (system_setup_id_ != kNoId) return true;
  LogSdk("[SDK] Not subscribed to a system-setup.\n");
  return false;
}

bool CDMEventData::MayEdit(uint32_t limit, const char* refusal) const {
  if (!HasSystemSetup()) return false;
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

CDMModifyManualEvent* CDMEventData::InsertManualEvent() {
  if (!MayEdit(kLevelEdit, "[SDK] The user is not allowed to insert a manual-event.\n")) return nullptr;
  return manual_events_.Insert(system_setup_id_, kNoId, false);
}

CDMModifyManualEvent* CDMEventData::UpdateManualEvent(uint32_t id) {
  if (!MayEdit(kLevelEdit, "[SDK] The user is not allowed to update a manual-event.\n")) return nullptr;
  return manual_events_.Update(id);
}

CDMModifyTwoWayMessage* CDMEventData::InsertTwoWayMessage() {
  if (!MayEdit(kLevelInsertPassing, "[SDK] The user is not allowed to insert a 2-way message.\n")) return nullptr;
  return two_way_messages_.Insert(system_setup_id_, kNoId, false);
}

bool CDMEventData::SendTwoWayPreset(uint32_t transponder_id, uint16_t time_to_expire, uint32_t can_id,
                                    bool remote_request, uint32_t length, const uint8_t* data) {
  CDMModifyTwoWayMessage* message = InsertTwoWayMessage();
  if (!message) return false;
  message->SetTransponderId(transponder_id);
  message->SetTimeToExpire(time_to_expire);
  message->SetCan(can_id, remote_request ? 1 : 0, length, data);
  two_way_messages_.Commit(0);
  return true;
}

bool CDMEventData::SendTwoWayDataCommand(uint32_t transponder_id, uint16_t time_to_expire) {
  static const uint8_t kCommand[] = {1};
  return SendTwoWayPreset(transponder_id, time_to_expire, 2043, false, 1, kCommand);
}

bool CDMEventData::SendTwoWayRemoteRequest(uint32_t transponder_id, uint16_t time_to_expire) {
  return SendTwoWayPreset(transponder_id, time_to_expire, 160, true, 0, nullptr);
}

void CDMEventData::RequestHitGroups(int64_t from, int64_t to, uint32_t value, uint32_t request_id) {
  hit_groups_.Request(system_setup_id_, from, to, value, request_id, event_data_id_);
}

bool CDMEventData::RequestTransponderActivities(uint32_t request_id) {
  return RequestTransponderActivity(kNoId, request_id);
}

bool CDMEventData::RequestTransponderActivity(uint32_t value, uint32_t request_id) {
  if (!HasSystemSetup()) return false;
  transponder_activities_.Request(system_setup_id_, kOpenTime, kOpenTime, value, request_id, event_data_id_);
  return true;
}

void CDMEventData::SendDecoderObjectList(uint64_t value, CObjectVector<CRKObject>& objects) {
  decoder_info_.SendObjectList(system_setup_id_, value, objects);
}

void CDMEventData::RequestDecoderFPGAInfo(uint64_t value, uint8_t byte) {
  decoder_info_.RequestFPGAInfo(system_setup_id_, value, byte, event_data_id_);
}

void CDMEventData::RequestDecoderLogInfo(uint64_t value) {
  decoder_info_.RequestLogInfo(system_setup_id_, value, event_data_id_);
}

void CDMEventData::RemoveDecoder(int64_t decoder_id) {
  decoder_statuses_.RemoveDecoder(decoder_id);
  aux_statuses_.RemoveDecoder(decoder_id);
  decoder_info_.RemoveDecoder(decoder_id);
}
