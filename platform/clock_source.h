// Clock sources of the host: the high-resolution counter, the 32-bit
// millisecond tick count and the operating-system version that chooses
// between them. On Linux the counter is CLOCK_MONOTONIC in nanoseconds.
// The tick source can be replaced (tests drive the wrap-around logic with it).
// Any thread may call these.
#pragma once

#include <cstdint>

namespace platform {

// Counter value and frequency; false when the counter cannot be read.
bool QueryPerformanceCounter(int64_t* counter);
bool QueryPerformanceFrequency(int64_t* frequency);

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTickCount();

// Replaces the tick source; nullptr restores the host's. Not thread-safe
// against concurrent readers: tests set it before they read.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);

// Major version of the operating system as the library's clock choice sees
// it: this platform always has a usable counter, like version 6 and later.
uint32_t GetOsMajorVersion();

// CLOCK_MONOTONIC in microseconds: the value every timed wait is measured on.
int64_t MonotonicMicroseconds();

}  // namespace platform
