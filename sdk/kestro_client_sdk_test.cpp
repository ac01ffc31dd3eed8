/*
 * Drives a library instance from the application's side: a test posts messages, calls the pump,
 * and then reads the outcome from captured trace lines, recorded ids or clients that record what
 * was forwarded to them. The instances built directly are never started, so whatever they handle
 * was posted by the test itself. Nothing is handled until ProcessMessageQueue runs, so
 * expectations on results come after that call. The instance count, the package and the wake-up
 * record are shared by the whole process, so tests that change them must put them back.
 */
#include "sdk/kestro_client_sdk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "foundation/log_item.h"
#include "foundation/monotonic_clock.h"
#include "foundation/package.h"
#include "foundation/trace.h"
#include "sdk/handles/library.h"
#include "sdk/kestro_client_sdk_test_peer.h"
#include "support/trace_capture.h"
#include "support/wait.h"

namespace {

// Signed, so that differences compare directly with the pump's int64_t timeouts, which are in
// microseconds too.
int64_t Now() { return static_cast<int64_t>(GetMonotonicMicroseconds()); }

// An instance whose notifications run a test's code, as an application
// callback would inside the pump.
class ScriptedInstance : public CKestroClientSDK {
 public:
  ScriptedInstance() : CKestroClientSDK("test", reinterpret_cast<void*>(0x1234)) {}
  std::function<void(CMessage*)> on_message;
  std::vector<uint32_t> handled;
  // Ids below 256, the first notification base, go to the script; all others take the normal path.
  // The scripted branch deletes the message itself, as the base handler would have done, and must
  // return so that the base never sees a deleted message.
  void HandleMessage(CMessage* message) override {
    // The id is noted first because both paths below may delete the message.
    handled.push_back(message->GetId());
    if (on_message && message->GetId() < 256) {
      on_message(message);
      delete message;
      return;
    }
    CKestroClientSDK::HandleMessage(message);
  }
};

TEST(LibraryInstance, NameField) {
  CKestroClientSDK a("timing-app", nullptr);
  EXPECT_STREQ(CKestroClientSDKTestPeer::GetApplicationName(a), "timing-app");
  // The field holds 64 bytes with its terminator, so 63 characters are the longest name that fits.
  // A name of 64 is not truncated: the field stays empty.
  std::string long_name(64, 'n');
  CKestroClientSDK b(long_name.c_str(), nullptr);
  EXPECT_STREQ(CKestroClientSDKTestPeer::GetApplicationName(b), "");
  std::string fits(63, 'n');
  CKestroClientSDK c(fits.c_str(), nullptr);
  EXPECT_EQ(std::string(CKestroClientSDKTestPeer::GetApplicationName(c)), fits);
}

TEST(LibraryInstance, UnknownNotificationWritesTheNotImplementedLine) {
  TraceCapture trace;
  CKestroClientSDK sdk("t", nullptr);
  sdk.Post(new CMessage(300, 0, 0, 0));
  // The line prints the id and then source and destination in hexadecimal: 300 shows as
  // 0x0000012C, and source 3 with destination 16 as 0x0003 -> 0x0010.
  CMessage* m = new CMessage(0x30032, 16, 0, 0);
  m->SetSource(3, 0);
  sdk.Post(m);
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"Message 0x0000012C not implemented (0x0000 -> 0x0000)!\r\n",
                                                     "Message 0x00030032 not implemented (0x0003 -> 0x0010)!\r\n"}));
}

TEST(LibraryInstance, PumpTimeouts) {
  CKestroClientSDK sdk("t", nullptr);
  int64_t start = Now();
  // With an empty queue, a zero timeout must return at once even though wait is set.
  sdk.ProcessMessageQueue(true, 0);
  EXPECT_LT(Now() - start, 100000);
  start = Now();
  sdk.ProcessMessageQueue(true, 300000);
  int64_t elapsed = Now() - start;
  EXPECT_GE(elapsed, 300000);
  EXPECT_LT(elapsed, 3000000);
  // A timeout beyond the 64-bit range does not overflow: with a message
  // waiting it returns at once.
  sdk.Post(new CMessage(300, 0, 0, 0));
  start = Now();
  sdk.ProcessMessageQueue(true, INT64_MAX);
  EXPECT_LT(Now() - start, 100000);
}

TEST(LibraryInstance, MessagesPostedDuringThePumpAreHandledInTheSameCall) {
  ScriptedInstance sdk;
  int chained = 0;
  sdk.on_message = [&](CMessage* m) {
    // Id 1 posts 2, and so on up to 5, which posts nothing and ends the chain. Five handled
    // messages from one pump call show that the queue is drained until empty, not just for what it
    // held at the start.
    if (m->GetId() < 5) sdk.Post(new CMessage(m->GetId() + 1, 0, 0, 0));
    ++chained;
  };
  sdk.Post(new CMessage(1, 0, 0, 0));
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(chained, 5);
  EXPECT_FALSE(sdk.IsBusy());
}

TEST(LibraryInstance, ThePumpInsideANotificationOnlyWarns) {
  TraceCapture trace;
  ScriptedInstance sdk;
  bool busy_inside = false;
  sdk.on_message = [&](CMessage* m) {
    // Both messages assign this, so the value checked at the end is the one seen by message 2. It
    // also shows that the refused inner call, made during message 1, left the busy state set for
    // the rest of the outer pump.
    busy_inside = sdk.IsBusy();
    if (m->GetId() == 1) sdk.ProcessMessageQueue(true, 1000000);
  };
  sdk.Post(new CMessage(1, 0, 0, 0));
  sdk.Post(new CMessage(2, 0, 0, 0));
  int64_t start = Now();
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_LT(Now() - start, 500000);  // the inner call did not wait
  EXPECT_TRUE(busy_inside);
  EXPECT_FALSE(sdk.IsBusy());
  EXPECT_EQ(sdk.handled, (std::vector<uint32_t>{1, 2}));  // the outer pump went on
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{
                               "[SDK] warning: message-queue is not processed, since the application is busy with a "
                               "notification\n"});
}

TEST(LibraryInstanceDeathTest, FreeingTheInstanceInsideANotificationAborts) {
  // In this style the child process runs the test again from its start, so the redirect set on the
  // next line is in force there too. EXPECT_DEATH matches its pattern against the child's standard
  // error.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetTraceRedirect(1);
  EXPECT_DEATH(
      {
        ScriptedInstance* sdk = new ScriptedInstance;
        sdk->on_message = [sdk](CMessage*) { DeallocInstance(sdk); };
        sdk->Post(new CMessage(1, 0, 0, 0));
        sdk->ProcessMessageQueue(false, 0);
      },
      "\\[SDK\\] Attempt to deallocate SDK while handling notifications in message queue\\. This is a client "
      "programming error\\. Aborting\\.\\.");
  SetTraceRedirect(0);
}

TEST(LibraryInstance, AllocAndDeallocCountInstances) {
  // Counts are compared with the value found here, so the test does not depend on there being no
  // other instance.
  int32_t before = GetInstanceCount();
  CKestroClientSDK* a = AllocInstance("a", nullptr);
  CKestroClientSDK* b = AllocInstance("b", nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetInstanceCount(), before + 2);
  DeallocInstance(a);
  DeallocInstance(b);
  EXPECT_EQ(GetInstanceCount(), before);
}

// Filled on the posting thread and read by the test's thread. The plain members rely on order
// instead of atomics: poster is written before the first post, on the same thread that later reads
// it in the callback, and context is read only after the join.
struct WakeupRecord {
  std::atomic<int> calls{0};
  std::atomic<bool> on_poster{false};
  std::atomic<bool> lock_free{false};
  std::thread::id poster;
  CKestroClientSDK* sdk = nullptr;
  void* context = nullptr;
};
// The callback receives only the handle and the instance's context, so it finds its record here.
// It does not check for null, so the pointer must be set before a post can trigger the callback
// and cleared only after the last one.
WakeupRecord* g_wakeup = nullptr;

void OnWakeup(qbx_sdk_t* handle, void* context) {
  g_wakeup->context = context;
  g_wakeup->on_poster = std::this_thread::get_id() == g_wakeup->poster;
  // The queue lock must be released: this takes it and would block forever.
  g_wakeup->lock_free = reinterpret_cast<CKestroClientSDK*>(handle)->GetQueuedBytes() == 4;
  g_wakeup->calls++;
}

TEST(LibraryInstanceThreaded, WakeupRunsOnThePostingThreadAfterTheLockIsReleased) {
  WakeupRecord record;
  g_wakeup = &record;
  CKestroClientSDK sdk("t", reinterpret_cast<void*>(0xC0FFEE));
  sdk.SetMessageQueueCallback(&OnWakeup);
  std::atomic<bool> done{false};
  std::thread poster([&] {
    record.poster = std::this_thread::get_id();
    CMessage* m = new CMessage(300, 0, 0, 0);
    m->WriteUInt32(1);
    sdk.Post(m);
    done = true;
  });
  // A bounded wait on a flag, not a plain join: if the callback blocked on the queue lock, a join
  // would never return and the test would hang instead of failing.
  bool finished = WaitFor([&] { return done.load(); }, std::chrono::seconds(10));
  if (!finished) {
    poster.detach();
    FAIL() << "the wake-up callback blocked on the queue lock";
  }
  poster.join();
  EXPECT_EQ(record.calls.load(), 1);
  EXPECT_TRUE(record.on_poster.load());
  EXPECT_TRUE(record.lock_free.load());
  EXPECT_EQ(record.context, reinterpret_cast<void*>(0xC0FFEE));
  TraceCapture trace;
  sdk.ProcessMessageQueue(false, 0);
  g_wakeup = nullptr;
}

TEST(LibraryInstanceThreaded, WakeupCanBeSetWhilePostersRun) {
  WakeupRecord record;
  g_wakeup = &record;
  TraceCapture trace;
  CKestroClientSDK sdk("t", nullptr);
  const int kPosts = 5000;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    record.poster = std::this_thread::get_id();
    for (int i = 0; i < kPosts; ++i) sdk.Post(new CMessage(300, 0, 0, 0));
    done = true;
  });
  for (int i = 0; !done.load() && i < 100000; ++i) {
    // Switches between a callback and none while the other thread posts, so Post must load the
    // pointer once and test and call that same value.
    sdk.SetMessageQueueCallback(i % 2 ? &OnWakeup : nullptr);
    sdk.ProcessMessageQueue(false, 0);
  }
  poster.join();
  sdk.SetMessageQueueCallback(nullptr);
  // Handles what was posted after the loop's last pump. Each message leaves one trace line, so
  // 5000 lines mean that none was lost or handled twice.
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(trace.Lines().size(), static_cast<size_t>(kPosts));
  g_wakeup = nullptr;
}

}  // namespace

namespace {

TEST(LibraryInstance, LogItemBecomesATraceLine) {
  TraceCapture trace;
  CKestroClientSDK sdk("t", nullptr);
  // The percent sign must come out unchanged, which holds only if the text is never used as a
  // format string. Of the item, only the text reaches the trace line.
  CLogItem item(1341145696789000, "mdnserror", "discovery said 100% no", 3, 0);
  CMessage* m = new CMessage(CKestroClientSDK::kMessageLogItem, 0, 0, 0);
  WriteObject(*m, item);
  sdk.Post(m);
  // A body cut short is dropped with a line of its own.
  CMessage* cut = new CMessage(CKestroClientSDK::kMessageLogItem, 0, 0, 0);
  // Four bytes plus two give the 6 bytes named in the expected line, too few for a whole item.
  cut->WriteUInt32(0).WriteUInt16(0);
  sdk.Post(cut);
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"[SDK] discovery said 100% no\n",
                                                     "[SDK] A log item was cut short (6 bytes); it is dropped.\n"}));
}

TEST(LibraryInstance, PackageLivesWhileInstancesCountIt) {
  // Needs a process without counted instances: one left over from an earlier AllocInstance would
  // stop the test here.
  ASSERT_EQ(GetInstanceCount(), 0);
  ASSERT_EQ(GetPackage(), nullptr);
  CKestroClientSDK* a = AllocInstance("a", nullptr);
  ASSERT_NE(a, nullptr);
  CPackage* package = GetPackage();
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(package->IsSdkPackage());
  CKestroClientSDK* b = AllocInstance("b", nullptr);
  EXPECT_EQ(GetPackage(), package);  // one per process
  DeallocInstance(a);
  EXPECT_EQ(GetPackage(), package);  // b still counts it
  DeallocInstance(b);
  EXPECT_EQ(GetPackage(), nullptr);
  EXPECT_EQ(GetInstanceCount(), 0);
  CKestroClientSDK* c = AllocInstance("c", nullptr);  // a new one after the last went
  EXPECT_NE(GetPackage(), nullptr);
  // Unloading while the process goes on deletes it; at process exit it stays.
  TraceCapture trace;
  TerminateLibrary(true);
  EXPECT_NE(GetPackage(), nullptr);
  // Deletes the package although c is still counted, so the DeallocInstance that follows must cope
  // with a package that is already gone and still bring the count to zero.
  TerminateLibrary(false);
  EXPECT_EQ(GetPackage(), nullptr);
  DeallocInstance(c);
  EXPECT_EQ(GetInstanceCount(), 0);
  // An instance that cannot be made undoes the count and the package made for it.
  library_internal::FailNextAlloc();
  EXPECT_EQ(AllocInstance("d", nullptr), nullptr);
  EXPECT_EQ(GetInstanceCount(), 0);
  EXPECT_EQ(GetPackage(), nullptr);
  CKestroClientSDK* e = AllocInstance("e", nullptr);
  CPackage* kept = GetPackage();
  library_internal::FailNextAlloc();
  EXPECT_EQ(AllocInstance("f", nullptr), nullptr);
  EXPECT_EQ(GetInstanceCount(), 1);
  EXPECT_EQ(GetPackage(), kept);  // one that others count stays
  DeallocInstance(e);
  EXPECT_EQ(GetPackage(), nullptr);
}

}  // namespace

namespace {

// A client that records what the instance forwards to it.
class RecordingClient : public CApplianceClient {
 public:
  // Sets the connection id directly, so that notifications can be routed to this client without
  // any connection being made.
  explicit RecordingClient(uint32_t id) : CApplianceClient(nullptr) { SetConnectionId(id); }
  std::vector<uint32_t> states;
  int logins = 0, clock_syncs = 0, messages = 0;
  void OnLoginInfo(const uint8_t*) override { ++logins; }
  void OnConnectionState(uint32_t state) override { states.push_back(state); }
  void OnClockSync(bool, int64_t, uint32_t) override { ++clock_syncs; }
  void OnLeapSeconds(int64_t, int64_t, int64_t) override {}
  void OnApplianceInfo(const uint8_t*) override {}
  std::vector<uint32_t> message_ids;
  // The instance hands an appliance message over for good, so the client deletes it, after reading
  // its id.
  void OnApplianceMessage(CMessage* m) override {
    ++messages;
    message_ids.push_back(m->GetId());
    delete m;
  }
  // A fixed time, 123400 microseconds after a UTC midnight, which the clock-sync line shows as
  // 0:00:00.1234.
  int64_t GetUtcTime() override { return 1341100800123400ll; }
};

CMessage* StateNotice(uint32_t id, uint32_t state) {
  return new CStreamNotice(CKestroClientSDK::kStreamBase, 0, CStreamNotice::ConnectionState{id, state});
}

CMessage* ClockNotice(uint32_t id, int64_t round_trip) {
  // The values follow the order of OnClockSync: synchronised, offset 5, source 1, then the round
  // trip in microseconds.
  return new CStreamNotice(CKestroClientSDK::kStreamBase, 0, CStreamNotice::ClockSync{id, true, 5, 1, round_trip});
}

// A message of the appliance as the stream-service thread hands it on.
CMessage* ApplianceMessage(uint32_t id, uint32_t connection_id) {
  CMessage* m = new CMessage(id, 0, 0, 0);
  m->SetOrigin(CMessage::kOriginAppliance);
  m->SetConnectionId(connection_id);
  return m;
}

TEST(LibraryInstanceClients, NotificationsGoToTheLastClientOfTheirConnection) {
  CKestroClientSDK sdk("t", nullptr);
  RecordingClient* a = new RecordingClient(3);
  RecordingClient* b = new RecordingClient(3);
  RecordingClient* c = new RecordingClient(4);
  // From here the instance owns the clients; the test reads them through its own pointers only
  // while the instance still holds them.
  sdk.AddClient(a);
  sdk.AddClient(b);
  sdk.AddClient(c);
  sdk.Post(StateNotice(3, 5));
  sdk.Post(StateNotice(4, 1));
  sdk.Post(ApplianceMessage(0x30032, 9));  // no client: deleted
  sdk.Post(ApplianceMessage(0x30032, 4));
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_TRUE(a->states.empty());
  EXPECT_EQ(b->states, std::vector<uint32_t>{5});
  EXPECT_EQ(c->states, std::vector<uint32_t>{1});
  EXPECT_EQ(c->messages, 1);
  // Freeing a handle twice, or one of another instance, reads nothing.
  EXPECT_TRUE(sdk.RemoveClient(b));
  // The pointer now dangles, so the lookup may compare addresses only and must not read through
  // it.
  EXPECT_FALSE(sdk.RemoveClient(b));
  RecordingClient stranger(3);
  EXPECT_FALSE(sdk.RemoveClient(&stranger));
  // The connection's cached client was b, now deleted. The notice must reach a, the remaining
  // client with id 3, so removal has to drop the cache entry as well.
  sdk.Post(StateNotice(3, 7));
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(a->states, std::vector<uint32_t>{7});
}

// Appliance messages keep the id they came with; one whose id equals a
// notice's (its bytes an appliance's) is handed on, never read as a notice.
TEST(LibraryInstanceClients, ApplianceMessagesKeepTheirIdsAndAreNeverTakenForNotices) {
  CKestroClientSDK sdk("t", nullptr);
  RecordingClient* client = new RecordingClient(4);
  sdk.AddClient(client);
  // The id is 256 + 21 = 277, that of a connection-state notice, and the body has the same two
  // fields, connection and state. Only the origin tells them apart: if it were ignored, the forced
  // disconnect would appear in states before the 5.
  CMessage* lookalike = ApplianceMessage(CKestroClientSDK::kStreamBase + CStreamNotice::ConnectionState::kOffset, 4);
  lookalike->WriteUInt32(4).WriteUInt32(VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER);
  sdk.Post(lookalike);
  sdk.Post(ApplianceMessage(0x30032, 4));
  sdk.Post(StateNotice(4, 5));
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(client->message_ids, (std::vector<uint32_t>{CKestroClientSDK::kStreamBase + 21, 0x30032}));
  EXPECT_EQ(client->states, std::vector<uint32_t>{5});
}

TEST(LibraryInstanceClients, ClockSyncsAreBoundedAndEverySixthIsLogged) {
  TraceCapture trace;
  CKestroClientSDK sdk("t", nullptr);
  RecordingClient* client = new RecordingClient(0);
  sdk.AddClient(client);
  sdk.Post(ClockNotice(0, 1000000));  // exactly one second: refused
  sdk.Post(ClockNotice(0, 999999));
  // With the 999999 before them, these make seven accepted syncs. The first and the seventh are
  // logged, six apart, so the second logged line shows 2.500 ms.
  for (int i = 0; i < 6; ++i) sdk.Post(ClockNotice(0, 2500));
  sdk.ProcessMessageQueue(false, 0);
  EXPECT_EQ(client->clock_syncs, 7);
  EXPECT_EQ(trace.Count("[SDK] Clock-sync failed. Round-trip time 1000 is too large (> 1000ms).\n"), 1u);
  std::vector<std::string> logged;
  // Keeps only lines that begin with the success prefix; the refusal begins with "Clock-sync" and
  // is counted separately above.
  for (const auto& l : trace.Lines())
    if (l.rfind("[SDK] Clock sync [", 0) == 0) logged.push_back(l);
  // The first accepted one and the seventh; the time shows as time of day.
  EXPECT_EQ(logged, (std::vector<std::string>{"[SDK] Clock sync [UTC: 0:00:00.1234, RTT: 999.999 ms]\n",
                                              "[SDK] Clock sync [UTC: 0:00:00.1234, RTT: 2.500 ms]\n"}));
}

}  // namespace
