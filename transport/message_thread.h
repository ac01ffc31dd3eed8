// CHWLMessageThread: the base of the library's worker threads. It is a
// message queue that owns a thread: each round takes the requests posted to
// the queue, hands them to HandleMessage, forwards the results to the owner
// queue and runs an idle step. It is also a CRKTime, whose log items travel
// to the owner as message 11 (the item's binary form).
//
// Blocking mode waits for one message per round; non-blocking mode drains
// the queue without waiting and does its waiting in OnIdle (the socket
// server waits on its sockets there).
//
// A fault (any C++ exception) inside a round abandons that round with one
// trace line that names the message in hand, and the thread goes on; the
// messages still queued are handled by the next rounds. HandleMessage owns
// the message it is given, also when it throws: a handler releases what it
// holds as the exception leaves it.
//
// Threads: Start, Stop and destruction on the owner's thread; Post, PostTo,
// PostToOwner, Broadcast and the observer operations from any thread;
// HandleMessage, OnStart, OnStop, OnIdle and ProcessRound on the thread
// itself. A derived class stops the thread in its own destructor, before its
// members go, since the thread calls into them.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/rk_time.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "transport/message_queue.h"

class CHWLMessageThread : public CHWLMessageQueue, public CRKTime {
 public:
  // Posted by Stop to wake a thread waiting for a message.
  static constexpr uint32_t kWakeUpMessageId = 0;
  // A log item for the owner.
  static constexpr uint32_t kLogItemMessageId = 11;
  static constexpr int32_t kThreadLogLevel = kLogDebug1;

  // owner receives results and log items (not owned; without one they are
  // deleted).
  CHWLMessageThread(CBaseMessageQueue* owner, bool blocking);
  ~CHWLMessageThread() override;

  // running := true, then the thread starts. False (with a trace line, and
  // not running) when the thread cannot be created.
  bool Start();
  // When running: running := false, a wake-up message is queued, the thread
  // is joined. Nothing when not running.
  void Stop();
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  bool IsBlocking() const { return blocking_; }
  CBaseMessageQueue* GetOwner() const { return owner_; }

  // NULL: nothing. Not running: the message is deleted. Otherwise queued.
  void Post(CMessage* message) override;
  // Appends the queue unless it is listed already.
  virtual void AddObserver(CBaseMessageQueue* queue);
  virtual void RemoveObserver(CBaseMessageQueue* queue);
  // Posts a copy to every observer, in list order: the same id, source,
  // flags bits 1 and 2, body, version and request id; destination, container
  // id, inner id and connection id are not carried. The message stays with
  // the caller.
  virtual void Broadcast(const CMessage& message);
  virtual void PostTo(CMessage* message, CBaseMessageQueue* queue);
  virtual void PostToOwner(CMessage* message);

  // The log-item sink: message 11 to the owner.
  void OnLogItem(CLogItem& item) override;

 protected:
  virtual void OnStart() {}
  virtual void OnStop() {}
  virtual void OnIdle() {}
  virtual void ProcessRound();
  // Owns message; returns a result for the owner, or NULL.
  virtual CMessage* HandleMessage(CMessage* message) = 0;
  // Cuts short whatever the idle step waits on, so that Stop is seen at once.
  virtual void WakeUp() {}

  // HandleMessage with the message noted as in hand, then the result to the
  // owner.
  void HandleAndForward(CMessage* message);

 private:
  static void Run(void* self);
  // One guarded call; false when it threw (the trace line is written).
  template <typename Fn>
  bool Guarded(const char* where, Fn&& fn);

  CBaseMessageQueue* owner_;
  const bool blocking_;
  std::atomic<bool> running_{false};
  platform::Thread thread_;
  platform::Mutex observer_mutex_;
  CObjectVector<CBaseMessageQueue> observers_;
  // The message HandleMessage holds, for the trace line of a fault; thread only.
  bool in_hand_ = false;
  uint32_t in_hand_id_ = 0;
};
