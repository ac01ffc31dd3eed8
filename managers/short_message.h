// A manager message whose fields run past its body is dropped whole, never
// half applied; this one line says so.
#pragma once

#include "foundation/trace.h"
#include "transport/message.h"

inline void LogShortMessage(const CMessage& message) {
  LogSdk("[SDK] Message 0x%08X is shorter than its fields; dropped.\n", message.GetId());
}
