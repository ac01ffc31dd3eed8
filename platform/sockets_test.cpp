/*
 * Runs the socket helpers against real loopback connections and a real wake pair. The connection
 * tests follow the order a client needs: non-blocking mode, connect, wait for writability, then
 * the socket error. Servers bind to port 0 and ask for the port they got, so no fixed port has to
 * be free.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Waits (bounded) until fd is writable, as the connect check does.
bool WaitWritable(int fd) {
  pollfd p = {fd, POLLOUT, 0};
  // A result of 1 means that poll reported something for fd, which includes an error or hang-up; a
  // refused connect therefore ends the wait too, and GetSocketError has to tell the outcomes
  // apart.
  return platform::Poll(&p, 1, 5000) == 1;
}

TEST(Sockets, ConnectToAClosedPortFailsThroughSoError) {
  // A port that was just free: bind, learn it, close.
  int probe = platform::CreateTcpSocket();
  ASSERT_TRUE(platform::BindAndListen(probe, 0, 1, true));
  uint16_t port = platform::LocalPort(probe);
  platform::CloseSocket(probe);
  int fd = platform::CreateTcpSocket();
  ASSERT_TRUE(platform::SetNonBlocking(fd));
  // Success here only means that the connect has begun; the refusal shows up later in SO_ERROR.
  ASSERT_TRUE(platform::StartConnect(fd, kLoopback, port));
  ASSERT_TRUE(WaitWritable(fd));
  EXPECT_EQ(platform::GetSocketError(fd), ECONNREFUSED);
  platform::CloseSocket(fd);
}

TEST(Sockets, ConnectAcceptSendReceive) {
  int server = platform::CreateTcpSocket();
  ASSERT_TRUE(platform::SetReuseAddress(server, true));
  ASSERT_TRUE(platform::BindAndListen(server, 0, 10, true));
  uint16_t port = platform::LocalPort(server);
  ASSERT_NE(port, 0);
  int client = platform::CreateTcpSocket();
  ASSERT_TRUE(platform::SetNonBlocking(client));
  ASSERT_TRUE(platform::StartConnect(client, kLoopback, port));
  ASSERT_TRUE(WaitWritable(client));
  EXPECT_EQ(platform::GetSocketError(client), 0);
  EXPECT_TRUE(platform::SetKeepAlive(client, false));
  EXPECT_TRUE(platform::SetLinger(client, false, 0));
  EXPECT_TRUE(platform::SetNoDelay(client, true));
  uint32_t peer = 0;
  uint16_t peer_port = 0;
  // The server socket is blocking, but the client is already connected, so a connection is waiting
  // in the queue.
  int accepted = platform::Accept(server, &peer, &peer_port);
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(peer, kLoopback);
  EXPECT_EQ(platform::Send(client, "hello", 5), 5);
  char buf[16];
  EXPECT_EQ(platform::Receive(accepted, buf, sizeof(buf)), 5);
  EXPECT_EQ(0, memcmp(buf, "hello", 5));
  // Nothing to read on a non-blocking socket: would block, not an error.
  EXPECT_EQ(platform::Receive(client, buf, sizeof(buf)), -1);
  EXPECT_TRUE(platform::IsWouldBlock(platform::LastSocketError()));
  // A send to a peer that has gone never raises SIGPIPE.
  platform::CloseSocket(accepted);
  long rc = 0;
  // The first sends may still succeed, because the kernel accepts the byte before the peer's reset
  // has come back. The loop goes on until a send fails, at most 100 times.
  for (int i = 0; i < 100 && rc >= 0; ++i) rc = platform::Send(client, "x", 1);
  EXPECT_EQ(rc, -1);
  platform::ShutdownAndClose(client);
  platform::CloseSocket(server);
}

TEST(Sockets, WakePairIsNonBlocking) {
  int r = -1, w = -1;
  ASSERT_TRUE(platform::CreateWakePair(&r, &w));
  char c = 1;
  EXPECT_EQ(platform::Send(w, &c, 1), 1);
  pollfd p = {r, POLLIN, 0};
  EXPECT_EQ(platform::Poll(&p, 1, 1000), 1);
  char buf[4];
  EXPECT_EQ(platform::Receive(r, buf, sizeof(buf)), 1);
  // The single byte has been taken, so a blocking socket would hang here; -1 with a would-block
  // error proves the mode.
  EXPECT_EQ(platform::Receive(r, buf, sizeof(buf)), -1);
  EXPECT_TRUE(platform::IsWouldBlock(platform::LastSocketError()));
  platform::CloseSocket(r);
  platform::CloseSocket(w);
}

TEST(Sockets, HostName) {
  char name[64];
  EXPECT_TRUE(platform::GetLocalHostName(name, sizeof(name)));
  EXPECT_GT(strlen(name), 0u);
  char tiny[3];
  EXPECT_TRUE(platform::GetLocalHostName(tiny, sizeof(tiny)));
  // Three bytes leave room for two characters and the terminator; a longer name is cut and still
  // counts as success.
  EXPECT_LE(strlen(tiny), 2u);
}

}  // namespace
