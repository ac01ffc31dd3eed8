// CHWLSocketTestPeer: what the tests read of a socket that the library
// itself never asks for: the blocks in its send queue, the one being sent
// included. Test code only, on the socket server's thread.
#pragma once

#include <cstddef>

#include "transport/tcp_socket.h"

class CHWLSocketTestPeer {
 public:
  static size_t GetQueuedBlocks(const CHWLSocket& socket) { return socket.queue_.size() + (socket.current_ ? 1 : 0); }
};
