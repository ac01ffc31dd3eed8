// The stream layer and its thread against the fake appliance over loopback:
// every connection state the stream client reaches, clock and leap data,
// framing of manager messages, verify.
#include "transport/stream_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/monotonic_clock.h"
#include "support/fake_appliance.h"
#include "support/trace_capture.h"
#include "support/wait.h"

namespace {

using Millis = std::chrono::milliseconds;

// The owner of the thread: its queue receives the notifications, and the
// test pumps it, unpacking each into the records below.
class Recorder : public CHWLMessageQueue, public CPFUStreamLayer {
 public:
  Recorder() { Init(); }
  ~Recorder() override { StopStreamLayer(); }

  std::vector<uint32_t> states;
  std::vector<std::vector<uint8_t>> logins, appliance_infos;
  struct Clock {
    bool synchronised;
    int64_t offset;
    uint32_t source;
    int64_t round_trip;
  };
  std::vector<Clock> clocks;
  std::vector<std::vector<int64_t>> leaps;
  std::vector<std::unique_ptr<CMessage>> messages;
  // When set, appliance messages go here (and are deleted after) instead.
  std::function<void(CMessage*)> on_message;
  struct VerifyRecord {
    std::string host;
    bool ok;
    std::vector<uint8_t> record;
  };
  std::vector<VerifyRecord> verifies;

  // Handles what has arrived until pred holds or the time is up.
  bool PumpUntil(const std::function<bool()>& pred, Millis timeout = Millis(10000)) {
    int64_t deadline = static_cast<int64_t>(GetMonotonicMicroseconds()) + timeout.count() * 1000;
    while (!pred()) {
      CMessage* m = Get(true, std::min<int64_t>(deadline, static_cast<int64_t>(GetMonotonicMicroseconds()) + 50000));
      if (m) Handle(m);
      if (static_cast<int64_t>(GetMonotonicMicroseconds()) >= deadline) return pred();
    }
    return true;
  }
  bool PumpFor(Millis time) {
    return !PumpUntil([] { return false; }, time);
  }

 protected:
  void OnLoginInfo(uint32_t, const uint8_t* record) override { logins.emplace_back(record, record + kLoginRecordSize); }
  void OnConnectionState(uint32_t, uint32_t state) override { states.push_back(state); }
  void OnClockSync(uint32_t, bool s, int64_t o, uint32_t src, int64_t rtt) override {
    clocks.push_back({s, o, src, rtt});
  }
  void OnLeapSeconds(uint32_t, int64_t w, int64_t b, int64_t a) override { leaps.push_back({w, b, a}); }
  void OnApplianceInfo(uint32_t, const uint8_t* r) override {
    appliance_infos.emplace_back(r, r + sizeof(qbx_appliance_t));
  }
  void OnApplianceMessage(uint32_t, CMessage* message) override {
    if (!on_message) {
      messages.emplace_back(message);
      return;
    }
    on_message(message);
    delete message;
  }
  void OnVerifyResult(const char* host, const uint8_t* r) override {
    verifies.push_back(
        {host, r != nullptr, r ? std::vector<uint8_t>(r, r + sizeof(qbx_appliance_t)) : std::vector<uint8_t>()});
  }

 private:
  void Handle(CMessage* m) {
    // Anything else: log items of the thread.
    if (!TakeStreamMessage(m)) delete m;
  }
};

bool Has(const std::vector<uint32_t>& states, const std::vector<uint32_t>& tail) {
  return states.size() >= tail.size() && std::equal(tail.begin(), tail.end(), states.end() - tail.size());
}

class StreamLayerThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_client_internal::SetTickPeriod(1000000);  // an acting tick every second
    fake::FakeAppliance::Options o;
    o.host = fake::UniqueLoopbackHost();
    o.port = kAppliancePort;
    o.accounts = {{"race", "control", 50, {}}};
    appliance_ = std::make_unique<fake::FakeAppliance>(o);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    host_ = o.host;
    ASSERT_TRUE(layer_.Start("layer-test", &layer_, 0, 256, 3, false));
  }
  void TearDown() override { stream_client_internal::SetTickPeriod(5000000); }

  uint32_t ConnectStreaming() {
    uint32_t id = layer_.Connect(host_.c_str(), "race", "control");
    EXPECT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {5}); })) << StatesText();
    return id;
  }
  std::string StatesText() {
    std::string t;
    for (uint32_t s : layer_.states) t += std::to_string(s) + " ";
    return t;
  }

  Recorder layer_;
  std::unique_ptr<fake::FakeAppliance> appliance_;
  std::string host_;
};

TEST_F(StreamLayerThreaded, ConnectLogsInAndKeepsTheConnectionAlive) {
  uint32_t id = ConnectStreaming();
  EXPECT_EQ(layer_.states, (std::vector<uint32_t>{1, 3, 5}));
  ASSERT_EQ(layer_.logins.size(), 1u);
  EXPECT_EQ(layer_.logins[0][4], 50);  // the user level the fake put into the record
  // The thread's own starting values, then the appliance's.
  ASSERT_TRUE(layer_.PumpUntil([&] { return layer_.leaps.size() >= 2 && !layer_.appliance_infos.empty(); }));
  EXPECT_FALSE(layer_.clocks.front().synchronised);
  // Status report and clock request go out at the first tick after the login.
  std::vector<fake::ReceivedFrame> frames;
  ASSERT_TRUE(appliance_->WaitFrames(1, fake::FrameFilter::Id(fake::kStatus), Millis(5000), &frames));
  EXPECT_EQ(frames[0].header.session_id, appliance_->Frames(fake::FrameFilter::Id(fake::kLogin))[0].header.session_id);
  ASSERT_TRUE(layer_.PumpUntil([&] { return !layer_.clocks.empty() && layer_.clocks.back().synchronised; }));
  EXPECT_GE(layer_.clocks.back().round_trip, 0);
  EXPECT_LT(layer_.clocks.back().round_trip, 1000000);
  EXPECT_EQ(layer_.FindConnectionId(host_.c_str()), id);
  EXPECT_TRUE(layer_.IsConnectionOpen(id));
}

TEST_F(StreamLayerThreaded, ManagerFramesArriveWholeWhateverTheSplitAndCompression) {
  ConnectStreaming();
  std::vector<uint8_t> body(3000);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 13);
  fake::Frame plain(0x30032, body), packed(0x100005, body);
  packed.compress = true;
  fake::SendOptions each_byte;
  each_byte.each_byte = true;
  ASSERT_TRUE(appliance_->Send(plain, each_byte));
  ASSERT_TRUE(appliance_->Send(packed));
  fake::Frame empty(0x140002);
  ASSERT_TRUE(appliance_->Send(std::vector<fake::Frame>{empty, empty}));
  ASSERT_TRUE(layer_.PumpUntil([&] { return layer_.messages.size() >= 4; }));
  EXPECT_EQ(layer_.messages[0]->GetId(), 0x30032u);
  EXPECT_EQ(layer_.messages[0]->GetSourceService(), 3u);
  ASSERT_EQ(layer_.messages[0]->GetLength(), body.size());
  EXPECT_EQ(0, memcmp(layer_.messages[0]->GetData(), body.data(), body.size()));
  EXPECT_EQ(layer_.messages[1]->GetId(), 0x100005u);
  ASSERT_EQ(layer_.messages[1]->GetLength(), body.size());  // inflated
  EXPECT_EQ(0, memcmp(layer_.messages[1]->GetData(), body.data(), body.size()));
  EXPECT_EQ(layer_.messages[2]->GetId(), 0x140002u);
  EXPECT_EQ(layer_.messages[3]->GetLength(), 0u);
}

// A million empty manager frames (48 MB on the wire) while the application
// is busy elsewhere: the library stops reading at the queue's high-water
// mark, each frame costs about its header while it waits, and every frame
// arrives once, in order.
TEST_F(StreamLayerThreaded, AMillionEmptyFramesCostAboutTheirHeadersAndAllArrive) {
  const uint64_t kHigh = 16 << 20, kLow = 8 << 20;
  const uint64_t kCount = 1000000;
  const uint32_t kCycle = 1000;
  layer_.SetFlowMarks(kHigh, kLow);
  ConnectStreaming();
  std::vector<fake::Frame> frames;
  for (uint32_t k = 0; k < kCycle; ++k) {
    fake::Frame f(0x130002);  // the track manager's: any service but 37 goes up
    f.request_id = k;
    frames.push_back(f);
  }
  uint64_t seen = 0, out_of_order = 0, largest = 0;
  layer_.on_message = [&](CMessage* m) {
    if (m->GetRequestId() != seen % kCycle) ++out_of_order;
    ++seen;
    largest = std::max(largest, CHWLMessageQueue::AllocatedSize(*m));
  };
  int stream = appliance_->StartStream(frames, kCount, 0, Millis(120000));
  ASSERT_GE(stream, 0);
  // The application does not pump until the library has held back.
  ASSERT_TRUE(WaitFor([&] { return layer_.IsOverHighWater(); }, Millis(30000)));
  ASSERT_TRUE(layer_.PumpUntil([&] { return seen >= kCount; }, Millis(120000))) << seen;
  EXPECT_TRUE(appliance_->WaitStream(stream, Millis(10000)));
  EXPECT_EQ(seen, kCount);
  EXPECT_EQ(out_of_order, 0u);
  // About its header: the message object, the header, no body.
  CMessage empty(0, 0, 0, 0);
  empty.AllocateExact(0);
  EXPECT_EQ(largest, CHWLMessageQueue::AllocatedSize(empty));
  EXPECT_LT(largest, 200u);
  // One read's frames beyond the mark at most (and the thread's few notices).
  EXPECT_LE(layer_.GetPeakAllocatedBytes(), kHigh + (CHWLSocketServer::kReadSize / 48 + 16) * 1200);
}

TEST_F(StreamLayerThreaded, AWrongPasswordFailsTheAuthentication) {
  layer_.Connect(host_.c_str(), "race", "wrong");
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {4}); })) << StatesText();
  EXPECT_EQ(layer_.states, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_TRUE(layer_.logins.empty());
}

TEST_F(StreamLayerThreaded, ARefusedPortFailsTheConnect) {
  std::string nobody = fake::UniqueLoopbackHost();
  uint32_t id = layer_.Connect(nobody.c_str(), "race", "control");
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {2}); })) << StatesText();
  EXPECT_EQ(layer_.states, (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(layer_.IsConnectionOpen(id));
  // A host that does not resolve fails the same way, and a line says why.
  TraceCapture trace;
  layer_.states.clear();
  layer_.Connect("no-such-host.invalid", "race", "control");
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {2}); })) << StatesText();
  EXPECT_EQ(trace.Count("[SDK] Host 'no-such-host.invalid' does not resolve to an IPv4 address.\n"), 1u);
}

TEST_F(StreamLayerThreaded, AStalledApplianceIsDetectedAndRecovers) {
  ConnectStreaming();
  ASSERT_TRUE(appliance_->Stall());
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {6}); }, Millis(15000))) << StatesText();
  ASSERT_TRUE(appliance_->Resume());
  ASSERT_TRUE(appliance_->Send(fake::Frame(0x30032)));
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {6, 5}); })) << StatesText();
}

TEST_F(StreamLayerThreaded, ADroppedConnectionReconnectsByItself) {
  ConnectStreaming();
  ASSERT_TRUE(appliance_->Drop());
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {7}); })) << StatesText();
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {7, 3, 5}); }, Millis(15000))) << StatesText();
  EXPECT_EQ(layer_.logins.size(), 2u);
  EXPECT_TRUE(appliance_->WaitConnections(2, Millis(1000)));
}

TEST_F(StreamLayerThreaded, AForcedCloseByTheServerEndsTheConnection) {
  TraceCapture trace;
  uint32_t id = ConnectStreaming();
  ASSERT_TRUE(appliance_->ForceClose(3, "maintenance"));
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {9, 8, 0}); })) << StatesText();
  EXPECT_TRUE(trace.Contains("[SDK] Server forced a connection close [" + std::to_string(id) + "]. maintenance\n"));
  EXPECT_FALSE(layer_.IsConnectionOpen(id));
}

TEST_F(StreamLayerThreaded, ADisconnectEndsItAndAConnectRightAfterWaitsForTheOldSocket) {
  uint32_t id = ConnectStreaming();
  EXPECT_TRUE(layer_.Disconnect(id));
  EXPECT_EQ(layer_.Connect(host_.c_str(), "race", "control"), id);
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {8, 0, 1, 3, 5}); })) << StatesText();
  // One socket at a time: the state of the first socket's close
  // (VKR_CONNECTIONSTATE_INITIAL) came before the second opening began
  // (VKR_CONNECTIONSTATE_TRYING_TO_CONNECT); the appliance saw two
  // connections.
  EXPECT_TRUE(appliance_->WaitConnections(2, Millis(2000)));
  EXPECT_FALSE(layer_.Disconnect(12345));
}

TEST_F(StreamLayerThreaded, AnAbsurdFrameLengthClosesTheConnection) {
  TraceCapture trace;
  ConnectStreaming();
  fake::BodyWriter header;
  header.U32(0x01000042).U32(0).U32(0xFFFFFFF0u).U32(0x30032);
  for (int i = 0; i < 8; ++i) header.U32(0);
  ASSERT_TRUE(appliance_->SendRaw(header.bytes()));
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {7}); })) << StatesText();
  EXPECT_TRUE(trace.Contains("[SDK] Error occurred, connection aborted.\n"));
  EXPECT_TRUE(trace.Contains("refused"));
}

TEST_F(StreamLayerThreaded, VerifyReportsTheRecordAndIsRefusedWhileConnected) {
  TraceCapture trace;
  ASSERT_TRUE(layer_.Verify(host_.c_str()));
  ASSERT_TRUE(layer_.PumpUntil([&] { return !layer_.verifies.empty(); }));
  ASSERT_TRUE(layer_.verifies[0].ok);
  EXPECT_EQ(layer_.verifies[0].host, host_);
  EXPECT_EQ(layer_.verifies[0].record[20] & 1, 1);  // the fake speaks the library's manager versions
  EXPECT_STREQ(reinterpret_cast<const char*>(&layer_.verifies[0].record[26]), host_.c_str());
  // A second verify after the first result runs again under the same id.
  ASSERT_TRUE(layer_.PumpUntil([&] { return Has(layer_.states, {1, 3}) && appliance_->WaitClosed(0, Millis(10)); }));
  ASSERT_TRUE(layer_.Verify(("kestro://" + host_).c_str()));
  ASSERT_TRUE(layer_.PumpUntil([&] { return layer_.verifies.size() == 2; }));
  // While a connection to that host is open, a verify is refused.
  ConnectStreaming();
  EXPECT_FALSE(layer_.Verify(host_.c_str()));
  EXPECT_TRUE(trace.Contains("called but there is already an open connection.\n"));
}

TEST_F(StreamLayerThreaded, AVerifyWhoseConnectionClosesBeforeTheReplyFails) {
  fake::ReplyOptions drop;
  drop.then = "drop";
  ASSERT_GE(appliance_->OnMessage(fake::kVerify, {}, drop), 0);
  ASSERT_TRUE(layer_.Verify(host_.c_str()));
  ASSERT_TRUE(layer_.PumpUntil([&] { return !layer_.verifies.empty(); }));
  EXPECT_FALSE(layer_.verifies[0].ok);
  layer_.PumpFor(Millis(300));
  EXPECT_EQ(layer_.verifies.size(), 1u);
}

}  // namespace
