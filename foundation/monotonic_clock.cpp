#include "foundation/monotonic_clock.h"

#include <atomic>

#include "platform/clock_source.h"

namespace {

// Written once at load, before any library thread exists; atomic so that the
// test hooks may change it too.
std::atomic<int64_t> g_frequency{0};
// How often the tick count passed a multiple of 2^28 ms; all ones = no reading
// yet. Its low 4 bits equal the top 4 bits of the tick count at the last read.
std::atomic<uint32_t> g_tick_epoch{0xFFFFFFFFu};
std::atomic<bool> g_initialised{false};

void EnsureInitialised() {
  // Code that reads the clock before the library was loaded (unit tests that
  // link the core directly) gets the same source the loader would choose.
  if (!g_initialised.load(std::memory_order_acquire)) InitMonotonicClock();
}

}  // namespace

bool InitMonotonicClock() {
  g_initialised.store(true, std::memory_order_release);
  if (platform::GetOsMajorVersion() >= 6) {
    int64_t frequency = 0;
    if (!platform::QueryPerformanceFrequency(&frequency)) frequency = 0;
    g_frequency.store(frequency, std::memory_order_release);
    return false;
  }
  g_frequency.store(0, std::memory_order_release);
  return true;
}

uint64_t CounterToMicroseconds(uint64_t counter, uint64_t frequency) {
  return counter / frequency * 1000000u + (counter % frequency) * 1000000u / frequency;
}

uint64_t GetExtendedTickCount() {
  uint32_t e = g_tick_epoch.load(std::memory_order_acquire);
  uint32_t t = platform::GetTickCount();
  uint32_t top = t >> 28;
  const uint64_t low = t & 0x0FFFFFFFu;
  if (e == 0xFFFFFFFFu) {
    uint32_t expected = 0xFFFFFFFFu;
    g_tick_epoch.compare_exchange_strong(expected, top, std::memory_order_acq_rel);
    return low + (static_cast<uint64_t>(top) << 28);
  }
  if (top == (e & 15u)) return low + (static_cast<uint64_t>(e) << 28);
  if (top == (e & 15u) + 1 || (top == 0 && (e & 15u) == 15u)) {
    uint32_t next = e + 1;
    uint32_t expected = e;
    // Whether or not this thread wins, the reading belongs to the new epoch.
    g_tick_epoch.compare_exchange_strong(expected, next, std::memory_order_acq_rel);
    return low + (static_cast<uint64_t>(next) << 28);
  }
  return 0xFFFFFFFFu;
}

uint64_t GetMonotonicMicroseconds() {
  EnsureInitialised();
  int64_t frequency = g_frequency.load(std::memory_order_acquire);
  if (frequency != 0) {
    int64_t counter = 0;
    platform::QueryPerformanceCounter(&counter);
    return CounterToMicroseconds(static_cast<uint64_t>(counter), static_cast<uint64_t>(frequency));
  }
  return GetExtendedTickCount() * 1000u;
}

int GetMonotonicClock(int32_t clock_id, int64_t* seconds, int64_t* nanoseconds) {
  if (clock_id != 1) return -1;
  uint64_t us = GetMonotonicMicroseconds();
  uint64_t s = us / 1000000u;
  *seconds = static_cast<int64_t>(s);
  *nanoseconds = static_cast<int64_t>((us - s * 1000000u) * 1000u);
  return 0;
}

uint32_t GetWaitMilliseconds(int64_t deadline_seconds, int64_t deadline_nanoseconds) {
  int64_t deadline_ms = deadline_seconds * 1000 + (deadline_nanoseconds + 500000) / 1000000;
  int64_t s = 0, ns = 0;
  GetMonotonicClock(1, &s, &ns);
  int64_t now_ms = s * 1000 + (ns + 500000) / 1000000;
  if (deadline_ms <= now_ms) return 0;
  uint32_t d = static_cast<uint32_t>(deadline_ms - now_ms);
  return d == 0xFFFFFFFFu ? 0xFFFFFFFEu : d;
}

namespace monotonic_clock_internal {
void SetFrequency(int64_t frequency) {
  g_initialised.store(true, std::memory_order_release);
  g_frequency.store(frequency, std::memory_order_release);
}
int64_t GetFrequency() {
  EnsureInitialised();
  return g_frequency.load(std::memory_order_acquire);
}
void ResetTickEpoch() { g_tick_epoch.store(0xFFFFFFFFu, std::memory_order_release); }
}  // namespace monotonic_clock_internal
