#include "transport/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/monotonic_clock.h"
#include "transport/message_queue_test_peer.h"

namespace {

int64_t Now() { return static_cast<int64_t>(GetMonotonicMicroseconds()); }

CMessage* NewMessage(uint32_t id, uint32_t body_bytes) {
  CMessage* m = new CMessage(id, 0, 0, 0);
  for (uint32_t i = 0; i < body_bytes; ++i) m->WriteUInt8(static_cast<uint8_t>(i));
  return m;
}

class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override { queue_.Init(); }
  CHWLMessageQueue queue_;
};

TEST_F(MessageQueue, EmptyQueueAnswersAtOnce) {
  int64_t start = Now();
  EXPECT_EQ(queue_.Get(false, CHWLMessageQueue::kNoDeadline), nullptr);
  EXPECT_EQ(queue_.Get(true, start - 1000), nullptr);  // deadline already past
  EXPECT_LT(Now() - start, 100000);
}

TEST_F(MessageQueue, OrderBytesAndCursor) {
  CMessage* a = NewMessage(1, 10);
  CMessage* b = NewMessage(2, 32);
  queue_.Post(a);
  queue_.Post(b);
  EXPECT_EQ(queue_.GetQueuedBytes(), 42u);
  CMessage* first = queue_.Get(false, 0);
  ASSERT_EQ(first, a);
  EXPECT_EQ(first->GetPosition(), 0u);  // rewound although posted at the end
  EXPECT_EQ(queue_.GetQueuedBytes(), 32u);
  CMessage* second = queue_.Get(true, CHWLMessageQueue::kNoDeadline);
  ASSERT_EQ(second, b);
  EXPECT_EQ(queue_.GetQueuedBytes(), 0u);
  delete first;
  delete second;
}

TEST_F(MessageQueue, ClearAndDestructionDeleteWhatIsQueued) {
  // Under the address sanitizer a leaked message fails the run.
  queue_.Post(NewMessage(1, 5));
  queue_.Clear();
  EXPECT_EQ(queue_.GetQueuedBytes(), 0u);
  EXPECT_EQ(queue_.Get(false, 0), nullptr);
  queue_.Post(NewMessage(2, 5));
}

// Flow marks count what the messages take in memory, not their payload, and
// switch with hysteresis: over the high mark until below the low one, when
// the listener is told once. Nothing is refused or dropped.
TEST_F(MessageQueue, FlowMarksCountAllocatedBytesWithHysteresis) {
  struct Listener : CQueueDrainListener {
    int drained = 0;
    void OnQueueDrained() override { ++drained; }
  } listener;
  CMessage probe(0, 0, 0, 0);
  const uint64_t each = CHWLMessageQueue::AllocatedSize(probe);  // an empty body of 1024 bytes' capacity
  EXPECT_GT(each, 1024u + CRKBuffer::kHeaderSize);
  queue_.SetFlowMarks(3 * each, 2 * each);
  queue_.SetDrainListener(&listener);
  for (int i = 0; i < 3; ++i) queue_.Post(NewMessage(1, 1));
  EXPECT_FALSE(queue_.IsOverHighWater());  // at the mark, not over it
  queue_.Post(NewMessage(2, 1));
  EXPECT_TRUE(queue_.IsOverHighWater());
  EXPECT_EQ(CHWLMessageQueueTestPeer::GetAllocatedBytes(queue_), 4 * each);
  EXPECT_EQ(queue_.GetQueuedBytes(), 4u);  // the payload, as the status reports count it
  queue_.Post(NewMessage(3, 1));           // still taken
  delete queue_.Get(false, 0);
  delete queue_.Get(false, 0);
  EXPECT_TRUE(queue_.IsOverHighWater());  // 3 left: between the marks
  delete queue_.Get(false, 0);
  EXPECT_TRUE(queue_.IsOverHighWater());  // 2 left: at the low mark
  EXPECT_EQ(listener.drained, 0);
  delete queue_.Get(false, 0);
  EXPECT_FALSE(queue_.IsOverHighWater());
  EXPECT_EQ(listener.drained, 1);
  delete queue_.Get(false, 0);
  EXPECT_EQ(listener.drained, 1);
  EXPECT_EQ(CHWLMessageQueueTestPeer::GetAllocatedBytes(queue_), 0u);
  EXPECT_EQ(queue_.GetPeakAllocatedBytes(), 5 * each);
  // Clearing a queue over its mark tells the listener too; a released
  // listener hears nothing more.
  for (int i = 0; i < 4; ++i) queue_.Post(NewMessage(4, 1));
  queue_.Clear();
  EXPECT_EQ(listener.drained, 2);
  EXPECT_EQ(CHWLMessageQueueTestPeer::GetAllocatedBytes(queue_), 0u);
  queue_.ReleaseDrainListener(&listener);
  for (int i = 0; i < 4; ++i) queue_.Post(NewMessage(5, 1));
  queue_.Clear();
  EXPECT_EQ(listener.drained, 2);
  // Without marks it never asks producers to hold back.
  queue_.SetFlowMarks(0, 0);
  for (int i = 0; i < 10; ++i) queue_.Post(NewMessage(6, 1));
  EXPECT_FALSE(queue_.IsOverHighWater());
}

TEST(MessageQueueThreaded, WaitWithoutDeadlineReturnsOnlyAfterAPost) {
  CHWLMessageQueue queue;
  queue.Init();
  std::atomic<bool> posted{false};
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    posted = true;
    queue.Post(NewMessage(7, 1));
  });
  CMessage* m = queue.Get(true, CHWLMessageQueue::kNoDeadline);
  EXPECT_TRUE(posted.load());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetId(), 7u);
  delete m;
  poster.join();
}

TEST(MessageQueueThreaded, TimedWaitIsMeasuredOnTheMonotonicClock) {
  CHWLMessageQueue queue;
  queue.Init();
  int64_t start = Now();
  EXPECT_EQ(queue.Get(true, start + 200000), nullptr);
  int64_t elapsed = Now() - start;
  EXPECT_GE(elapsed, 200000);
  EXPECT_LT(elapsed, 2000000);
}

TEST(MessageQueueThreaded, AWakeUpWithoutAMessageWaitsOnUntilTheDeadline) {
  // A second consumer steals each posted message, so the waiter is woken
  // with the queue empty again: it must go on waiting, not return early.
  CHWLMessageQueue queue;
  queue.Init();
  std::atomic<bool> stop{false};
  std::thread thief([&] {
    while (!stop) {
      queue.Post(NewMessage(1, 1));
      delete queue.Get(false, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int round = 0; round < 5; ++round) {
    int64_t start = Now();
    CMessage* m = queue.Get(true, start + 100000);
    int64_t elapsed = Now() - start;
    // Either the waiter took a message of the thief's, or it waited the
    // whole time out: a wake-up that found the queue empty never ends the
    // wait early.
    if (m) {
      EXPECT_EQ(m->GetId(), 1u) << round;
    }
    EXPECT_TRUE(m != nullptr || elapsed >= 100000) << round << ": " << elapsed;
    delete m;
  }
  stop = true;
  thief.join();
  queue.Clear();
}

// A post wakes a waiter only when no wake is on its way to each of them
// already; two posts in a row, before either waiter has woken, still wake
// both, round after round.
TEST(MessageQueueThreaded, EveryWaiterIsWokenForAMessage) {
  CHWLMessageQueue queue;
  queue.Init();
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> got{0};
    std::atomic<int> waiting{0};
    auto take = [&] {
      ++waiting;
      CMessage* m = queue.Get(true, Now() + 5000000);
      if (m) ++got;
      delete m;
    };
    std::thread a(take), b(take);
    while (waiting < 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    queue.Post(NewMessage(1, 1));
    queue.Post(NewMessage(2, 1));
    a.join();
    b.join();
    EXPECT_EQ(got.load(), 2) << round;
  }
}

TEST(MessageQueueThreaded, ManyPostersLoseNothing) {
  CHWLMessageQueue queue;
  queue.Init();
  const int kThreads = 4, kEach = 5000;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&queue, t] {
      for (int i = 0; i < kEach; ++i) queue.Post(NewMessage(static_cast<uint32_t>(t * kEach + i), 0));
    });
  std::vector<int> last(kThreads, -1);
  int received = 0;
  while (received < kThreads * kEach) {
    CMessage* m = queue.Get(true, Now() + 5000000);
    ASSERT_NE(m, nullptr);
    int id = static_cast<int>(m->GetId());
    int t = id / kEach;
    EXPECT_GT(id % kEach, last[t]);  // each poster's order is kept
    last[t] = id % kEach;
    ++received;
    delete m;
  }
  for (auto& p : posters) p.join();
  EXPECT_EQ(queue.Get(false, 0), nullptr);
}

}  // namespace
