// The graphics manager's side of the wire: its service and the one protocol
// version the library speaks with it (service 42 in the upper 16 bits of
// its message ids, the message number in the lower).
#pragma once

#include <cstdint>

#include "transport/message.h"

constexpr uint16_t kGraphicsManager = kServiceGraphicsManager;
constexpr uint32_t kGraphicsManagerVersion = 0x01000004u;  // 1.0.4
