#include "sdk/kestro_client_sdk.h"

#include "foundation/log_item.h"
#include "foundation/monotonic_clock.h"
#include "foundation/trace.h"
#include "platform/bounded_format.h"

CKestroClientSDK::CKestroClientSDK(const char* name, void* context) : context_(context) {
  // A name of 64 characters or more leaves the field empty.
  platform::BoundedFormat(name_, sizeof(name_), "%s", name ? name : "");
  Init();
}

CKestroClientSDK::~CKestroClientSDK() = default;

void CKestroClientSDK::Post(CMessage* message) {
  CHWLMessageQueue::Post(message);
  qbx_notify_messagequeue_t callback = GetMessageQueueCallback();
  if (callback) callback(reinterpret_cast<qbx_sdk_t*>(this), context_);
}

void CKestroClientSDK::ProcessMessageQueue(bool wait, int64_t timeout) {
  if (busy_) {
    LogSdk("[SDK] warning: message-queue is not processed, since the application is busy with a notification\n");
    return;
  }
  busy_ = true;
  int64_t now = static_cast<int64_t>(GetMonotonicMicroseconds());
  int64_t deadline;
  // A timeout beyond the 64-bit range waits without a deadline.
  if (timeout < 0) timeout = 0;
  if (__builtin_add_overflow(now, timeout, &deadline)) deadline = kNoDeadline;
  CMessage* message = Get(wait, deadline);
  while (message) {
    HandleMessage(message);
    message = Get(false, kNoDeadline);
  }
  busy_ = false;
}

void CKestroClientSDK::HandleMessage(CMessage* message) {
  switch (message->GetId()) {
    case kMessageLogItem:
      LogItem(message);
      break;
    default:
      LogSdk("Message 0x%08X not implemented (0x%04X -> 0x%04X)!\r\n", message->GetId(), message->GetSourceService(),
             message->GetDestinationService());
      break;
  }
  delete message;
}

void CKestroClientSDK::LogItem(CMessage* message) {
  uint32_t id = 0;
  message->ReadUInt32(id);
  CLogItem item(id);
  ReadObject(*message, item);
  if (message->HasFailed()) {
    LogSdk("[SDK] A log item was cut short (%u bytes); it is dropped.\n", message->GetLength());
    return;
  }
  LogSdk("[SDK] %s\n", item.Message().c_str());
}
