// The connection faults a hostile, dead or slow-to-follow appliance (or a
// slow application) causes, through the public C interface against the
// fake appliance: a flood that the library holds back instead of keeping in
// memory, handles freed while their connection is being made, greetings and
// login replies too short to read, a disconnect while the connection still
// opens; and, in network namespaces the tests make, a dead peer (its link
// taken down), a peer that is alive but silent, and 250 appliances on one
// instance.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"
#include "support/netns_pair.h"
#include "support/process_memory.h"

namespace {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kPort = 30709;
constexpr uint32_t kSubscribePassings = 0x30032;
constexpr uint32_t kPassingsInserted = 0x30033;
constexpr uint32_t kApplianceManagerAnnounce = 0x100001;
// Flow control of the library instance's queue (bytes in memory).
constexpr uint64_t kQueueHighWater = 16u << 20;

// What one client handle saw, by its context.
struct Seen {
  std::vector<uint32_t> states;
  std::vector<bool> connected;
  int switched = 0;
  bool Saw(uint32_t state) const {
    for (uint32_t s : states)
      if (s == state) return true;
    return false;
  }
};

void QBX_CALL OnState(vkr_handle_t*, uint32_t state, void* context) {
  static_cast<Seen*>(context)->states.push_back(state);
}
void QBX_CALL OnConnect(vkr_handle_t*, bool connected, void* context) {
  static_cast<Seen*>(context)->connected.push_back(connected);
}
void QBX_CALL OnSwitched(vkr_handle_t*, uint32_t, void* context) { ++static_cast<Seen*>(context)->switched; }

vkr_handle_t* NewHandle(qbx_sdk_t* sdk, Seen* seen) {
  vkr_handle_t* h = vkr_handle_alloc(sdk, seen);
  vkr_notify_connectionstate(h, &OnState);
  vkr_notify_connect(h, &OnConnect);
  vkr_notify_systemsetup_switched(h, &OnSwitched);
  return h;
}

using fake::PumpUntil;

Millis Since(Clock::time_point t) { return std::chrono::duration_cast<Millis>(Clock::now() - t); }

// Keeps the library going for a while (a step of the scenario, not a wait
// for an event).
void PumpFor(qbx_sdk_t* sdk, Millis time) {
  PumpUntil(
      sdk, [] { return false; }, time);
}

size_t OpenConnections(fake::FakeAppliance& appliance) {
  JsonValue answer;
  if (!appliance.Command("connections", JsonValue(), &answer)) return 0;
  size_t open = 0;
  const JsonValue& list = answer["connections"];
  for (size_t i = 0; i < list.size(); ++i) open += list[i]["open"].AsBool();
  return open;
}

// A list of passings as the decoder manager sends it (wire table): u32
// count; per passing u32 system-setup id, u32 id, the 48-byte record
// (utctime, timeofday, id, system-setup id, loop, transponder, short id,
// flags, user flags, i16 strength, u16 hits), u32 algorithm.
fake::Frame PassingList(uint32_t event_data_id, uint32_t first_id, uint32_t count) {
  fake::BodyWriter w;
  w.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = first_id + i;
    w.U32(1).U32(id);
    w.U64(1767225600000000ull + id * 1000ull).U64(1767225600000000ull + id * 1000ull);
    w.U32(id).U32(1).U32(1 + id % 4).U32(1000 + id % 20).U32(0xFFFFFFFFu).U32(0).U32(0).U16(0).U16(10);
    w.U32(0);
  }
  fake::Frame f(kPassingsInserted, w.bytes());
  f.event_data_id = event_data_id;
  return f;
}

// A fake appliance and a library instance; the handles a test connects
// are disconnected and freed after it.
class Appliances : public ::testing::Test {
 protected:
  void TearDown() override {
    for (vkr_handle_t* h : handles_) {
      vkr_disconnect(h);
      vkr_handle_dealloc(sdk_, h);
    }
    if (sdk_) qbx_sdk_dealloc(sdk_);
    appliance_.reset();
  }
  // The fake at host (and more_hosts), with settings (an object, or null)
  // and responder modules; then the instance. False (the test has failed)
  // when the fake did not start.
  bool StartAppliance(const std::string& host, const JsonValue& settings, const std::vector<std::string>& modules,
                      const std::vector<std::string>& more_hosts = {}, bool namespaced = false) {
    fake::FakeAppliance::Options o;
    o.host = host;
    o.more_hosts = more_hosts;
    o.namespaced = namespaced;
    o.port = kPort;
    o.accounts = {{"race", "control", 10, {}}};
    o.settings = settings;
    o.modules = modules;
    appliance_ = Launch(o);
    EXPECT_TRUE(appliance_->ok()) << appliance_->error();
    if (!appliance_->ok()) return false;
    sdk_ = qbx_sdk_alloc("connection-limits-test", nullptr);
    return sdk_ != nullptr;
  }
  virtual std::unique_ptr<fake::FakeAppliance> Launch(const fake::FakeAppliance::Options& o) {
    return std::make_unique<fake::FakeAppliance>(o);
  }
  vkr_handle_t* Connect(const std::string& host, Seen* seen, uint8_t follow = 0) {
    vkr_handle_t* h = NewHandle(sdk_, seen);
    handles_.push_back(h);
    EXPECT_TRUE(vkr_connect(h, host.c_str(), "race", "control", follow));
    return h;
  }
  bool Pump(const std::function<bool()>& pred, Millis timeout) { return PumpUntil(sdk_, pred, timeout); }
  static JsonValue Setting(const char* key, bool value) {
    JsonValue settings = JsonValue::Object();
    settings.Set(key, value);
    return settings;
  }
  bool ClosedByTheLibrary() {
    JsonValue by_peer = JsonValue::Object();
    by_peer.Set("by", "peer");
    return appliance_->WaitEvents("closed", 1, Millis(5000), by_peer);
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  qbx_sdk_t* sdk_ = nullptr;
  std::vector<vkr_handle_t*> handles_;
};

// On a loopback address of its own.
class Loopback : public Appliances {
 protected:
  bool Start(const JsonValue& settings = JsonValue(), const std::vector<std::string>& modules = {}) {
    host_ = fake::UniqueLoopbackHost();
    return StartAppliance(host_, settings, modules);
  }
  vkr_handle_t* Connect(Seen* seen, uint8_t follow = 0) { return Appliances::Connect(host_, seen, follow); }
  std::string host_;
};

// ---- a slow application ---------------------------------------------------

struct Flood {
  uint64_t delivered = 0;
  uint64_t out_of_order = 0;
  uint32_t cycle = 0;  // passing ids run 1..cycle, again and again
  int64_t work_us = 0;
};

void QBX_CALL OnFloodPassings(vkr_eventdata_t*, uint32_t kind, const qbx_passing_t* const* records, uint32_t count,
                              void* context) {
  Flood* f = static_cast<Flood*>(context);
  if (kind != 1) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t expected = static_cast<uint32_t>(f->delivered % f->cycle) + 1;
    if (records[i]->id != expected) ++f->out_of_order;
    ++f->delivered;
  }
  // The application's own work on each list: it is slower than the network.
  fake::BusyWork(f->work_us);
}

using SlowApplication = Loopback;

// 2,000,000 passings in lists of 100 (121 MB on the wire) to an application
// that takes its time over each list: the library stops reading while its
// queue is over the high-water mark, TCP holds the appliance back, and every
// passing arrives once, in order. The library's own status reports to the
// appliance tell how far its queue grew.
TEST_F(SlowApplication, AFloodIsHeldBackAndEveryPassingArrivesOnceInOrder) {
  const uint32_t kPerList = 100, kFrames = 100;
  const uint64_t kLists = 20000;
  ASSERT_TRUE(Start(JsonValue(), {"appliance_manager", "decoder_manager"}));
  long resident_before = fake::PeakResidentBytes();
  Seen seen;
  vkr_handle_t* client = Connect(&seen, 1);
  ASSERT_TRUE(Pump([&] { return seen.switched > 0; }, Millis(15000)));
  Flood flood;
  flood.cycle = kPerList * kFrames;
  flood.work_us = 200;
  vkr_eventdata_t* events = vkr_eventdata_handle_alloc_live(client, &flood);
  ASSERT_NE(events, nullptr);
  vkr_notify_passing(events, &OnFloodPassings);
  ASSERT_TRUE(vkr_eventdata_subscribe(events, 4, 0xFFFFFFFFu, 0));
  std::vector<fake::ReceivedFrame> subscriptions;
  ASSERT_TRUE(
      Pump([&] { return !(subscriptions = appliance_->Frames(fake::FrameFilter::Id(kSubscribePassings))).empty(); },
           Millis(10000)));
  uint32_t event_data = subscriptions.back().header.event_data_id;
  std::vector<fake::Frame> frames;
  for (uint32_t k = 0; k < kFrames; ++k) frames.push_back(PassingList(event_data, k * kPerList + 1, kPerList));
  int stream = appliance_->StartStream(frames, kLists, 0, Millis(120000));
  ASSERT_GE(stream, 0) << appliance_->error();
  ASSERT_TRUE(Pump([&] { return flood.delivered >= kLists * kPerList; }, Millis(150000)))
      << flood.delivered << " of " << kLists * kPerList;
  uint64_t flood_over_at = appliance_->Frames().empty() ? 0 : appliance_->Frames().back().seq;
  EXPECT_TRUE(appliance_->WaitStream(stream, Millis(10000)));
  EXPECT_EQ(flood.delivered, kLists * kPerList);
  EXPECT_EQ(flood.out_of_order, 0u);
  // The next status report carries the largest backlog its connection saw
  // (payload bytes, sampled every second): under the bound, where without
  // flow control the backlog is the whole stream.
  fake::FrameFilter status = fake::FrameFilter::Id(0x25000D);
  status.since = flood_over_at;
  std::vector<fake::ReceivedFrame> reports;
  ASSERT_TRUE(Pump([&] { return !(reports = appliance_->Frames(status)).empty(); }, Millis(15000)));
  uint64_t max_queued = reports.back().decoded["max_queued"].AsUint();
  EXPECT_GT(max_queued, 0u);
  EXPECT_LE(max_queued, kQueueHighWater + frames[0].body.size() + fake::kHeaderSize);
  // Under a sanitizer the process's memory says nothing about the library's.
  if (!fake::kSanitizedBuild) {
    EXPECT_LT(fake::PeakResidentBytes() - resident_before, 64l << 20);
  }
}

// ---- connections of freed handles, short replies, early disconnects --------

using ConnectionFaults = Loopback;

// Fifty handles freed while their connection is being made (at once, while
// the socket opens, while it logs in): each connection is cancelled, no
// callback reaches a freed handle, and a new handle's connect to the same
// host makes a connection of its own.
TEST_F(ConnectionFaults, AHandleFreedWhileConnectingCancelsItsConnection) {
  ASSERT_TRUE(Start());
  const int kTries = 50;
  std::vector<Seen> seen(kTries);
  for (int i = 0; i < kTries; ++i) {
    vkr_handle_t* h = NewHandle(sdk_, &seen[i]);
    ASSERT_TRUE(vkr_connect(h, host_.c_str(), "race", "control", 0)) << i;
    if (i % 3 == 1) Pump([&] { return seen[i].Saw(1); }, Millis(5000));
    if (i % 3 == 2) Pump([&] { return seen[i].Saw(3); }, Millis(5000));
    size_t before = seen[i].states.size();
    vkr_handle_dealloc(sdk_, h);
    // Nothing more is told to it: its context is checked from here on.
    seen[i].states.resize(before);
    seen[i].states.push_back(0xDEAD);
    qbx_sdk_messagequeue_process(sdk_, 0, 0);
  }
  Seen last;
  Connect(&last);
  ASSERT_TRUE(Pump([&] { return last.Saw(5); }, Millis(15000)));
  // Its own connection, seen from the start.
  EXPECT_TRUE(last.Saw(1));
  EXPECT_TRUE(last.Saw(3));
  EXPECT_EQ(last.connected, std::vector<bool>{true});
  // Every other connection ends; only the new handle's stays.
  EXPECT_TRUE(Pump([&] { return OpenConnections(*appliance_) == 1; }, Millis(15000)));
  PumpFor(sdk_, Millis(300));
  for (int i = 0; i < kTries; ++i) EXPECT_EQ(seen[i].states.back(), 0xDEADu) << "a callback for freed handle " << i;
}

// A hello shorter than its fields ends the connection as a refused login
// does, and the library closes the socket.
TEST_F(ConnectionFaults, AShortHelloEndsTheConnection) {
  ASSERT_TRUE(Start(Setting("hello_on_connect", false)));
  Seen seen;
  Connect(&seen);
  ASSERT_TRUE(appliance_->WaitConnections(1, Millis(5000)));
  // A host-name count of 9 with 2 bytes after it, and no MAC.
  ASSERT_TRUE(appliance_->Send(fake::Frame(fake::kHello, {9, 0, 0, 0, 'a', 'b'})));
  EXPECT_TRUE(Pump([&] { return seen.Saw(4); }, Millis(5000)));
  EXPECT_EQ(seen.states, (std::vector<uint32_t>{1, 4}));
  EXPECT_TRUE(ClosedByTheLibrary());
  EXPECT_TRUE(appliance_->Frames(fake::FrameFilter::Id(fake::kLogin)).empty());
}

// A login reply of one byte ("accepted", and no record) is a failed login:
// the library closes the socket, and what the appliance sent after it
// reaches neither the application nor the library's managers.
TEST_F(ConnectionFaults, AOneByteLoginReplyEndsItAndNothingAfterItIsHandled) {
  ASSERT_TRUE(Start(JsonValue(), {"appliance_manager", "decoder_manager"}));
  // In one write: the reply, the appliance manager's announcement and passings.
  ASSERT_GE(appliance_->OnMessage(fake::kLogin, {fake::Frame(fake::kLogin, {1}), fake::Frame(kApplianceManagerAnnounce),
                                                 PassingList(1, 1, 3)}),
            0);
  Seen seen;
  vkr_handle_t* h = Connect(&seen, 1);
  EXPECT_TRUE(Pump([&] { return seen.Saw(4); }, Millis(5000)));
  EXPECT_TRUE(ClosedByTheLibrary());
  PumpFor(sdk_, Millis(300));
  EXPECT_EQ(seen.states, (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_TRUE(seen.connected.empty());
  EXPECT_FALSE(vkr_is_authenticated(h));
  EXPECT_EQ(vkr_get_user(h), nullptr);
  // The appliance manager's announcement would have been answered.
  fake::FrameFilter from_library;
  from_library.service = 16;
  EXPECT_TRUE(appliance_->Frames(from_library).empty());
}

// vkr_disconnect ends a connection in every state: here while its socket is
// still opening (the appliance takes the connection but never greets).
TEST_F(ConnectionFaults, DisconnectEndsAConnectionThatIsStillOpening) {
  ASSERT_TRUE(Start(Setting("stall_new", true)));
  Seen seen;
  vkr_handle_t* h = Connect(&seen);
  ASSERT_TRUE(Pump([&] { return seen.Saw(1); }, Millis(5000)));
  ASSERT_TRUE(appliance_->WaitConnections(1, Millis(5000)));
  vkr_disconnect(h);
  EXPECT_TRUE(Pump([&] { return seen.Saw(0); }, Millis(5000)));
  EXPECT_EQ(seen.states, (std::vector<uint32_t>{1, 8, 0}));
  // The appliance, reading again, finds the connection closed by the library.
  ASSERT_TRUE(appliance_->Resume(1));
  EXPECT_TRUE(appliance_->WaitClosed(1, Millis(5000)));
  EXPECT_TRUE(appliance_->Frames(fake::FrameFilter::Id(fake::kLogin)).empty());
}

// ---- in network namespaces the tests make ----------------------------------

// The library in one namespace, the fake appliance in another, a veth link
// between them.
class Namespaced : public Appliances {
 protected:
  // False when the test is skipped (no namespaces here) or has failed.
  bool Start(size_t appliances, const std::vector<std::string>& modules = {}) {
    pair_ = std::make_unique<fake::NetnsPair>(appliances);
    if (!pair_->ok()) {
      Skip("no network namespaces: " + pair_->why());
      return false;
    }
    std::vector<std::string> addresses = pair_->FarAddresses();
    return StartAppliance(addresses[0], JsonValue(), modules,
                          std::vector<std::string>(addresses.begin() + 1, addresses.end()), true);
  }
  void Skip(const std::string& why) { GTEST_SKIP() << why; }
  std::unique_ptr<fake::FakeAppliance> Launch(const fake::FakeAppliance::Options& o) override {
    return pair_->InFar([&] { return std::make_unique<fake::FakeAppliance>(o); });
  }
  void TearDown() override {
    Appliances::TearDown();
    pair_.reset();
  }
  vkr_handle_t* Connect(size_t appliance, Seen* seen, uint8_t follow = 0) {
    return Appliances::Connect(pair_->FarAddress(appliance), seen, follow);
  }

  std::unique_ptr<fake::NetnsPair> pair_;
};

// A dead peer (the link down for 40 s: nothing is acknowledged, nothing
// comes back) is reported stalled, then lost once what the library sent
// has stayed unacknowledged for 30 s, well before the link is back; then
// the library reconnects by itself, soon after the link returns.
TEST_F(Namespaced, ADeadPeerIsLostAfter30sAndReconnectedWhenTheLinkIsBack) {
  if (!Start(1)) return;
  Seen seen;
  Connect(0, &seen);
  ASSERT_TRUE(Pump([&] { return seen.Saw(5); }, Millis(10000)));
  seen.states.clear();
  ASSERT_TRUE(pair_->SetLinkUp(false));
  auto down = Clock::now();
  EXPECT_TRUE(Pump([&] { return seen.Saw(6); }, Millis(25000))) << "not reported stalled";
  ASSERT_TRUE(Pump([&] { return seen.Saw(7); }, Millis(39500) - Since(down))) << "not lost before the link is back";
  EXPECT_GE(Since(down).count(), 25000) << "lost before 30 s of unacknowledged data";
  PumpFor(sdk_, Millis(40000) - Since(down));
  ASSERT_TRUE(pair_->SetLinkUp(true));
  auto up = Clock::now();
  seen.states.clear();
  EXPECT_TRUE(Pump([&] { return seen.Saw(5); }, Millis(20000))) << "no reconnect after the link came back";
  EXPECT_LT(Since(up).count(), 20000);
  EXPECT_TRUE(appliance_->WaitEvents("login", 2, Millis(1000)));
}

// An appliance that is alive but silent (it stops reading and answering;
// its system still acknowledges) is reported stalled, and only that, past
// the 30 s after which a dead one would be lost; when it answers again the
// connection streams on, without a reconnect.
TEST_F(Namespaced, AnApplianceAliveButSilentIsOnlyReportedStalled) {
  if (!Start(1)) return;
  Seen seen;
  Connect(0, &seen);
  ASSERT_TRUE(Pump([&] { return seen.Saw(5); }, Millis(10000)));
  seen.states.clear();
  ASSERT_TRUE(appliance_->Stall());
  auto silent = Clock::now();
  EXPECT_TRUE(Pump([&] { return seen.Saw(6); }, Millis(25000)));
  PumpFor(sdk_, Millis(40000) - Since(silent));
  EXPECT_EQ(seen.states, std::vector<uint32_t>{6});
  ASSERT_TRUE(appliance_->Resume());
  EXPECT_TRUE(Pump([&] { return seen.Saw(5); }, Millis(15000)));
  EXPECT_EQ(seen.states, (std::vector<uint32_t>{6, 5}));
  EXPECT_TRUE(appliance_->WaitEvents("login", 1, Millis(1000)));
  EXPECT_EQ(OpenConnections(*appliance_), 1u);
}

// No cap on connections: 250 appliances on one instance log in, and each
// client follows its appliance's system setup (manager messages both ways).
TEST_F(Namespaced, TwoHundredFiftyAppliancesOnOneInstanceConnectAndStream) {
  const size_t kAppliances = 250;
  if (!Start(kAppliances, {"appliance_manager", "decoder_manager"})) return;
  std::vector<Seen> seen(kAppliances);
  for (size_t i = 0; i < kAppliances; ++i) Connect(i, &seen[i], 1);
  auto all = [&](const std::function<bool(const Seen&)>& pred) {
    for (const Seen& s : seen)
      if (!pred(s)) return false;
    return true;
  };
  EXPECT_TRUE(Pump([&] { return all([](const Seen& s) { return s.Saw(5); }); }, Millis(60000)));
  EXPECT_TRUE(Pump([&] { return all([](const Seen& s) { return s.switched > 0; }); }, Millis(60000)));
  size_t streaming = 0, switched = 0;
  for (const Seen& s : seen) {
    streaming += s.Saw(5);
    switched += s.switched > 0;
    EXPECT_FALSE(s.Saw(2)) << "a connect failed";
  }
  EXPECT_EQ(streaming, kAppliances);
  EXPECT_EQ(switched, kAppliances);
  // Each appliance address was connected to once.
  JsonValue events;
  ASSERT_TRUE(appliance_->WaitEvents("accepted", kAppliances, Millis(1000), JsonValue(), &events));
  std::set<std::string> locals;
  for (size_t i = 0; i < events.size(); ++i) locals.insert(events[i]["local"].AsString());
  EXPECT_EQ(locals.size(), kAppliances);
}

}  // namespace
