// Thin socket helpers in the shape the socket server expects of the original
// platform's socket library: TCP sockets that connect without blocking, whose
// connect outcome is read from SO_ERROR, sends that never raise SIGPIPE, a
// non-blocking wake pair, and poll() in place of select sets (a select set
// cannot hold descriptors of 1024 and above, which an application can easily
// have). Handles are plain descriptors; -1 means none. Any thread may call
// these on descriptors it owns.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kInvalidSocket = -1;

// The error of the last failed call on this thread (errno).
int LastSocketError();
bool IsWouldBlock(int error);

int CreateTcpSocket();
void CloseSocket(int fd);
// Shuts both directions, reads and drops what is still readable, closes.
void ShutdownAndClose(int fd);

bool SetNonBlocking(int fd);
bool SetKeepAlive(int fd, bool on);
bool SetLinger(int fd, bool on, int seconds);
bool SetNoDelay(int fd, bool on);
bool SetReuseAddress(int fd, bool on);
// Sent data that stays unacknowledged this long ends the connection (the
// next read or send fails with a timeout); 0: the system's retransmission
// limits alone.
bool SetUnacknowledgedTimeout(int fd, unsigned milliseconds);

// Starts a connect to an IPv4 address (network byte order) and port. True
// when it completed or is in progress; the outcome is then read with
// GetSocketError once the socket is writable.
bool StartConnect(int fd, uint32_t address_network_order, uint16_t port);
// SO_ERROR of the socket: 0 when connected, else the connect's error.
int GetSocketError(int fd);

// Bind to all local addresses (or loopback) at port and listen.
bool BindAndListen(int fd, uint16_t port, int backlog, bool loopback_only);
// Accepts one connection; the peer's IPv4 address in network byte order.
int Accept(int fd, uint32_t* peer_address_network_order, uint16_t* peer_port);
// The local port a socket is bound to (0 on failure).
uint16_t LocalPort(int fd);

// Returns the bytes sent, 0 when the call would block, -1 on any other error
// (LastSocketError tells which). Never raises SIGPIPE.
long Send(int fd, const void* data, size_t n);
// Returns the bytes read, 0 when the peer closed, -1 on error (would-block
// included: check IsWouldBlock(LastSocketError())).
long Receive(int fd, void* data, size_t n);

// A connected pair of non-blocking stream sockets: what is written to
// write_end becomes readable on read_end.
bool CreateWakePair(int* read_end, int* write_end);

// poll() with EINTR retried against the same overall timeout (ms, -1 none).
int Poll(struct pollfd* fds, size_t count, int timeout_ms);

// The host's name into buf (at most size - 1 characters); false when unknown.
bool GetLocalHostName(char* buf, size_t size);

}  // namespace platform
