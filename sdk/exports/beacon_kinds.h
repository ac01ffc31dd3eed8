// The traits rows of the beacon manager's kinds (see export_shapes.h): the
// configurations and the downloads, owned by the client handle (its edits
// and commands need a streaming connection), and the statuses, triggers and
// logs, owned by an event-data handle's beacon event data (the logs kept per
// trigger).
//
// Application thread only, like every export.
#pragma once

#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_event_data.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/comm_kind.h"

namespace exports {

// How a client handle reaches its beacon comm.
struct BeaconAccess : ClientHandleAccess {
  static CBMComm& CommOf(CVKRClientObserver& client) { return *client.GetBeaconComm(); }
};

struct BeaconDownloadConfigKind : CommKind<CBMConfigKind, BeaconAccess> {
  static bool CancelDownload(CVKRClientObserver& c) { return Comm(c).CancelBeaconDownload(); }
  static bool ManualDownload(CVKRClientObserver& c, uint32_t first, int64_t second) {
    return Comm(c).StartManualBeaconDownload(first, second);
  }
};

struct BeaconEventKind {
  using Handle = vkr_eventdata_t;
  static constexpr bool kEditsNeedStreaming = false;
  static CBMEventData* Owner(vkr_eventdata_t* events) { return BeaconEventsOf(events); }
};

struct BeaconDownloadStatusKind : BeaconEventKind {
  static CBDStatusContainer& Container(CBMEventData& d) { return d.GetStatusContainer(); }
};
struct BeaconDownloadTriggerKind : BeaconEventKind {
  static CBDTriggerContainer& Container(CBMEventData& d) { return d.GetTriggerContainer(); }
};
struct BeaconLogKind : BeaconEventKind {
  static CBDLogContainer::TriggerLogs* Group(CBMEventData& d, uint32_t trigger_id) {
    return d.GetLogContainer().FindTrigger(trigger_id);
  }
  static bool Request(CBMEventData& d, uint32_t trigger_id) { return d.RequestBeaconLogs(trigger_id, 0); }
};

}  // namespace exports
