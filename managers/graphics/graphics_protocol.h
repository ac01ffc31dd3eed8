// The graphics manager's side of the wire: its service, the one protocol
// version the library speaks with it (service 42 in the upper 16 bits of
// its message ids, the message number in the lower), and its message ids.
#pragma once

#include <cstdint>

#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

constexpr uint16_t kGraphicsManager = kServiceGraphicsManager;
constexpr uint32_t kGraphicsManagerVersion = 0x01000004u;  // 1.0.4

enum : uint32_t {
  kGmConnected = 0x2A0001,
  kGmDisconnected = 0x2A0002,
  kGmAddressChanged = 0x2A0003,
  // Requests and the chart images answering them: an image comes back under
  // the id of its request (0x2A0005 is sent only).
  kGmChartImage = 0x2A0004,
  kGmChartImage2 = 0x2A0005,
  kGmChartImageEx = 0x2A0006,
};

// What the shared comm layers need of the graphics manager: its service and version, the
// ids it shares with every manager, how it is subscribed and told, and its
// connection log items.
inline constexpr CManagerRow kGraphicsManagerRow = {kGraphicsManager,
                                                    kGraphicsManagerVersion,
                                                    kNoId,
                                                    kGmConnected,
                                                    kGmDisconnected,
                                                    kGmAddressChanged,
                                                    0,
                                                    false,
                                                    true,
                                                    false,
                                                    true,
                                                    0,
                                                    "gmcommnotconnected",
                                                    "%s is -not- connected to the graphics-manager",
                                                    "gmcommconnected",
                                                    "%s is connected to the graphics-manager"};
