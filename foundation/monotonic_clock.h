// The process-wide monotonic clock in microseconds. Started once at library
// load (InitMonotonicClock), then read lock-free from any thread. Its zero
// point is arbitrary; only differences and offsets added to it mean anything.
// The performance-counter path is the one taken on this platform; the
// tick-count path (32-bit milliseconds extended past the wrap-around) stays
// buildable and tested through the hooks at the end.
#pragma once

#include <cstdint>

// Chooses the source; true when the clock must fall back to the tick count.
bool InitMonotonicClock();

uint64_t GetMonotonicMicroseconds();

// Milliseconds of the 32-bit tick count, extended past its wrap-around.
// 0xFFFFFFFF when more than one epoch (2^28 ms) passed unseen.
uint64_t GetExtendedTickCount();

// Id 1 only: 0 and the clock as seconds and nanoseconds; -1 otherwise, with
// the outputs untouched.
int GetMonotonicClock(int32_t clock_id, int64_t* seconds, int64_t* nanoseconds);

// Milliseconds from now until an absolute deadline on this clock, rounded to
// the nearest millisecond; 0 when the deadline is not ahead.
uint32_t GetWaitMilliseconds(int64_t deadline_seconds, int64_t deadline_nanoseconds);

// counter * 1,000,000 / frequency without overflow of any intermediate value.
uint64_t CounterToMicroseconds(uint64_t counter, uint64_t frequency);

namespace monotonic_clock_internal {
// Test hooks: force a frequency (0 = tick-count path) and forget the epoch.
void SetFrequency(int64_t frequency);
int64_t GetFrequency();
void ResetTickEpoch();
}  // namespace monotonic_clock_internal
