// The fake appliance launcher, from C++ and from C, against a plain POSIX
// client socket: the bytes of the hello, what the fake records, how it sends,
// misbehaves and answers with canned replies.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_appliance.h"
#include "support/fake_appliance_c.h"

namespace {

using fake::BodyWriter;
using fake::FakeAppliance;
using Millis = std::chrono::milliseconds;

// A blocking loopback client whose reads give up after 5 s.
class Client {
 public:
  // A failed connect is stored and not asserted, because one test expects to be refused.
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // errno is saved at once, since a later call may overwrite it.
    connect_errno_ = connected_ ? 0 : errno;
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  int connect_errno() const { return connect_errno_; }

  // n bytes, or fewer when the peer closes or the wait runs out.
  std::vector<uint8_t> Read(size_t n) {
    // TCP keeps no message borders, so one recv may return part of a frame. The loop collects
    // pieces until n bytes are there, which lets the tests for split sending read whole frames.
    // With n = 0 it returns an empty vector without touching the socket, as needed for frames with
    // no body.
    std::vector<uint8_t> out(n);
    size_t got = 0;
    while (got < n) {
      ssize_t r = recv(fd_, out.data() + got, n - got, 0);
      // 0 is the end of the stream and -1 an error or the 5 s limit. Both end the loop, and the
      // caller sees a short result.
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
  }
  // The next frame's header and body.
  bool ReadFrame(std::vector<uint8_t>* header, std::vector<uint8_t>* body) {
    *header = Read(fake::kHeaderSize);
    // A short header must be caught here, because the body length is read from its offset 8.
    if (header->size() != fake::kHeaderSize) return false;
    *body = Read(U32(*header, 8));
    return body->size() == U32(*header, 8);
  }
  // True when the peer has closed: a read gives the end of the stream.
  bool PeerClosed() {
    uint8_t b;
    // An open but silent connection gives -1 after the timeout, and an unread byte gives 1, so
    // both answer false. All expected frames must therefore be read first.
    return recv(fd_, &b, 1, 0) == 0;
  }
  void Send(const std::vector<uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end the
    // whole test program.
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }

  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian: 0A 00 00 01 gives 0x0100000A. The top byte is cast before its shift because a
    // value of 0x80 or more would not fit an int. There is no range check, so at + 3 must lie
    // inside the vector.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  int connect_errno_ = 0;
};

// A frame as the library writes one: version, session id, length, id, five
// zero words, then zero addresses, destination service 37 for service 37.
std::vector<uint8_t> LibraryFrame(uint32_t id, const std::vector<uint8_t>& body,
                                  uint32_t version = fake::kStreamVersion, uint32_t request_id = 0) {
  BodyWriter w;
  // These six words fill offsets 0 to 23, with the body length at 8, the id at 12 and the request
  // id at 20. The tests read frames at the same offsets.
  w.U32(version).U32(0x10001).U32(static_cast<uint32_t>(body.size())).U32(id).U32(0).U32(request_id);
  // Four zero words take the header to offset 40, and four 16-bit fields complete its 48 bytes.
  // The service is the upper half of the id: 0x25000A gives 0x25, which is 37, and 0x30100 gives
  // 3.
  w.U32(0).U32(0).U32(0).U32(0).U16(static_cast<uint16_t>(id >> 16)).U16(0).U16(0).U16(0);
  w.Raw(body.data(), body.size());
  return w.bytes();
}

TEST(FakeApplianceLauncher, SendsTheHelloAndRecordsWhatItReceives) {
  FakeAppliance::Options options;
  options.accounts = {{"race", "control", 50, {}}};
  FakeAppliance appliance(options);
  ASSERT_TRUE(appliance.ok()) << appliance.error();
  ASSERT_NE(appliance.port(), 0);

  Client client(appliance.port());
  ASSERT_TRUE(client.connected());
  std::vector<uint8_t> header, body;
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  // The whole hello, byte for byte: 1.0.10, session 0x10001, 26 body bytes,
  // id 0x25000A, source service 37; host name and MAC.
  const std::vector<uint8_t> expected_header = {0x0A, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x00,
                                                0x0A, 0x00, 0x25, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                                                0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                0,    0,    0,    0,    0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(header, expected_header);
  // The 14 characters of the name and the 8 bytes of the MAC make 22 of the 26 body bytes, so
  // String adds 4 bytes to its text.
  std::vector<uint8_t> expected_body = BodyWriter().String("fake-appliance").U64(0x001A2B3C4D5EULL).bytes();
  EXPECT_EQ(body, expected_body);

  // A status report from the "library" comes back as recorded header, body and decoded fields.
  std::vector<uint8_t> status = BodyWriter().U64(1000).U64(5000).U32(12).U32(34).bytes();
  client.Send(LibraryFrame(fake::kStatus, status));
  std::vector<fake::ReceivedFrame> frames;
  ASSERT_TRUE(appliance.WaitFrames(1, fake::FrameFilter::Id(fake::kStatus), Millis(5000), &frames))
      << appliance.error();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, 1);
  EXPECT_EQ(frames[0].header.version, fake::kStreamVersion);
  EXPECT_EQ(frames[0].header.session_id, 0x10001u);
  EXPECT_EQ(frames[0].header.length, status.size());
  EXPECT_EQ(frames[0].header.dest_service, 37);
  EXPECT_EQ(frames[0].body, status);
  // The second 64-bit value of the body sent above; the memory figure is its last 32-bit word.
  EXPECT_EQ(frames[0].decoded["max_queued"].AsUint(), 5000u);
  EXPECT_EQ(frames[0].decoded["memory"].AsUint(), 34u);

  // A wait that cannot be met answers false within its bound.
  EXPECT_FALSE(appliance.WaitFrames(2, fake::FrameFilter::Id(fake::kStatus), Millis(50)));
  EXPECT_NE(appliance.error().find("timeout"), std::string::npos);
}

TEST(FakeApplianceLauncher, SendsFramesSplitBatchedAndCompressed) {
  FakeAppliance appliance;
  ASSERT_TRUE(appliance.ok()) << appliance.error();
  Client client(appliance.port());
  std::vector<uint8_t> header, body;
  ASSERT_TRUE(client.ReadFrame(&header, &body));

  // No version is set on this frame, so the fake fills in that of the id's service. The second
  // frame brings its own, which must arrive unchanged.
  fake::Frame first(0x30001, {1, 2, 3});
  first.request_id = 9;
  fake::Frame second(0x100002);
  second.version = 0x01000009;
  fake::SendOptions split;
  // Offsets 1 and 47 cut the first frame inside its 48-byte header, the latter one byte before its
  // end, and 50 cuts its 3-byte body after two bytes.
  split.split_at = {1, 47, 50};
  ASSERT_TRUE(appliance.Send({first, second}, split)) << appliance.error();
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  EXPECT_EQ(Client::U32(header, 0), 0x01000042u);  // the decoder manager's version word
  EXPECT_EQ(Client::U32(header, 12), 0x30001u);
  EXPECT_EQ(Client::U32(header, 20), 9u);
  EXPECT_EQ(body, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  EXPECT_EQ(Client::U32(header, 0), 0x01000009u);
  EXPECT_TRUE(body.empty());

  // 2000 equal bytes compress well, so the size check below can count on a shorter body.
  fake::Frame packed(0x30003, std::vector<uint8_t>(2000, 0x5A));
  packed.compress = true;
  fake::SendOptions each;
  each.each_byte = true;
  ASSERT_TRUE(appliance.Send(packed, each)) << appliance.error();
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  // The flags sit at offset 44 of the header. The length word then counts the bytes as sent, which
  // is why ReadFrame needs no knowledge of compression.
  EXPECT_EQ(header[44] & 1, 1);            // flags bit 0
  EXPECT_EQ(Client::U32(body, 0), 2000u);  // then the uncompressed length
  EXPECT_LT(body.size(), 2000u);
}

TEST(FakeApplianceLauncher, MisbehavesOnCommand) {
  FakeAppliance appliance;
  ASSERT_TRUE(appliance.ok()) << appliance.error();
  std::vector<uint8_t> header, body;

  {
    Client client(appliance.port());
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    // The request is sent while the fake is stalled and its answer read after Resume, so a request
    // that arrives during a stall is answered late and not lost.
    ASSERT_TRUE(appliance.Stall());
    client.Send(LibraryFrame(fake::kLeap, {}));
    ASSERT_TRUE(appliance.Resume());
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    EXPECT_EQ(Client::U32(header, 12), static_cast<uint32_t>(fake::kLeap));
    EXPECT_EQ(body.size(), 24u);
    ASSERT_TRUE(appliance.ForceClose(7, "maintenance", true));
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    EXPECT_EQ(Client::U32(header, 12), static_cast<uint32_t>(fake::kForcedClose));
    EXPECT_EQ(body, BodyWriter().U32(7).String("maintenance").bytes());
    // Reading the whole notice first matters, as a leftover byte would make this false.
    EXPECT_TRUE(client.PeerClosed());
  }
  {
    Client client(appliance.port());
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    // Unlike the forced close, no frame comes first: the client's next read is already the end of
    // the stream.
    ASSERT_TRUE(appliance.Drop());
    EXPECT_TRUE(client.PeerClosed());
  }
  ASSERT_TRUE(appliance.WaitClosed(0, Millis(5000))) << appliance.error();
  ASSERT_TRUE(appliance.Refuse());
  {
    Client client(appliance.port());
    EXPECT_FALSE(client.connected());
    // A refusal by the TCP stack itself, not a connection that is accepted and then closed.
    EXPECT_EQ(client.connect_errno(), ECONNREFUSED);
  }
  ASSERT_TRUE(appliance.Accept());
  Client client(appliance.port());
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  // The session id is 0x10000 plus the connection number. The refused attempt got no number, so
  // this is 3 and not 4.
  EXPECT_EQ(Client::U32(header, 4), 0x10003u);  // the third connection
  EXPECT_TRUE(appliance.WaitConnections(3, Millis(5000)));
}

TEST(FakeApplianceLauncher, AnswersWithCannedReplies) {
  FakeAppliance appliance;
  ASSERT_TRUE(appliance.ok()) << appliance.error();
  fake::Frame reply(0x30101, BodyWriter().U32(42).bytes());
  // The reply takes over the request id of the message it answers, which is how 77 turns up in its
  // header below.
  reply.echo = {"request_id"};
  fake::ReplyOptions once;
  once.times = 1;
  // Registered before the client connects, so the rule is in place for the first request.
  ASSERT_GT(appliance.OnMessage(0x30100, {reply}, once), 0) << appliance.error();

  Client client(appliance.port());
  std::vector<uint8_t> header, body;
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  client.Send(LibraryFrame(0x30100, {}, 0x01000042, 77));
  client.Send(LibraryFrame(0x30100, {}, 0x01000042, 78));  // used up: no reply
  // Marks the end of the canned replies: had request 78 been answered too, that reply would be
  // read where the appliance info is expected.
  client.Send(LibraryFrame(fake::kApplianceInfo, {}));
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  EXPECT_EQ(Client::U32(header, 12), 0x30101u);
  EXPECT_EQ(Client::U32(header, 20), 77u);
  EXPECT_EQ(body, BodyWriter().U32(42).bytes());
  ASSERT_TRUE(client.ReadFrame(&header, &body));
  EXPECT_EQ(Client::U32(header, 12), static_cast<uint32_t>(fake::kApplianceInfo));
  EXPECT_EQ(body.size(), 8u + 288u);

  JsonValue answer;
  EXPECT_FALSE(appliance.Command("no_such_command", JsonValue(), &answer));
  // The refused command still fills the answer, so a caller can look into it after a false result.
  EXPECT_FALSE(answer["ok"].AsBool());
}

// The login body as the library sends it: five strings and the package
// number, padded with 1 to 8 zero bytes to whole blocks, the first half of
// the blocks enciphered (TEA form, 8 cycles).
std::vector<uint8_t> LoginBody(const std::string& user, const std::string& password, const uint32_t key[4]) {
  std::vector<uint8_t> plain =
      BodyWriter().String(user).String(password).String("app").String("pc").String("Linux").U32(3).bytes();
  // Always adds at least one byte: 45 bytes grow to 48, while an exact 48 would grow to 56.
  plain.resize(8 * (plain.size() / 8) + 8, 0);
  size_t blocks = plain.size() / 8;
  // i goes up by 2 but the offset is 4 * i, so the blocks touched are adjacent. With 6 blocks, i =
  // 0, 2, 4 gives offsets 0, 8 and 16, the first 24 of 48 bytes. With 5 blocks it is the same
  // three, the half rounded up.
  for (size_t i = 0; i < blocks; i += 2) {
    uint32_t y = Client::U32(plain, 4 * i), z = Client::U32(plain, 4 * i + 4), sum = 0;
    for (int cycle = 0; cycle < 8; ++cycle) {
      sum += 0x9E3779B9u;
      // The second line works with the y just changed here, so the two cannot be swapped. Overflow
      // is meant to wrap at 32 bits, which needs unsigned types.
      y += ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
      z += ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
    }
    for (int b = 0; b < 4; ++b) {
      // Written back low byte first, matching the way U32 read the words.
      plain[4 * i + b] = static_cast<uint8_t>(y >> (8 * b));
      plain[4 * i + 4 + b] = static_cast<uint8_t>(z >> (8 * b));
    }
  }
  return plain;
}

TEST(FakeApplianceLauncher, LogsInUnderTheGivenKey) {
  const uint32_t key[4] = {0x0BADCAFE, 0x12345678, 0x9ABCDEF0, 0x0F1E2D3C};
  FakeAppliance::Options options;
  // The same key as the array above, in the text form the option takes. The two must stay equal,
  // or the fake cannot decipher the login bodies.
  options.login_key = "0x0BADCAFE,0x12345678,0x9ABCDEF0,0x0F1E2D3C";
  // The byte E9 alone is not valid UTF-8, so this name shows whether texts pass through JSON
  // unharmed. The escape ends at the g, which is no hex digit.
  options.accounts = {{"race", "control", 50, {}}, {"r\xE9gie", "", 7, {}}};
  FakeAppliance appliance(options);
  ASSERT_TRUE(appliance.ok()) << appliance.error();

  struct Case {
    std::string user, password;
    bool accepted;
    uint16_t level;
  };
  const Case cases[] = {{"race", "control", true, 50}, {"r\xE9gie", "", true, 7}, {"race", "wrong", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + "/" + c.password);
    // Each case needs its own connection, because a rejected login ends with the fake closing it.
    Client client(appliance.port());
    std::vector<uint8_t> header, body;
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    client.Send(LibraryFrame(fake::kLogin, LoginBody(c.user, c.password, key)));
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    EXPECT_EQ(Client::U32(header, 12), static_cast<uint32_t>(fake::kLogin));
    if (c.accepted) {
      ASSERT_EQ(body.size(), 1u + 4u + 1360u);
      EXPECT_EQ(body[0], 1);
      // The level is a little-endian 16-bit value at offset 9, that is 4 bytes into the part after
      // the first 5 bytes.
      EXPECT_EQ(body[5 + 4] | (body[5 + 5] << 8), c.level);
    } else {
      // A rejection is a single zero byte, without the data that follows an accepted login.
      EXPECT_EQ(body, std::vector<uint8_t>{0});
      EXPECT_TRUE(client.PeerClosed());
    }
  }
  std::vector<fake::ReceivedFrame> logins;
  // All three attempts are recorded, the rejected one included, whereas the event check at the end
  // counts only the two with ok set to true.
  ASSERT_TRUE(appliance.WaitFrames(3, fake::FrameFilter::Id(fake::kLogin), Millis(5000), &logins));
  // Texts travel as bytes both ways: the non-ASCII user name comes back as sent.
  EXPECT_EQ(logins[1].decoded["user"].AsString(), "r\xE9gie");
  EXPECT_EQ(logins[1].decoded["os"].AsString(), "Linux");
  EXPECT_EQ(logins[1].decoded["package"].AsUint(), 3u);
  JsonValue events;
  EXPECT_TRUE(appliance.WaitEvents("login", 2, Millis(5000), JsonValue::Object().Set("ok", true), &events));
}

TEST(FakeApplianceLauncher, WorksFromC) {
  // Accounts are separated by semicolons and written as user, password and level. The viewer has
  // an empty password and level 95.
  fake_appliance* f = fake_appliance_start(0, "race:control:50;viewer::95");
  ASSERT_NE(f, nullptr);
  uint16_t port = fake_appliance_port(f);
  ASSERT_NE(port, 0);
  char answer[4096];
  ASSERT_EQ(fake_appliance_command(f, "{\"cmd\":\"get_config\"}", answer, sizeof(answer), 5000), 1);
  EXPECT_NE(strstr(answer, "\"user\":\"viewer\""), nullptr);
  EXPECT_NE(strstr(answer, "\"login_key_set\":true"), nullptr);  // the build's key went along

  {
    Client client(port);
    // The fake must have registered the connection before it is told to send, or there might be no
    // one to send to.
    ASSERT_EQ(fake_appliance_wait_connections(f, 1, 5000), 1);
    std::vector<uint8_t> header, body;
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    const uint8_t bytes[] = {9, 8, 7};
    ASSERT_EQ(fake_appliance_send(f, 0x30005, bytes, sizeof(bytes), 0), 1) << fake_appliance_error(f);
    ASSERT_TRUE(client.ReadFrame(&header, &body));
    EXPECT_EQ(body, (std::vector<uint8_t>{9, 8, 7}));

    client.Send(LibraryFrame(0x30006, {1, 2}, 0x01000042, 5));
    ASSERT_EQ(fake_appliance_wait_frames(f, 0x30006, 1, 5000), 1) << fake_appliance_error(f);
    // With 0 as the id the count is not limited to one message id; the client has sent a single
    // frame so far.
    EXPECT_EQ(fake_appliance_frame_count(f, 0), 1u);
    fake_appliance_header h;
    uint8_t got[8];
    size_t length = 0;
    // The length reports the 2 body bytes received, not the 8 the buffer could hold.
    ASSERT_EQ(fake_appliance_get_frame(f, 0x30006, 0, &h, got, sizeof(got), &length), 1);
    EXPECT_EQ(h.request_id, 5u);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(got[1], 2);
    // Index 1 is past the only matching frame, so the answer is 0. Buffer and length may be null
    // here.
    EXPECT_EQ(fake_appliance_get_frame(f, 0x30006, 1, &h, nullptr, 0, nullptr), 0);
    ASSERT_EQ(fake_appliance_drop(f, 1), 1);
  }
  EXPECT_EQ(fake_appliance_wait_frames(f, 0x30007, 1, 50), 0);
  EXPECT_NE(strstr(fake_appliance_error(f), "timeout"), nullptr);
  fake_appliance_stop(f);
  // A list entry without password and level gives no handle, so there is nothing to stop
  // afterwards.
  EXPECT_EQ(fake_appliance_start(0, "no-level"), nullptr);
}

}  // namespace
