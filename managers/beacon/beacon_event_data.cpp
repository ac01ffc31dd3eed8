/*
 * Ties the status and trigger containers to their message ids and version, and joins them with the
 * log container into an event data that starts out reset.
 */
#include "managers/beacon/beacon_event_data.h"

#include "managers/beacon/beacon_protocol.h"

CBDStatusContainer::CBDStatusContainer(CReportTarget<CBMEventDataObserver> target)
    : CNotifyingContainer(target, "beacon-download status", kBmStatuses, kBeaconManagerVersion) {}

CBDTriggerContainer::CBDTriggerContainer(CReportTarget<CBMEventDataObserver> target)
    : CNotifyingContainer(target, "beacon-download trigger", kBmTriggers, kBeaconManagerVersion) {}

bool CBDTriggerContainer::HandleMessage(CMessage& message) {
  // Base id plus 2, the offset AddMessageIds leaves out; false leaves the message unhandled.
  if (message.GetId() == kBmTriggerUpdates) return false;
  return CNotifyingContainer::HandleMessage(message);
}

void CBDTriggerContainer::AddMessageIds(std::vector<uint32_t>& ids) const {
  // All data, inserted and deleted: the manager sends no updated list.
  for (uint32_t offset : {0u, 1u, 3u}) ids.push_back(kBmTriggers + offset);
}

CBMEventData::CBMEventData(uint32_t event_data_id, CBaseMessageQueue* sender, int32_t observer_places)
    : CEventData(event_data_id, sender, observer_places), statuses_(Target()), triggers_(Target()), logs_(Target()) {
  AddSlot(statuses_);
  AddSlot(triggers_);
  AddSlot(logs_);
  AddOwnSubscription(kDataStatuses, statuses_);
  AddOwnSubscription(kDataTriggers, triggers_);
  // Statuses are asked for again before triggers; logs have no subscription to repeat.
  SetResubscribeOrder({kDataStatuses, kDataTriggers});
  Reset(false);
}

// Release must run here, while the containers it reports on still exist; members are destroyed
// after this body.
CBMEventData::~CBMEventData() { Release(); }
