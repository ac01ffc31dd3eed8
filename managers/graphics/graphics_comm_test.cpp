// The graphics-manager comm with a recording sink: the manager's
// announcement, disconnect and address change, the request bodies byte for
// byte and the level that may send them, images to the observers with
// their own request id, bodies that run short or lie, observers that leave
// during the call, and a full set of places.
#include "managers/graphics/graphics_comm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/observer_test_peer.h"
#include "managers/appliance/appliance_test_support.h"
#include "managers/comm_fixture.h"
#include "managers/comm_link_test_peer.h"
#include "support/trace_capture.h"

namespace {

using am_test::Hex;
using am_test::Unhex;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

constexpr uint32_t kManagerAddress = 0x60;

// What the comm observers are told, one line each; an image as its request
// id, its record's request id, its length and its first and last byte.
class Observer : public comm_test::RecordingObserverOf<CGMCommObserver> {
 public:
  void OnChartImage(uint32_t request_id, CGMChartImage& image) override {
    std::string line = "image #" + std::to_string(request_id) + " r" + std::to_string(image.GetRequestId()) + " " +
                       std::to_string(image.GetImageDataLength());
    if (const uint8_t* p = image.GetImageData())
      line += " " + Hex(p, 1) + ".." + Hex(p + image.GetImageDataLength() - 1, 1);
    events.push_back(line);
    last = image;
    if (during) during(this);
  }
  CGMChartImage last;
  std::function<void(Observer*)> during;
};

struct GraphicsProtocol {
  using Comm = CGMComm;
  using Observer = ::Observer;
  static constexpr uint16_t kService = kGraphicsManager;
  static constexpr uint32_t kVersion = kGraphicsManagerVersion;
  static constexpr uint32_t kConnected = kGmConnected;
  static constexpr int32_t kPlaces = 16;
  static constexpr uint32_t kAddress = kManagerAddress;
  static constexpr const char* kName = "graphics-manager";
};

using Fixture = comm_test::CommFixtureOf<GraphicsProtocol>;

// The fake appliance's body of an image (graphics_manager.image_body).
std::vector<uint8_t> ImageBody(const std::string& layout) {
  return Unhex(
      am_test::Python("import graphics_manager as gm\n"
                      "print(gm.image_body(json.loads(sys.stdin.read()))[0].hex())\n",
                      layout));
}

TEST(GMComm, TheAnnouncementSetsTheAddressAndResetsNothing) {
  TraceCapture trace;
  Fixture f;
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetUserLevel(), 100u);
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), kNoId);
  CRKBuffer b(0);
  b.WriteString("graphics-manager").WriteUInt32(0x01000004);
  f.Deliver(kGmConnected, comm_test::Bytes(b));
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_EQ(f.comm.GetManagerName(), "graphics-manager");
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), 0x01000004u);
  EXPECT_EQ(f.observer.Take(), (Lines{"connected"}));
  EXPECT_TRUE(f.sender.messages.empty());
  // A second one from elsewhere: only the address moves, no reset is told.
  Incoming again(kGmConnected, kGraphicsManagerVersion);
  again.Bytes(comm_test::Bytes(b)).SourceAddress(0x61);
  f.Deliver(again);
  EXPECT_EQ(f.comm.GetManagerAddress(), 0x61u);
  EXPECT_EQ(f.observer.Take(), (Lines{"connected"}));
  // A body that runs short changes nothing.
  f.Deliver(kGmConnected, {5, 0, 0, 0, 'g'});
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] Message 0x002A0001 is shorter than its fields; dropped.\n"}));
  EXPECT_EQ(f.comm.GetManagerAddress(), 0x61u);
  EXPECT_TRUE(f.observer.Take().empty());
}

TEST(GMComm, DisconnectAndAddressChangeInTheirOrder) {
  Fixture f;
  f.Connect();
  f.Deliver(kGmDisconnected);
  EXPECT_EQ(f.observer.Take(), (Lines{"reset"}));
  EXPECT_FALSE(f.comm.IsConnected());
  f.Connect();
  f.Deliver(kGmAddressChanged);
  EXPECT_EQ(f.observer.Take(), (Lines{"address", "reset"}));
  EXPECT_EQ(f.comm.GetManagerAddress(), kNoId);
  // The client's resets tell no observer.
  f.Connect();
  f.comm.Reset(true);
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_TRUE(f.observer.Take().empty());
  // Nothing goes out for any of these.
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(GMComm, RequestBodiesByteForByte) {
  Fixture f;
  f.comm.SetUserLevel(10);
  // Before the announcement: to address all ones.
  ASSERT_TRUE(f.comm.RequestChartImage(7, 2, 640, 480));
  ASSERT_EQ(f.sender.Ids(), (Ids{kGmChartImage}));
  EXPECT_EQ(f.sender.messages[0]->GetDestinationAddress(), kNoId);
  EXPECT_EQ(f.sender.BodyHex(0), "07000000028002e001");
  f.Connect();
  ASSERT_TRUE(f.comm.RequestChartImage(7, 2, 640, 480));
  ASSERT_TRUE(f.comm.RequestChartImageEx(11, 12, 0xFFFFFFFFu, -14, 320, 200));
  ASSERT_TRUE(f.comm.RequestChartImage2(1, 2, 3, 4));
  ASSERT_EQ(f.sender.Ids(), (Ids{kGmChartImage, kGmChartImageEx, kGmChartImage2}));
  struct Expected {
    uint32_t request_id;
    const char* body;
  };
  const Expected expected[] = {
      {7,
       "07000000"
       "02"
       "8002"
       "e001"},
      {0,
       "0b000000"
       "0c000000"
       "ffffffff"
       "f2ffffffffffffff"
       "4001"
       "c800"},
      {0,
       "01000000"
       "02000000"
       "0300"
       "0400"},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CMessage& m = *f.sender.messages[i];
    EXPECT_EQ(f.sender.BodyHex(i), expected[i].body);
    EXPECT_EQ(m.GetDestinationService(), kGraphicsManager);
    EXPECT_EQ(m.GetDestinationAddress(), kManagerAddress);
    EXPECT_EQ(m.GetRequestId(), expected[i].request_id);
    EXPECT_EQ(m.GetVersion(), kGraphicsManagerVersion);
  }
  // The fake appliance reads the same fields from them.
  EXPECT_EQ(am_test::Python("import graphics_manager as gm\n"
                            "for line in sys.stdin.read().splitlines():\n"
                            "    i, body = line.split()\n"
                            "    d = gm.parse_request(int(i), bytes.fromhex(body))\n"
                            "    print(' '.join('%s=%s' % (k, d[k]) for k in sorted(d)))\n",
                            "2752516 " + f.sender.BodyHex(0) + "\n2752518 " + f.sender.BodyHex(1) + "\n"),
            "height=480 requestid=7 type=2 width=640\n"
            "height=200 time=-14 width=320 word1=11 word2=12 word3=4294967295");
}

TEST(GMComm, Level90MayRequestAndAboveIsRefused) {
  TraceCapture trace;
  Fixture f;
  f.Connect();
  // Before any login the level is 100.
  EXPECT_FALSE(f.comm.RequestChartImage(1, 0, 1, 1));
  f.comm.SetUserLevel(90);
  EXPECT_TRUE(f.comm.RequestChartImage(1, 0, 1, 1));
  EXPECT_TRUE(f.comm.RequestChartImageEx(1, 0, 0, 0, 1, 1));
  EXPECT_EQ(f.sender.messages.size(), 2u);
  f.comm.SetUserLevel(91);
  EXPECT_FALSE(f.comm.RequestChartImage(1, 0, 1, 1));
  EXPECT_FALSE(f.comm.RequestChartImageEx(1, 0, 0, 0, 1, 1));
  EXPECT_FALSE(f.comm.RequestChartImage2(1, 0, 1, 1));
  EXPECT_EQ(f.sender.messages.size(), 2u);
  EXPECT_EQ(trace.Count("[SDK] The user is not allowed to request an image.\n"), 4u);
  EXPECT_EQ(trace.Lines().size(), 4u);
}

TEST(GMComm, ReceivedRequestsAndUnknownIdsAreNotImplemented) {
  TraceCapture trace;
  Fixture f;
  f.Connect();
  f.Deliver(kGmChartImage2, Unhex("010000000200000003000400"));
  f.Deliver(0x2A0007);
  EXPECT_EQ(trace.Lines(), (Lines{"Message 0x002A0005 not implemented (0x002A -> 0x0000)!\r\n",
                                  "Message 0x002A0007 not implemented (0x002A -> 0x0000)!\r\n"}));
  EXPECT_TRUE(f.observer.Take().empty());
}

TEST(GMComm, BothImageMessagesReachTheObserversWithTheirOwnRequestId) {
  Fixture f;
  f.Connect();
  const std::vector<uint8_t> body = ImageBody(R"({"requestid": 5, "size": 1000, "width": 3})");
  f.Deliver(kGmChartImage, body, 21);
  f.Deliver(kGmChartImageEx, body, 22);
  EXPECT_EQ(f.observer.Take(), (Lines{"image #21 r5 1000 00..e7", "image #22 r5 1000 00..e7"}));
  // The copy the observer kept has the bytes intact.
  ASSERT_EQ(f.observer.last.GetImageDataLength(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(f.observer.last.GetImageData()[i], i % 256) << i;
  EXPECT_EQ(f.observer.last.GetWidth(), 3);
  // A zero-length image gives no bytes.
  f.Deliver(kGmChartImage, ImageBody(R"({"requestid": 6, "size": 0})"), 23);
  EXPECT_EQ(f.observer.Take(), (Lines{"image #23 r6 0"}));
  EXPECT_EQ(f.observer.last.GetImageData(), nullptr);
  // Images arrive whether or not the manager has announced itself.
  f.Deliver(kGmDisconnected);
  f.observer.Take();
  f.Deliver(kGmChartImage, body, 24);
  EXPECT_EQ(f.observer.Take(), (Lines{"image #24 r5 1000 00..e7"}));
}

TEST(GMComm, ImagesThatRunShortOrLieAreDroppedWithTheLine) {
  TraceCapture trace;
  Fixture f;
  f.Connect();
  std::vector<uint8_t> cut = ImageBody(R"({"size": 100})");
  cut.resize(cut.size() - 60);
  const std::vector<std::vector<uint8_t>> bodies = {
      ImageBody(R"({"data": "0102", "length": 1048576})"),
      ImageBody(R"({"data": "0102", "length": 4294967295})"),
      cut,
      std::vector<uint8_t>(27, 0),
      {},
  };
  for (const auto& body : bodies) f.Deliver(kGmChartImageEx, body, 9);
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_EQ(trace.Count("[SDK] Message 0x002A0006 is shorter than its fields; dropped.\n"), bodies.size());
  EXPECT_EQ(trace.Lines().size(), bodies.size());
  // Bytes after the image are not the image's: it arrives as it is.
  std::vector<uint8_t> longer = ImageBody(R"({"data": "0102"})");
  longer.push_back(0xEE);
  f.Deliver(kGmChartImage, longer, 10);
  EXPECT_EQ(f.observer.Take(), (Lines{"image #10 r0 2 01..02"}));
}

TEST(GMComm, AnObserverThatLeavesDuringTheCall) {
  Fixture f;
  Observer second, third;
  second.Attach(&f.comm);
  third.Attach(&f.comm);
  const std::vector<uint8_t> body = ImageBody(R"({"data": "ab"})");
  // The first leaves: the others are still called; the second removes the
  // third, which is then not called.
  f.observer.during = [&](Observer* o) { o->Detach(&f.comm); };
  second.during = [&](Observer*) { third.Detach(&f.comm); };
  f.Deliver(kGmChartImage, body, 1);
  EXPECT_EQ(f.observer.Take(), (Lines{"image #1 r0 1 ab..ab"}));
  EXPECT_EQ(second.Take(), (Lines{"image #1 r0 1 ab..ab"}));
  EXPECT_TRUE(third.Take().empty());
  f.Deliver(kGmChartImage, body, 2);
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_EQ(second.Take(), (Lines{"image #2 r0 1 ab..ab"}));
  EXPECT_EQ(CObserverPlacesTestPeer::GetObserverCount(CCommLinkTestPeer::GetPlaces(f.comm)), 1u);
}

TEST(GMComm, AFullSetOfPlaces) {
  Fixture f;  // its observer holds place 0
  std::vector<std::unique_ptr<Observer>> more;
  for (int i = 1; i < 16; ++i) {
    more.emplace_back(new Observer);
    more.back()->Attach(&f.comm);
  }
  EXPECT_EQ(CObserverPlacesTestPeer::GetObserverCount(CCommLinkTestPeer::GetPlaces(f.comm)), 16u);
  Observer late;
  EXPECT_FALSE(f.comm.AddObserver(&late));
  EXPECT_FALSE(f.comm.AddObserver(more[3].get()));  // already there
  EXPECT_FALSE(f.comm.AddObserver(nullptr));
  // Every place is called, in place order.
  std::vector<int> order;
  for (int i = 0; i < 15; ++i) more[i]->during = [&order, i](Observer*) { order.push_back(i + 1); };
  f.observer.during = [&order](Observer*) { order.push_back(0); };
  f.Deliver(kGmChartImage, ImageBody(R"({"data": "00"})"), 3);
  EXPECT_EQ(order.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(order[i], i);
  // A freed place is taken again.
  more[6]->Detach(&f.comm);
  EXPECT_FALSE(f.comm.RemoveObserver(more[6].get()));
  EXPECT_TRUE(f.comm.AddObserver(&late));
  EXPECT_TRUE(f.comm.RemoveObserver(&late));
}

}  // namespace
