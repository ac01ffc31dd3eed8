// Mutex and condition variable of the thread library. Timed waits take an
// absolute deadline in microseconds on CLOCK_MONOTONIC (the library's
// monotonic clock), never the wall clock. Init/Destroy are explicit because
// their owners create them in a later step than construction.
// Any thread may use an initialised object.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace platform {

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  ~Mutex() { Destroy(); }

  void Init();
  void Destroy();
  bool IsInitialised() const { return initialised_; }
  void Lock() { pthread_mutex_lock(&mutex_); }
  void Unlock() { pthread_mutex_unlock(&mutex_); }
  pthread_mutex_t* native() { return &mutex_; }

 private:
  pthread_mutex_t mutex_;
  bool initialised_ = false;
};

class MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* mutex_;
};

class Condition {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  ~Condition() { Destroy(); }

  void Init();
  void Destroy();
  void Signal() { pthread_cond_signal(&cond_); }
  void Broadcast() { pthread_cond_broadcast(&cond_); }
  void Wait(Mutex* mutex) { pthread_cond_wait(&cond_, mutex->native()); }
  // Waits once until signalled or the deadline; false when the deadline passed.
  bool WaitUntil(Mutex* mutex, int64_t deadline_us);

 private:
  pthread_cond_t cond_;
  pthread_condattr_t attr_;
  bool initialised_ = false;
};

// Splits microseconds on CLOCK_MONOTONIC into the timespec of a timed wait.
struct timespec DeadlineToTimespec(int64_t deadline_us);

}  // namespace platform
