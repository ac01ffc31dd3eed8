/*
 * Runs a plain function on a new pthread and joins it. The thread receives a pointer to the Thread
 * object, which must therefore stay alive until the body has been called.
 */
#include "platform/thread.h"

#include <cerrno>
#include <ctime>

namespace platform {

int Thread::Start(Body body, void* context) {
  if (started_) return EINVAL;
  body_ = body;
  context_ = context;
  int rc = pthread_create(&thread_, nullptr, &Thread::Trampoline, this);
  started_ = rc == 0;
  return rc;
}

int Thread::Join() {
  if (!started_) return 0;
  // Cleared first, so a second Join returns 0 and Start may be used again.
  started_ = false;
  return pthread_join(thread_, nullptr);
}

void* Thread::Trampoline(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  thread->body_(thread->context_);
  return nullptr;
}

void SleepMilliseconds(unsigned milliseconds) {
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // After a signal, ts holds the time still left, so the total sleep is kept.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
