// CEventRequest: one of the additional requests of a manager's
// event containers (first contacts and passing info of the passing
// container; the current-entry and decoder-information requests of the
// others): its own message id, its wish (requested) and its state
// (subscribed). Unlike a container's own request it never resets its
// container: the answers are messages of their own.
//
// Request body (25 bytes): u32 system-setup id, i64 from, i64 to, u32
// option word (always 0), u8 on.
//
// Application thread only, like its container.
#pragma once

#include <cstdint>

#include "transport/message_queue.h"

class CEventRequest {
 public:
  CEventRequest(uint32_t message_id, uint32_t version) : message_id_(message_id), version_(version) {}

  // The wish becomes on; nothing is sent (false) when on equals the state,
  // without a sender, or without a system setup. Otherwise the state
  // becomes on and the request goes to the manager; true.
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id, uint32_t event_data_id,
               CBaseMessageQueue* sender, uint16_t manager, uint32_t address);

  bool IsRequested() const { return requested_; }
  bool IsSubscribed() const { return subscribed_; }
  // The manager forgot the subscription (a reset with unsubscribe); the
  // wish stays, so that the next resubscription sends it again.
  void ClearSubscribed() { subscribed_ = false; }
  uint32_t GetMessageId() const { return message_id_; }

 private:
  uint32_t message_id_;
  uint32_t version_;
  bool requested_ = false;
  bool subscribed_ = false;
};
