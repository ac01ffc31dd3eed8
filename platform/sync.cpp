/*
 * Implements explicit set-up and tear-down of the mutex and condition, where the flag makes
 * repeated calls harmless on one thread, and the timed wait on absolute monotonic deadlines.
 */
#include "platform/sync.h"

#include <cerrno>
#include <ctime>

namespace platform {

void Mutex::Init() {
  if (initialised_) return;
  pthread_mutex_init(&mutex_, nullptr);
  initialised_ = true;
}

void Mutex::Destroy() {
  if (!initialised_) return;
  pthread_mutex_destroy(&mutex_);
  initialised_ = false;
}

void Condition::Init() {
  if (initialised_) return;
  pthread_condattr_init(&attr_);
  // Deadlines are monotonic times; on the default wall clock they would be misread.
  pthread_condattr_setclock(&attr_, CLOCK_MONOTONIC);
  pthread_cond_init(&cond_, &attr_);
  initialised_ = true;
}

void Condition::Destroy() {
  if (!initialised_) return;
  pthread_cond_destroy(&cond_);
  pthread_condattr_destroy(&attr_);
  initialised_ = false;
}

struct timespec DeadlineToTimespec(int64_t deadline_us) {
  struct timespec ts;
  if (deadline_us < 0) deadline_us = 0;
  ts.tv_sec = static_cast<time_t>(deadline_us / 1000000);
  // A deadline of 1500000 us becomes 1 s and 500000000 ns.
  ts.tv_nsec = static_cast<long>((deadline_us % 1000000) * 1000);
  return ts;
}

bool Condition::WaitUntil(Mutex* mutex, int64_t deadline_us) {
  struct timespec ts = DeadlineToTimespec(deadline_us);
  // True may also be a spurious wake-up, so callers must recheck their condition.
  return pthread_cond_timedwait(&cond_, mutex->native(), &ts) != ETIMEDOUT;
}

}  // namespace platform
