/*
 * Wraps the POSIX calls for IPv4 TCP sockets, a wake pair, polling and the host name, with no
 * state of its own. A client creates a socket, makes it non-blocking, starts the connect, polls
 * until it is writable and then reads the socket error; a server binds, listens and accepts.
 * Failed system calls leave their reason in errno, which must be read before another call on the
 * same thread replaces it.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

int LastSocketError() { return errno; }
// EINPROGRESS is what a non-blocking connect reports while it is still under way, so it counts as
// waiting and not as failure.
bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS; }

int CreateTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

void CloseSocket(int fd) {
  if (fd >= 0) close(fd);
}

void ShutdownAndClose(int fd) {
  if (fd < 0) return;
  // The order matters: the shutdown tells the peer that no more data follows, and the drain then
  // empties the receive buffer, because closing a TCP socket with unread data sends a reset that
  // can destroy data the peer has not read yet.
  shutdown(fd, SHUT_RDWR);
  char drain[4096];
  // Bounded: a peer that keeps sending cannot hold the caller.
  for (int i = 0; i < 64; ++i) {
    // MSG_DONTWAIT keeps this from blocking even on a blocking socket. At most 64 reads of 4096
    // bytes, 256 KiB, are dropped.
    ssize_t n = recv(fd, drain, sizeof(drain), MSG_DONTWAIT);
    if (n <= 0) break;
  }
  close(fd);
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SetKeepAlive(int fd, bool on) {
  int v = on ? 1 : 0;
  return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof(v)) == 0;
}

bool SetLinger(int fd, bool on, int seconds) {
  struct linger l;
  l.l_onoff = on ? 1 : 0;
  // With linger on and zero seconds, close discards unsent data and resets the connection.
  l.l_linger = seconds;
  return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l)) == 0;
}

bool SetNoDelay(int fd, bool on) {
  int v = on ? 1 : 0;
  return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof(v)) == 0;
}

bool SetUnacknowledgedTimeout(int fd, unsigned milliseconds) {
  return setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &milliseconds, sizeof(milliseconds)) == 0;
}

bool SetReuseAddress(int fd, bool on) {
  int v = on ? 1 : 0;
  return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof(v)) == 0;
}

bool StartConnect(int fd, uint32_t address_network_order, uint16_t port) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = address_network_order;
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || errno == EINPROGRESS;
}

int GetSocketError(int fd) {
  int error = 0;
  socklen_t len = sizeof(error);
  // Reading SO_ERROR also clears it, so the caller must keep the result: a second call would
  // report 0 for the same failure.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

bool BindAndListen(int fd, uint16_t port, int backlog, bool loopback_only) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  // Port 0 lets the system pick a free port, which LocalPort then reports.
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
  return bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 && listen(fd, backlog) == 0;
}

int Accept(int fd, uint32_t* peer_address_network_order, uint16_t* peer_port) {
  sockaddr_in sa;
  socklen_t len = sizeof(sa);
  int c;
  do {
    c = accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  } while (c < 0 && errno == EINTR);
  if (c < 0) return kInvalidSocket;
  if (peer_address_network_order) *peer_address_network_order = sa.sin_addr.s_addr;
  if (peer_port) *peer_port = ntohs(sa.sin_port);
  return c;
}

uint16_t LocalPort(int fd) {
  sockaddr_in sa;
  socklen_t len = sizeof(sa);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

long Send(int fd, const void* data, size_t n) {
  ssize_t rc;
  do {
    rc = send(fd, data, n, MSG_NOSIGNAL);
  } while (rc < 0 && errno == EINTR);
  // Must test errno before anything else can change it. A full send buffer becomes 0, so the
  // caller keeps its data and waits for writability.
  if (rc < 0) return IsWouldBlock(errno) ? 0 : -1;
  return static_cast<long>(rc);
}

long Receive(int fd, void* data, size_t n) {
  ssize_t rc;
  do {
    rc = recv(fd, data, n, 0);
  } while (rc < 0 && errno == EINTR);
  return static_cast<long>(rc);
}

bool CreateWakePair(int* read_end, int* write_end) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
    *read_end = *write_end = kInvalidSocket;
    return false;
  }
  *read_end = fds[0];
  *write_end = fds[1];
  return true;
}

int Poll(struct pollfd* fds, size_t count, int timeout_ms) {
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int remaining = timeout_ms;
  for (;;) {
    int rc = poll(fds, count, remaining);
    if (rc >= 0 || errno != EINTR) return rc;
    // A negative timeout waits without limit, so there is no remaining time to work out.
    if (timeout_ms < 0) continue;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s gives 1000 - 800
    // = 200 ms. With a timeout of 500 ms the next poll then waits 300.
    long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeout_ms) return 0;
    remaining = static_cast<int>(timeout_ms - elapsed);
  }
}

bool GetLocalHostName(char* buf, size_t size) {
  if (!buf || size == 0) return false;
  char name[256];
  if (gethostname(name, sizeof(name)) != 0) {
    buf[0] = 0;
    return false;
  }
  // gethostname need not terminate a name it had to cut, so the last byte is forced to zero before
  // the length is taken.
  name[sizeof(name) - 1] = 0;
  size_t n = strnlen(name, size - 1);
  memcpy(buf, name, n);
  buf[n] = 0;
  return true;
}

}  // namespace platform
