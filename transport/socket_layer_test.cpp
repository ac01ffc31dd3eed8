/*
 * Covers the socket layer, the observer built on it and the server, first apart and then together.
 * The layer tests replace the server with one that stores posted messages, so each request can be
 * read back field by field. The observer tests build notifications by hand and compare the
 * recorded callbacks and trace lines with what should have been let through. The threaded tests
 * run a real server over loopback sockets, where notifications travel through an owner queue that
 * the test's thread pumps into the observer.
 */
#include "transport/socket_layer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log_item.h"
#include "foundation/monotonic_clock.h"
#include "support/loopback_peer.h"
#include "support/trace_capture.h"
#include "support/wait.h"
#include "transport/socket_layer_test_peer.h"
#include "transport/socket_observer.h"

namespace {

// Notification ids are this base plus the kind. An accepted notification, for instance, shows up
// as 0x00000102 in a trace line further down, which is 256 + 2.
constexpr uint32_t kBase = 256;

// A server that keeps what is posted to it instead of handling it.
class CapturingServer : public CHWLSocketServer {
 public:
  // Never started in these tests: the Post override takes each message on the caller's thread, so
  // posted can be read right after a call without waiting.
  explicit CapturingServer(CBaseMessageQueue* owner) : CHWLSocketServer(owner, 0, kBase, false) {}
  void Post(CMessage* message) override {
    // Writing the body moved the cursor along; putting it back lets a test read the fields from
    // the start.
    message->Rewind();
    posted.emplace_back(message);
  }
  std::vector<std::unique_ptr<CMessage>> posted;
};

class TestLayer : public CHWLSocketLayer {
 public:
  // The setter is protected, so a derived class is needed to connect a layer to a server.
  explicit TestLayer(CHWLSocketServer* server) { SetServerThread(server); }
};

class Owner : public CHWLMessageQueue {
 public:
  Owner() { Init(); }
  // The log items queued now.
  std::vector<CLogItem> Items() {
    // Empties the queue: log items are unpacked into the result, and messages with another id are
    // deleted unread. A second call therefore returns only what came in since.
    std::vector<CLogItem> items;
    while (CMessage* m = Get(false, 0)) {
      if (m->GetId() == CHWLMessageThread::kLogItemMessageId) {
        // The item's id comes first in the body and is needed to construct the item that
        // ReadObject then fills.
        uint32_t id = 0;
        m->ReadUInt32(id);
        CLogItem item(id);
        ReadObject(*m, item);
        items.push_back(item);
      }
      delete m;
    }
    return items;
  }
};

TEST(SocketLayer, ConnectReusesTheRecordOfTheSameHostTextAndPort) {
  Owner owner;
  CapturingServer server(&owner);
  TestLayer layer(&server);
  struct Case {
    const char* host;
    uint16_t port;
    uint32_t id;
  };
  // The rows run in order against one layer, so each expected id depends on the rows before it.
  // Four different pairs give the ids 0 to 3, and the two repeats get back 0 and 2.
  const Case cases[] = {
      {"10.0.0.5", 30709, 0},        {"10.0.0.5", 30709, 0},  // again: the same record
      {"10.0.0.5", 30710, 1},                                 // another port: a new one
      {"appliance.local", 30709, 2},                          // host texts are compared exactly
      {"Appliance.local", 30709, 3}, {"appliance.local", 30709, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(layer.Connect(c.host, c.port), c.id) << c.host << ":" << c.port;
  EXPECT_EQ(CHWLSocketLayerTestPeer::GetConnectionCount(layer), 4u);
  EXPECT_TRUE(server.posted.empty()) << "Connect posts nothing";
  const CHWLConnection* record = layer.FindConnection(1);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->host, "10.0.0.5");
  EXPECT_EQ(record->port, 30710);
  EXPECT_EQ(record->address, 0u);
  auto items = owner.Items();
  // One log item for each of the two repeated rows; new records are made without one.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].GetLabel(), "SLalreadyconnected");
  EXPECT_EQ(items[0].GetMessage(), "Already connected to 10.0.0.5:30709, skipping");
  EXPECT_EQ(items[0].GetLevel(), 2u);
  EXPECT_EQ(items[0].GetUserField(), 0u);
  EXPECT_EQ(items[1].GetMessage(), "Already connected to appliance.local:30709, skipping");
  EXPECT_TRUE(layer.RemoveConnection(1));
  EXPECT_FALSE(layer.RemoveConnection(1));
  // The record with id 1 was removed, but its number is not given out again: the next id after 0
  // to 3 is 4.
  EXPECT_EQ(layer.Connect("10.0.0.5", 30710), 4u) << "ids keep counting";
}

TEST(SocketLayer, AHostLongerThan63CharactersIsRefusedNotCut) {
  TraceCapture trace;
  Owner owner;
  CapturingServer server(&owner);
  TestLayer layer(&server);
  // The longest host allowed: 63 characters and the terminator fill the 64 bytes of the record
  // exactly.
  const std::string longest(63, 'h');
  EXPECT_EQ(layer.Connect(longest.c_str(), 1), 0u);
  EXPECT_STREQ(layer.FindConnection(0)->host, longest.c_str());
  // Two hosts that a cut would make equal must not share a connection.
  const std::string a = longest + "a.example", b = longest + "b.example";
  EXPECT_EQ(layer.Connect(a.c_str(), 1), CHWLSocketLayer::kNoConnection);
  EXPECT_EQ(layer.Connect(b.c_str(), 1), CHWLSocketLayer::kNoConnection);
  EXPECT_EQ(layer.Connect(nullptr, 1), CHWLSocketLayer::kNoConnection);
  // Only the first host was stored; the three refused calls left no record behind.
  EXPECT_EQ(CHWLSocketLayerTestPeer::GetConnectionCount(layer), 1u);
  auto lines = trace.Lines();
  // One line for each refusal. The line for b is not compared, since the text shows only the first
  // 63 characters and these are the same for a and b.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "CHWLSocketLayer::Connect(): host '" + longest + "...' is longer than 63 characters, refused\r\n");
  EXPECT_EQ(lines[2], "CHWLSocketLayer::Connect(): no host given, refused\r\n");
  EXPECT_TRUE(server.posted.empty());
}

TEST(SocketLayer, RequestsCarryTheirBodies) {
  Owner owner;
  CapturingServer server(&owner);
  TestLayer layer(&server);
  // The first record gets id 0. The fields read back below start from 9, so a read that did
  // nothing would not pass for a match.
  uint32_t id = layer.Connect("127.0.0.1", 30709);
  // Open and Close need a record; Send does not.
  EXPECT_FALSE(layer.Open(99));
  EXPECT_FALSE(layer.Close(99));
  EXPECT_TRUE(server.posted.empty());
  EXPECT_TRUE(layer.Open(id));
  EXPECT_TRUE(layer.Close(id));
  CMessage* appliance = new CMessage(0x30032, 3, 0, 0x01000042);
  appliance->WriteUInt32(0xABCD);
  layer.Send(77, appliance);
  EXPECT_TRUE(layer.SendBytes(5, "xyz", 3));
  layer.Listen(4000);
  layer.StopListening(4000);
  layer.RequestStatistics();
  // Seven messages for seven accepted calls, in call order; the calls with the unknown id 99
  // posted nothing.
  ASSERT_EQ(server.posted.size(), 7u);

  CMessage& open = *server.posted[0];
  EXPECT_EQ(open.GetId(), CHWLSocketServer::kRequestOpen);
  uint32_t open_id = 9;
  std::string host;
  uint16_t port = 0;
  open.ReadUInt32(open_id).ReadString(host).ReadUInt16(port);
  EXPECT_FALSE(open.HasFailed());
  // Nothing is left after the id, the host and the port, so the body holds no more than these
  // three.
  EXPECT_EQ(open.GetRemaining(), 0u);
  EXPECT_EQ(open_id, id);
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 30709);

  CMessage& close_request = *server.posted[1];
  uint32_t close_id = 9;
  close_request.ReadUInt32(close_id);
  EXPECT_EQ(close_request.GetId(), CHWLSocketServer::kRequestClose);
  EXPECT_EQ(close_id, id);

  CMessage& send = *server.posted[2];
  EXPECT_EQ(send.GetId(), CHWLSocketServer::kRequestSend);
  // The message sent is the caller's own with a changed header: its former id moved to the inner
  // id, while the version and the 4-byte body stay as they were.
  EXPECT_EQ(send.GetInnerId(), 0x30032u);
  EXPECT_EQ(send.GetConnectionId(), 77u);
  EXPECT_EQ(send.GetVersion(), 0x01000042u);
  EXPECT_EQ(send.GetLength(), 4u);

  CMessage& bytes = *server.posted[3];
  EXPECT_EQ(bytes.GetId(), CHWLSocketServer::kRequestSend);
  // SendBytes has no message id from its caller, so the inner id holds the constant that marks raw
  // bytes.
  EXPECT_EQ(bytes.GetInnerId(), CHWLSocketLayer::kBytesMessageId);
  EXPECT_EQ(bytes.GetConnectionId(), 5u);
  ASSERT_EQ(bytes.GetLength(), 3u);
  // The body has no terminator, so the string is built with its length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), 3), "xyz");

  uint16_t listen_port = 0, stop_port = 0;
  server.posted[4]->ReadUInt16(listen_port);
  server.posted[5]->ReadUInt16(stop_port);
  EXPECT_EQ(server.posted[4]->GetId(), CHWLSocketServer::kRequestListen);
  EXPECT_EQ(listen_port, 4000);
  EXPECT_EQ(server.posted[5]->GetId(), CHWLSocketServer::kRequestStopListening);
  EXPECT_EQ(stop_port, 4000);
  EXPECT_EQ(server.posted[6]->GetId(), CHWLSocketServer::kRequestStatistics);
  EXPECT_EQ(server.posted[6]->GetLength(), 0u);
}

TEST(SocketLayer, WithoutAServerRequestsAreDeleted) {
  TestLayer layer(nullptr);
  // Records do not depend on a server, so Connect gives out ids as usual.
  uint32_t id = layer.Connect("a", 1);
  EXPECT_TRUE(layer.Open(id));  // posted to nobody: deleted
  layer.Send(id, new CMessage(1, 0, 0, 0));
  // True although the message was thrown away: the result only tells that the bytes could be put
  // into a message. A null pointer is fine as long as the count is 0.
  EXPECT_TRUE(layer.SendBytes(id, nullptr, 0));
  // Refused before a message is made, since 5 bytes cannot be read from a null pointer.
  EXPECT_FALSE(layer.SendBytes(id, nullptr, 5));
}

// ---- the observer's unpackers ----------------------------------------------

class RecordingObserver : public CHWLSocketObserver {
 public:
  void OnAccepted(uint32_t id) override { events.push_back("accepted " + std::to_string(id)); }
  void OnOpened(uint32_t id) override { events.push_back("opened " + std::to_string(id)); }
  void OnFailed(uint32_t id) override { events.push_back("failed " + std::to_string(id)); }
  void OnClosed(uint32_t id) override { events.push_back("closed " + std::to_string(id)); }
  // Appends per connection, because a TCP stream may deliver one write in several pieces.
  void OnData(uint32_t id, const uint8_t* bytes, size_t count) override {
    events.push_back("data " + std::to_string(id));
    data[id].append(reinterpret_cast<const char*>(bytes), count);
  }
  void OnTimer(uint64_t time) override { events.push_back("timer " + std::to_string(time)); }
  void OnStatistics(uint16_t port, StatisticsMap& sets) override {
    events.push_back("statistics " + std::to_string(port) + " " + std::to_string(sets.GetCount()));
    // Only the remote address text is copied out, so the tests do not need the sets after the
    // callback returns.
    for (auto it = sets.begin(); it != sets.end(); ++it) statistics[it->first] = it->second->GetValue("remoteip");
  }
  void Use(CHWLSocketServer* server) { SetServerThread(server); }

  std::vector<std::string> events;
  std::map<uint32_t, std::string> data;
  std::map<uint32_t, std::string> statistics;
};

// A notification as the server writes it, cursor at the body start.
struct Notification {
  // The arrow operator reaches the message for the writes that form the body; Ready then hands it
  // over as a reader would find it.
  explicit Notification(uint32_t n) : message(kBase + n, 0, 0, 0) {}
  CMessage* operator->() { return &message; }
  CMessage& Ready() {
    message.Rewind();
    return message;
  }
  CMessage message;
};

TEST(SocketObserver, UnpackersKeepTheRecordsInStep) {
  TraceCapture trace;
  RecordingObserver observer;
  const uint32_t loopback = LoopbackAddress();

  Notification accepted(CHWLSocketServer::kNotifyAccepted);
  // The body of an accepted notification is the id, the address in network byte order and the
  // port. No Connect came before it, so the record with id 7 can only come from the unpacker.
  accepted->WriteUInt32(7).WriteUInt32(loopback).WriteUInt16(4000);
  EXPECT_TRUE(observer.DispatchNotification(accepted.Ready(), kBase));
  const CHWLConnection* record = observer.FindConnection(7);
  ASSERT_NE(record, nullptr);
  // The host text is made from the address, since the notification carries no name.
  EXPECT_STREQ(record->host, "127.0.0.1");
  EXPECT_EQ(record->port, 4000);
  EXPECT_EQ(record->address, loopback);

  uint32_t id = observer.Connect("10.1.2.3", 30709);
  Notification opened(CHWLSocketServer::kNotifyOpened);
  opened->WriteUInt32(id).WriteUInt32(0x0302010A).WriteUInt16(30709);
  observer.DispatchNotification(opened.Ready(), kBase);
  EXPECT_EQ(observer.FindConnection(id)->address, 0x0302010Au);
  Notification opened_unknown(CHWLSocketServer::kNotifyOpened);
  opened_unknown->WriteUInt32(55).WriteUInt32(1).WriteUInt16(1);
  observer.DispatchNotification(opened_unknown.Ready(), kBase);  // no record: no call

  Notification data(CHWLSocketServer::kNotifyData);
  data->WriteUInt32(id).WriteUInt32(5).WriteBytes("hello", 5);
  observer.DispatchNotification(data.Ready(), kBase);
  EXPECT_EQ(observer.data[id], "hello");
  Notification overlong(CHWLSocketServer::kNotifyData);
  // Announces 1000 bytes and brings 3. The length is checked against what the body really holds,
  // so OnData is not called with a partial block.
  overlong->WriteUInt32(id).WriteUInt32(1000).WriteBytes("abc", 3);
  observer.DispatchNotification(overlong.Ready(), kBase);  // count beyond the body: dropped

  Notification timer(CHWLSocketServer::kNotifyTimer);
  timer->WriteUInt64(123456789);
  observer.DispatchNotification(timer.Ready(), kBase);

  Notification failed_unknown(CHWLSocketServer::kNotifyFailed);
  failed_unknown->WriteUInt32(56);
  observer.DispatchNotification(failed_unknown.Ready(), kBase);  // no record: no call
  Notification failed(CHWLSocketServer::kNotifyFailed);
  failed->WriteUInt32(id);
  observer.DispatchNotification(failed.Ready(), kBase);
  // A connection that failed to open loses its record, so a new Connect to the same host and port
  // would get a fresh id.
  EXPECT_EQ(observer.FindConnection(id), nullptr);

  Notification closed(CHWLSocketServer::kNotifyClosed);
  closed->WriteUInt32(7);
  observer.DispatchNotification(closed.Ready(), kBase);
  EXPECT_EQ(observer.FindConnection(7), nullptr);
  // Closed differs from opened and failed: OnClosed is called even when there is no record, which
  // gives "closed 57" in the list below.
  Notification closed_unknown(CHWLSocketServer::kNotifyClosed);
  closed_unknown->WriteUInt32(57);
  observer.DispatchNotification(closed_unknown.Ready(), kBase);  // called all the same

  Notification short_body(CHWLSocketServer::kNotifyAccepted);
  // Only the id is present, without address and port. No record may be made from such a
  // half-filled notification.
  short_body->WriteUInt32(8);
  observer.DispatchNotification(short_body.Ready(), kBase);
  EXPECT_EQ(observer.FindConnection(8), nullptr);

  // Ids outside the notification range, above or below the base, return false, which tells the
  // caller that the message was not consumed.
  CMessage other(kBase + 24, 0, 0, 0);
  EXPECT_FALSE(observer.DispatchNotification(other, kBase));
  CMessage below(3, 0, 0, 0);
  EXPECT_FALSE(observer.DispatchNotification(below, kBase));

  // Ids 55 and 56, the overlong data and the short body leave no event. The trace below has lines
  // only for the two malformed bodies; an unknown id is passed over silently.
  EXPECT_EQ(observer.events, (std::vector<std::string>{"accepted 7", "opened 0", "data 0", "timer 123456789",
                                                       "failed 0", "closed 7", "closed 57"}));
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{
                "CHWLSocketObserver::UnpackData(): 1000 bytes announced, 3 present, dropped\r\n",
                "CHWLSocketObserver::UnpackAccepted(): notification 0x00000102 too short, dropped\r\n"}));
}

TEST(SocketObserver, StatisticsAreKeptByConnectionIdAndCountsAreNotTrusted) {
  TraceCapture trace;
  RecordingObserver observer;
  Notification stats(CHWLSocketServer::kNotifyStatistics);
  // The count is larger than the body can back up, so the unpacker has to stop where the data ends
  // instead of trusting it.
  stats->WriteUInt16(4000).WriteUInt32(1000000);  // far more sets than follow
  CParameters with_id, without_id;
  with_id.SetString("connectionid", "3");
  with_id.SetString("remoteip", "127.0.0.1");
  without_id.SetString("remoteip", "10.0.0.1");
  // WriteBinary takes the message itself, so the arrow operator is called by name to get at it.
  with_id.WriteBinary(*stats.operator->());
  without_id.WriteBinary(*stats.operator->());
  observer.DispatchNotification(stats.Ready(), kBase);
  // Two sets were written but one is reported: the set without a connection id has no key to be
  // stored under.
  EXPECT_EQ(observer.events, (std::vector<std::string>{"statistics 4000 1"}));
  EXPECT_EQ(observer.statistics[3], "127.0.0.1");
}

// ---- layer, observer and server on the real TCP stack --------------------------

class SocketLayerThreaded : public ::testing::Test {
 protected:
  // The server gets its owner queue here and the observer gets the server; the thread itself is
  // started by each test, after the loopback restriction is in place.
  SocketLayerThreaded() : server_(&owner_, 0, kBase, false) {
    server_.SetListenLoopbackOnly(true);
    observer_.Use(&server_);
  }
  // Stops the server before the members are destroyed, so its thread no longer posts to the owner
  // queue or uses its own state while they go.
  ~SocketLayerThreaded() override { server_.Stop(); }
  // Pumps the owner queue into the observer until it saw the event.
  bool PumpUntil(const std::string& event) {
    // Empties the queue on the test's thread before looking, so the observer is used by one thread
    // only. Events are never cleared: an event seen earlier ends the wait at once, after the queue
    // was drained.
    return WaitFor([&] {
      while (CMessage* m = owner_.Get(false, 0)) {
        observer_.DispatchNotification(*m, kBase);
        delete m;
      }
      for (const auto& e : observer_.events)
        if (e == event) return true;
      return false;
    });
  }

  // The owner queue is declared first, so it is destroyed last, after the server that posts to it.
  Owner owner_;
  CHWLSocketServer server_;
  RecordingObserver observer_;
};

TEST_F(SocketLayerThreaded, AConnectionIsOpenedFedClosedAndForgotten) {
  LoopbackListener listener;
  ASSERT_TRUE(server_.Start());
  // Only the record is made here; the TCP connection begins with Open, whose request the server's
  // thread picks up.
  uint32_t id = observer_.Connect("127.0.0.1", listener.port());
  EXPECT_EQ(id, 0u);
  ASSERT_TRUE(observer_.Open(id));
  int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(PumpUntil("opened 0"));
  // The address was 0 until the opened notification brought it.
  EXPECT_EQ(observer_.FindConnection(id)->address, LoopbackAddress());
  // A second Connect writes its item through the server's writer from this
  // thread while the server's thread runs.
  EXPECT_EQ(observer_.Connect("127.0.0.1", listener.port()), id);
  ASSERT_TRUE(observer_.SendBytes(id, "hello", 5));
  EXPECT_EQ(ReadAtLeast(peer, 5, 5000), "hello");
  ASSERT_EQ(write(peer, "world", 5), 5);
  // "world" may arrive in pieces. After the first piece the event "data 0" is already in the list,
  // so the wait is repeated, pumping each time, until all five bytes are there.
  ASSERT_TRUE(WaitFor([&] {
    PumpUntil("data 0");
    return observer_.data[id] == "world";
  }));
  observer_.RequestStatistics();
  // One set for the one open connection.
  ASSERT_TRUE(PumpUntil("statistics 0 1"));
  EXPECT_EQ(observer_.statistics[id], "127.0.0.1");
  ASSERT_TRUE(observer_.Close(id));
  ASSERT_TRUE(PumpUntil("closed 0"));
  EXPECT_EQ(observer_.FindConnection(id), nullptr);
  EXPECT_TRUE(WaitClosed(peer, 5000));
  close(peer);

  // A refused port: failed, and the record goes.
  uint32_t refused = observer_.Connect("127.0.0.1", ClosedLoopbackPort());
  ASSERT_TRUE(observer_.Open(refused));
  ASSERT_TRUE(PumpUntil("failed " + std::to_string(refused)));
  EXPECT_EQ(observer_.FindConnection(refused), nullptr);
}

TEST_F(SocketLayerThreaded, ListeningGivesAcceptedConnectionsARecord) {
  ASSERT_TRUE(server_.Start());
  // Port 0 lets the system choose a free port, so the test cannot collide with another listener.
  // The request is only posted, hence the wait until the server reports the port it got.
  observer_.Listen(0);
  ASSERT_TRUE(WaitFor([&] { return server_.GetListeningPort() != 0; }));
  int client = ConnectLoopback(server_.GetListeningPort());
  ASSERT_GE(client, 0);
  ASSERT_TRUE(PumpUntil("accepted 0"));
  // No Connect was called on this side: the server chose the id, and the observer made the record
  // from the notification.
  const CHWLConnection* record = observer_.FindConnection(0);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->host, "127.0.0.1");
  // The record holds the port listened on, not the client's own port.
  EXPECT_EQ(record->port, server_.GetListeningPort());
  // Takes the same 0 that was given to Listen, not the port the system picked.
  observer_.StopListening(0);
  ASSERT_TRUE(WaitFor([&] { return server_.GetListeningPort() == 0; }));
  close(client);
  ASSERT_TRUE(PumpUntil("closed 0"));
}

}  // namespace
