/*
 * Wires the decoder manager's event data to its containers: the constructor registers each
 * container as a slot, maps the data types to subscriptions and fixes the order in which they are
 * sent again. From then on a request names only a data type and runs through its subscription.
 * Edits take another path: the user's rights are checked first, then a container makes the pending
 * object that a later commit sends. Hit groups, transponder activities, object lists and the FPGA
 * and log requests have no subscription and go straight to their container with the current system
 * setup.
 */
#include "managers/decoder/decoder_event_data.h"

#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// One of the decoder-information container's live requests.
class CInfoSubscription final : public CSubscription {
 public:
  // Keeps a reference, so the container must outlive every use of the subscription; here it is a
  // member of the event data that creates both.
  CInfoSubscription(CDecoderInfoContainer& container, CDecoderInfoContainer::Request which)
      : container_(container), which_(which) {}
  bool IsRequested() const override { return container_.IsRequested(which_); }
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) override {
    // Several subscriptions share this one container, so which_ alone tells their requests apart.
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

}  // namespace

// The first level is for insert, the second for update. A lower user level has more rights:
// kLevelEdit lets 89 through and stops 90, kLevelDelete lets 49 through and stops 50. Passings are
// therefore harder to insert than to update.
const CKindRights CDMEventData::kPassingRights = {"a passing", kLevelDelete, kLevelEdit, kLevelNever, true};
const CKindRights CDMEventData::kManualEventRights = {"a manual-event", kLevelEdit, kLevelEdit, kLevelNever, true};
// Insert is the only edit here, as a 2-way message has no update at any level.
const CKindRights CDMEventData::kTwoWayMessageRights = {"a 2-way message", kLevelDelete, kLevelNever, kLevelNever,
                                                        true};

// The base class is constructed before the members, so Target() can already be handed to the
// containers.
CDMEventData::CDMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places)
    : CEventData(event_data_id, sender, observer_places),
      aux_events_(Target()),
      aux_statuses_(Target()),
      decoder_info_(Target()),
      decoder_statuses_(Target()),
      driver_infos_(Target()),
      hit_groups_(Target()),
      loop_statuses_(Target()),
      loop_triggers_(Target()),
      manual_events_(Target()),
      passings_(Target()),
      transponder_activities_(Target()),
      transponder_statuses_(Target()),
      two_way_messages_(Target()) {
  // In member order: resets, headers, routing, replays, commits and
  // rollbacks walk them so.
  AddSlot(aux_events_);
  AddSlot(aux_statuses_);
  AddSlot(decoder_info_);
  AddSlot(decoder_statuses_);
  AddSlot(driver_infos_);
  AddSlot(hit_groups_);
  AddSlot(loop_statuses_);
  AddSlot(loop_triggers_);
  AddSlot(manual_events_);
  AddSlot(passings_);
  AddSlot(transponder_activities_);
  AddSlot(transponder_statuses_);
  AddSlot(two_way_messages_);

  // An own request carries the container's option word, and withdrawing it resets the container.
  // The decoder information, hit groups and transponder activities have no own request.
  AddOwnSubscription(kDataAuxEvents, aux_events_);
  AddOwnSubscription(kDataAuxStatuses, aux_statuses_);
  AddOwnSubscription(kDataDecoderStatuses, decoder_statuses_);
  AddOwnSubscription(kDataDriverInfos, driver_infos_);
  AddOwnSubscription(kDataLoopTriggers, loop_triggers_);
  AddOwnSubscription(kDataLoopStatuses, loop_statuses_);
  AddOwnSubscription(kDataManualEvents, manual_events_);
  AddOwnSubscription(kDataPassings, passings_);
  AddOwnSubscription(kDataTransponderStatuses, transponder_statuses_);
  AddOwnSubscription(kDataTwoWayMessages, two_way_messages_);
  // A second request on a container that already has its own: the answer fills the same container,
  // but the request goes out with option word 0.
  AddSubscription(kDataCurrentAuxStatuses, new CCurrentSubscription<CAuxStatusTraits>(aux_statuses_));
  AddSubscription(kDataCurrentLoopStatuses, new CCurrentSubscription<CLoopStatusTraits>(loop_statuses_));
  AddSubscription(kDataCurrentTransponderStatuses,
                  new CCurrentSubscription<CTransponderStatusTraits>(transponder_statuses_));
  AddSubscription(kDataFirmwareUpdateInfo,
                  new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestFirmwareUpdate));
  AddSubscription(kDataGPSInfo, new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestGPS));
  AddSubscription(kDataNTPInfo, new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestNTP));
  AddSubscription(kDataResendDataInfo, new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestResendData));
  // Sent by the decoder-information container, although the answer fills decoder_statuses_ by the
  // all-data path.
  AddSubscription(kDataCurrentDecoderStatuses,
                  new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestCurrentDecoderStatus));
  AddSubscription(kDataSystemInfo, new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestSystem));
  AddSubscription(kDataVersionInfo, new CInfoSubscription(decoder_info_, CDecoderInfoContainer::kRequestVersion));
  // Both extra requests of the passings are bound by member pointers, so they keep separate
  // requested states in the one container.
  AddSubscription(kDataFirstContacts,
                  new CExtraSubscription<CPassingContainer, &CPassingContainer::RequestFirstContacts,
                                         &CPassingContainer::IsFirstContactRequested>(passings_));
  AddSubscription(kDataPassingInfo, new CExtraSubscription<CPassingContainer, &CPassingContainer::RequestPassingInfo,
                                                           &CPassingContainer::IsPassingInfoRequested>(passings_));
  // The containers' own requests first, then the additional ones.
  SetResubscribeOrder({
      kDataAuxEvents,
      kDataAuxStatuses,
      kDataDecoderStatuses,
      kDataDriverInfos,
      kDataLoopStatuses,
      kDataLoopTriggers,
      kDataManualEvents,
      kDataPassings,
      kDataTransponderStatuses,
      kDataTwoWayMessages,
      kDataCurrentAuxStatuses,
      kDataFirmwareUpdateInfo,
      kDataGPSInfo,
      kDataNTPInfo,
      kDataResendDataInfo,
      kDataCurrentDecoderStatuses,
      kDataSystemInfo,
      kDataVersionInfo,
      kDataCurrentLoopStatuses,
      kDataFirstContacts,
      kDataPassingInfo,
      kDataCurrentTransponderStatuses,
  });
  // Must come after the registrations, because a reset reaches only the slots that were added.
  Reset(false);
}

// Called here and not left to the base destructor: the containers are members of this class and
// would already be destroyed when that one runs.
CDMEventData::~CDMEventData() { Release(); }

// The current requests set the options of the container they fill; the
// decoder-information requests set none.
uint32_t CDMEventData::OptionsTypeOf(uint32_t type) const {
  // Example: options set for type 16 land on type 15, the loop statuses. A result of 0 means no
  // container's options change, so options given for type 3 leave those of type 2 as they were.
  // Types with a request of their own map to themselves.
  switch (type) {
    case kDataCurrentDecoderStatuses: return kDataDecoderStatuses;
    case kDataCurrentLoopStatuses: return kDataLoopStatuses;
    case kDataCurrentTransponderStatuses: return kDataTransponderStatuses;
    case kDataCurrentAuxStatuses:
    case kDataFirmwareUpdateInfo:
    case kDataGPSInfo:
    case kDataNTPInfo:
    case kDataResendDataInfo:
    case kDataSystemInfo:
    case kDataVersionInfo:
    case kDataFirstContacts:
    case kDataPassingInfo: return 0;
    default: return type;
  }
}

// Reading is allowed for every type, even an unknown one; other operations only for the three
// editable kinds. This looks at the level alone, so an insert it allows can still return null
// without a system setup.
bool CDMEventData::IsAllowed(uint32_t type, uint32_t operation) const {
  if (operation == VKR_OPERATION_READ) return true;
  switch (type) {
    case kDataManualEvents: return IsOperationAllowed(kManualEventRights, operation, GetUserLevel());
    case kDataPassings: return IsOperationAllowed(kPassingRights, operation, GetUserLevel());
    case kDataTwoWayMessages: return IsOperationAllowed(kTwoWayMessageRights, operation, GetUserLevel());
    default: return false;
  }
}

// The passing belongs to the current system setup and keeps kNoId as its id. Null means refused,
// so callers must test the pointer.
CDMModifyPassing* CDMEventData::InsertPassing() {
  if (!MayEdit(kPassingRights, VKR_OPERATION_INSERT)) return nullptr;
  return passings_.Insert(GetSystemSetupId(), kNoId, false);
}

CDMModifyPassing* CDMEventData::UpdatePassing(uint32_t id) {
  if (!MayEdit(kPassingRights, VKR_OPERATION_UPDATE)) return nullptr;
  return passings_.Update(id);
}

CDMModifyManualEvent* CDMEventData::InsertManualEvent() {
  if (!MayEdit(kManualEventRights, VKR_OPERATION_INSERT)) return nullptr;
  return manual_events_.Insert(GetSystemSetupId(), kNoId, false);
}

// Null also when the manual-event data is not requested or the id is not cached. The copy is
// edited apart from the cached event, which keeps its old values after the commit until the
// manager answers.
CDMModifyManualEvent* CDMEventData::UpdateManualEvent(uint32_t id) {
  if (!MayEdit(kManualEventRights, VKR_OPERATION_UPDATE)) return nullptr;
  return manual_events_.Update(id);
}

CDMModifyTwoWayMessage* CDMEventData::InsertTwoWayMessage() {
  if (!MayEdit(kTwoWayMessageRights, VKR_OPERATION_INSERT)) return nullptr;
  return two_way_messages_.Insert(GetSystemSetupId(), kNoId, false);
}

// The rights check sits in InsertTwoWayMessage, so a refusal returns false before anything is
// filled or sent. True means created and committed, not that the transponder received it.
bool CDMEventData::SendTwoWayPreset(uint32_t transponder_id, uint16_t time_to_expire, uint32_t can_id,
                                    bool remote_request, uint32_t length, const uint8_t* data) {
  CDMModifyTwoWayMessage* message = InsertTwoWayMessage();
  if (!message) return false;
  message->SetTransponderId(transponder_id);
  message->SetTimeToExpire(time_to_expire);
  message->SetCan(can_id, remote_request ? 1 : 0, length, data);
  // Commits this container only: pending passings and manual events stay pending. The request id
  // is 0.
  two_way_messages_.Commit(0);
  return true;
}

bool CDMEventData::SendTwoWayDataCommand(uint32_t transponder_id, uint16_t time_to_expire) {
  static const uint8_t kCommand[] = {1};
  // The length must match the size of kCommand, one byte.
  return SendTwoWayPreset(transponder_id, time_to_expire, 2043, false, 1, kCommand);
}

bool CDMEventData::SendTwoWayRemoteRequest(uint32_t transponder_id, uint16_t time_to_expire) {
  // A remote request has no data, hence length 0 with a null pointer.
  return SendTwoWayPreset(transponder_id, time_to_expire, 160, true, 0, nullptr);
}

void CDMEventData::RequestHitGroups(int64_t from, int64_t to, uint32_t value, uint32_t request_id) {
  hit_groups_.Request(GetSystemSetupId(), from, to, value, request_id, GetEventDataId());
}

bool CDMEventData::RequestTransponderActivities(uint32_t request_id) {
  // kNoId as the value selects all transponders.
  return RequestTransponderActivity(kNoId, request_id);
}

bool CDMEventData::RequestTransponderActivity(uint32_t value, uint32_t request_id) {
  // Checked first, so that no request leaves without a system setup.
  if (!HasSystemSetup(GetSystemSetupId())) return false;
  // Both ends are open, so the time window of the event data does not narrow this request.
  transponder_activities_.Request(GetSystemSetupId(), kOpenTime, kOpenTime, value, request_id, GetEventDataId());
  return true;
}

void CDMEventData::SendDecoderObjectList(uint64_t value, CObjectVector<CRKObject>& objects) {
  decoder_info_.SendObjectList(GetSystemSetupId(), value, objects);
}

void CDMEventData::RequestDecoderFPGAInfo(uint64_t value, uint8_t byte) {
  decoder_info_.RequestFPGAInfo(GetSystemSetupId(), value, byte, GetEventDataId());
}

void CDMEventData::RequestDecoderLogInfo(uint64_t value) {
  decoder_info_.RequestLogInfo(GetSystemSetupId(), value, GetEventDataId());
}

// Observers hear of the decoder status first, then the aux status, then the decoder information.
// Passings, loop data and the other kinds are left untouched.
void CDMEventData::RemoveDecoder(int64_t decoder_id) {
  decoder_statuses_.RemoveDecoder(decoder_id);
  aux_statuses_.RemoveDecoder(decoder_id);
  decoder_info_.RemoveDecoder(decoder_id);
}
