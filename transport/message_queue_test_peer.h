// CHWLMessageQueueTestPeer: what the tests read of a message queue that the
// library itself never asks for (the bytes its queued messages take in
// memory now). Test code only; any thread, under the queue's lock.
#pragma once

#include <cstdint>

#include "platform/sync.h"
#include "transport/message_queue.h"

class CHWLMessageQueueTestPeer {
 public:
  static uint64_t GetAllocatedBytes(CHWLMessageQueue& queue) {
    platform::MutexLock lock(&queue.mutex_);
    return queue.allocated_bytes_;
  }
};
