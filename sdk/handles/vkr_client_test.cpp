/*
 * Drives an appliance client by calling its event handlers directly, with no connection opened,
 * and checks the outcome: callbacks, captured trace lines, time scale, message routing and commit
 * order. The fixture's callbacks write into one record of calls, reached through the context
 * pointer. The commit test uses a client that records outgoing messages instead of sending them.
 * The last part works without a client and notifies one record list from inside the callback of
 * another.
 */
#include "sdk/handles/vkr_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/rk_time.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/decoder/passing.h"
#include "managers/timing/timing_comm.h"
#include "managers/track/track_comm.h"
#include "sdk/handles/client_observer.h"
#include "sdk/kestro_client_sdk.h"
#include "support/trace_capture.h"

namespace {

struct Calls {
  std::vector<uint32_t> states;
  std::vector<bool> connects;
};

void OnState(vkr_handle_t*, uint32_t state, void* context) { static_cast<Calls*>(context)->states.push_back(state); }
void OnConnect(vkr_handle_t*, bool connected, void* context) {
  static_cast<Calls*>(context)->connects.push_back(connected);
}

// client_ is declared last because its constructor gets the addresses of sdk_ and calls_. Members
// are built in declaration order and destroyed in reverse, so both outlive the client.
class VKRClient : public ::testing::Test {
 protected:
  VKRClient() : sdk_("t", nullptr), client_(&sdk_, &calls_) {
    client_.SetConnectCallback(&OnConnect);
    client_.SetConnectionStateCallback(&OnState);
  }
  void States(std::initializer_list<uint32_t> states) {
    for (uint32_t s : states) client_.OnConnectionState(s);
  }
  CKestroClientSDK sdk_;
  Calls calls_;
  CVKRClient client_;
};

TEST_F(VKRClient, ConnectCallbackOnlyOnChangesStateCallbackOnEveryState) {
  TraceCapture trace;
  States({1, 3, 5});
  EXPECT_EQ(calls_.states, (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(calls_.connects, std::vector<bool>{true});
  States({6, 5});
  EXPECT_EQ(calls_.connects, std::vector<bool>{true});
  States({7});
  EXPECT_EQ(calls_.connects, (std::vector<bool>{true, false}));
  EXPECT_EQ(trace.Count("[SDK] connection-state: auto-reconnect\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] connection-state: -stopped- streaming\n"), 1u);
  States({12});  // above 9: nothing but the state callback
  EXPECT_EQ(calls_.states.back(), 12u);
  // The states 1, 3, 5, 6, 5 and 7 account for the six lines, so the 12 added none.
  EXPECT_EQ(trace.Lines().size(), 6u);
}

// The connected flag starts false and the connect callback reports changes only, so a failure
// before any connection gives no call with false.
TEST_F(VKRClient, AFailedConnectTouchesNothing) {
  States({1, 2});
  EXPECT_TRUE(calls_.connects.empty());
  EXPECT_FALSE(client_.IsConnected());
}

TEST_F(VKRClient, AnEndedConnectionResetsTheSystemSetup) {
  States({1, 3, 5, 8});
  EXPECT_EQ(calls_.connects, (std::vector<bool>{true, false}));
  EXPECT_EQ(client_.GetCurrentSystemSetup(), CVKRClient::kNoSystemSetup);
}

TEST_F(VKRClient, TheLoginGivesTheUserLevel) {
  uint8_t record[1360] = {};
  // 0x32 at byte 4 with zeros after it gives user level 50.
  record[4] = 0x32;
  record[5] = 0x00;
  client_.OnLoginInfo(record);
  EXPECT_EQ(client_.GetApplianceComm()->GetUserLevel(), 50u);
  ASSERT_NE(client_.GetLoginRecord(), nullptr);
  EXPECT_EQ(client_.GetLoginRecord()[4], 0x32);
}

TEST_F(VKRClient, TimeScaleAroundALeapChange) {
  const int64_t T = 1025136035000000ll, E = GetTimeEpochOffset();
  client_.OnLeapSeconds(T, 15000000, 16000000);
  // The change instant belongs to the new side: T - 1 still subtracts 15 seconds, T already 16.
  EXPECT_EQ(client_.TimeToUtc(T - 1), T - 1 + E - 15000000);
  EXPECT_EQ(client_.TimeToUtc(T), T + E - 16000000);
  // UTC steps back one second at T, so UTC values from T + E - 16 s up to T + E - 15 s occur twice
  // and cannot all convert back to their own time. The two instants map to T + E - 17 s and T + E
  // - 11 s, outside that second.
  for (int64_t t : {T - 2000000, T + 5000000}) EXPECT_EQ(client_.UtcToTime(client_.TimeToUtc(t)), t);
  client_.OnClockSync(true, 777, 2);
  EXPECT_TRUE(client_.IsTimeSynced());
  EXPECT_EQ(client_.GetTimeSource(), 2u);
  // The largest value does not overflow.
  client_.TimeToUtc(INT64_MAX);
  // Signed overflow is undefined behaviour in C++, so only the calls matter here, not their
  // results.
  client_.UtcToTime(INT64_MIN);
}

TEST_F(VKRClient, MessagesAreRoutedByServiceAndVersion) {
  TraceCapture trace;
  CMessage* wrong = new CMessage(0x30032, 0, 0, 0x01000041);
  wrong->SetSource(kServiceDecoderManager, 0);
  client_.OnApplianceMessage(wrong);
  EXPECT_EQ(trace.Lines(),
            std::vector<std::string>{"[SDK] Received message 00030032 with wrong version [01000041 != 01000042]\n"});
  trace.Clear();
  // The high half of the id repeats the service number: 0x63 is 99, a service without a comm.
  CMessage* unknown = new CMessage(0x630001, 0, 0, 0x01000042);
  unknown->SetSource(99, 0);
  client_.OnApplianceMessage(unknown);  // dropped silently
  CMessage* timing = new CMessage(0x140001, 0, 0, 0x01000002);
  timing->SetSource(kServiceTimingManager, 0);
  timing->WriteString("timing-manager").WriteUInt32(1);
  // Rewound after writing so that the comm reads the payload from its start.
  timing->Rewind();
  client_.OnApplianceMessage(timing);  // to the timing comm, which takes it without a word
  EXPECT_TRUE(trace.Lines().empty());
  EXPECT_TRUE(client_.GetTimingComm()->IsConnected());
  // The track manager's announcement reaches its comm with its version only.
  CMessage* track = new CMessage(0x130001, 0, 0, 0x01000007);
  track->SetSource(kServiceTrackManager, 0x30);
  track->WriteString("track-manager").WriteUInt32(1);
  track->Rewind();
  client_.OnApplianceMessage(track);
  EXPECT_EQ(trace.Lines(),
            std::vector<std::string>{"[SDK] Received message 00130001 with wrong version [01000007 != 01000008]\n"});
  EXPECT_FALSE(client_.GetTrackComm()->IsConnected());
  // A new message is needed because the client disposes of the one it was handed.
  track = new CMessage(0x130001, 0, 0, 0x01000008);
  track->SetSource(kServiceTrackManager, 0x30);
  track->WriteString("track-manager").WriteUInt32(1);
  track->Rewind();
  client_.OnApplianceMessage(track);
  EXPECT_EQ(client_.GetTrackComm()->GetManagerAddress(), 0x30u);
  // Messages from the comms to anything but a manager are deleted.
  client_.Post(new CMessage(0x250001, 37, 0, 0));
  client_.Post(new CMessage(1, 0, 0, 0));
}

// The comms' messages as the client would send them.
class RecordingClient : public CVKRClient {
 public:
  using CVKRClient::CVKRClient;
  // Takes ownership as the real Post does, so the id is read before the message is deleted.
  void Post(CMessage* message) override {
    ids.push_back(message->GetId());
    delete message;
  }
  std::vector<uint32_t> ids;
};

// The caller writes any payload and rewinds before handing the message over.
CMessage* FromManager(uint32_t id, uint16_t service, uint32_t version) {
  CMessage* m = new CMessage(id, 0, 0, version);
  m->SetSource(service, 0x30);
  return m;
}

TEST(VKRClientCommit, TheTrackManagersCommitsFollowTheOtherManagers) {
  CKestroClientSDK sdk("t", nullptr);
  RecordingClient client(&sdk, nullptr);
  uint8_t login[1360] = {};
  login[4] = 10;
  client.OnLoginInfo(login);
  CMessage* announce = FromManager(0x130001, kServiceTrackManager, 0x01000008);
  announce->WriteString("track-manager").WriteUInt32(1);
  announce->Rewind();
  client.OnApplianceMessage(announce);
  // The track comm is first announced, then subscribed, then answered, so that it is ready to take
  // the insert below.
  client.GetTrackComm()->SubscribeSystemSetup(1);
  CMessage* reply = FromManager(0x130004, kServiceTrackManager, 0x01000008);
  reply->WriteUInt32(1);
  reply->Rewind();
  client.OnApplianceMessage(reply);
  // The track insert comes before the appliance insert on purpose: the commit must follow the
  // order of the comm table, not that of the edits.
  ASSERT_NE(client.GetTrackComm()->Insert<CTMSectorKind>(4, kNoId), nullptr);
  ASSERT_NE(client.GetApplianceComm()->Insert<CAMSystemSetupKind>(kNoId), nullptr);
  // Drops the ids sent during the set-up, leaving only those of the commit.
  client.ids.clear();
  EXPECT_TRUE(client.CommitAll());
  ASSERT_EQ(client.ids.size(), 2u);
  EXPECT_EQ(client.ids[0] >> 16, kServiceApplianceManager);
  EXPECT_EQ(client.ids[1], 0x130013u);
}

}  // namespace

// The record array of a list notification: built once per list into kept
// storage; a list notified from inside the callback gets an array of its
// own, and the outer one stays as handed out (the sanitizers watch).
namespace {

struct Nesting {
  CCallOuts* call_outs;
  CObjectVector<CDMPassing>* inner;
  std::vector<uint32_t> seen;  // ids, outer before and after the inner list
  int depth = 0;
};

void OnPassings(vkr_eventdata_t* handle, uint32_t kind, const qbx_passing_t* const* records, uint32_t count,
                void* context) {
  Nesting* n = static_cast<Nesting*>(context);
  for (uint32_t i = 0; i < count; ++i) n->seen.push_back(records[i]->id);
  // depth is never lowered, so only the first call goes on to notify the inner list. The nested
  // call sees 1 and returns, which ends the recursion.
  if (n->depth++ != 0) return;
  NotifyRecordList(*n->call_outs, &OnPassings, handle, kind, *n->inner, context);
  // Reads the outer array again after the inner list has been handed out; a moved or overwritten
  // array would show here.
  for (uint32_t i = 0; i < count; ++i) n->seen.push_back(records[i]->id);
}

TEST(RecordArray, AListNotifiedInsideTheCallbackLeavesTheOuterArray) {
  // Owns the passings. Declared first, it is destroyed after the lists that point to them.
  std::vector<std::unique_ptr<CDMPassing>> objects;
  CObjectVector<CDMPassing> outer, inner;
  for (uint32_t id = 1; id <= 2; ++id) {
    objects.emplace_back(new CDMPassing(1, id));
    outer.Add(objects.back().get());
  }
  // Far more than the outer array holds: kept storage shared would move.
  for (uint32_t id = 100; id < 400; ++id) {
    objects.emplace_back(new CDMPassing(1, id));
    inner.Add(objects.back().get());
  }
  CCallOuts call_outs(nullptr);
  // The second round runs with the storage the first one left behind; a fresh Nesting starts depth
  // at 0 again.
  for (int round = 0; round < 2; ++round) {
    Nesting n{&call_outs, &inner, {}};
    NotifyRecordList(call_outs, &OnPassings, static_cast<vkr_eventdata_t*>(nullptr), 1, outer, &n);
    // Places 0 and 1 hold the outer ids, 2 to 301 the 300 inner ids from 100 to 399, and the last
    // two the outer ids read again.
    ASSERT_EQ(n.seen.size(), 2u + 300u + 2u);
    EXPECT_EQ(n.seen[0], 1u);
    EXPECT_EQ(n.seen[2], 100u);
    EXPECT_EQ(n.seen[301], 399u);
    EXPECT_EQ((std::vector<uint32_t>(n.seen.end() - 2, n.seen.end())), (std::vector<uint32_t>{1, 2}));
  }
}

}  // namespace
