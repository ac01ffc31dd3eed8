// The message sink of the fuzz targets: whatever the code under test sends
// is deleted at once, so a long run holds no growing list of requests.
#pragma once

#include <cstdint>

#include "transport/message.h"
#include "transport/message_queue.h"

class NullSender : public CBaseMessageQueue {
 public:
  void Post(CMessage* message) override { delete message; }
  uint64_t GetQueuedBytes() override { return 0; }
};
