// The timing manager's side of the wire: its service and the one protocol
// version the library speaks with it (service 20 in the upper 16 bits of
// its message ids, the message number in the lower).
#pragma once

#include <cstdint>

#include "transport/message.h"

constexpr uint16_t kTimingManager = kServiceTimingManager;
constexpr uint32_t kTimingManagerVersion = 0x01000002u;  // 1.0.2
