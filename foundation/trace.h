// The library's trace lines. LogSdk formats into 2048 bytes and writes the
// text to the debugger channel, or to the standard error stream while the
// process-wide redirection flag is set. The caller's format carries prefix
// and line end. A text that does not fit is not written in part.
// Any thread may call these.
#pragma once

#include <cstdarg>
#include <cstdint>

void LogSdk(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogSdkV(const char* format, va_list args);

// The trace redirection flag (0 at load).
void SetTraceRedirect(uint8_t flag);
uint8_t GetTraceRedirect();
