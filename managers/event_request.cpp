/*
 * Sends one message per change of an additional request, the same body for on and off, and assumes
 * the new state without waiting for an answer.
 */
#include "managers/event_request.h"

#include "transport/message.h"

namespace {
constexpr uint32_t kNoSystemSetup = 0xFFFFFFFFu;
}

bool CEventRequest::Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                            uint32_t event_data_id, CBaseMessageQueue* sender, uint16_t manager, uint32_t address) {
  // Recorded before the checks, so a call that sends nothing still leaves its wish.
  requested_ = on;
  if (on == subscribed_) return false;
  if (!sender || system_setup_id == kNoSystemSetup) return false;
  subscribed_ = on;
  CMessage* message = new CMessage(message_id_, manager, address, version_);
  message->SetRequestId(request_id);
  message->SetContainerId(event_data_id);
  message->WriteUInt32(system_setup_id).WriteInt64(from).WriteInt64(to).WriteUInt32(0).WriteUInt8(on ? 1 : 0);
  sender->Post(message);
  return true;
}
