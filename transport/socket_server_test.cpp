/*
 * Checks the socket server over real loopback TCP connections. Most tests leave the server
 * unstarted and call its loop steps from the test thread, so what happens between two rounds can
 * be asserted exactly; the fixture near the end starts the server's thread and talks to it through
 * posted requests. Either way the results come back along two paths: TestServer records the event
 * operations under a mutex, and then the default operations post notifications and log items,
 * which OwnerQueue collects and sorts. The owner queue is declared before the server, since the
 * server posts to it until it is gone.
 */
#include "transport/socket_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log_item.h"
#include "foundation/monotonic_clock.h"
#include "foundation/parameters.h"
#include "platform/net_address.h"
#include "support/loopback_peer.h"
#include "support/trace_capture.h"
#include "support/wait.h"
#include "transport/message_queue_test_peer.h"
#include "transport/socket_server_test_peer.h"
#include "transport/tcp_socket_test_peer.h"

namespace {

// Notifications reach the owner as this base plus n, so a close (5) arrives as 261 and data (6) as
// 262. Requests to the server carry their small ids without the base.
constexpr uint32_t kBase = 256;
constexpr uint16_t kService = 7;

// Time in microseconds for the timer tests, where one timer period is 1000000. It is shared by the
// whole process, so a test that installs FakeClock sets it before it restarts the timer.
std::atomic<int64_t> g_clock{0};
int64_t FakeClock() { return g_clock.load(); }

std::string Dotted(uint32_t address) {
  char text[16];
  platform::FormatIPv4(address, text, sizeof(text));
  return text;
}

// The owner's queue: notifications and log items of the server.
class OwnerQueue : public CHWLMessageQueue {
 public:
  OwnerQueue() { Init(); }
  ~OwnerQueue() override { Drop(); }
  // Everything queued now, split into log items and notifications.
  void Collect() {
    // Takes messages until the queue gives none. A log item is unpacked into a value and its
    // message deleted here; the id is read first because CLogItem's constructor takes it, and
    // ReadObject goes on from the same cursor.
    while (CMessage* m = Get(false, 0)) {
      if (m->GetId() == CHWLMessageThread::kLogItemMessageId) {
        uint32_t id = 0;
        m->ReadUInt32(id);
        CLogItem item(id);
        ReadObject(*m, item);
        items.push_back(item);
        delete m;
      } else {
        // The vector takes over the message. Because it holds pointers, a message found earlier
        // stays at its address when later calls append more; it is freed by Drop.
        notifications.emplace_back(m);
      }
    }
  }
  // The first notification base + n collected so far (nullptr if none).
  CMessage* Find(uint32_t n) {
    // Finds the same message at each call, with its read cursor where the last reader left it. A
    // test therefore reads the body once, from the front, and keeps the values.
    for (auto& m : notifications)
      if (m->GetId() == kBase + n) return m.get();
    return nullptr;
  }
  size_t CountOf(uint32_t n) {
    size_t c = 0;
    for (auto& m : notifications) c += m->GetId() == kBase + n;
    return c;
  }
  bool HasItem(const std::string& label, const std::string& message) {
    for (auto& i : items)
      if (i.GetLabel() == label && i.GetMessage() == message) return true;
    return false;
  }
  void Drop() {
    // Collecting first also clears what is still in the queue, so nothing posted before this call
    // turns up later. Pointers obtained from Find are invalid afterwards.
    Collect();
    notifications.clear();
    items.clear();
  }

  std::vector<std::unique_ptr<CMessage>> notifications;
  std::vector<CLogItem> items;
};

// A server that records its events (and still posts the default
// notifications). Tests drive its loop steps directly when it is not
// started, or let its thread run.
class TestServer : public CHWLSocketServer {
 public:
  explicit TestServer(CBaseMessageQueue* owner, bool with_header = false)
      : CHWLSocketServer(owner, kService, kBase, with_header) {
    // Has to come before any StartListening, which is where the choice of address takes effect.
    SetListenLoopbackOnly(true);
  }
  // The thread must have ended before the mutex and the records below are destroyed, because the
  // overrides use them on the server's thread. Leaving it to the base destructor would be too
  // late: the members of this class are gone by then.
  ~TestServer() override { Stop(); }

  using CHWLSocketServer::CheckPendingConnects;
  using CHWLSocketServer::CheckSockets;
  using CHWLSocketServer::CheckTimer;
  using CHWLSocketServer::HandleMessage;
  using CHWLSocketServer::IsReadingHeld;
  using CHWLSocketServer::RestartTimer;
  using CHWLSocketServer::StartListening;
  using CHWLSocketServer::StopListening;

  // One turn of the loop without its idle sleep.
  void Turn() {
    // Connects come first, so a socket that has just finished connecting is in the map when the
    // same turn waits on the sockets. The result of CheckSockets, which advises an idle pause, is
    // ignored on purpose of speed in driven tests.
    CheckPendingConnects();
    CheckSockets();
  }

  std::vector<std::string> Events() {
    // Returns a copy made under the lock, so a test can compare the list while the server's thread
    // goes on recording.
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  size_t Count(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& e : events_) n += e == event;
    return n;
  }
  std::string Data(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An id without data yet gets an empty entry here, so a test can ask for a connection before
    // its first byte has come.
    return data_[id];
  }
  std::vector<uint64_t> Timers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_;
  }

 protected:
  void OnTryOpen(uint32_t id, uint32_t address, uint16_t port) override {
    // The event is recorded before the base posts the notification. A threaded test that has seen
    // the notification can therefore rely on the record being there; the other overrides keep the
    // same order.
    Record("tryopen " + std::to_string(id) + " " + Dotted(address));
    CHWLSocketServer::OnTryOpen(id, address, port);
  }
  void OnOpened(uint32_t id, uint32_t address, uint16_t port) override {
    Record("opened " + std::to_string(id));
    CHWLSocketServer::OnOpened(id, address, port);
  }
  void OnFailed(uint32_t id, uint32_t address, uint16_t port) override {
    Record("failed " + std::to_string(id) + " " + Dotted(address));
    CHWLSocketServer::OnFailed(id, address, port);
  }
  void OnClosed(uint32_t id) override {
    Record("closed " + std::to_string(id));
    CHWLSocketServer::OnClosed(id);
  }
  void OnData(uint32_t id, const uint8_t* bytes, size_t count) override {
    {
      // The inner block releases the mutex before the base operation posts to the owner, so no
      // lock of the test is held during the post.
      std::lock_guard<std::mutex> lock(mutex_);
      data_[id].append(reinterpret_cast<const char*>(bytes), count);
    }
    CHWLSocketServer::OnData(id, bytes, count);
  }
  void OnTimer(uint64_t now) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      timers_.push_back(now);
    }
    CHWLSocketServer::OnTimer(now);
  }
  void OnReadingHeld(bool held) override { Record(held ? "held" : "reading"); }

 private:
  void Record(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::map<uint32_t, std::string> data_;
  std::vector<uint64_t> timers_;
};

// Opens connection id on a server that is not started and drives it until
// the socket is in the map; the peer's end goes to *peer.
bool ConnectDriven(TestServer& server, LoopbackListener& listener, uint32_t id, int* peer) {
  // On success the connect has merely begun. The listener's side is accepted next, and then
  // CheckPendingConnects is repeated, because that step is what notices the finished connect and
  // moves the socket into the map. The caller closes *peer.
  if (!server.OpenConnection(id, LoopbackAddress(), listener.port())) return false;
  *peer = listener.Accept();
  return *peer >= 0 && WaitFor([&] {
    server.CheckPendingConnects();
    return CHWLSocketServerTestPeer::FindSocket(server, id) != nullptr;
  });
}

CMessage* BodyMessage(const std::string& body, uint32_t id = 0x30032) {
  // The caller gives the message away, to SendTo or in a posted request, and does not delete it.
  // The body is the bare bytes without a length in front, so a server that sends bodies only puts
  // exactly these bytes on the wire.
  CMessage* m = new CMessage(id, 3, 0, 0x01000042);
  m->WriteBytes(body.data(), body.size());
  return m;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The factor 131 is odd, so 256 neighbouring bytes take 256 different values; the second term
  // shifts the pattern by one every 977 bytes. Bytes 0 and 256 are both 0, but byte 1024 is 0 +
  // 1024 / 977 = 1, so blocks that are lost, repeated or swapped tend to show up in a comparison.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

CMessage* OpenRequest(uint32_t id, const char* host, uint16_t port) {
  CMessage* m = new CMessage(CHWLSocketServer::kRequestOpen, 0, 0, 0);
  // The order of the fields is the format of the open request: connection id, host as text, port.
  // The host travels unresolved, and the server looks it up when it handles the request.
  m->WriteUInt32(id).WriteCString(host).WriteUInt16(port);
  return m;
}

// Hands a request to the server's handler as a queue would: cursor rewound.
void Handle(TestServer& server, CMessage* request) {
  request->Rewind();
  // A null result means that the handler has dealt with the message, which holds for unknown ids
  // and short bodies too, so the tests do not delete it.
  EXPECT_EQ(server.HandleMessage(request), nullptr);
}

// ---- opening ---------------------------------------------------------------

TEST(SocketServer, AConnectToAClosedPortReportsTryOpenThenFailedAndTheSocketGoesAtTheNextCheck) {
  OwnerQueue owner;
  TestServer server(&owner);
  uint16_t port = ClosedLoopbackPort();
  // True although nobody listens on the port: the result tells that the connect was started, and
  // the refusal is found by a later check. OnTryOpen has already run inside this call.
  ASSERT_TRUE(server.OpenConnection(4, LoopbackAddress(), port));
  EXPECT_EQ(server.Events(), (std::vector<std::string>{"tryopen 4 127.0.0.1"}));
  ASSERT_TRUE(WaitFor([&] {
    server.CheckPendingConnects();
    return server.Count("failed 4 127.0.0.1") == 1;
  }));
  // Failing takes two checks. The one that finds the refusal reports it and leaves the entry in
  // the pending list, and the following one removes it. The wait above stops right after the
  // first, so one entry is still there.
  EXPECT_EQ(CHWLSocketServerTestPeer::GetPendingCount(server), 1u) << "deleted at the next check";
  server.CheckPendingConnects();
  EXPECT_EQ(CHWLSocketServerTestPeer::GetPendingCount(server), 0u);
  EXPECT_EQ(CHWLSocketServerTestPeer::GetSocketCount(server), 0u);
  owner.Collect();
  CMessage* failed = owner.Find(CHWLSocketServer::kNotifyFailed);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->GetDestinationService(), kService);
  uint32_t id = 0, address = 0;
  uint16_t p = 0;
  failed->ReadUInt32(id).ReadUInt32(address).ReadUInt16(p);
  // Covers the three reads above together: a body shorter than id, address and port would have set
  // the failure flag.
  EXPECT_FALSE(failed->HasFailed());
  EXPECT_EQ(id, 4u);
  EXPECT_EQ(address, LoopbackAddress());
  EXPECT_EQ(p, port);
  EXPECT_EQ(owner.CountOf(CHWLSocketServer::kNotifyOpened), 0u);
  EXPECT_TRUE(owner.HasItem("SLtryopen", "Try open connection (4, 127.0.0.1:" + std::to_string(port) + ")"));
  EXPECT_TRUE(owner.HasItem("SLfailed", "Connection failed (4, 127.0.0.1:" + std::to_string(port) + ")"));
}

TEST(SocketServer, AHostThatDoesNotResolveFailsTheOpeningAndNothingConnectsTo0000) {
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  Handle(server, OpenRequest(2, "", listener.port()));
  // Both events come from within the handler, with no round of the loop in between, and the
  // failure carries the address 0.0.0.0.
  EXPECT_EQ(server.Events(), (std::vector<std::string>{"tryopen 2 0.0.0.0", "failed 2 0.0.0.0"}));
  EXPECT_EQ(CHWLSocketServerTestPeer::GetPendingCount(server), 0u);
  owner.Collect();
  EXPECT_EQ(owner.CountOf(CHWLSocketServer::kNotifyFailed), 1u);
  EXPECT_TRUE(owner.HasItem("SLresolvefailed", "Host  does not resolve (2)"));
  // A direct opening with address 0 is refused before any socket exists.
  EXPECT_FALSE(server.OpenConnection(3, 0, listener.port()));
  EXPECT_EQ(CHWLSocketServerTestPeer::GetPendingCount(server), 0u);
  EXPECT_EQ(listener.Accept(50), -1) << "nothing connected";
  // The same request with a host that resolves opens the connection.
  Handle(server, OpenRequest(5, "127.0.0.1", listener.port()));
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(WaitFor([&] {
    server.CheckPendingConnects();
    return server.Count("opened 5") == 1;
  }));
  close(peer);
}

TEST(SocketServer, ARequestWithAShortBodyOrAnUnknownIdIsDroppedWithATraceLine) {
  TraceCapture trace;
  OwnerQueue owner;
  TestServer server(&owner);
  CMessage* shortOpen = new CMessage(CHWLSocketServer::kRequestOpen, 0, 0, 0);
  // The body ends after the id, so the host and the port are missing.
  shortOpen->WriteUInt32(1);
  Handle(server, shortOpen);
  // The destination 0x25 given here and the source 0x10 set below are the two numbers that the
  // trace line prints, in the order source to destination.
  CMessage* unknown = new CMessage(0x63, 0x25, 0, 0);
  unknown->SetSource(0x10, 0);
  Handle(server, unknown);
  // Stop's wake-up message (id 0, empty) is not a listen request.
  Handle(server, new CMessage(CHWLMessageThread::kWakeUpMessageId, 0, 0, 0));
  EXPECT_EQ(server.GetListeningPort(), 0);
  // The comparison is exact, so the wake-up message must leave no line of its own. It shares id 0
  // with the listen request, and its empty body is what tells the two apart.
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{"CHWLSocketServer: open request 0x00000003 with a short body dropped\r\n",
                                      "Message 0x00000063 not implemented (0x0010 -> 0x0025)!\r\n"}));
  EXPECT_TRUE(server.Events().empty());
}

// ---- sending ---------------------------------------------------------------

TEST(SocketServer, DataForASocketWhoseConnectIsPendingIsDropped) {
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  ASSERT_TRUE(server.OpenConnection(1, LoopbackAddress(), listener.port()));
  server.SendTo(1, BodyMessage("early"));  // not in the map yet: deleted
  server.SendTo(9, BodyMessage("nobody"));
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(WaitFor([&] {
    server.CheckPendingConnects();
    return CHWLSocketServerTestPeer::FindSocket(server, 1) != nullptr;
  }));
  // Shows that the early message was not kept aside for the moment when the connect completes: the
  // socket enters the map with an empty queue.
  EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 1)->GetQueuedBytes(), 0u);
  server.CheckSockets();
  EXPECT_EQ(ReadAvailable(peer), "");
  server.SendTo(1, BodyMessage("late"));
  ASSERT_TRUE(WaitFor([&] {
    server.Turn();
    return CHWLSocketServerTestPeer::FindSocket(server, 1)->GetQueuedBytes() == 0;
  }));
  EXPECT_EQ(ReadAtLeast(peer, 4, 2000), "late");
  close(peer);
}

// Flow control: while the owner's queue is over its high water no socket is
// read, so the peer is held back by TCP; once the queue drains below its low
// mark the queue wakes the loop and reading goes on. Every byte arrives, in
// order, and the queue never holds much more than its high mark.
TEST(SocketServer, ReadingWaitsWhileTheOwnersQueueIsOverItsHighWater) {
  // The stream of 2 MiB is 32 times the high mark of 64 KiB, so it cannot pass through the owner's
  // queue without the queue being drained on the way.
  const uint64_t kHigh = 64 << 10, kLow = 32 << 10;
  const size_t kBytes = 2 << 20;
  OwnerQueue owner;
  owner.SetFlowMarks(kHigh, kLow);
  TestServer server(&owner);
  LoopbackListener listener;
  int peer = -1;
  ASSERT_TRUE(ConnectDriven(server, listener, 3, &peer));
  const std::string sent = Pattern(kBytes);
  // Writing has a thread of its own because this one has to turn the loop and empty the owner's
  // queue while the peer is held back.
  std::thread writer([&] {
    size_t at = 0;
    // The accepted socket is non-blocking: TCP's push-back shows as a wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline lets the thread end by itself when the stream stalls; otherwise the join below
    // would wait without end.
    while (at < sent.size() && std::chrono::steady_clock::now() < deadline) {
      ssize_t n = send(peer, sent.data() + at, sent.size() - at, MSG_NOSIGNAL);
      if (n > 0) {
        // A send may take part of the rest, so the position moves on by what was taken.
        at += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      pollfd p = {peer, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  });
  std::string received;
  uint64_t peak = 0;
  size_t held_turns = 0;
  bool ok = WaitFor(
      [&] {
        server.Turn();
        // Measured right after the turn and before the application takes anything, when the queue
        // is at its fullest.
        peak = std::max(peak, CHWLMessageQueueTestPeer::GetAllocatedBytes(owner));
        // Three held turns are enough proof. Each of them may wait its full 200 ms, so checking at
        // every turn would make the test slow.
        if (server.IsReadingHeld() && held_turns < 3) {
          // Held: another turn reads nothing (and waits its whole round).
          ++held_turns;
          size_t before = server.Data(3).size();
          server.Turn();
          EXPECT_EQ(server.Data(3).size(), before);
        }
        // The application takes a little at a time.
        for (int i = 0; i < 4; ++i) {
          CMessage* m = owner.Get(false, 0);
          if (!m) break;
          if (m->GetId() == kBase + CHWLSocketServer::kNotifyData) {
            uint32_t id = 0, count = 0;
            m->ReadUInt32(id).ReadUInt32(count);
            // After id and count have been read, the cursor stands on the first payload byte, so
            // data plus position is where the count bytes begin.
            received.append(reinterpret_cast<const char*>(m->GetData() + m->GetPosition()), count);
          }
          delete m;
        }
        return received.size() >= kBytes;
      },
      std::chrono::milliseconds(30000));
  // Joined before the assertion, because a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the process.
  writer.join();
  ASSERT_TRUE(ok) << received.size();
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 2 MiB.
  EXPECT_TRUE(received == sent);
  EXPECT_GT(held_turns, 0u);
  // At most one read's notification beyond the mark (and a timer's).
  CMessage one(0, 0, 0, 0);
  // Builds the largest data notification, two 4-byte fields and 65536 bytes of data, to learn what
  // the queue accounts for it. The queue may pass its mark by one such message, as a read begun
  // below the mark is still delivered whole.
  one.WriteUInt32(3).WriteUInt32(0).WriteBytes(sent.data(), CHWLSocketServer::kReadSize);
  CMessage timer(0, 0, 0, 0);
  EXPECT_LE(peak, kHigh + CHWLMessageQueue::AllocatedSize(one) + CHWLMessageQueue::AllocatedSize(timer));
  size_t held = 0, reading = 0;
  for (const auto& e : server.Events()) {
    held += e == "held";
    reading += e == "reading";
  }
  EXPECT_GT(held, 0u);
  // The events alternate and begin with a hold, so the holds equal the resumptions or exceed them
  // by one when the test ends during a hold. With 5 holds, 4 or 5 resumptions are right.
  EXPECT_GE(reading + 1, held);
  EXPECT_LE(reading, held);
  close(peer);
}

// Outgoing sockets carry the unacknowledged-data timeout (a dead peer ends
// the connection), read back from the kernel.
TEST(SocketServer, OutgoingSocketsEndWhenTheirDataStaysUnacknowledged) {
  OwnerQueue owner;
  LoopbackListener listener;
  for (unsigned timeout : {0u, 30000u}) {
    TestServer server(&owner);
    // Set before the connection is opened, since the value applies to sockets made afterwards.
    // Each value gets a new server, so connection id 1 is free again.
    server.SetUnacknowledgedTimeout(timeout);
    int peer = -1;
    ASSERT_TRUE(ConnectDriven(server, listener, 1, &peer));
    // Starts at a value that neither case expects, so a call that wrote nothing could not pass for
    // the 0 of the first case.
    unsigned value = 12345;
    socklen_t size = sizeof(value);
    const int handle = CHWLSocketServerTestPeer::FindSocket(server, 1)->GetHandle();
    ASSERT_EQ(getsockopt(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, &value, &size), 0);
    EXPECT_EQ(value, timeout);
    close(peer);
  }
}

TEST(SocketServer, CloseCancelsAConnectStillInProgress) {
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  ASSERT_TRUE(server.OpenConnection(4, LoopbackAddress(), listener.port()));
  // No check has run since the opening, so the server still counts the socket as connecting even
  // if the kernel has finished the handshake. The close is reported inside this call, without a
  // round.
  EXPECT_TRUE(server.Close(4));
  EXPECT_EQ(server.Count("closed 4"), 1u);
  // The connect never comes through as opened, and the socket is gone.
  for (int i = 0; i < 5; ++i) server.Turn();
  EXPECT_EQ(server.Count("opened 4"), 0u);
  EXPECT_EQ(CHWLSocketServerTestPeer::GetPendingCount(server), 0u);
  EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 4), nullptr);
  // The id is unknown by now, neither connecting nor open, so there is nothing to close.
  EXPECT_FALSE(server.Close(4));
}

// A 1 MB message goes out in rounds of at most 5808 bytes, byte for byte,
// as body only or as header and body.
TEST(SocketServer, ABurstOfOneMegabyteGoesOutIn5808ByteRounds) {
  for (bool with_header : {false, true}) {
    SCOPED_TRACE(with_header ? "with header" : "body only");
    OwnerQueue owner;
    TestServer server(&owner, with_header);
    LoopbackListener listener;
    int peer = -1;
    ASSERT_TRUE(ConnectDriven(server, listener, 1, &peer));
    const std::string body = Pattern(1 << 20);
    CMessage* m = BodyMessage(body);
    m->SetRequestId(77);
    // The header is copied after the request id has been set and before SendTo, because the
    // message belongs to the server from then on.
    const std::string header(reinterpret_cast<const char*>(m->GetRawBuffer()), CRKBuffer::kHeaderSize);
    const size_t expected_size = body.size() + (with_header ? CRKBuffer::kHeaderSize : 0);
    server.SendTo(1, m);
    EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 1)->GetQueuedBytes(), expected_size);
    std::string received;
    size_t rounds = 0, largest = 0;
    ASSERT_TRUE(WaitFor([&] {
      // Reading the peer after each round keeps the rounds apart, so the size of each piece shows
      // how much one round wrote.
      server.CheckSockets();
      std::string got = ReadAvailable(peer);
      if (!got.empty()) ++rounds;
      largest = std::max(largest, got.size());
      received += got;
      return received.size() >= expected_size;
    }));
    EXPECT_LE(largest, CHWLSocketServer::kSendSize);
    // Rounded up: 1048576 bytes at 5808 a round fill 180 rounds and leave 3136 bytes, which makes
    // 181. It is a lower bound, since the socket may take less in a round or the peer may see the
    // bytes in smaller pieces.
    EXPECT_GE(rounds, (expected_size + CHWLSocketServer::kSendSize - 1) / CHWLSocketServer::kSendSize);
    ASSERT_EQ(received.size(), expected_size);
    EXPECT_TRUE(received == (with_header ? header + body : body)) << "bytes differ";
    EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 1)->GetQueuedBytes(), 0u);
    EXPECT_EQ(CHWLSocketTestPeer::GetQueuedBlocks(*CHWLSocketServerTestPeer::FindSocket(server, 1)), 0u);
    EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 1)->Sent().GetTotal(), expected_size);
    close(peer);
  }
}

TEST(SocketServer, CloseWithDataQueuedReportsClosedAtTheEndOfTheRoundAndSendsNothing) {
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  int peer = -1;
  ASSERT_TRUE(ConnectDriven(server, listener, 3, &peer));
  server.SendTo(3, BodyMessage(Pattern(100000)));
  // Only marks the socket: it stays in the map until the round below, which removes it before any
  // of the 100000 queued bytes are written.
  EXPECT_TRUE(server.Close(3));
  EXPECT_FALSE(server.Close(4));
  server.CheckSockets();
  EXPECT_EQ(server.Count("closed 3"), 1u);
  EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 3), nullptr);
  size_t bytes = 0;
  EXPECT_TRUE(WaitClosed(peer, 2000, &bytes));
  EXPECT_EQ(bytes, 0u);
  owner.Collect();
  CMessage* closed = owner.Find(CHWLSocketServer::kNotifyClosed);
  ASSERT_NE(closed, nullptr);
  uint32_t id = 0;
  closed->ReadUInt32(id);
  EXPECT_EQ(id, 3u);
  // Its item is of level 4, above the thread's level 3: not written.
  for (auto& i : owner.items) EXPECT_NE(i.GetLabel(), "SLclosed");
  close(peer);
}

TEST(SocketServer, AnIdleClosedSocketGoesInTheNextRoundAndItsItemShowsTheHandleInFourHexDigits) {
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  int peer = -1;
  ASSERT_TRUE(ConnectDriven(server, listener, 6, &peer));
  // Has to be read now, because the socket object is deleted in the round that closes it.
  int handle = CHWLSocketServerTestPeer::FindSocket(server, 6)->GetHandle();
  server.Close(6);
  // Nothing else happens in this round, yet the closed socket goes in it.
  server.CheckSockets();
  EXPECT_EQ(server.Count("closed 6"), 1u);
  EXPECT_EQ(CHWLSocketServerTestPeer::GetSocketCount(server), 0u);
  owner.Collect();
  char expected[64];
  // The handle is padded to four upper-case hex digits, so handle 12 appears as 0x000C.
  snprintf(expected, sizeof(expected), "Closing and removing socket (6, Handle = 0x%04X).",
           static_cast<unsigned>(handle));
  ASSERT_TRUE(owner.HasItem("socketclose", expected));
  for (auto& i : owner.items) {
    if (i.GetLabel() == "socketclose") {
      EXPECT_EQ(i.GetUserField(), static_cast<uint64_t>(handle));
    }
  }
  close(peer);
}

// ---- the watched sets --------------------------------------------------------

// No fixed limit of watched handles (the original platform's sets held 64):
// every outgoing socket opens, is read and is written.
TEST(SocketServer, ManyOutgoingSocketsAllOpenAndFlow) {
  OwnerQueue owner;
  TestServer server(&owner);
  ASSERT_TRUE(CHWLSocketServerTestPeer::HasWakePair(server));
  server.SetLogClosingSockets(false);
  LoopbackListener listener(128);
  const uint32_t kCount = 200;
  std::vector<int> peers;
  for (uint32_t id = 0; id < kCount; ++id) {
    ASSERT_TRUE(server.OpenConnection(id, LoopbackAddress(), listener.port()));
    // Each connection is accepted before the next one is opened, so the listener's backlog does
    // not fill up however many connections there are.
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    peers.push_back(peer);
  }
  ASSERT_TRUE(WaitFor([&] {
    server.CheckPendingConnects();
    return CHWLSocketServerTestPeer::GetSocketCount(server) == kCount;
  }));
  EXPECT_EQ(CHWLSocketServerTestPeer::GetPendingCount(server), 0u);
  // With start position 0, rfind gives 0 just when the text begins with the prefix, so this
  // asserts that no event is a failure.
  for (const auto& e : server.Events()) EXPECT_NE(e.rfind("failed ", 0), 0u) << e;
  // Each peer sends its number and gets it back from the server.
  for (uint32_t id = 0; id < kCount; ++id) {
    // The text differs per connection, so bytes delivered under the wrong id are noticed:
    // connection 17 has to yield 17.
    std::string text = std::to_string(id);
    ASSERT_EQ(send(peers[id], text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  ASSERT_TRUE(WaitFor([&] {
    server.Turn();
    for (uint32_t id = 0; id < kCount; ++id)
      if (server.Data(id) != std::to_string(id)) return false;
    return true;
  }));
  for (uint32_t id = 0; id < kCount; ++id) server.SendTo(id, BodyMessage(std::to_string(id)));
  ASSERT_TRUE(WaitFor([&] {
    server.Turn();
    for (uint32_t id = 0; id < kCount; ++id)
      if (CHWLSocketServerTestPeer::FindSocket(server, id)->GetQueuedBytes() > 0) return false;
    return true;
  }));
  for (uint32_t id = 0; id < kCount; ++id) {
    std::string text = std::to_string(id);
    EXPECT_EQ(ReadAtLeast(peers[id], text.size(), 5000), text) << id;
  }
  for (int peer : peers) close(peer);
}

TEST(SocketServer, ASecondSocketUnderALiveConnectionIdFails) {
  TraceCapture trace;
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  int first = -1;
  ASSERT_TRUE(ConnectDriven(server, listener, 5, &first));
  // Starts without complaint although id 5 is in use. The clash is found when the connect
  // completes, which is why the listener gets to accept it and the failure comes from a later
  // check.
  ASSERT_TRUE(server.OpenConnection(5, LoopbackAddress(), listener.port()));
  int second = listener.Accept();
  ASSERT_TRUE(WaitFor([&] {
    server.CheckPendingConnects();
    return server.Count("failed 5 127.0.0.1") == 1;
  }));
  EXPECT_TRUE(trace.Contains("connection 5 is open already"));
  EXPECT_EQ(server.Count("opened 5"), 1u);
  EXPECT_EQ(CHWLSocketServerTestPeer::GetSocketCount(server), 1u);
  // The first connection still works.
  server.SendTo(5, BodyMessage("still here"));
  ASSERT_TRUE(WaitFor([&] {
    server.Turn();
    return CHWLSocketServerTestPeer::FindSocket(server, 5)->GetQueuedBytes() == 0;
  }));
  EXPECT_EQ(ReadAtLeast(first, 10, 2000), "still here");
  // The refused connection must be closed on the server's side too; otherwise its peer would hang
  // on an open socket.
  EXPECT_TRUE(WaitClosed(second, 2000));
  close(first);
  close(second);
}

// ---- the wake pair -----------------------------------------------------------

TEST(SocketServer, EveryPostWritesOneWakeByteAndEachRoundReadsOne) {
  OwnerQueue owner;
  TestServer server(&owner);
  server.StartListening(0);  // something to wait on: each round waits up to 200 ms
  ASSERT_NE(server.GetListeningPort(), 0);
  for (int i = 0; i < 3; ++i) server.Post(new CMessage(8, 0, 0, 0));  // not running: deleted, but wakes
  auto timed = [&] {
    auto start = std::chrono::steady_clock::now();
    server.CheckSockets();
    return std::chrono::steady_clock::now() - start;
  };
  // Three bytes are waiting and each round reads one, so three rounds return at once and the
  // fourth finds none and waits. The limits of 100 and 150 ms leave slack on both sides between no
  // wait and the full 200 ms.
  for (int i = 0; i < 3; ++i) EXPECT_LT(timed(), std::chrono::milliseconds(100)) << "round " << i;
  EXPECT_GE(timed(), std::chrono::milliseconds(150)) << "no byte left: the full wait";
}

// ---- the timer -----------------------------------------------------------------

TEST(SocketServer, TheTimerStaysOnWholeSecondsFromItsOriginAndRealignsAfterAJumpBack) {
  OwnerQueue owner;
  TestServer server(&owner);
  // The clock is replaced before RestartTimer, which takes the origin from it.
  server.SetMonotonicSource(&FakeClock);
  const int64_t t0 = 5000000;
  g_clock = t0;
  server.RestartTimer();
  struct Step {
    int64_t at;  // from t0
    bool fires;
  };
  // The times are offsets from t0. A firing at 1300000 does not move the grid: the next one is due
  // at 2000000, not 2300000. The step back to 500000 lies before the last firing, so it fires and
  // becomes the origin, and the next are due at 1500000 and 2500000.
  const Step steps[] = {
      {0, true},                          // the first check fires at once
      {999999, false},  {1300000, true},  // a late round: the next deadline is still t0 + 2 s
      {1999999, false}, {2000000, true},
      {2999999, false}, {500000, true},   // the clock went back: fires at once, new origin
      {1499999, false}, {1500000, true},  // a whole second from the new origin
      {2400000, false}, {2500000, true},
  };
  size_t expected = 0;
  for (const Step& s : steps) {
    g_clock = t0 + s.at;
    server.CheckTimer();
    expected += s.fires;
    ASSERT_EQ(server.Timers().size(), expected) << "at +" << s.at;
    if (s.fires) {
      // The operation receives the clock's reading and not the deadline: the late round at
      // +1300000 reports 6300000.
      EXPECT_EQ(server.Timers().back(), static_cast<uint64_t>(t0 + s.at));
    }
  }
  owner.Collect();
  // The last tick in the text is that of the last firing, 7000000, and not that of the quiet check
  // at +2999999 just before the jump.
  EXPECT_TRUE(
      owner.HasItem("SLtimer", "Unexpected jump of tick-count, Last-tick-count: " + std::to_string(t0 + 2000000) +
                                   ", Tick-count: " + std::to_string(t0 + 500000)));
  EXPECT_EQ(owner.CountOf(CHWLSocketServer::kNotifyTimer), expected);
  CMessage* timer = owner.Find(CHWLSocketServer::kNotifyTimer);
  uint64_t now = 0;
  timer->ReadUInt64(now);
  EXPECT_EQ(now, static_cast<uint64_t>(t0));
}

TEST(SocketServer, TheTimerSamplesTheMetersOfEverySocket) {
  OwnerQueue owner;
  TestServer server(&owner);
  server.SetMonotonicSource(&FakeClock);
  g_clock = 10000000;
  server.RestartTimer();
  LoopbackListener listener;
  int peer = -1;
  ASSERT_TRUE(ConnectDriven(server, listener, 1, &peer));
  server.CheckTimer();  // first sample at 10 s
  ASSERT_EQ(send(peer, "0123456789", 10, 0), 10);
  ASSERT_TRUE(WaitFor([&] {
    server.CheckSockets();
    return server.Data(1).size() == 10;
  }));
  g_clock = 11000000;
  server.CheckTimer();
  EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 1)->Received().GetTotal(), 10u);
  // Ten bytes are 80 bits, and 80000000 / 11000000 gives 7 in whole numbers. The divisor is the
  // clock's full reading of 11 s.
  EXPECT_EQ(CHWLSocketServerTestPeer::FindSocket(server, 1)->Received().GetRate(), 10 * 8 * 1000000 / 11000000);
  close(peer);
}

// ---- statistics ----------------------------------------------------------------

TEST(SocketServer, StatisticsCarryOneParameterSetPerSocket) {
  OwnerQueue owner;
  TestServer server(&owner);
  LoopbackListener listener;
  int peer = -1;
  ASSERT_TRUE(ConnectDriven(server, listener, 12, &peer));
  server.StartListening(0);
  uint16_t listening = server.GetListeningPort();
  ASSERT_EQ(send(peer, "abc", 3, 0), 3);
  ASSERT_TRUE(WaitFor([&] {
    server.CheckSockets();
    return server.Data(12) == "abc";
  }));
  Handle(server, new CMessage(CHWLSocketServer::kRequestStatistics, 0, 0, 0));
  owner.Collect();
  CMessage* stats = owner.Find(CHWLSocketServer::kNotifyStatistics);
  ASSERT_NE(stats, nullptr);
  uint16_t port = 0;
  uint32_t n = 0;
  // The body begins with the listening port and the number of sets, and the sets follow one after
  // another.
  stats->ReadUInt16(port).ReadUInt32(n);
  EXPECT_EQ(port, listening);
  // One, although the server is listening as well: the listening socket has no set of its own.
  ASSERT_EQ(n, 1u);
  CParameters set;
  // The flag true selects reading, so the set is filled from the message.
  set.SerializeBinary(*stats, true);
  EXPECT_FALSE(stats->HasFailed());
  EXPECT_EQ(stats->GetRemaining(), 0u);
  char fd[16];
  snprintf(fd, sizeof(fd), "0x%04X",
           static_cast<unsigned>(CHWLSocketServerTestPeer::FindSocket(server, 12)->GetHandle()));
  EXPECT_EQ(set.GetValue("connectionid"), "12");
  EXPECT_EQ(set.GetValue("socketfd"), fd);
  EXPECT_EQ(set.GetValue("remoteip"), "127.0.0.1");
  // For an outgoing connection this is the port that was connected to, so it differs from the
  // server's own listening port at the head of the body.
  EXPECT_EQ(set.GetValue("port"), std::to_string(listener.port()));
  EXPECT_EQ(set.GetValue("queuedbytes"), "0");
  EXPECT_EQ(set.GetValue("recv_total"), "3");
  EXPECT_EQ(set.GetValue("sent_total"), "0");
  EXPECT_TRUE(set.HasKey("recv_baudrate"));
  EXPECT_TRUE(set.HasKey("sent_baudrate"));
  close(peer);
}

// ---- listening and accepting -----------------------------------------------------

TEST(SocketServer, ListeningAcceptsWithoutAFixedLimit) {
  OwnerQueue owner;
  TestServer server(&owner);
  server.SetLogClosingSockets(false);
  // Port 0 lets the system pick a free port, which GetListeningPort then reports.
  server.StartListening(0);
  uint16_t port = server.GetListeningPort();
  ASSERT_NE(port, 0);
  // A second request while listening is refused and leaves the first listener as it is; the log
  // items below name the same port for both.
  server.StartListening(0);
  owner.Collect();
  EXPECT_TRUE(owner.HasItem("SLlistensuccess", "Starting to listen on port " + std::to_string(port)));
  EXPECT_TRUE(owner.HasItem("SLlistenfailed", "Already listening on port " + std::to_string(port)));
  // Far more than the 64 handles of the original platform's sets. Each
  // client is taken before the next connects (the backlog is 10).
  const size_t kClients = 150;
  std::vector<int> clients;
  for (size_t i = 0; i < kClients; ++i) {
    int c = ConnectLoopback(port);
    ASSERT_GE(c, 0);
    clients.push_back(c);
    ASSERT_TRUE(WaitFor([&] {
      server.CheckSockets();
      return CHWLSocketServerTestPeer::GetAcceptedCount(server) == i + 1;
    }));
  }
  EXPECT_EQ(CHWLSocketServerTestPeer::GetSocketCount(server), kClients);
  owner.Collect();
  EXPECT_EQ(owner.CountOf(CHWLSocketServer::kNotifyAccepted), kClients);
  for (auto& i : owner.items) EXPECT_NE(i.GetLabel(), "SLacceptfailed");
  // Ids count up from 0; the notification names the listening port.
  CMessage* accepted = owner.Find(CHWLSocketServer::kNotifyAccepted);
  // Starts at 9 because the expected id is 0, which a read that delivered nothing would otherwise
  // seem to confirm.
  uint32_t id = 9, address = 0;
  uint16_t p = 0;
  accepted->ReadUInt32(id).ReadUInt32(address).ReadUInt16(p);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(address, LoopbackAddress());
  EXPECT_EQ(p, port);
  // Every one of them is read: the last accepted as the first.
  ASSERT_EQ(send(clients.back(), "z", 1, MSG_NOSIGNAL), 1);
  ASSERT_EQ(send(clients.front(), "a", 1, MSG_NOSIGNAL), 1);
  EXPECT_TRUE(WaitFor([&] {
    server.CheckSockets();
    // Each client was accepted before the next one connected, so the ids follow the order of the
    // clients, and the last of the 150 has id 149.
    return server.Data(kClients - 1) == "z" && server.Data(0) == "a";
  }));
  server.StopListening();
  EXPECT_EQ(server.GetListeningPort(), 0);
  owner.Collect();
  EXPECT_TRUE(owner.HasItem("SLlistenstopped", "Stopped listening on port " + std::to_string(port)));
  for (int c : clients) close(c);
}

// ---- the server's own thread, on the real TCP stack ------------------------------

class SocketServerThreaded : public ::testing::Test {
 protected:
  // Waits for notification base + n.
  CMessage* WaitNotification(uint32_t n, size_t count = 1) {
    // Each try counts again from the first notification kept, so count 2 means the second since
    // the last Drop and not a further one. The pointer belongs to owner_; it is null when the time
    // runs out.
    CMessage* found = nullptr;
    WaitFor([&] {
      owner_.Collect();
      size_t seen = 0;
      for (auto& m : owner_.notifications)
        if (m->GetId() == kBase + n && ++seen == count) found = m.get();
      return found != nullptr;
    });
    return found;
  }
  void Request(CMessage* m) { server_.Post(m); }
  void Open(uint32_t id, uint16_t port) { Request(OpenRequest(id, "127.0.0.1", port)); }
  void SendBytes(uint32_t id, const std::string& bytes) {
    CMessage* m = BodyMessage(bytes);
    // The message's own id is saved as the inner id before SetId replaces it with the send
    // request's. The connection id goes into the header as well, so the body stays the bare
    // payload.
    m->SetInnerId(m->GetId());
    m->SetConnectionId(id);
    m->SetId(CHWLSocketServer::kRequestSend);
    Request(m);
  }

  // Members are destroyed in reverse order, so the server and its thread end while the queue they
  // post to still exists.
  OwnerQueue owner_;
  TestServer server_{&owner_};
};

TEST_F(SocketServerThreaded, APeerThatResetsClosesTheConnection) {
  LoopbackListener listener;
  ASSERT_TRUE(server_.Start());
  Open(1, listener.port());
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyOpened), nullptr);
  // This also closes the peer's handle, so the test does not close it again.
  ResetAndClose(peer);
  CMessage* closed = WaitNotification(CHWLSocketServer::kNotifyClosed);
  ASSERT_NE(closed, nullptr);
  uint32_t id = 9;
  closed->ReadUInt32(id);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(server_.Count("closed 1"), 1u);
}

TEST_F(SocketServerThreaded, APeerThatHalfClosesDeliversItsBytesThenTheClose) {
  LoopbackListener listener;
  ASSERT_TRUE(server_.Start());
  Open(2, listener.port());
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyOpened), nullptr);
  ASSERT_EQ(send(peer, "last words", 10, 0), 10);
  // Ends the peer's sending direction alone. The bytes sent before it are still delivered, and the
  // server takes the end of the stream as the end of the connection.
  ASSERT_EQ(shutdown(peer, SHUT_WR), 0);
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyClosed), nullptr);
  EXPECT_EQ(server_.Data(2), "last words");
  // Data notifications carry id, count and the bytes, before the close.
  std::string carried;
  bool data_before_close = false;
  // The notifications are kept in the order of arrival, so stopping at the close proves that the
  // data came before it. The bytes are joined because TCP may deliver them in several reads.
  for (auto& m : owner_.notifications) {
    if (m->GetId() == kBase + CHWLSocketServer::kNotifyClosed) break;
    if (m->GetId() != kBase + CHWLSocketServer::kNotifyData) continue;
    uint32_t id = 0, count = 0;
    m->ReadUInt32(id).ReadUInt32(count);
    EXPECT_EQ(id, 2u);
    ASSERT_EQ(count, m->GetRemaining());
    carried.append(reinterpret_cast<const char*>(m->GetData() + m->GetPosition()), count);
    data_before_close = true;
  }
  EXPECT_TRUE(data_before_close);
  EXPECT_EQ(carried, "last words");
  close(peer);
}

// A peer that never reads: the queue stays, the loop keeps serving requests
// and the timer, and a close ends it without sending the rest.
TEST_F(SocketServerThreaded, APeerThatStallsDoesNotHoldTheLoop) {
  LoopbackListener listener;
  ASSERT_TRUE(server_.Start());
  Open(3, listener.port());
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyOpened), nullptr);
  // More than the kernel's buffers on both ends are expected to take; the test needs a part of it
  // to remain in the server's own queue.
  const size_t kBytes = 16 << 20;
  SendBytes(3, Pattern(kBytes));
  // Statistics answer while the bytes wait, showing them queued.
  bool stalled = WaitFor([&] {
    // An answer is a snapshot, so each try asks again until one shows the stalled state.
    Request(new CMessage(CHWLSocketServer::kRequestStatistics, 0, 0, 0));
    CMessage* stats = nullptr;
    WaitFor([&] {
      owner_.Collect();
      stats = owner_.Find(CHWLSocketServer::kNotifyStatistics);
      return stats != nullptr;
    });
    if (!stats) return false;
    uint16_t port;
    uint32_t n;
    stats->ReadUInt16(port).ReadUInt32(n);
    CParameters set;
    set.SerializeBinary(*stats, true);
    uint64_t queued = std::stoull(set.GetValue("queuedbytes"));
    uint64_t sent = std::stoull(set.GetValue("sent_total"));
    // The values have been copied out by now. Without the Drop, Find would return this same answer
    // at the next try.
    owner_.Drop();
    // No byte is unaccounted for: what the socket has taken and what still waits add up to the
    // whole message.
    return n == 1 && queued > 0 && sent > 0 && queued + sent == kBytes;
  });
  EXPECT_TRUE(stalled);
  Request([] {
    CMessage* m = new CMessage(CHWLSocketServer::kRequestClose, 0, 0, 0);
    m->WriteUInt32(3);
    return m;
  }());
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyClosed), nullptr);
  size_t bytes = 0;
  EXPECT_TRUE(WaitClosed(peer, 5000, &bytes));
  // The peer still receives what the kernel had taken, but the rest of the queue was discarded
  // with the socket.
  EXPECT_LT(bytes, kBytes);
  close(peer);
}

TEST_F(SocketServerThreaded, AListenerAcceptsAndPassesTheBytesOn) {
  ASSERT_TRUE(server_.Start());
  CMessage* listen = new CMessage(CHWLSocketServer::kRequestListen, 0, 0, 0);
  listen->WriteUInt16(0);
  Request(listen);
  // The port is an atomic value set on the server's thread, so this thread may poll it while it
  // waits for the request to be handled.
  ASSERT_TRUE(WaitFor([&] { return server_.GetListeningPort() != 0; }));
  int client = ConnectLoopback(server_.GetListeningPort());
  ASSERT_GE(client, 0);
  CMessage* accepted = WaitNotification(CHWLSocketServer::kNotifyAccepted);
  ASSERT_NE(accepted, nullptr);
  uint32_t id = 9;
  accepted->ReadUInt32(id);
  EXPECT_EQ(id, 0u);
  ASSERT_EQ(send(client, "ping", 4, 0), 4);
  ASSERT_TRUE(WaitFor([&] { return server_.Data(0) == "ping"; }));
  SendBytes(0, "pong");
  EXPECT_EQ(ReadAtLeast(client, 4, 5000), "pong");
  close(client);
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyClosed), nullptr);
  // The timer fired at once after the start.
  EXPECT_GE(owner_.CountOf(CHWLSocketServer::kNotifyTimer), 1u);
}

TEST_F(SocketServerThreaded, ARefusedPortReportsTheFailureAndStopEndsTheThread) {
  ASSERT_TRUE(server_.Start());
  Open(8, ClosedLoopbackPort());
  ASSERT_NE(WaitNotification(CHWLSocketServer::kNotifyFailed), nullptr);
  // The exact list also shows that a refused connection reports neither an opening nor a close.
  EXPECT_EQ(server_.Events(), (std::vector<std::string>{"tryopen 8 127.0.0.1", "failed 8 127.0.0.1"}));
  auto start = std::chrono::steady_clock::now();
  // The destructor calls Stop a second time, so stopping a server that has already ended has to do
  // no harm.
  server_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the wake byte cuts the wait";
  EXPECT_FALSE(server_.IsRunning());
}

}  // namespace
