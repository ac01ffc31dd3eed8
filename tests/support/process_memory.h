// What tests and benchmarks measure of their own process: its peak resident
// memory (and a reset of that peak), and an application's busy work of a
// given length. Any thread.
#pragma once

#include <cstdint>

namespace fake {

// The peak resident memory (VmHWM) since the process started or since the
// last ResetPeakResident, in bytes; 0 when it cannot be read.
long PeakResidentBytes();
// Makes the peak start again from the memory resident now.
void ResetPeakResident();
// Keeps the calling thread busy (not sleeping) for that many microseconds,
// as an application's own work on what it was given.
void BusyWork(int64_t microseconds);

// Whether this build runs under a sanitizer: its memory figures are then the
// sanitizer's, not the code's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

}  // namespace fake
