// The beacon manager's side of the wire: its service, the one protocol
// version the library speaks with it, and its message ids (service 41 in
// the upper 16 bits, the message number in the lower).
#pragma once

#include <cstdint>

#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

constexpr uint16_t kBeaconManager = kServiceBeaconManager;
constexpr uint32_t kBeaconManagerVersion = 0x01000006u;  // 1.0.6

enum : uint32_t {
  kBmConnected = 0x290001,
  kBmDisconnected = 0x290002,
  kBmAddressChanged = 0x290003,
  kBmSystemSetupSubscribe = 0x290004,
  kBmConfigs = 0x290006,   // base id: all, +1 inserted, +2 updated, +3 deleted
  kBmStatuses = 0x29000A,  // base id: all, +1 inserted, +2 updated, +3 deleted
  kBmTriggers = 0x29000E,  // base id: all, +1 inserted, +3 deleted (no updates)
  kBmTriggerUpdates = 0x290010,
  kBmRequestedLogs = 0x290012,   // out: the log request; in: the logs asked for
  kBmNewLogs = 0x290013,         // in: logs the manager sends by itself
  kBmCancelDownload = 0x290013,  // out: cancel the beacon download (no body)
  kBmManualDownload = 0x290014,
};

// What the shared comm layers need of the beacon manager: its service and version, the
// ids it shares with every manager, how it is subscribed and told, and its
// connection log items.
inline constexpr CManagerRow kBeaconManagerRow = {kBeaconManager,
                                                  kBeaconManagerVersion,
                                                  kNoId,
                                                  kBmConnected,
                                                  kBmDisconnected,
                                                  kBmAddressChanged,
                                                  kBmSystemSetupSubscribe,
                                                  false,
                                                  true,
                                                  true,
                                                  false,
                                                  1,
                                                  "bmcommnotconnected",
                                                  "%s is -not- connected to the beacon-manager",
                                                  "bmcommconnected",
                                                  "%s is connected to the beacon-manager"};
