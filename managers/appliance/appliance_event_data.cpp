/*
 * Ties one log container to an event-data handle: the container lets through just the two log ids
 * the manager sends, and the event data registers it as a slot and under its single data type.
 */
#include "managers/appliance/appliance_event_data.h"

#include "managers/appliance/appliance_protocol.h"

CLogContainer::CLogContainer(CReportTarget<CAMEventDataObserver> target)
    : CNotifyingContainer(target, "log-item", kAmLogItems, kApplianceManagerVersion) {}

bool CLogContainer::HandleMessage(CMessage& message) {
  uint32_t id = message.GetId();
  if (id != kAmLogItems && id != kAmLogItems + 1) return false;
  return CNotifyingContainer::HandleMessage(message);
}

void CLogContainer::AddMessageIds(std::vector<uint32_t>& ids) const {
  // All data and inserted items only.
  ids.push_back(kAmLogItems);
  ids.push_back(kAmLogItems + 1);
}

CAMEventData::CAMEventData(uint32_t event_data_id, CBaseMessageQueue* sink, int32_t observer_places)
    : CEventData(event_data_id, sink, observer_places), logs_(Target()) {
  AddSlot(logs_);
  AddOwnSubscription(kDataLogItems, logs_);
  SetResubscribeOrder({kDataLogItems});
  logs_.Reset(false);
}

// Released here because logs_ is destroyed before the base class destructor runs.
CAMEventData::~CAMEventData() { Release(); }
