// A joinable thread of the thread library: the stand-in for thread create,
// exit and join. Start and Join are called by the thread's owner (one thread);
// the body runs on the new thread.
#pragma once

#include <pthread.h>

namespace platform {

class Thread {
 public:
  using Body = void (*)(void* context);

  Thread() = default;
  ~Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // 0 when the thread runs, else the thread library's error number.
  int Start(Body body, void* context);
  // Waits for the body to return; 0, or the error number of the join. A
  // thread that was never started joins at once with 0.
  int Join();
  bool IsStarted() const { return started_; }

 private:
  static void* Trampoline(void* self);

  pthread_t thread_{};
  Body body_ = nullptr;
  void* context_ = nullptr;
  bool started_ = false;
};

// Sleeps the calling thread for the given milliseconds.
void SleepMilliseconds(unsigned milliseconds);

}  // namespace platform
