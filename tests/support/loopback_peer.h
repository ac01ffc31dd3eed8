// The far end of a test connection on loopback, on the real TCP stack: a
// listener on 127.0.0.1 with a free port, and bounded reads and accepts.
// Used from one test thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 16);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }
  // The next connection (non-blocking), or -1 after timeout_ms.
  int Accept(int timeout_ms = 5000);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// 127.0.0.1 in network byte order.
uint32_t LoopbackAddress();
// A loopback port that nothing listens on (bound, learnt and closed).
uint16_t ClosedLoopbackPort();
// Connects a blocking client socket to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(uint16_t port);
// Whatever the socket has now, without waiting; *closed is set when the peer
// closed (or reset) the connection.
std::string ReadAvailable(int fd, bool* closed = nullptr);
// Reads until n bytes arrived, the peer closed, or timeout_ms passed.
std::string ReadAtLeast(int fd, size_t n, int timeout_ms, bool* closed = nullptr);
// Waits until the peer closed the connection (reading and dropping what
// comes); false after timeout_ms.
bool WaitClosed(int fd, int timeout_ms, size_t* bytes_read = nullptr);
// Closes with a reset (linger on, time 0).
void ResetAndClose(int fd);
