// The timing manager's side of the wire: its service, the one protocol
// version the library speaks with it, and its message ids (service 20 in the
// upper 16 bits of its message ids, the message number in the lower).
#pragma once

#include <cstdint>

#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

constexpr uint16_t kTimingManager = kServiceTimingManager;
constexpr uint32_t kTimingManagerVersion = 0x01000002u;  // 1.0.2

enum : uint32_t {
  kTiConnected = 0x140001,  // in: the manager's announcement; out: a connect request
  kTiDisconnected = 0x140002,
  kTiAddressChanged = 0x140003,
  kTiSystemSetupSubscribe = 0x140004,  // out: the request; in: the reply
  // Base ids of the lists: all data, +1 inserted, +2 updated, +3 deleted.
  kTiEvents = 0x140006,
  kTiRunGroups = 0x14000A,
  kTiRunRanges = 0x14000E,
  kTiRuns = 0x140012,
  kTiCompetitorGroups = 0x140016,
  kTiCompetitors = 0x14001A,
  kTiTimingConfigurations = 0x140100,
  kTiStartRun = 0x14001E,  // out only: u32 system-setup id, u32 run id
  kTiStopRun = 0x14001F,
};

// What the shared comm layers need of the timing manager: its service and version, the
// ids it shares with every manager, how it is subscribed and told, and its
// connection log items.
inline constexpr CManagerRow kTimingManagerRow = {kTimingManager,
                                                  kTimingManagerVersion,
                                                  kNoId,
                                                  kTiConnected,
                                                  kTiDisconnected,
                                                  kTiAddressChanged,
                                                  kTiSystemSetupSubscribe,
                                                  false,
                                                  true,
                                                  true,
                                                  false,
                                                  0,
                                                  "ticommnotconnected",
                                                  "%s is -not- connected to the timing-manager",
                                                  "ticommconnected",
                                                  "%s is connected to the timing-manager"};
