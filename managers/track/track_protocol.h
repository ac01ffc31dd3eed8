// The track manager's side of the wire: its service and the one protocol
// version the library speaks with it (service 19 in the upper 16 bits of
// its message ids, the message number in the lower).
#pragma once

#include <cstdint>

#include "transport/message.h"

constexpr uint16_t kTrackManager = kServiceTrackManager;
constexpr uint32_t kTrackManagerVersion = 0x01000008u;  // 1.0.8
