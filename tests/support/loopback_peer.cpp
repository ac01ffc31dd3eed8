/*
 * Gives a test the peer side of real TCP connections on 127.0.0.1. A listener binds a port the
 * kernel picks and hands out accepted sockets; ConnectLoopback makes the opposite end. Both yield
 * plain descriptors that the caller must close. ReadAvailable drains a socket without blocking,
 * ReadAtLeast repeats it under a deadline, and WaitClosed is ReadAtLeast with a byte count that
 * cannot be reached.
 */
#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

uint32_t LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

LoopbackListener::LoopbackListener(int backlog) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 in sa lets the kernel choose a free port, which getsockname then reports. If a step
  // fails, port_ stays 0, the sign that the listener is unusable.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd_, backlog) != 0) return;
  socklen_t len = sizeof(sa);
  getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) close(fd_);
}

int LoopbackListener::Accept(int timeout_ms) {
  pollfd p = {fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) != 1) return -1;
  return accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

uint16_t ClosedLoopbackPort() {
  LoopbackListener probe(1);
  return probe.port();
}

int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

std::string ReadAvailable(int fd, bool* closed) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    // Here recv returned 0 (orderly close) or a hard error such as a reset. The flag is only ever
    // raised, so the caller must start it at false.
    if (closed) *closed = true;
    break;
  }
  return out;
}

std::string ReadAtLeast(int fd, size_t n, int timeout_ms, bool* closed) {
  std::string out;
  bool peer_closed = false;
  int64_t deadline = NowMs() + timeout_ms;
  while (out.size() < n && !peer_closed) {
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p = {fd, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is computed afresh.
    if (poll(&p, 1, static_cast<int>(left)) != 1) continue;
    out += ReadAvailable(fd, &peer_closed);
  }
  if (closed) *closed = peer_closed;
  return out;
}

bool WaitClosed(int fd, int timeout_ms, size_t* bytes_read) {
  bool closed = false;
  std::string got = ReadAtLeast(fd, static_cast<size_t>(-1), timeout_ms, &closed);
  if (bytes_read) *bytes_read = got.size();
  return closed;
}

void ResetAndClose(int fd) {
  linger l;
  l.l_onoff = 1;
  l.l_linger = 0;
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  close(fd);
}
