// CHWLSocketServerTestPeer: what the tests read of a socket server that the
// library itself never asks for: a socket by id, how many sockets are open,
// connecting or accepted so far, and whether the wake pair was made. Test
// code only, on the server's thread (or while it is not started).
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/socket_server.h"
#include "transport/tcp_socket.h"

class CHWLSocketServerTestPeer {
 public:
  static CHWLSocket* FindSocket(const CHWLSocketServer& server, uint32_t id) { return server.sockets_.Find(id); }
  static size_t GetSocketCount(const CHWLSocketServer& server) { return server.sockets_.GetCount(); }
  static size_t GetPendingCount(const CHWLSocketServer& server) { return server.pending_.size(); }
  static uint32_t GetAcceptedCount(const CHWLSocketServer& server) { return server.accepted_count_; }
  static bool HasWakePair(const CHWLSocketServer& server) { return server.wake_read_ >= 0; }
};
