// CPFUStreamClientTestPeer: what the tests read of a stream protocol client
// that the library itself never asks for: its count of unanswered clock
// requests, whether a reconnection is due, and whether it keeps a user name
// or password. Test code only, on the stream-service thread.
#pragma once

#include <cstdint>

#include "transport/stream_client.h"

class CPFUStreamClientTestPeer {
 public:
  static uint32_t GetUnansweredClockRequests(const CPFUStreamClient& client) { return client.unanswered_; }
  static bool IsReconnectPending(const CPFUStreamClient& client) { return client.reconnect_pending_; }
  static bool HasCredentials(const CPFUStreamClient& client) {
    return !client.password_.empty() || !client.user_.empty();
  }
};
