#include "managers/beacon/beacon_event_data.h"

#include "managers/beacon/beacon_protocol.h"

CBDStatusContainer::CBDStatusContainer(CReportTarget<CBMEventDataObserver> target)
    : CNotifyingContainer(target, "beacon-download status", kBmStatuses, kBeaconManagerVersion) {}

CBDTriggerContainer::CBDTriggerContainer(CReportTarget<CBMEventDataObserver> target)
    : CNotifyingContainer(target, "beacon-download trigger", kBmTriggers, kBeaconManagerVersion) {}

bool CBDTriggerContainer::HandleMessage(CMessage& message) {
  if (message.GetId() == kBmTriggerUpdates) return false;
  return CNotifyingContainer::HandleMessage(message);
}

bool CBMEventData::IsEventDataMessage(uint32_t id) {
  return (kBmStatuses <= id && id <= kBmTriggers + 1) || (kBmTriggers + 3 <= id && id <= kBmNewLogs);
}

CBMEventData::CBMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places)
    : CEventData(event_data_id, sender, observer_places), statuses_(Target()), triggers_(Target()), logs_(Target()) {
  AddSlot(statuses_);
  AddSlot(triggers_);
  AddSlot(logs_);
  AddOwnSubscription(kDataStatuses, statuses_);
  AddOwnSubscription(kDataTriggers, triggers_);
  SetResubscribeOrder({kDataStatuses, kDataTriggers});
  Reset(false);
}

CBMEventData::~CBMEventData() { Release(); }
