/*
 * Checks how a message thread queues, handles and answers messages, using a subclass that writes
 * each callback into an event list guarded by a mutex. Messages go in through Post or, to be
 * waiting before the start, through the queue's own Post; answers and log items come back on an
 * owner queue that the tests read. The first group works without starting the thread, the second
 * starts it, waits for recorded events and mostly stops it before comparing the order. A shared
 * count of live messages shows whether discarded ones were deleted.
 */
#include "transport/message_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log_item.h"
#include "foundation/log_writer_test_peer.h"
#include "foundation/monotonic_clock.h"
#include "support/trace_capture.h"
#include "support/wait.h"

namespace {

// Counts its live instances, so tests see that a message was deleted.
class CountedMessage : public CMessage {
 public:
  // Atomic because a message can be created on the test's thread and deleted on the message
  // thread. The count is shared by all tests, so a message left over from one test would upset the
  // next.
  static std::atomic<int> alive;
  explicit CountedMessage(uint32_t id) : CMessage(id, 0, 0, 0) { ++alive; }
  ~CountedMessage() override { --alive; }
};
std::atomic<int> CountedMessage::alive{0};

// A thread that records what it does; id 99 throws a standard exception, id
// 98 something else, and every other message is answered with id + 1000.
class RecordingThread : public CHWLMessageThread {
 public:
  RecordingThread(CBaseMessageQueue* owner, bool blocking) : CHWLMessageThread(owner, blocking) {}
  // Stops the thread while mutex_, events_ and the overrides still exist. Once this destructor has
  // run, a thread still at work would record into destroyed members.
  ~RecordingThread() override { Stop(); }

  // Returns a copy made under the lock, so a test can walk the list while the thread goes on
  // recording.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  size_t Count(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    // The comparison is evaluated first and adds 1 for a match and 0 otherwise.
    for (const auto& e : events_) n += e == event;
    return n;
  }
  using CHWLMessageThread::ProcessRound;

 protected:
  void OnStart() override { Record("start"); }
  void OnStop() override { Record("stop"); }
  // A thread that does not block comes here again and again, so without the pause the event list
  // would grow as fast as the loop can turn.
  void OnIdle() override {
    Record("idle");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a non-blocking thread waits here
  }
  // Owns the message it is given, and the message it returns becomes the answer to the owner;
  // nullptr means no answer. The id is read before the delete, and the delete comes before the
  // throws, so a fault leaks nothing. Message 5, for example, is answered with 1005.
  CMessage* HandleMessage(CMessage* message) override {
    uint32_t id = message->GetId();
    delete message;
    // Recorded only so that a test can show that the wake-up message does not get this far.
    if (id == kWakeUpMessageId) {
      Record("wakeup");
      return nullptr;
    }
    Record("handle " + std::to_string(id));
    if (id == 99) throw std::runtime_error("bad request");
    // An int is not a std::exception, so only a catch-all handler can stop it. This gives the
    // trace line with "unknown exception".
    if (id == 98) throw 42;
    return new CMessage(id + 1000, 0, 0, 0);
  }

 private:
  void Record(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Stands for the owner that receives answers and log items. The deadline given to Get is an
// absolute monotonic time in microseconds, which is why Next adds 5000000 to the current time; the
// tests poll with Get(false, 0) instead.
class OwnerQueue : public CHWLMessageQueue {
 public:
  OwnerQueue() { Init(); }
  // The next message within 5 s, or nullptr.
  CMessage* Next() { return Get(true, static_cast<int64_t>(GetMonotonicMicroseconds()) + 5000000); }
};

TEST(MessageThread, PostsBeforeStartAndAfterStopAreDeletedAtOnce) {
  OwnerQueue owner;
  RecordingThread thread(&owner, false);
  thread.Post(nullptr);
  thread.Post(new CountedMessage(1));
  EXPECT_EQ(CountedMessage::alive, 0);
  // An empty queue shows that the message was refused, not just kept for a later start.
  EXPECT_EQ(thread.GetQueuedBytes(), 0u);
  thread.Stop();  // never started: returns at once
  EXPECT_FALSE(thread.IsRunning());
  // Stop without a Start calls neither OnStart nor OnStop.
  EXPECT_TRUE(thread.Events().empty());
}

TEST(MessageThread, AThreadLogsAtLevelThreeAndItsItemsReachTheOwnerAsMessage11) {
  OwnerQueue owner;
  RecordingThread thread(&owner, true);
  EXPECT_EQ(CRKLogWriterTestPeer::GetLogLevel(thread), 3);
  thread.Log("deep", kLogDebug2, 0, "not written %d", 1);
  thread.Log("mylabel", kLogDebug1, 77, "value %d", 5);
  // The thread was never started, so the item must have been posted to the owner from within Log,
  // on the caller's thread.
  CMessage* m = owner.Get(false, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetId(), 11u);
  EXPECT_EQ(m->GetDestinationService(), 0);
  // The item's id leads the body and is read by hand, because CLogItem needs it for its
  // construction; ReadObject then fills in the rest.
  uint32_t id = 1;
  m->ReadUInt32(id);
  CLogItem item(id);
  ReadObject(*m, item);
  EXPECT_FALSE(m->HasFailed());
  EXPECT_EQ(item.GetLabel(), "mylabel");
  EXPECT_EQ(item.GetMessage(), "value 5");
  EXPECT_EQ(item.GetLevel(), 3u);
  EXPECT_EQ(item.GetUserField(), 77u);
  delete m;
  // Nothing follows the first item, so the kLogDebug2 line was dropped at level 3 and not queued.
  EXPECT_EQ(owner.Get(false, 0), nullptr);
}

TEST(MessageThread, ObserversAreUniqueAndGetBroadcastCopies) {
  OwnerQueue owner, first, second;
  RecordingThread thread(&owner, true);
  thread.AddObserver(&first);
  thread.AddObserver(&first);
  thread.AddObserver(&second);
  thread.RemoveObserver(&owner);  // absent: nothing changes
  CMessage original(0x30032, 3, 77, 0x01000042);
  // The source, flags and request id have to survive the broadcast, while the container, inner and
  // connection ids must not. All get nonzero values here, so a zero in the copy can only come from
  // a reset.
  original.SetSource(16, 5);
  original.SetFlags(true, true);
  original.SetContainerId(9);
  original.SetRequestId(123);
  original.SetInnerId(4);
  original.SetConnectionId(8);
  original.WriteUInt32(0xCAFEBABE);
  thread.Broadcast(original);
  for (OwnerQueue* q : {&first, &second}) {
    CMessage* copy = q->Get(false, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(q->Get(false, 0), nullptr) << "one copy per observer";
    EXPECT_EQ(copy->GetId(), 0x30032u);
    EXPECT_EQ(copy->GetSourceService(), 16);
    EXPECT_EQ(copy->GetSourceAddress(), 5u);
    EXPECT_TRUE(copy->GetFlag1());
    EXPECT_TRUE(copy->GetFlag2());
    EXPECT_EQ(copy->GetRequestId(), 123u);
    EXPECT_EQ(copy->GetVersion(), 0x01000042u);
    EXPECT_EQ(copy->GetDestinationService(), 0);
    EXPECT_EQ(copy->GetDestinationAddress(), 0u);
    EXPECT_EQ(copy->GetContainerId(), 0u);
    EXPECT_EQ(copy->GetInnerId(), 0u);
    EXPECT_EQ(copy->GetConnectionId(), 0u);
    // No Rewind is needed: the copy leaves the queue with its read cursor at the start of the
    // body.
    uint32_t word = 0;
    copy->ReadUInt32(word);
    EXPECT_EQ(word, 0xCAFEBABEu);
    delete copy;
  }
  thread.RemoveObserver(&first);
  thread.Broadcast(original);
  EXPECT_EQ(first.Get(false, 0), nullptr);
  delete second.Get(false, 0);
}

TEST(MessageThreadThreaded, ANonBlockingRoundHandlesEveryQueuedMessageInOrderBeforeItsIdleStep) {
  OwnerQueue owner;
  RecordingThread thread(&owner, false);
  // Queued before the start (the queue's own post), so the first round finds all three.
  for (uint32_t id : {1u, 2u, 3u}) thread.CHWLMessageQueue::Post(new CMessage(id, 0, 0, 0));
  ASSERT_TRUE(thread.Start());
  // The first idle step comes after the whole queue was handled, so from here on the thread can be
  // stopped without losing one of the three messages.
  ASSERT_TRUE(WaitFor([&] { return thread.Count("idle") >= 1; }));
  thread.Stop();
  auto events = thread.Events();
  // Protects the indexing below. More idle steps may follow the first one, which is why the stop
  // is looked for at the end and not at a fixed place.
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0], "start");
  EXPECT_EQ(events[1], "handle 1");
  EXPECT_EQ(events[2], "handle 2");
  EXPECT_EQ(events[3], "handle 3");
  EXPECT_EQ(events[4], "idle");
  EXPECT_EQ(events.back(), "stop");
  // The owner receives the results in request order.
  for (uint32_t id : {1001u, 1002u, 1003u}) {
    CMessage* r = owner.Get(false, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetId(), id);
    delete r;
  }
}

TEST(MessageThreadThreaded, ABlockingThreadHandlesOneMessagePerRoundAndStopWakesIt) {
  OwnerQueue owner;
  RecordingThread thread(&owner, true);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(WaitFor([&] { return thread.Count("start") == 1; }));
  // A blocking round waits for its message first, so the idle step cannot come before something is
  // posted.
  EXPECT_EQ(thread.Count("idle"), 0u) << "waits for a message";
  thread.Post(new CMessage(5, 0, 0, 0));
  CMessage* r = owner.Next();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetId(), 1005u);
  delete r;
  // Exactly one idle step belongs to the one message; after it the thread is waiting again, which
  // is the state that Stop has to end.
  ASSERT_TRUE(WaitFor([&] { return thread.Count("idle") == 1; }));
  thread.Stop();  // the wake-up message ends the wait; it is deleted unhandled
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.Count("wakeup"), 0u);
  EXPECT_EQ(thread.Events().back(), "stop");
  thread.Post(new CountedMessage(6));
  EXPECT_EQ(CountedMessage::alive, 0);
}

TEST(MessageThreadThreaded, AFaultAbandonsTheRoundWithOneTraceLineAndTheThreadGoesOn) {
  TraceCapture trace;
  OwnerQueue owner;
  RecordingThread thread(&owner, false);
  // The faults at 99 and 98 split the five messages into three rounds: 1 and 99, then 2 and 98,
  // then 3.
  for (uint32_t id : {1u, 99u, 2u, 98u, 3u}) thread.CHWLMessageQueue::Post(new CMessage(id, 0, 0, 0));
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(WaitFor([&] { return thread.Count("handle 3") == 1 && thread.Count("idle") >= 1; }));
  // Still running: a message posted now is handled too.
  thread.Post(new CMessage(4, 0, 0, 0));
  ASSERT_TRUE(WaitFor([&] { return thread.Count("handle 4") == 1; }));
  thread.Stop();
  // Every message was handled once, in order; the rounds that faulted left
  // the rest queued for the next round.
  std::vector<std::string> handled;
  for (const auto& e : thread.Events())
    if (e.rfind("handle ", 0) == 0) handled.push_back(e);
  EXPECT_EQ(handled,
            (std::vector<std::string>{"handle 1", "handle 99", "handle 2", "handle 98", "handle 3", "handle 4"}));
  // The trace gives message ids in hexadecimal: 0x63 is 99, and 0x62 below is 98.
  EXPECT_EQ(
      trace.Count(
          "CHWLMessageThread::ProcessRound(): fault (bad request), abandoned with message 0x00000063 in hand\r\n"),
      1u);
  EXPECT_EQ(
      trace.Count(
          "CHWLMessageThread::ProcessRound(): fault (unknown exception), abandoned with message 0x00000062 in hand\r\n"),
      1u);
  EXPECT_EQ(trace.Lines().size(), 2u);
  // The results of the other messages all reached the owner.
  int results = 0;
  while (CMessage* r = owner.Get(false, 0)) {
    ++results;
    delete r;
  }
  // Messages 1, 2, 3 and 4 were answered; 99 and 98 threw before their answer was made.
  EXPECT_EQ(results, 4);
}

// Posting races with Stop: every message is either handled, deleted by Post,
// or deleted with the queue; nothing leaks and the flag is read safely.
TEST(MessageThreadThreaded, PostsRacingWithStopLoseNothingToALeak) {
  for (int round = 0; round < 20; ++round) {
    OwnerQueue owner;
    {
      // Even rounds use a blocking thread and odd ones a non-blocking thread, so Stop meets the
      // posts in both kinds of loop.
      RecordingThread thread(&owner, round % 2 == 0);
      ASSERT_TRUE(thread.Start());
      std::atomic<bool> go{true};
      std::thread poster([&] {
        // The bound ends the loop even if the flag is seen late.
        for (uint32_t i = 0; go && i < 100000; ++i) thread.Post(new CountedMessage(1));
      });
      std::this_thread::yield();
      thread.Stop();
      go = false;
      // The poster holds a reference to the thread object, so it has to be joined before the inner
      // scope destroys that object.
      poster.join();
    }
    owner.Clear();
    // The thread and its queue are gone by now, so a message still alive here would be a leak. The
    // answers in the owner's queue are plain messages and are not counted.
    EXPECT_EQ(CountedMessage::alive, 0);
  }
}

}  // namespace
