// CBaseMessageQueue: anything a message can be posted to; Post takes the
// message over. CHWLMessageQueue: the thread-safe first-in-first-out queue of
// message pointers through which threads hand messages to each other; it owns
// what it holds. Any thread may post; one consumer thread takes messages.
// Timed waits are measured on the library's monotonic clock.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/sync.h"
#include "transport/message.h"

class CBaseMessageQueue {
 public:
  virtual ~CBaseMessageQueue() = default;
  virtual void Post(CMessage* message) = 0;
  virtual uint64_t GetQueuedBytes() = 0;
};

class CHWLMessageQueue : public CBaseMessageQueue {
 public:
  static constexpr int64_t kNoDeadline = INT64_MAX;

  CHWLMessageQueue() = default;
  ~CHWLMessageQueue() override;
  CHWLMessageQueue(const CHWLMessageQueue&) = delete;
  CHWLMessageQueue& operator=(const CHWLMessageQueue&) = delete;

  // Creates the mutex and condition; called once by the owner before use.
  virtual void Init();

  void Post(CMessage* message) override;
  // The oldest message (the caller owns it, cursor rewound) or nullptr. With
  // wait set, waits until a message is there or the deadline (microseconds
  // on the monotonic clock; kNoDeadline = none) has passed.
  CMessage* Get(bool wait, int64_t deadline);
  uint64_t GetQueuedBytes() override;
  // Deletes every queued message.
  void Clear();

 private:
  platform::Mutex mutex_;
  platform::Condition condition_;
  std::deque<CMessage*> messages_;
  uint64_t queued_bytes_ = 0;
  // Waiters on the condition; a post signals only when someone waits.
  int waiters_ = 0;
};
