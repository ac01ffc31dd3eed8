#include "transport/message_queue.h"

#include "foundation/monotonic_clock.h"

CHWLMessageQueue::~CHWLMessageQueue() {
  if (mutex_.IsInitialised()) Clear();
  condition_.Destroy();
  mutex_.Destroy();
}

void CHWLMessageQueue::Init() {
  mutex_.Init();
  condition_.Init();
}

void CHWLMessageQueue::Post(CMessage* message) {
  platform::MutexLock lock(&mutex_);
  messages_.push_back(message);
  queued_bytes_ += message->GetLength();
  if (waiters_ > 0) condition_.Signal();
}

CMessage* CHWLMessageQueue::Get(bool wait, int64_t deadline) {
  CMessage* message = nullptr;
  {
    platform::MutexLock lock(&mutex_);
    if (wait) {
      ++waiters_;
      if (deadline == kNoDeadline) {
        while (messages_.empty()) condition_.Wait(&mutex_);
      } else {
        // A spurious wake-up waits again until the deadline has passed.
        while (messages_.empty() && static_cast<int64_t>(GetMonotonicMicroseconds()) < deadline)
          condition_.WaitUntil(&mutex_, deadline);
      }
      --waiters_;
    }
    if (messages_.empty()) return nullptr;
    message = messages_.front();
    messages_.pop_front();
    queued_bytes_ -= message->GetLength();
  }
  message->Rewind();
  return message;
}

uint64_t CHWLMessageQueue::GetQueuedBytes() {
  platform::MutexLock lock(&mutex_);
  return queued_bytes_;
}

void CHWLMessageQueue::Clear() {
  std::deque<CMessage*> messages;
  {
    platform::MutexLock lock(&mutex_);
    messages.swap(messages_);
    queued_bytes_ = 0;
  }
  for (CMessage* m : messages) delete m;
}
