/*
 * Formats each trace text into a stack buffer and passes it to one of two outputs, picked by an
 * atomic flag read per text. The flag guards no other data, so relaxed access is enough.
 */
#include "foundation/trace.h"

#include <atomic>

#include "platform/bounded_format.h"
#include "platform/debug_output.h"

namespace {
std::atomic<uint8_t> g_redirect{0};
}  // namespace

void SetTraceRedirect(uint8_t flag) { g_redirect.store(flag, std::memory_order_relaxed); }
uint8_t GetTraceRedirect() { return g_redirect.load(std::memory_order_relaxed); }

void LogSdkV(const char* format, va_list args) {
  char text[2048];
  if (platform::BoundedFormatV(text, sizeof(text), format, args) <= 0) return;
  if (GetTraceRedirect())
    platform::WriteStandardError(text);
  else
    platform::OutputDebugString(text);
}

void LogSdk(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogSdkV(format, args);
  va_end(args);
}
