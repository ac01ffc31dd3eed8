/*
 * Runs a worker loop on its own thread: messages from the inherited queue are taken in rounds,
 * handled by the derived class, and the results passed to the owner queue. The running_ flag ties
 * the parts together: Start sets it, Post and the loop test it, and Stop clears it before waking
 * and joining the thread. The loop calls its steps through Guarded, so an ordinary exception ends
 * one step and not the thread.
 */
#include "transport/message_thread.h"

#include <cxxabi.h>

#include <cstdio>
#include <exception>

#include "foundation/trace.h"

CHWLMessageThread::CHWLMessageThread(CBaseMessageQueue* owner, bool blocking) : owner_(owner), blocking_(blocking) {
  SetLogLevel(kThreadLogLevel);
  CHWLMessageQueue::Init();
  observer_mutex_.Init();
}

CHWLMessageThread::~CHWLMessageThread() {
  // The derived part is already gone here, so WakeUp would resolve to the empty base version.
  // After a Stop in the derived destructor this call returns at once.
  Stop();
  {
    platform::MutexLock lock(&observer_mutex_);
    observers_.RemoveAll();
  }
  observer_mutex_.Destroy();
}

bool CHWLMessageThread::Start() {
  if (IsRunning()) return true;
  // Set before the thread exists, because Run tests it before its first round and would otherwise
  // leave at once.
  running_.store(true, std::memory_order_release);
  int rc = thread_.Start(&CHWLMessageThread::Run, this);
  if (rc != 0) {
    running_.store(false, std::memory_order_release);
    LogSdk("Error: pthread_create() returned %d\n", rc);
    return false;
  }
  return true;
}

void CHWLMessageThread::Stop() {
  if (!running_.exchange(false, std::memory_order_acq_rel)) return;
  // Goes to the base Post directly: this class's own Post would delete the message, as running_ is
  // already false.
  CHWLMessageQueue::Post(new CMessage(kWakeUpMessageId, 0, 0, 0));
  WakeUp();
  int rc = thread_.Join();
  if (rc != 0) LogSdk("Error: pthread_join() returned %d\n", rc);
}

void CHWLMessageThread::Post(CMessage* message) {
  if (!message) return;
  if (!IsRunning()) {
    delete message;
    return;
  }
  CHWLMessageQueue::Post(message);
}

void CHWLMessageThread::PostTo(CMessage* message, CBaseMessageQueue* queue) {
  if (!message) return;
  if (!queue) {
    delete message;
    return;
  }
  queue->Post(message);
}

void CHWLMessageThread::PostToOwner(CMessage* message) { PostTo(message, owner_); }

void CHWLMessageThread::AddObserver(CBaseMessageQueue* queue) {
  if (!queue) return;
  platform::MutexLock lock(&observer_mutex_);
  observers_.Add(queue, true);
}

void CHWLMessageThread::RemoveObserver(CBaseMessageQueue* queue) {
  platform::MutexLock lock(&observer_mutex_);
  observers_.Remove(queue);
}

void CHWLMessageThread::Broadcast(const CMessage& message) {
  // Held across all the posts, so once RemoveObserver returns, no broadcast still reaches that
  // queue. Each observer gets its own copy because Post takes the message over.
  platform::MutexLock lock(&observer_mutex_);
  for (CBaseMessageQueue* observer : observers_) {
    CMessage* copy = new CMessage(message.GetId(), 0, 0, 0);
    copy->SetSource(message.GetSourceService(), message.GetSourceAddress());
    copy->SetFlags(message.GetFlag1(), message.GetFlag2());
    copy->CopyFrom(message);
    observer->Post(copy);
  }
}

void CHWLMessageThread::OnLogItem(CLogItem& item) {
  CMessage* message = new CMessage(kLogItemMessageId, 0, 0, 0);
  WriteObject(*message, item);
  PostToOwner(message);
}

void CHWLMessageThread::HandleAndForward(CMessage* message) {
  in_hand_ = true;
  // Noted beforehand because HandleMessage may have deleted the message by the time a fault is
  // traced. When it throws, in_hand_ stays true for Guarded to read.
  in_hand_id_ = message->GetId();
  CMessage* result = HandleMessage(message);
  in_hand_ = false;
  if (result) PostToOwner(result);
}

void CHWLMessageThread::ProcessRound() {
  CMessage* message = Get(blocking_, kNoDeadline);
  if (!blocking_) {
    // Drains without testing IsRunning, so HandleMessage can also be given the wake-up message, id
    // 0.
    while (message) {
      HandleAndForward(message);
      message = Get(false, kNoDeadline);
    }
  } else if (message) {
    // Stop clears the flag before it posts, so the wake-up message is deleted here and not
    // handled. A request taken after Stop is deleted too.
    if (IsRunning())
      HandleAndForward(message);
    else
      delete message;
  }
  if (IsRunning()) OnIdle();
}

template <typename Fn>
bool CHWLMessageThread::Guarded(const char* where, Fn&& fn) {
  // The exception's text lives only as long as the exception: keep a copy.
  char what[201] = "unknown exception";
  try {
    fn();
    return true;
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind
  } catch (const std::exception& e) {
    const char* text = e.what();
    snprintf(what, sizeof(what), "%s", text ? text : "");
  } catch (...) {
  }
  if (in_hand_)
    LogSdk("CHWLMessageThread::%s(): fault (%s), abandoned with message 0x%08X in hand\r\n", where, what, in_hand_id_);
  else
    LogSdk("CHWLMessageThread::%s(): fault (%s), abandoned\r\n", where, what);
  // Cleared so that a later fault, say in OnIdle, does not name this message.
  in_hand_ = false;
  return false;
}

void CHWLMessageThread::Run(void* self) {
  CHWLMessageThread* thread = static_cast<CHWLMessageThread*>(self);
  thread->Guarded("OnStart", [thread] { thread->OnStart(); });
  while (thread->IsRunning()) thread->Guarded("ProcessRound", [thread] { thread->ProcessRound(); });
  thread->Guarded("OnStop", [thread] { thread->OnStop(); });
}
