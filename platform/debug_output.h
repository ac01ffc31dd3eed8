// The debugger-output channel and the standard error stream, the two places a
// trace line can go. Linux has no debugger-output service: a line reaches the
// debugger only when one is attached (TracerPid of /proc/self/status), as the
// program's standard error seen by that debugger; otherwise it is dropped.
// Tests install a capture sink in place of the debugger channel.
// Any thread may call these.
#pragma once

namespace platform {

// Writes a zero-terminated text to the debugger channel (or the capture sink).
void OutputDebugString(const char* text);

// Writes a zero-terminated text to the standard error stream, whole.
void WriteStandardError(const char* text);

// Test hook, not exported: every debugger-channel text goes to the sink while
// one is set. The sink runs on the writing thread.
using DebugOutputSink = void (*)(const char* text, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);

// Whether a debugger is attached now.
bool IsDebuggerAttached();

}  // namespace platform
