/*
 * Reads the host's monotonic clock in several units; the millisecond tick count can be replaced at
 * run time through an atomic function pointer.
 */
#include "platform/clock_source.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<TickSource> g_tick_source{nullptr};

uint32_t HostTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned difference.
  return static_cast<uint32_t>(ms);
}

}  // namespace

bool QueryPerformanceCounter(int64_t* counter) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *counter = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  *frequency = 1000000000;
  return true;
}

uint32_t GetTickCount() {
  // Loaded once, so a source cleared by another thread cannot turn null between the test and the
  // call.
  TickSource source = g_tick_source.load(std::memory_order_acquire);
  return source ? source() : HostTickCount();
}

void SetTickSource(TickSource source) { g_tick_source.store(source, std::memory_order_release); }

uint32_t GetOsMajorVersion() { return 6; }

int64_t MonotonicMicroseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace platform
