// CBaseMessageQueue: anything a message can be posted to; Post takes the
// message over. CHWLMessageQueue: the thread-safe first-in-first-out queue of
// message pointers through which threads hand messages to each other; it owns
// what it holds. Any thread may post; one consumer thread takes messages.
// Timed waits are measured on the library's monotonic clock.
//
// Flow control: a queue given a high- and a low-water mark counts the bytes
// its messages take in memory (object, header, body capacity and the
// allocator's bookkeeping, not only the payload). Once they pass the high
// mark the queue is over its high water until they fall below the low mark;
// a producer that must not outrun the consumer asks IsOverHighWater before
// it makes more, and is told (OnQueueDrained, on the consumer's thread, under
// the queue's lock) when the queue has fallen below the low mark. The queue
// itself never refuses or drops a message.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "platform/sync.h"
#include "transport/message.h"

// Told when a queue over its high water has fallen below its low mark.
class CQueueDrainListener {
 public:
  virtual ~CQueueDrainListener() = default;
  // On the consumer's thread, with the queue locked: only wake something up.
  virtual void OnQueueDrained() = 0;
};

class CBaseMessageQueue {
 public:
  virtual ~CBaseMessageQueue() = default;
  virtual void Post(CMessage* message) = 0;
  virtual uint64_t GetQueuedBytes() = 0;
  // Whether producers should hold back (see above); any thread. A receiver
  // without marks never asks them to.
  virtual bool IsOverHighWater() const { return false; }
  // The one listener told when the queue drains below its low mark; a
  // second one replaces the first. Release forgets it when it is still the
  // one set.
  virtual void SetDrainListener(CQueueDrainListener*) {}
  virtual void ReleaseDrainListener(CQueueDrainListener*) {}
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

  // Flow control (see above); high 0 turns it off. low <= high.
  void SetFlowMarks(uint64_t high, uint64_t low);
  bool IsOverHighWater() const override { return over_high_water_.load(std::memory_order_acquire); }
  void SetDrainListener(CQueueDrainListener* listener) override;
  void ReleaseDrainListener(CQueueDrainListener* listener) override;
  // The most bytes the queued messages have taken in memory so far.
  uint64_t GetPeakAllocatedBytes();
  // What one message counts as while it is queued.
  static uint64_t AllocatedSize(const CMessage& message);

 private:
  friend class CHWLMessageQueueTestPeer;  // message_queue_test_peer.h
  platform::Mutex mutex_;
  platform::Condition condition_;
  std::deque<CMessage*> messages_;
  uint64_t queued_bytes_ = 0;
  uint64_t allocated_bytes_ = 0;
  uint64_t peak_allocated_bytes_ = 0;
  uint64_t high_water_ = 0;
  uint64_t low_water_ = 0;
  std::atomic<bool> over_high_water_{false};
  CQueueDrainListener* drain_listener_ = nullptr;
  // Waiters on the condition; a post signals only when someone waits.
  int waiters_ = 0;
  int wakes_pending_ = 0;  // signalled, not yet woken
};
