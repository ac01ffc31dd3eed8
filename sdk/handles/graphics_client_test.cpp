// The client handle's graphics part, in C++ since no export reaches it: the
// client's wiring of the graphics comm (routing with the version check, the
// user level of the login, the reset of an ended connection), the chart-
// image callback, the two request members; then against the fake
// appliance's graphics manager through the real socket, framer and pump:
// both requests answered with their own images, images of several
// megabytes compressed or not, lying lengths, disconnect and address change.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "managers/comm_fixture.h"
#include "managers/graphics/graphics_comm.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/library.h"
#include "sdk/handles/vkr_client_test_peer.h"
#include "sdk/kestro_client_sdk.h"
#include "support/library_session.h"
#include "support/trace_capture.h"

namespace {

using Lines = std::vector<std::string>;

// A copy of what one callback call delivered. The record and the bytes are held by value, so a
// test can check them after the call has returned.
struct Image {
  vkr_handle_t* handle;
  qbx_chartimage_t record;
  std::vector<uint8_t> bytes;
  // Kept on its own because an empty vector looks the same for a NULL pointer and for a valid
  // pointer with length 0.
  bool null_bytes;
  void* context;
};
struct Seen {
  std::vector<Image> images;
};

void QBX_CALL OnImage(vkr_handle_t* handle, const qbx_chartimage_t* record, const uint8_t* bytes, uint32_t length,
                      void* context) {
  // With NULL bytes and length 0 the range is empty and the vector stays empty, so an image
  // without data is recorded like the others.
  Image image{handle, *record, std::vector<uint8_t>(bytes, bytes + length), bytes == nullptr, context};
  // The context must be the Seen object the client was made with; both fixtures pass &seen_.
  static_cast<Seen*>(context)->images.push_back(image);
}

// Builds a message as if the graphics manager had sent it. The defaults pass the version check, so
// a test overrides the version only to be refused. Rewind moves back to the start after the write,
// so that the client reads the body from its first byte.
CMessage* FromManager(uint32_t id, const std::vector<uint8_t>& body, uint32_t version = kGraphicsManagerVersion,
                      uint32_t request_id = 0) {
  CMessage* m = new CMessage(id, 0, 0, version);
  m->SetSource(kGraphicsManager, 0x60);
  m->SetRequestId(request_id);
  m->WriteBytes(body.data(), body.size());
  m->Rewind();
  return m;
}

// The fixed values come back in the record: type 3, width 10, height 20 and creation time 99. The
// request id here is the one inside the body, separate from the id FromManager puts on the
// message.
std::vector<uint8_t> ImageBody(uint32_t request_id, const std::vector<uint8_t>& bytes) {
  CGMChartImage image(request_id, 3, 10, 20, 99, bytes.data(), static_cast<uint32_t>(bytes.size()));
  CRKBuffer b(0);
  WriteObject(b, image);
  return comm_test::Bytes(b);
}

std::vector<uint8_t> Announcement() {
  CRKBuffer b(0);
  b.WriteString("graphics-manager").WriteUInt32(1);
  return comm_test::Bytes(b);
}

// Drives the client without a socket: messages, login record and connection states are handed
// straight to its handlers, so each effect can be checked right after the call.
class GraphicsClient : public ::testing::Test {
 protected:
  GraphicsClient() : sdk_("t", nullptr), client_(&sdk_, &seen_) { client_.chartimage = &OnImage; }
  void Login(uint8_t level) {
    uint8_t record[1360] = {};
    // Byte 4 of the login record is where the client reads the user level; the rest stays zero.
    record[4] = level;
    client_.OnLoginInfo(record);
  }
  CGMComm& Comm() { return *CVKRClientTestPeer::GetGraphicsComm(client_); }

  // The order matters: the client is built from the address of the other two, so it comes last and
  // is destroyed first.
  CKestroClientSDK sdk_;
  Seen seen_;
  CVKRClientObserver client_;
};

TEST_F(GraphicsClient, ImagesReachTheCallbackAfterTheVersionCheck) {
  TraceCapture trace;
  client_.OnApplianceMessage(FromManager(kGmConnected, Announcement()));
  EXPECT_TRUE(Comm().IsConnected());
  // One version too low (01000003 against 01000004): the message is dropped with one trace line
  // and the callback is not called.
  client_.OnApplianceMessage(FromManager(kGmChartImage, ImageBody(7, {1, 2, 3}), 0x01000003, 7));
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] Received message 002A0004 with wrong version [01000003 != 01000004]\n"}));
  EXPECT_TRUE(seen_.images.empty());
  // Body and message carry different request ids, 7 and 8. The record must show 7, which proves
  // that it is filled from the body.
  client_.OnApplianceMessage(FromManager(kGmChartImageEx, ImageBody(7, {1, 2, 3}), kGraphicsManagerVersion, 8));
  client_.OnApplianceMessage(FromManager(kGmChartImage, ImageBody(9, {}), kGraphicsManagerVersion, 9));
  ASSERT_EQ(seen_.images.size(), 2u);
  const Image& a = seen_.images[0];
  EXPECT_EQ(a.handle, client_.Handle());
  EXPECT_EQ(a.context, &seen_);
  EXPECT_EQ(a.record.requestid, 7u);
  EXPECT_EQ(a.record.width, 10);
  EXPECT_EQ(a.record.height, 20);
  EXPECT_EQ(a.record.type, 3);
  EXPECT_EQ(a.record.timecreatedutc, 99);
  EXPECT_EQ(a.bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(seen_.images[1].null_bytes);
  // Without the callback nothing is called.
  client_.chartimage = nullptr;
  client_.OnApplianceMessage(FromManager(kGmChartImage, ImageBody(10, {4}), kGraphicsManagerVersion, 10));
  EXPECT_EQ(seen_.images.size(), 2u);
  EXPECT_EQ(trace.Lines().size(), 1u);
}

TEST_F(GraphicsClient, TheLoginsLevelAndTheEndOfTheConnection) {
  TraceCapture trace;
  EXPECT_FALSE(client_.RequestChartImage(1, 0, 1, 1));  // level 100 before the login
  Login(90);
  // Level 90 is the highest that may still request an image; 91 below is refused, so the pair pins
  // the limit.
  EXPECT_EQ(Comm().GetUserLevel(), 90u);
  EXPECT_TRUE(client_.RequestChartImage(1, 0, 1, 1));
  EXPECT_TRUE(client_.RequestChartImageEx(1, 2, 3, 4, 5, 6));
  Login(91);
  EXPECT_FALSE(client_.RequestChartImage(1, 0, 1, 1));
  EXPECT_FALSE(client_.RequestChartImageEx(1, 2, 3, 4, 5, 6));
  // One refusal before the login and two at level 91, one for each request member.
  EXPECT_EQ(trace.Count("[SDK] The user is not allowed to request an image.\n"), 3u);
  // A lost connection keeps the manager; an ended one forgets it.
  client_.OnApplianceMessage(FromManager(kGmConnected, Announcement()));
  // State 7 after 5 keeps the manager, while 8 after 5 resets it. State 9 further down resets it
  // without a 5 before it, and needs a new announcement first, or the check would pass on the
  // earlier reset.
  client_.OnConnectionState(5);
  client_.OnConnectionState(7);
  EXPECT_TRUE(Comm().IsConnected());
  client_.OnConnectionState(5);
  client_.OnConnectionState(8);
  EXPECT_FALSE(Comm().IsConnected());
  client_.OnApplianceMessage(FromManager(kGmConnected, Announcement()));
  client_.OnConnectionState(9);
  EXPECT_FALSE(Comm().IsConnected());
}

// ---- against the fake appliance ---------------------------------------------

class Recorder : public comm_test::RecordingObserverOf<CGMCommObserver> {};

class GraphicsClientOnTheWire : public ::testing::Test {
 protected:
  void SetUp() override {
    appliance_ = fake::StartFakeAppliance({"graphics_manager"}, 90);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    sdk_ = AllocInstance("graphics-test", nullptr);
    ASSERT_NE(sdk_, nullptr);
    client_ = AllocClient(sdk_, &seen_);
    ASSERT_NE(client_, nullptr);
    client_->chartimage = &OnImage;
    // Attached before Connect, so that the first "connected" notification is recorded too.
    recorder_.Attach(CVKRClientTestPeer::GetGraphicsComm(*client_));
    ASSERT_TRUE(client_->Connect(appliance_->host().c_str(), "race", "control", false));
    ASSERT_TRUE(PumpUntil([&] { return CVKRClientTestPeer::GetGraphicsComm(*client_)->IsConnected(); }));
    // The stream reader clears every received source address.
    EXPECT_EQ(CVKRClientTestPeer::GetGraphicsComm(*client_)->GetManagerAddress(), 0u);
    EXPECT_EQ(CVKRClientTestPeer::GetGraphicsComm(*client_)->GetManagerName(), "graphics-manager");
    // Take also empties the recorder, so each test starts with only its own events.
    EXPECT_EQ(recorder_.Take(), (Lines{"connected"}));
  }
  void TearDown() override {
    // The recorder lets go of the comm before the instance is deallocated.
    recorder_.Detach(recorder_.GetSubject());
    if (sdk_) DeallocInstance(sdk_);
  }
  // Pumps until the condition holds. It is tested before the first pump, so one that already holds
  // returns at once; the deadline is looked at only between two pumps.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      sdk_->ProcessMessageQueue(true, 20000);
    }
    return true;
  }
  bool Send(const std::string& json) {
    JsonValue args;
    return JsonValue::Parse(json, &args) && appliance_->Command("gm_send", args);
  }
  // The fake's record of the image it sent with this request id.
  JsonValue SentImage(uint32_t request_id) {
    // Takes the first event that matches, so a test should use each request id for one image only.
    JsonValue match = JsonValue::Object().Set("request_id", request_id), events;
    EXPECT_TRUE(appliance_->WaitEvents("gm_image", 1, std::chrono::seconds(10), match, &events));
    return events.size() ? events[0] : JsonValue();
  }
  // The next image: its record's request id, length and CRC-32 equal those
  // the fake sent.
  void ExpectImage(uint32_t request_id) {
    // Only images that arrive after this point count, so a test must not pump between its request
    // and this call.
    size_t before = seen_.images.size();
    ASSERT_TRUE(PumpUntil([&] { return seen_.images.size() > before; }));
    const Image& image = seen_.images.back();
    JsonValue sent = SentImage(request_id);
    EXPECT_EQ(image.record.requestid, request_id);
    EXPECT_EQ(image.bytes.size(), sent["length"].AsUint());
    EXPECT_EQ(crc32(0, image.bytes.data(), static_cast<uInt>(image.bytes.size())), sent["crc32"].AsUint());
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  CKestroClientSDK* sdk_ = nullptr;
  CVKRClientObserver* client_ = nullptr;
  Seen seen_;
  Recorder recorder_;
};

TEST_F(GraphicsClientOnTheWire, BothRequestsAreAnsweredWithTheirOwnImages) {
  ASSERT_TRUE(client_->RequestChartImage(7, 2, 640, 480));
  std::vector<fake::ReceivedFrame> frames;
  ASSERT_TRUE(appliance_->WaitFrames(1, fake::FrameFilter::Id(kGmChartImage), std::chrono::seconds(10), &frames));
  // The arguments in little-endian order: 7 as four bytes, 2 as one byte, then 640 (0x0280) as
  // 8002 and 480 (0x01E0) as e001.
  EXPECT_EQ(fake::ToHex(frames[0].body), "07000000028002e001");
  EXPECT_EQ(frames[0].header.request_id, 7u);
  EXPECT_EQ(frames[0].header.dest_address, 0u);
  EXPECT_EQ(frames[0].header.version, kGraphicsManagerVersion);
  ExpectImage(7);
  const Image& first = seen_.images.back();
  EXPECT_EQ(first.record.type, 2);
  EXPECT_EQ(first.record.width, 640);
  EXPECT_EQ(first.record.height, 480);
  EXPECT_EQ(first.record.timecreatedutc, 1700000000000000);
  ASSERT_EQ(first.bytes.size(), 256u);
  // The fake's default image holds the bytes 0 to 255 in order, so a shifted or lost byte shows at
  // its index.
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(first.bytes[i], i) << i;

  ASSERT_TRUE(client_->RequestChartImageEx(11, 12, 13, -14, 320, 200));
  ASSERT_TRUE(appliance_->WaitFrames(1, fake::FrameFilter::Id(kGmChartImageEx), std::chrono::seconds(10), &frames));
  EXPECT_EQ(frames[0].decoded["word3"].AsUint(), 13u);
  // The negative value checks that the time keeps its sign on the wire.
  EXPECT_EQ(frames[0].decoded["time"].AsInt(), -14);
  ExpectImage(11);
  EXPECT_EQ(seen_.images.back().record.width, 320);
  EXPECT_EQ(seen_.images.back().record.height, 200);
}

TEST_F(GraphicsClientOnTheWire, ImagesOfSeveralMegabytes) {
  JsonValue settings;
  ASSERT_TRUE(JsonValue::Parse(R"({"gm_compress": true, "gm_image": {"size": 3145728, "seed": 5}})", &settings));
  ASSERT_TRUE(appliance_->Configure(settings));
  ASSERT_TRUE(client_->RequestChartImage(3, 1, 10, 10));
  ExpectImage(3);
  // 3 << 20 is the 3145728 configured above: the callback gets the unpacked size, not the
  // compressed one.
  EXPECT_EQ(seen_.images.back().bytes.size(), 3u << 20);
  // 6 MB uncompressed, sent unasked.
  ASSERT_TRUE(Send(R"({"what": "image", "image": {"size": 6291456, "seed": 9, "requestid": 4}, "request_id": 4})"));
  ExpectImage(4);
  EXPECT_EQ(seen_.images.back().bytes.size(), 6u << 20);
}

TEST_F(GraphicsClientOnTheWire, LyingLengthsAreDroppedAndTheStreamGoesOn) {
  TraceCapture trace;
  // Two bytes of data that claim a length of 1048576. The id 2752518 is 0x002A0006, which tells
  // this message's trace line from that of the truncated one below.
  ASSERT_TRUE(Send(R"({"what": "image", "image": {"data": "0102", "length": 1048576}, "id": 2752518})"));
  ASSERT_TRUE(Send(R"({"what": "image", "image": {"size": 100, "requestid": 5}, "truncate": 60})"));
  ASSERT_TRUE(Send(R"({"what": "image", "image": {"size": 10, "requestid": 6}, "request_id": 6})"));
  // The good image was sent last, so its arrival shows that both bad messages were passed over and
  // the stream still finds the next message.
  ExpectImage(6);
  EXPECT_EQ(seen_.images.size(), 1u);
  EXPECT_EQ(trace.Count("[SDK] Message 0x002A0006 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Message 0x002A0004 is shorter than its fields; dropped.\n"), 1u);
}

TEST_F(GraphicsClientOnTheWire, DisconnectAndAddressChangeOnCommand) {
  ASSERT_TRUE(Send(R"({"what": "disconnected"})"));
  ASSERT_TRUE(PumpUntil([&] { return !CVKRClientTestPeer::GetGraphicsComm(*client_)->IsConnected(); }));
  EXPECT_EQ(recorder_.Take(), (Lines{"reset"}));
  ASSERT_TRUE(Send(R"({"what": "announce"})"));
  ASSERT_TRUE(PumpUntil([&] { return CVKRClientTestPeer::GetGraphicsComm(*client_)->IsConnected(); }));
  ASSERT_TRUE(Send(R"({"what": "address_changed"})"));
  // Three events, because the "connected" of the second announcement has not been taken yet; the
  // address change itself adds "address" and then "reset".
  ASSERT_TRUE(PumpUntil([&] { return recorder_.events.size() >= 3; }));
  EXPECT_EQ(recorder_.Take(), (Lines{"connected", "address", "reset"}));
  EXPECT_FALSE(CVKRClientTestPeer::GetGraphicsComm(*client_)->IsConnected());
  // Requests still go out, to address all ones, and are answered.
  ASSERT_TRUE(client_->RequestChartImage(21, 0, 1, 1));
  std::vector<fake::ReceivedFrame> frames;
  ASSERT_TRUE(appliance_->WaitFrames(1, fake::FrameFilter::Id(kGmChartImage), std::chrono::seconds(10), &frames));
  EXPECT_EQ(frames[0].header.dest_address, 0xFFFFFFFFu);
  ExpectImage(21);
}

}  // namespace
