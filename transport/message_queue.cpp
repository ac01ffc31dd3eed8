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

namespace {
// What the allocator keeps beside the two blocks of a message (object and
// buffer), and the queue's own slot for it.
constexpr uint64_t kBookkeepingBytes = 2 * 16 + sizeof(void*);
}  // namespace

uint64_t CHWLMessageQueue::AllocatedSize(const CMessage& message) {
  return sizeof(CMessage) + CRKBuffer::kHeaderSize + message.GetCapacity() + kBookkeepingBytes;
}

void CHWLMessageQueue::Post(CMessage* message) {
  bool wake;
  {
    platform::MutexLock lock(&mutex_);
    messages_.push_back(message);
    queued_bytes_ += message->GetLength();
    allocated_bytes_ += AllocatedSize(*message);
    if (allocated_bytes_ > peak_allocated_bytes_) peak_allocated_bytes_ = allocated_bytes_;
    if (high_water_ && allocated_bytes_ > high_water_) over_high_water_.store(true, std::memory_order_release);
    // One wake per waiter: a post while the woken one has not yet taken
    // the lock adds nothing.
    wake = wakes_pending_ < waiters_;
    if (wake) ++wakes_pending_;
  }
  // Signalled once the lock is free: the woken thread takes it at once
  // instead of waking only to wait for it. The waiter checks the queue
  // under the lock, so no wake is lost.
  if (wake) condition_.Signal();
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
      if (wakes_pending_ > 0) --wakes_pending_;
    }
    if (messages_.empty()) return nullptr;
    message = messages_.front();
    messages_.pop_front();
    queued_bytes_ -= message->GetLength();
    allocated_bytes_ -= AllocatedSize(*message);
    if (allocated_bytes_ < low_water_ && over_high_water_.load(std::memory_order_relaxed)) {
      over_high_water_.store(false, std::memory_order_release);
      if (drain_listener_) drain_listener_->OnQueueDrained();
    }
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
    allocated_bytes_ = 0;
    if (over_high_water_.exchange(false) && drain_listener_) drain_listener_->OnQueueDrained();
  }
  for (CMessage* m : messages) delete m;
}

void CHWLMessageQueue::SetFlowMarks(uint64_t high, uint64_t low) {
  platform::MutexLock lock(&mutex_);
  high_water_ = high;
  low_water_ = high ? (low <= high ? low : high) : 0;
  bool over = high_water_ && allocated_bytes_ > high_water_;
  if (over_high_water_.exchange(over) && !over && drain_listener_) drain_listener_->OnQueueDrained();
}

void CHWLMessageQueue::SetDrainListener(CQueueDrainListener* listener) {
  // Before Init nobody else can reach the queue: no lock to take yet.
  if (!mutex_.IsInitialised()) {
    drain_listener_ = listener;
    return;
  }
  platform::MutexLock lock(&mutex_);
  drain_listener_ = listener;
}

void CHWLMessageQueue::ReleaseDrainListener(CQueueDrainListener* listener) {
  if (!mutex_.IsInitialised()) {
    if (drain_listener_ == listener) drain_listener_ = nullptr;
    return;
  }
  platform::MutexLock lock(&mutex_);
  if (drain_listener_ == listener) drain_listener_ = nullptr;
}

uint64_t CHWLMessageQueue::GetPeakAllocatedBytes() {
  platform::MutexLock lock(&mutex_);
  return peak_allocated_bytes_;
}
