/*
 * Plays a stream client's conversations with an appliance through to their end and checks what the
 * client asks of its owner on the way. A test takes the place of the socket server and the timer:
 * it makes a request, feeds frames through OnData, calls OnTimer with chosen times and announces
 * failed or closed sockets itself. FakeOwner answers the client's calls and records them, and
 * Harness joins the two and builds the appliance's frames. Nothing happens between two calls of a
 * test, so the recorded order of states and messages is exact.
 */
#include "transport/stream_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/monotonic_clock.h"
#include "support/trace_capture.h"
#include "transport/login_body.h"
#include "transport/stream_client_test_peer.h"

namespace {

// Records what the client asks of its stream-service thread. Opening a
// socket reports the opening at once, as the socket server does.
class FakeOwner : public CPFUStreamClientOwner {
 public:
  // Must be set before the first connect or verify request, because OpenSocket calls back through
  // it. Harness does so in its constructor; a test that builds its own client has to do it by
  // hand.
  CPFUStreamClient* client = nullptr;
  // The result of OpenSocket, given after OnTryOpen has already run. A refused opening therefore
  // still reports state 1 first.
  bool open_succeeds = true;
  bool reconnect_succeeds = true;
  int opens = 0, reconnects = 0, closes = 0;
  // The reported states in order, compared as plain numbers: 0 initial, 1 trying to connect, 2
  // connect failed, 3 trying to authenticate, 4 authentication failed, 5 streaming, 6 stopped
  // streaming, 7 auto-reconnect, 8 disconnect forced. A state the client enters without reporting
  // it does not show up here, so tests check GetState() as well.
  std::vector<uint32_t> states;
  std::vector<std::unique_ptr<CMessage>> sent, forwarded;
  // Runs parallel to sent only until a test clears sent; Streaming() clears that one and leaves
  // this, so the indexes no longer match afterwards.
  std::vector<uint32_t> sent_sessions;
  int verify_results = 0;
  std::vector<uint8_t> verify_record;
  std::string verify_host;
  int login_infos = 0, appliance_infos = 0, forced_closes = 0;
  std::vector<int64_t> clock;  // synchronised, offset, source, round trip of the last report
  std::vector<int64_t> leap;

  void SendToClient(uint32_t, uint32_t session, CMessage* m) override {
    sent_sessions.push_back(session);
    // The client gives the message away, so the unique_ptr is what frees it.
    sent.emplace_back(m);
  }
  void ForwardMessage(uint32_t, CMessage* m) override { forwarded.emplace_back(m); }
  bool OpenSocket(uint32_t, uint32_t, uint16_t port) override {
    EXPECT_EQ(port, kAppliancePort);
    ++opens;
    // Runs inside the client's own request, so state 1 is already reported when RequestConnect or
    // RequestVerify returns.
    client->OnTryOpen();
    return open_succeeds;
  }
  // Counts the closes the client asks for itself, and does not announce the closed socket: the
  // test calls OnSocketClosed when it wants that, and can look at the client in between. A close
  // that RequestClose leaves to its caller by returning true is not counted.
  void CloseSocket(uint32_t) override { ++closes; }
  // Unlike OpenSocket this does not report the opening, so a test can hold the client in the
  // pending phase and call OnTryOpen or OnConnectFailed later.
  bool Reconnect(uint32_t, const std::string&) override {
    ++reconnects;
    return reconnect_succeeds;
  }
  void NotifyVerifyResult(uint32_t, const std::string& host, const uint8_t* record) override {
    ++verify_results;
    verify_host = host;
    // A failed verify passes a null record and is kept as an empty vector; a successful one is
    // copied whole, 288 bytes.
    verify_record = record ? std::vector<uint8_t>(record, record + sizeof(qbx_appliance_t)) : std::vector<uint8_t>();
  }
  void NotifyClockSync(uint32_t, bool synced, int64_t offset, uint32_t source, int64_t rtt) override {
    clock = {synced, offset, source, rtt};
  }
  void NotifyLeapSeconds(uint32_t, int64_t w, int64_t b, int64_t a) override { leap = {w, b, a}; }
  void NotifyConnectionState(uint32_t, uint32_t state) override { states.push_back(state); }
  void NotifyLoginInfo(uint32_t, const uint8_t*) override { ++login_infos; }
  void NotifyApplianceInfo(uint32_t, const uint8_t*) override { ++appliance_infos; }
  void NotifyForcedClose(uint32_t, uint32_t, const std::string&) override { ++forced_closes; }

  std::vector<uint32_t> SentIds() const {
    std::vector<uint32_t> ids;
    for (const auto& m : sent) ids.push_back(m->GetId());
    return ids;
  }
};

// One client with its owner, and the frames an appliance sends it.
struct Harness {
  Harness() : client(7, "timing-app", &owner) { owner.client = &client; }

  // Delivers a frame as the appliance would send it.
  void Receive(uint32_t id, const std::function<void(CMessage&)>& body = {}, uint32_t version = kStreamProtocolVersion,
               uint32_t session = 0x1234) {
    CMessage m(id, 0, 0, version);
    m.SetSessionId(session);
    if (body) body(m);
    // The frame goes in as one piece, so splitting and joining of frames is not exercised here. A
    // failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(client.OnData(m.GetRawBuffer(), m.GetTotalLength()));
  }
  void Hello() {
    // The body is the appliance's name followed by its MAC address in a 64-bit value;
    // 0x112233445566 is traced as 11-22-33-44-55-66.
    Receive(kMsgHello, [](CMessage& m) { m.WriteString("appliance-1").WriteUInt64(0x112233445566ull); });
  }
  void LoginReply(bool accepted) {
    Receive(kMsgLogin, [accepted](CMessage& m) {
      // A refusal is this single byte. An acceptance goes on with a 32-bit value and the whole
      // login record, and a client that finds less than that treats the login as failed.
      m.WriteUInt8(accepted ? 1 : 0);
      if (accepted) {
        m.WriteUInt32(0);
        std::vector<uint8_t> record(kLoginRecordSize, 0);
        record[4] = 50;  // user level
        m.WriteBytes(record.data(), record.size());
      }
    });
  }
  void Streaming() {
    ASSERT_TRUE(client.RequestConnect("10.0.0.5", 0x0500000A, "race", "secret"));
    Hello();
    LoginReply(true);
    ASSERT_EQ(client.GetState(), VKR_CONNECTIONSTATE_STREAMING);
    // Drops what the login produced, so tests compare just what follows. The counters, such as
    // opens and login_infos, keep their values.
    owner.states.clear();
    owner.sent.clear();
  }

  // Declared before the client, which holds a pointer to it: members are destroyed in reverse
  // order, so the owner outlives the client.
  FakeOwner owner;
  CPFUStreamClient client;
};

// In microseconds, so 1000 s. The client's last tick starts at 0 and the period is 5 s, which
// makes a first OnTimer at this time an acting one.
const uint64_t kNow = 1000000000;  // tick times, well past the last tick

TEST(StreamClient, ConnectHelloLoginStreaming) {
  Harness h;
  TraceCapture trace;
  ASSERT_TRUE(h.client.RequestConnect("10.0.0.5", 0x0500000A, "race", "secret"));
  EXPECT_EQ(h.owner.opens, 1);
  h.Hello();
  EXPECT_EQ(h.client.GetSessionId(), 0x1234u);
  ASSERT_EQ(h.owner.SentIds(), std::vector<uint32_t>{kMsgLogin});
  // The body is scrambled in blocks of two 32-bit words, so its length has to be a multiple of 8
  // bytes.
  EXPECT_EQ(h.owner.sent[0]->GetLength() % 8, 0u);
  EXPECT_EQ(h.owner.sent_sessions[0], 0x1234u);
  EXPECT_EQ(h.owner.sent[0]->GetVersion(), kStreamProtocolVersion);
  EXPECT_EQ(h.owner.sent[0]->GetDestinationService(), kServiceStreamProtocol);
  h.LoginReply(true);
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(h.owner.login_infos, 1);
  // An accepted login makes the client ask for the appliance information and the leap-second data
  // at once, in this order and without waiting for a tick.
  EXPECT_EQ(h.owner.SentIds(), (std::vector<uint32_t>{kMsgLogin, kMsgApplianceInfo, kMsgLeapData}));
  EXPECT_TRUE(trace.Contains("[SDK] MAC-address     : 11-22-33-44-55-66\n"));
  EXPECT_TRUE(trace.Contains("[SDK] Protocol version: 1.0.10 (server)\n"));
  EXPECT_FALSE(trace.Contains("secret"));
  // The first acting tick comes right after the login.
  h.client.OnTimer(kNow, 100);
  EXPECT_EQ(h.owner.SentIds().back(), kMsgClock);
  // The status report goes out before the clock request within the same tick; other tests pick
  // messages by index and rely on that.
  EXPECT_EQ(h.owner.sent[h.owner.sent.size() - 2]->GetId(), kMsgStatus);
}

TEST(StreamClient, LoginBodyCarriesTheCredentials) {
  Harness h;
  ASSERT_TRUE(h.client.RequestConnect("10.0.0.5", 0x0500000A, "race", "secret"));
  h.Hello();
  CMessage& login = *h.owner.sent[0];
  // Unscramble the first half of the blocks with the build's key.
  std::vector<uint32_t> w(login.GetLength() / 4);
  memcpy(w.data(), login.GetData(), login.GetLength());
  const LoginScrambleKey& key = GetLoginScrambleKey();
  // i counts words and moves two at a time, up to half the word count. With 12 words it takes i =
  // 0, 2, 4, three of six blocks; with 10 words the limit is 5 and i = 0, 2, 4 again, so an odd
  // number of blocks has its middle one scrambled too. The blocks after that are plain and stay as
  // they are.
  for (uint32_t i = 0; i < w.size() / 2; i += 2) {
    // Undoing the rounds runs them backwards: sum starts at its value after eight rounds, 8 times
    // the step, and is back at 0 after the loop. z is restored before y because each restoring
    // line needs the other word as it was when that word was scrambled.
    uint32_t y = w[i], z = w[i + 1], sum = 0x9E3779B9u * 8;
    for (int c = 0; c < 8; ++c) {
      z -= ((y << 4) + key.k[2]) ^ (y + sum) ^ ((y >> 5) + key.k[3]);
      y -= ((z << 4) + key.k[0]) ^ (z + sum) ^ ((z >> 5) + key.k[1]);
      sum -= 0x9E3779B9u;
    }
    w[i] = y;
    w[i + 1] = z;
  }
  CRKBuffer b(0);
  b.WriteBytes(w.data(), w.size() * 4);
  // Writing left the position at the end; without the rewind the strings would be read from there.
  b.Rewind();
  std::string user, password, app;
  b.ReadString(user).ReadString(password).ReadString(app);
  EXPECT_EQ(user, "race");
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(app, "timing-app");
}

TEST(StreamClient, StallAndRecovery) {
  Harness h;
  h.Streaming();
  // Ticks at 0, 5 and 10 s after kNow, each due and none answered. The third one declares the
  // stall.
  for (int i = 0; i < 3; ++i) h.client.OnTimer(kNow + static_cast<uint64_t>(i) * 5000000, 0);
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_STOPPED_STREAMING);
  EXPECT_EQ(h.owner.states, std::vector<uint32_t>{6});
  // Stalled: clock requests go on, status reports stop.
  h.owner.sent.clear();
  h.client.OnTimer(kNow + 15000000, 0);
  EXPECT_EQ(h.owner.SentIds(), std::vector<uint32_t>{kMsgClock});
  // Any frame ends the stall.
  h.Receive(0x30032, {}, 0x01000042);
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{6, 5}));
  EXPECT_EQ(CPFUStreamClientTestPeer::GetUnansweredClockRequests(h.client), 0u);
  ASSERT_EQ(h.owner.forwarded.size(), 1u);
  EXPECT_EQ(h.owner.forwarded[0]->GetSourceService(), 3u);
}

TEST(StreamClient, TicksActOnlyEveryFiveSecondsAndTrackTheBacklog) {
  Harness h;
  h.Streaming();
  h.client.OnTimer(kNow, 10);
  h.client.OnTimer(kNow + 1000000, 500);  // not acting, but the backlog counts
  // One microsecond short of the period, so this tick sends nothing; the one at exactly 5000000
  // acts.
  h.client.OnTimer(kNow + 4999999, 20);
  EXPECT_EQ(h.owner.SentIds(), (std::vector<uint32_t>{kMsgStatus, kMsgClock}));
  h.client.OnTimer(kNow + 5000000, 30);
  ASSERT_EQ(h.owner.sent.size(), 4u);
  CMessage& status = *h.owner.sent[2];
  uint64_t queued, maximum;
  uint32_t cpu, memory;
  status.Rewind();
  status.ReadUInt64(queued).ReadUInt64(maximum).ReadUInt32(cpu).ReadUInt32(memory);
  EXPECT_EQ(queued, 30u);
  // The 500 was seen on the tick at 1 s, which sent nothing. The maximum is therefore updated
  // before the client decides whether a tick acts, while the queued value is that of the acting
  // tick, 30.
  EXPECT_EQ(maximum, 500u);
  EXPECT_LE(cpu, 100u);
  EXPECT_LE(memory, 100u);
  // The clock request: t, t + offset (0 before any reply), last round trip.
  CMessage& request = *h.owner.sent[3];
  uint64_t t, estimate, rtt;
  request.Rewind();
  request.ReadUInt64(t).ReadUInt64(estimate).ReadUInt64(rtt);
  EXPECT_EQ(t, kNow + 5000000);
  EXPECT_EQ(estimate, t);
  EXPECT_EQ(rtt, 0u);
}

TEST(StreamClient, ClockReplyGivesOffsetAndRoundTrip) {
  Harness h;
  h.Streaming();
  // Pretends the request left 400 microseconds ago. The reply echoes this time, and the client
  // takes the round trip from its own clock, so the result is 400 or slightly more.
  uint64_t sent_at = GetMonotonicMicroseconds() - 400;
  h.Receive(kMsgClock,
            [&](CMessage& m) { m.WriteUInt64(sent_at).WriteUInt64(0).WriteUInt64(5000000000ull).WriteUInt32(2); });
  ASSERT_EQ(h.owner.clock.size(), 4u);
  int64_t rtt = h.owner.clock[3];
  EXPECT_GE(rtt, 400);
  EXPECT_EQ(h.owner.clock[0], 1);
  // The appliance's time is taken to belong to the middle of the round trip. With a request sent
  // at 1000 and a round trip of 400, the middle is 1200 and the offset is 5000000000 - 1200.
  // Halving is an integer division, and the test has to round as the client does.
  EXPECT_EQ(h.owner.clock[1], 5000000000ll - rtt / 2 - static_cast<int64_t>(sent_at));
  EXPECT_EQ(h.owner.clock[2], 2);
  // A reply from the future gives a negative round trip and is accepted.
  uint64_t future = GetMonotonicMicroseconds() + 1000000000ull;
  h.Receive(kMsgClock, [&](CMessage& m) { m.WriteUInt64(future).WriteUInt64(0).WriteUInt64(7).WriteUInt32(0); });
  EXPECT_LT(h.owner.clock[3], 0);
}

TEST(StreamClient, SocketClosedByState) {
  // Each case brings a new client to a point of the conversation; reported holds what closing the
  // socket there adds, and final_state where the client ends. In the first two cases it ends in
  // the initial state although the failure, 2 or 4, is the last thing reported.
  struct Case {
    const char* what;
    std::function<void(Harness*)> reach;
    std::vector<uint32_t> reported;
    uint32_t final_state;
  } cases[] = {
      {"before the hello",
       [](Harness* t) { t->client.RequestConnect("h", 1, "u", "p"); },
       {2},
       VKR_CONNECTIONSTATE_INITIAL},
      {"before the login reply",
       [](Harness* t) {
         t->client.RequestConnect("h", 1, "u", "p");
         t->Hello();
       },
       {4},
       VKR_CONNECTIONSTATE_INITIAL},
      {"while streaming", [](Harness* t) { t->Streaming(); }, {7}, VKR_CONNECTIONSTATE_AUTO_RECONNECT},
      {"after a disconnect request",
       [](Harness* t) {
         t->Streaming();
         EXPECT_TRUE(t->client.RequestClose());
       },
       {0},
       VKR_CONNECTIONSTATE_INITIAL},
  };
  for (auto& c : cases) {
    Harness h;
    c.reach(&h);
    h.owner.states.clear();
    h.client.OnSocketClosed();
    EXPECT_EQ(h.owner.states, c.reported) << c.what;
    EXPECT_EQ(h.client.GetState(), c.final_state) << c.what;
    EXPECT_EQ(h.client.GetSessionId(), 0u) << c.what;
    // The auto-reconnect case is left out because it still needs the user and password for its
    // next login.
    if (c.final_state == VKR_CONNECTIONSTATE_INITIAL) {
      EXPECT_FALSE(CPFUStreamClientTestPeer::HasCredentials(h.client)) << c.what;
    }
  }
}

TEST(StreamClient, RefusedLoginEndsAndForgetsTheCredentials) {
  Harness h;
  ASSERT_TRUE(h.client.RequestConnect("h", 1, "u", "secret"));
  h.Hello();
  h.LoginReply(false);
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_INITIAL);
  // The socket still exists here: the client has asked for the close, and the state is initial
  // before the close is announced.
  EXPECT_EQ(h.owner.closes, 1);  // the library ends it
  // The socket closes: nothing more is reported.
  h.owner.states.clear();
  h.client.OnSocketClosed();
  EXPECT_TRUE(h.owner.states.empty());
  EXPECT_FALSE(CPFUStreamClientTestPeer::HasCredentials(h.client));
}

TEST(StreamClient, ReconnectOncePerTickWhileNoneIsPending) {
  Harness h;
  TraceCapture trace;
  h.Streaming();
  h.client.OnSocketClosed();
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_AUTO_RECONNECT);
  EXPECT_TRUE(CPFUStreamClientTestPeer::HasCredentials(h.client));  // kept for the reconnect
  h.client.OnTimer(kNow, 0);
  EXPECT_EQ(h.owner.reconnects, 1);
  EXPECT_TRUE(CPFUStreamClientTestPeer::IsReconnectPending(h.client));
  h.client.OnTimer(kNow + 5000000, 0);
  EXPECT_EQ(h.owner.reconnects, 1);  // never twice at once
  h.client.OnTryOpen();              // the reconnect's opening keeps VKR_CONNECTIONSTATE_AUTO_RECONNECT
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_AUTO_RECONNECT);
  h.client.OnConnectFailed();
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_AUTO_RECONNECT);
  // The failed try has to clear the pending flag, or the next due tick would start no further
  // reconnect.
  EXPECT_FALSE(CPFUStreamClientTestPeer::IsReconnectPending(h.client));
  EXPECT_EQ(trace.Count("[SDK] PFU connection failed.\n"), 1u);
  h.client.OnTimer(kNow + 10000000, 0);
  EXPECT_EQ(h.owner.reconnects, 2);
  // A reconnect that completes goes through 3 to 5 as the first time.
  h.client.OnTryOpen();
  h.owner.states.clear();
  h.Hello();
  h.LoginReply(true);
  // State 1 is missing because a reconnect's opening leaves the client in auto-reconnect; the
  // first change is the hello's.
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{3, 5}));
}

TEST(StreamClient, DisconnectCancelsAPendingReconnect) {
  Harness h;
  h.Streaming();
  h.client.OnSocketClosed();
  h.client.OnTimer(kNow, 0);
  ASSERT_TRUE(CPFUStreamClientTestPeer::IsReconnectPending(h.client));
  // True because the reconnect's opening counts as a socket to be closed. The client therefore
  // stays in disconnect forced until OnSocketClosed, unlike a disconnect between two tries, which
  // reaches initial at once.
  EXPECT_TRUE(h.client.RequestClose());
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_DISCONNECT_FORCED);
  EXPECT_FALSE(CPFUStreamClientTestPeer::IsReconnectPending(h.client));
  // Should the cancelled socket still open and greet, there is no login.
  h.owner.sent.clear();
  h.Hello();
  EXPECT_TRUE(h.owner.sent.empty());
  // The late hello makes the client ask for the close itself; RequestClose only returned true and
  // added nothing to this count.
  EXPECT_EQ(h.owner.closes, 1);
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_DISCONNECT_FORCED);
}

TEST(StreamClient, ConnectRightAfterDisconnectWaitsForTheOldSocket) {
  Harness h;
  h.Streaming();
  ASSERT_TRUE(h.client.RequestClose());
  int opens = h.owner.opens;
  // True means the request was taken, not that a socket is being opened: the client keeps the new
  // target and waits.
  ASSERT_TRUE(h.client.RequestConnect("10.0.0.5", 0x0500000A, "race", "secret"));
  EXPECT_EQ(h.owner.opens, opens);  // not while the old socket is open
  h.client.OnSocketClosed();
  EXPECT_EQ(h.owner.opens, opens + 1);
  // The close of the old socket finishes the disconnect first, reported as 0, and then starts the
  // waiting connect, reported as 1, within the same call.
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{8, 0, 1}));
  // Connect is ignored while streaming.
  h.Hello();
  h.LoginReply(true);
  EXPECT_FALSE(h.client.RequestConnect("10.0.0.5", 0x0500000A, "race", "secret"));
}

TEST(StreamClient, DisconnectRequestByState) {
  Harness h;
  EXPECT_FALSE(h.client.RequestClose());  // VKR_CONNECTIONSTATE_INITIAL, no socket
  h.client.RequestConnect("h", 1, "u", "p");
  // State 1: the opening ends too; nothing logs in after the request.
  EXPECT_TRUE(h.client.RequestClose());
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_DISCONNECT_FORCED);
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{1, 8}));
  h.client.OnSocketClosed();
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_INITIAL);
  h.client.RequestConnect("h", 1, "u", "p");
  h.Hello();
  EXPECT_TRUE(h.client.RequestClose());  // VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_DISCONNECT_FORCED);
  h.client.OnSocketClosed();
  // A refused login whose socket is still open: it goes; the application,
  // told of the refusal, learns of the initial state.
  h.client.RequestConnect("h", 1, "u", "p");
  h.Hello();
  h.Receive(kMsgLogin, [](CMessage& m) { m.WriteUInt8(0); });
  // Remembered because the refused login has already asked for one close; RequestClose must not
  // ask again.
  int closes = h.owner.closes;
  h.owner.states.clear();
  EXPECT_TRUE(h.client.RequestClose());
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{0}));
  EXPECT_EQ(h.owner.closes, closes);  // the caller closes it
  h.client.OnSocketClosed();
  EXPECT_FALSE(h.client.RequestClose());
  // The second request reports nothing: initial was the last state the application was told of.
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{0}));
}

// Whatever the application was told last, a disconnect ends in the initial
// state, reported: after a failed connect
// (VKR_CONNECTIONSTATE_CONNECT_FAILED, then VKR_CONNECTIONSTATE_INITIAL), and
// during an auto-reconnect between its tries
// (VKR_CONNECTIONSTATE_AUTO_RECONNECT, then
// VKR_CONNECTIONSTATE_DISCONNECT_FORCED and VKR_CONNECTIONSTATE_INITIAL: no
// socket to wait for).
TEST(StreamClient, DisconnectReachesTheInitialStateFromEveryState) {
  {
    Harness h;
    h.client.RequestConnect("h", 1, "u", "p");  // the harness's open tries at once
    h.client.OnConnectFailed();
    ASSERT_EQ(h.owner.states, (std::vector<uint32_t>{1, 2}));
    // False because the failed opening left no socket. The client is already in the initial state,
    // but the application was last told 2, so 0 is still reported.
    EXPECT_FALSE(h.client.RequestClose());
    EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_FALSE(h.client.RequestClose());  // told already
    EXPECT_EQ(h.owner.states.size(), 3u);
  }
  {
    Harness h;
    h.Streaming();
    h.client.OnSocketClosed();
    ASSERT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_AUTO_RECONNECT);
    h.owner.states.clear();
    // No tick has run since the socket closed, so no reconnect is under way and both states are
    // reported inside this one call.
    EXPECT_FALSE(h.client.RequestClose());
    EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{8, 0}));
    EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_INITIAL);
    // Nothing reconnects afterwards.
    int reconnects = h.owner.reconnects;
    h.client.OnTimer(kNow + 10000000, 0);
    EXPECT_EQ(h.owner.reconnects, reconnects);
  }
}

// A greeting or login reply that cannot be read ends the connection as a
// refused login does; nothing a connection that is not logged in sends
// reaches the library.
TEST(StreamClient, ShortHelloOrLoginReplyEndsTheConnection) {
  // State 3 comes with a readable hello. The hello cases therefore report 1, 4 and the login reply
  // cases 1, 3, 4.
  struct Case {
    const char* what;
    std::function<void(Harness*)> greet;
    std::vector<uint32_t> reported;
  } cases[] = {
      {"empty hello", [](Harness* t) { t->Receive(kMsgHello); }, {1, 4}},
      {"hello without its MAC",
       [](Harness* t) { t->Receive(kMsgHello, [](CMessage& m) { m.WriteString("appliance-1").WriteUInt32(7); }); },
       {1, 4}},
      {"login reply of one byte",
       [](Harness* t) {
         t->Hello();
         // The flag says accepted, but the record is missing, and that counts as a failed login.
         t->Receive(kMsgLogin, [](CMessage& m) { m.WriteUInt8(1); });
       },
       {1, 3, 4}},
      {"empty login reply",
       [](Harness* t) {
         t->Hello();
         t->Receive(kMsgLogin);
       },
       {1, 3, 4}},
      {"login reply without the whole record",
       [](Harness* t) {
         t->Hello();
         // Three bytes where the 1360 of the login record are due; no login information may be
         // reported from a partial record.
         t->Receive(kMsgLogin, [](CMessage& m) { m.WriteUInt8(1).WriteUInt32(0).WriteBytes("abc", 3); });
       },
       {1, 3, 4}},
      {"refused login",
       [](Harness* t) {
         t->Hello();
         t->LoginReply(false);
       },
       {1, 3, 4}},
  };
  for (auto& c : cases) {
    Harness h;
    TraceCapture trace;
    ASSERT_TRUE(h.client.RequestConnect("h", 1, "u", "p"));
    c.greet(&h);
    EXPECT_EQ(h.owner.states, c.reported) << c.what;
    EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_INITIAL) << c.what;
    EXPECT_EQ(h.owner.closes, 1) << c.what;
    EXPECT_EQ(h.owner.login_infos, 0) << c.what;
    // Manager frames that still arrive go nowhere.
    h.Receive(0x30032, {}, 0x01000042);
    EXPECT_TRUE(h.owner.forwarded.empty()) << c.what;
    h.owner.states.clear();
    h.client.OnSocketClosed();
    EXPECT_TRUE(h.owner.states.empty()) << c.what;
    EXPECT_FALSE(CPFUStreamClientTestPeer::HasCredentials(h.client)) << c.what;
  }
  // Nor before the login reply, nor after a disconnect request.
  Harness h;
  ASSERT_TRUE(h.client.RequestConnect("h", 1, "u", "p"));
  h.Hello();
  h.Receive(0x30032, {}, 0x01000042);
  EXPECT_TRUE(h.owner.forwarded.empty());
  h.LoginReply(true);
  h.Receive(0x30032, {}, 0x01000042);
  // The count is 1, not 2: the message that came before the login reply was dropped, not kept for
  // later.
  EXPECT_EQ(h.owner.forwarded.size(), 1u);
  ASSERT_TRUE(h.client.RequestClose());
  h.Receive(0x30032, {}, 0x01000042);
  EXPECT_EQ(h.owner.forwarded.size(), 1u);
  // A verify whose hello is short closes; the close reports the failure.
  Harness v;
  v.client.RequestVerify("h", 1);
  v.Receive(kMsgHello);
  EXPECT_EQ(v.owner.closes, 1);
  EXPECT_TRUE(v.owner.sent.empty());
  v.client.OnSocketClosed();
  EXPECT_EQ(v.owner.verify_results, 1);
}

// Time the library holds the reading back is not the appliance's silence.
TEST(StreamClient, APauseOfTheReadingIsNoStall) {
  Harness h;
  h.Streaming();
  h.client.SetReadingPaused(true);
  for (int i = 0; i < 5; ++i) h.client.OnTimer(kNow + static_cast<uint64_t>(i) * 5000000, 0);
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_STREAMING);
  EXPECT_EQ(CPFUStreamClientTestPeer::GetUnansweredClockRequests(h.client), 0u);
  // Clock requests still go out while paused.
  size_t clocks = 0;
  // The comparison adds 1 for a clock request and 0 for the status reports between them.
  for (uint32_t id : h.owner.SentIds()) clocks += id == kMsgClock;
  EXPECT_EQ(clocks, 5u);
  // Reading again, a silent appliance is a stall as before: the count
  // starts afresh, from requests sent before the pause too.
  h.client.OnTimer(kNow + 25000000, 0);
  h.client.OnTimer(kNow + 30000000, 0);
  h.client.SetReadingPaused(false);
  EXPECT_EQ(CPFUStreamClientTestPeer::GetUnansweredClockRequests(h.client), 0u);
  // The ticks at 35 and 40 s are the first two unanswered ones of the new count; the third, at 45
  // s, is the stall. Had the seven requests sent during the pause counted, the stall would have
  // come earlier.
  for (int i = 0; i < 2; ++i) h.client.OnTimer(kNow + 35000000 + static_cast<uint64_t>(i) * 5000000, 0);
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_STREAMING);
  h.client.OnTimer(kNow + 45000000, 0);
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_STOPPED_STREAMING);
}

TEST(StreamClient, VerifyReportsExactlyOneResult) {
  Harness h;
  TraceCapture trace;
  h.client.RequestVerify("appliance.local", 0x0100007F);
  h.Hello();
  EXPECT_EQ(h.owner.SentIds(), std::vector<uint32_t>{kMsgVerify});
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{1, 3}));
  std::vector<uint8_t> record(sizeof(qbx_appliance_t), 'x');  // texts without terminators
  h.Receive(kMsgVerify, [&](CMessage& m) {
    m.WriteUInt64(0).WriteBytes(record.data(), record.size()).WriteString(kManagerVersionsText);
  });
  ASSERT_EQ(h.owner.verify_results, 1);
  EXPECT_EQ(h.owner.verify_host, "appliance.local");
  const std::vector<uint8_t>& r = h.owner.verify_record;
  ASSERT_EQ(r.size(), sizeof(qbx_appliance_t));
  // The record was filled with 'x', 0x78, whose lowest bit is 0. The bit can be set only by the
  // client, after the versions text matched.
  EXPECT_EQ(r[20] & 1, 1);
  uint32_t address;
  memcpy(&address, &r[8], 4);
  EXPECT_EQ(address, 0x0100007Fu);
  EXPECT_STREQ(reinterpret_cast<const char*>(&r[26]), "appliance.local");
  // These bytes held 'x' as well, so a 0 shows that the client terminates the record's texts
  // before handing it on.
  for (size_t end : {89u, 121u, 153u, 217u, 281u}) EXPECT_EQ(r[end], 0) << end;
  EXPECT_TRUE(trace.Contains("[SDK] Verification of 'appliance.local' complete.\n"));
  h.client.OnSocketClosed();
  EXPECT_EQ(h.owner.verify_results, 1);
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_INITIAL);
}

TEST(StreamClient, VerifyClosedBeforeTheReplyReportsFailure) {
  Harness h;
  TraceCapture trace;
  h.client.RequestVerify("appliance.local", 1);
  h.Hello();
  h.client.OnSocketClosed();
  EXPECT_EQ(h.owner.verify_results, 1);
  EXPECT_TRUE(h.owner.verify_record.empty());
  EXPECT_EQ(trace.Count("[SDK] failed to verify host (disconnected).\n"), 1u);
  // A mismatching versions text clears the flag.
  FakeOwner owner;
  CPFUStreamClient other(2, "app", &owner);
  // Needed before RequestVerify, since the fake's OpenSocket calls the client at once.
  owner.client = &other;
  other.RequestVerify("h", 1);
  CMessage m(kMsgVerify, 0, 0, kStreamProtocolVersion);
  // The opposite of the matching case: 0xFF has the lowest bit set, so finding it 0 proves that
  // the client cleared it.
  std::vector<uint8_t> record(sizeof(qbx_appliance_t), 0xFF);
  m.WriteUInt64(0).WriteBytes(record.data(), record.size()).WriteString("000A00060041000400020008");
  ASSERT_TRUE(other.OnData(m.GetRawBuffer(), m.GetTotalLength()));
  ASSERT_EQ(owner.verify_record.size(), sizeof(qbx_appliance_t));
  EXPECT_EQ(owner.verify_record[20] & 1, 0);
}

TEST(StreamClient, VerifyThatCannotOpenReportsFailure) {
  Harness h;
  h.owner.open_succeeds = false;
  h.client.RequestVerify("h", 1);
  EXPECT_EQ(h.owner.verify_results, 1);
  // No state 2 follows: a verify tells its failure through the verify result.
  EXPECT_EQ(h.owner.states, std::vector<uint32_t>{1});
}

TEST(StreamClient, ConnectThatCannotOpenReturnsToInitial) {
  Harness h;
  h.owner.open_succeeds = false;
  // True although the opening fails: the return value says that the request was honoured, and the
  // failure arrives as state 2.
  EXPECT_TRUE(h.client.RequestConnect("h", 0, "u", "p"));
  EXPECT_EQ(h.owner.states, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_INITIAL);
  h.owner.open_succeeds = true;
  EXPECT_TRUE(h.client.RequestConnect("h", 1, "u", "p"));
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_TRYING_TO_CONNECT);
}

TEST(StreamClient, ProtocolMessagesThatAreWrongOrShort) {
  Harness h;
  h.Streaming();
  // Created after Streaming(), so the lines traced during the login cannot upset the check for an
  // empty trace.
  TraceCapture trace;
  h.Receive(
      kMsgLeapData, [](CMessage& m) { m.WriteInt64(1).WriteInt64(2).WriteInt64(3); }, 0x01000009);
  h.Receive(
      kMsgLeapData, [](CMessage& m) { m.WriteInt64(1).WriteInt64(2).WriteInt64(3); }, 0x0101000A);
  EXPECT_TRUE(h.owner.leap.empty());
  EXPECT_TRUE(trace.Lines().empty());  // wrong versions are dropped silently
  // A status message is something the client sends; received, it is treated like an id the client
  // does not know.
  h.Receive(kMsgStatus);
  EXPECT_TRUE(trace.Contains("[SDK] Unknown message [0x0025000D] received.\n"));
  // 16 of the 24 bytes. The client reports nothing at all instead of passing on the two values it
  // could read.
  h.Receive(kMsgLeapData, [](CMessage& m) { m.WriteInt64(1).WriteInt64(2); });
  EXPECT_TRUE(h.owner.leap.empty());
  EXPECT_TRUE(trace.Contains("is shorter than its fields"));
  h.Receive(kMsgLeapData, [](CMessage& m) { m.WriteInt64(1).WriteInt64(2).WriteInt64(3); });
  EXPECT_EQ(h.owner.leap, (std::vector<int64_t>{1, 2, 3}));
  h.Receive(kMsgForcedClose, [](CMessage& m) { m.WriteUInt32(3).WriteString("maintenance"); });
  EXPECT_EQ(h.owner.forced_closes, 1);
  // The announcement is passed on and changes no state; the connection goes on until its socket
  // closes.
  EXPECT_EQ(h.client.GetState(), VKR_CONNECTIONSTATE_STREAMING);
  h.Receive(kMsgApplianceInfo, [](CMessage& m) {
    std::vector<uint8_t> record(sizeof(qbx_appliance_t), 1);
    m.WriteUInt64(0).WriteBytes(record.data(), record.size());
  });
  EXPECT_EQ(h.owner.appliance_infos, 1);
}

TEST(StreamClientLoad, CpuAndMemoryLoadStayInRange) {
  for (int i = 0; i < 3; ++i) {
    // The calls follow each other directly, so the time since the previous one can be close to
    // nothing, and the load must still stay within the limit. The values are unsigned, so the
    // upper bound is the one to check.
    EXPECT_LE(GetCpuLoad(), 100u);
    EXPECT_LE(GetMemoryLoad(), 100u);
  }
}

}  // namespace
