// The beacon manager's side of the wire: its service and the one protocol
// version the library speaks with it (service 41 in the upper 16 bits of
// its message ids, the message number in the lower).
#pragma once

#include <cstdint>

#include "transport/message.h"

constexpr uint16_t kBeaconManager = kServiceBeaconManager;
constexpr uint32_t kBeaconManagerVersion = 0x01000006u;  // 1.0.6
