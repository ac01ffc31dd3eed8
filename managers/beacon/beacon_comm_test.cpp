// The beacon-manager comm: the manager's announcement, disconnection and
// address change, following the system setup (a switch asked for while a
// reply is pending, the event datas reset and subscribed again on a
// switch), the configurations with their rights, edits and commits (decoded
// by the fake appliance's own decoder), the downloads, routing to event
// datas, and the observer places.
#include "managers/beacon/beacon_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/beacon/beacon_comm_fixture.h"
#include "managers/comm_link_test_peer.h"
#include "managers/event_data_comm_test_peer.h"
#include "managers/system_setup_following_test_peer.h"
#include "support/trace_capture.h"

namespace {

using bm_test::BeaconFixture;
using bm_test::EventObserver;
using bm_test::kManagerAddress;
using bm_test::ListBody;
using comm_test::U32;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// The open time window as it is sent: begin and end, each the largest int64 (0x7FFFFFFFFFFFFFFF)
// in little-endian bytes.
constexpr const char* kOpen = "ffffffffffffff7fffffffffffffff7f";
const char kTwoConfigs[] = "dict(id=4, systemsetupid=1, loopid=7), dict(id=5, systemsetupid=1, duration=30)";

TEST(BMComm, ManagerAnnouncesItselfAndGoesAway) {
  TraceCapture trace;
  BeaconFixture f;
  EXPECT_FALSE(f.comm.IsConnected());
  // The level before any SetUserLevel; at 100 no edit is allowed, as the last rights case below
  // shows.
  EXPECT_EQ(f.comm.GetUserLevel(), 100u);
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), kNoId);
  CRKBuffer b(0);
  // The body is the manager's name and then one 32-bit word, which the comm keeps beside the
  // address.
  b.WriteString("beacon-manager").WriteUInt32(7);
  f.Deliver(kBmConnected, comm_test::Bytes(b));
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_EQ(f.comm.GetManagerName(), "beacon-manager");
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), 7u);
  EXPECT_EQ(f.observer.Take(), (Lines{"connected"}));
  // The comm subscribes nothing itself: the client handle does.
  EXPECT_TRUE(f.sender.messages.empty());
  // A short announcement changes nothing.
  f.Deliver(kBmConnected, {1, 0, 0, 0});
  EXPECT_EQ(trace.Count("[SDK] Message 0x00290001 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);

  // An address change: the comm waits, unconnected, for the next announcement.
  f.Deliver(kBmAddressChanged);
  EXPECT_EQ(f.observer.Take(), (Lines{"address", "reset"}));
  EXPECT_FALSE(f.comm.IsConnected());
  f.Connect();
  // Disconnected: observers reset, a notice (id 1, no service) for the client.
  f.Deliver(kBmDisconnected);
  // No "configs" line follows the reset here, where no configurations had been delivered before
  // the disconnection.
  EXPECT_EQ(f.observer.Take(), (Lines{"reset"}));
  EXPECT_EQ(f.sender.Ids(), (Ids{1}));
  EXPECT_EQ(f.sender.messages[0]->GetDestinationService(), 0);
  EXPECT_FALSE(f.comm.IsConnected());
}

TEST(BMComm, FollowsTheSystemSetupAndKeepsTheNewestWish) {
  BeaconFixture f;
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmSystemSetupSubscribe}));
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(f.sender.BodyHex(0), "01000000");
  EXPECT_EQ(m.GetDestinationService(), kBeaconManager);
  EXPECT_EQ(m.GetDestinationAddress(), kManagerAddress);
  EXPECT_EQ(m.GetVersion(), kBeaconManagerVersion);
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  // While the reply is pending nothing more goes out, but the newest wish
  // is kept and sent after the reply.
  f.comm.SubscribeSystemSetup(1);
  // 1 is the id already pending, and 2 is overwritten by 4 before the reply comes, so 2 is never
  // sent.
  f.comm.SubscribeSystemSetup(2);
  f.comm.SubscribeSystemSetup(4);
  EXPECT_EQ(f.sender.messages.size(), 1u);
  f.sender.Clear();
  // The reply's id is current, whatever was asked for.
  f.Subscribed(3);
  // The reply names 3 while the kept wish is 4: observers are told of 3, and the subscribe for 4
  // goes out within the same delivery.
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 3"}));
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmSystemSetupSubscribe}));
  EXPECT_EQ(f.sender.BodyHex(0), "04000000");
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);  // given up for the switch
  f.Subscribed(4);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 4u);
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(4);  // the current one
  EXPECT_TRUE(f.sender.messages.empty());
  // A lost connection forgets the system setup (nothing is sent).
  f.comm.UnsubscribeSystemSetup(false);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(BMComm, ConfigurationsAreAskedForAgainAfterEveryConfirmedSystemSetup) {
  BeaconFixture f;
  f.Ready();
  // Type 2 is a data type of the event datas (kDataTriggers), not of the comm, so it is refused.
  EXPECT_FALSE(f.comm.RequestData(true, 2, 0));
  EXPECT_TRUE(f.comm.RequestData(true, CBMConfigKind::kDataType, 0));
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmConfigs}));
  // The 25 bytes are the system setup id (4), the window's begin and end (8 each), the option (4,
  // all ones) and the subscribe flag (1 for on).
  EXPECT_EQ(f.sender.BodyHex(0), std::string("01000000") + kOpen + "ffffffff01");
  EXPECT_EQ(f.sender.messages[0]->GetContainerId(), 0u);
  f.sender.Clear();
  f.Deliver(kBmConfigs, ListBody("config", kTwoConfigs), 7);
  // The line reads kind 0 (all data), then the request id 7 the message carried, then the ids in
  // list order.
  EXPECT_EQ(f.observer.Take(), (Lines{"configs 0 #7 [4 5]"}));
  EXPECT_TRUE(f.comm.Container<CBMConfigKind>().IsAvailable());
  EXPECT_TRUE(f.comm.IsDataAvailable(CBMConfigKind::kDataType));
  EXPECT_EQ(f.comm.Container<CBMConfigKind>().GetCount(), 2u);
  // GetHead sets the container's cursor and each GetNext moves it on, so these three checks depend
  // on their order.
  EXPECT_EQ(f.comm.Container<CBMConfigKind>().GetHead()->GetLoopId(), 7u);
  EXPECT_EQ(f.comm.Container<CBMConfigKind>().GetNext()->GetDuration(), 30u);
  EXPECT_EQ(f.comm.Container<CBMConfigKind>().GetNext(), nullptr);
  EXPECT_EQ(f.comm.Find<CBMConfigKind>(5)->GetId(), 5u);
  EXPECT_EQ(f.comm.Find<CBMConfigKind>(6), nullptr);

  // The manager goes away: the configurations are dropped (VKR_KIND_CLEARED).
  f.Deliver(kBmDisconnected);
  EXPECT_EQ(f.observer.Take(), (Lines{"reset", "configs 4 #0 []"}));
  EXPECT_EQ(f.comm.Container<CBMConfigKind>().GetCount(), 0u);
  EXPECT_FALSE(f.comm.Container<CBMConfigKind>().IsAvailable());
  // It comes back: after the next confirmed system setup they are asked for
  // again (the wish survived), with the open window and request id 0.
  f.sender.Clear();
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  // The subscribe comes from the call and the configurations request from the reply; RequestData
  // was not called again.
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmSystemSetupSubscribe, kBmConfigs}));
  EXPECT_EQ(f.sender.BodyHex(1), std::string("01000000") + kOpen + "ffffffff01");
  EXPECT_EQ(f.sender.messages[1]->GetRequestId(), 0u);
  // Withdrawn: the confirmation after the next switch asks for nothing.
  f.comm.RequestData(false, CBMConfigKind::kDataType, 0);
  // Drops whatever the withdrawal itself sent, so that only the messages of the switch are
  // compared.
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(2);
  f.Subscribed(2);
  EXPECT_EQ(f.sender.Ids(), (Ids{kBmSystemSetupSubscribe}));
}

TEST(BMComm, ASwitchResetsEveryEventDataSoItsDataIsAskedForTheNewSystemSetup) {
  BeaconFixture f;
  f.Ready();
  EventObserver events;
  CBMEventData* e = f.Live(events);
  f.SubscribeData(e, CBMEventData::kDataStatuses, true);
  f.SubscribeData(e, CBMEventData::kDataTriggers, true);
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmStatuses, kBmTriggers}));
  EXPECT_EQ(f.sender.BodyHex(0).substr(0, 8), "01000000");
  f.ToEvents(e, kBmStatuses, ListBody("status", "dict(id=3, systemsetupid=1)"));
  events.Take();
  f.sender.Clear();

  f.comm.SubscribeSystemSetup(2);
  // The statuses held a record and are reported cleared. The triggers never received a list and
  // stay silent. The logs report a clear although none had come, with request id -1.
  EXPECT_EQ(events.Take(), (Lines{"statuses 4 #0 []", "logs 4 #-1 []"}));
  EXPECT_EQ(e->GetBeaconDownloadStatusCount(), 0u);
  // The old id is gone as soon as the switch is asked for; until the reply, a log request would be
  // refused for want of a system setup.
  EXPECT_EQ(e->GetSystemSetupId(), kNoId);
  f.Subscribed(2);
  // Both are asked for again, for the new system setup.
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmSystemSetupSubscribe, kBmStatuses, kBmTriggers}));
  EXPECT_EQ(f.sender.BodyHex(1).substr(0, 8), "02000000");
  EXPECT_EQ(f.sender.BodyHex(2).substr(0, 8), "02000000");
  // The repeated request still carries the event data's id, by which the answer is routed to the
  // same object.
  EXPECT_EQ(f.sender.messages[1]->GetContainerId(), e->GetEventDataId());
}

// A user at each boundary level, and what each edit gives.
struct RightsCase {
  uint32_t level;
  bool insert, update, remove;
};

TEST(BMComm, EditsNeedASystemSetupAndTheUsersRight) {
  // A lower level has more rights. The levels sit on both sides of each boundary: delete ends
  // after 49, insert and update after 89.
  const RightsCase cases[] = {{10, true, true, true},  {49, true, true, true},    {50, true, true, false},
                              {89, true, true, false}, {90, false, false, false}, {100, false, false, false}};
  for (const RightsCase& c : cases) {
    SCOPED_TRACE(c.level);
    TraceCapture trace;
    // A new comm for each level, so that no pending edit of one case makes an id count as in use
    // in the next.
    BeaconFixture f;
    f.comm.SetUserLevel(c.level);
    // Without a system setup every edit is refused first.
    EXPECT_EQ(f.comm.Insert<CBMConfigKind>(kNoId), nullptr);
    EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 1u);
    f.Ready();
    f.comm.RequestData(true, CBMConfigKind::kDataType, 0);
    // Without this list the given ids would be refused as not requested or not found, and the
    // user's right would not be what decides.
    f.Deliver(kBmConfigs, ListBody("config", kTwoConfigs));
    trace.Clear();
    EXPECT_EQ(f.comm.IsAllowed(CBMConfigKind::kDataType, VKR_OPERATION_READ), true);
    EXPECT_EQ(f.comm.IsAllowed(CBMConfigKind::kDataType, VKR_OPERATION_INSERT), c.insert);
    EXPECT_EQ(f.comm.IsAllowed(CBMConfigKind::kDataType, VKR_OPERATION_UPDATE), c.update);
    EXPECT_EQ(f.comm.IsAllowed(CBMConfigKind::kDataType, VKR_OPERATION_DELETE), c.remove);
    EXPECT_FALSE(f.comm.IsAllowed(2, VKR_OPERATION_READ));
    EXPECT_EQ(f.comm.Insert<CBMConfigKind>(9) != nullptr, c.insert);
    EXPECT_EQ(f.comm.Update<CBMConfigKind>(4) != nullptr, c.update);
    EXPECT_EQ(f.comm.Delete<CBMConfigKind>(5), c.remove);
    Lines refused;
    if (!c.insert) refused.push_back("[SDK] The user is not allowed to insert a beacon-download configuration.\n");
    if (!c.update) refused.push_back("[SDK] The user is not allowed to update the beacon-download configuration.\n");
    if (!c.remove) refused.push_back("[SDK] The user is not allowed to delete a beacon-download configuration.\n");
    // Compared whole and in order: a refusal writes one line, an allowed edit none. Level 50 gives
    // only the delete line, level 90 all three.
    EXPECT_EQ(trace.Lines(), refused);
  }
}

TEST(BMComm, InsertsOfAGivenIdAreCheckedThoseOfIdAllOnesAreNot) {
  TraceCapture trace;
  BeaconFixture f;
  f.comm.SetUserLevel(10);
  f.Ready();
  // Not requested yet: a given id is refused, id all ones is not checked.
  EXPECT_EQ(f.comm.Insert<CBMConfigKind>(9), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The beacon-download config data is not requested.\n"}));
  // All ones stands for no id yet, so there is nothing to look up and the insert passes without
  // the configurations.
  CBMModifyBeaconDownloadConfig* fresh = f.comm.Insert<CBMConfigKind>(kNoId);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetModifyHandle(), fresh->GetRecord());
  EXPECT_EQ(fresh->GetId(), kNoId);
  EXPECT_EQ(fresh->GetSystemSetupId(), 1u);
  EXPECT_EQ(fresh->GetType(), 255u);
  f.comm.RequestData(true, CBMConfigKind::kDataType, 0);
  f.Deliver(kBmConfigs, ListBody("config", kTwoConfigs));
  trace.Clear();
  // A cached id and a pending one are in use.
  EXPECT_EQ(f.comm.Insert<CBMConfigKind>(4), nullptr);
  // The first insert of 9 succeeds and stays pending; the second finds it among the pending edits,
  // not in the cache.
  ASSERT_NE(f.comm.Insert<CBMConfigKind>(9), nullptr);
  EXPECT_EQ(f.comm.Insert<CBMConfigKind>(9), nullptr);
  EXPECT_EQ(f.comm.Update<CBMConfigKind>(6), nullptr);
  EXPECT_FALSE(f.comm.Delete<CBMConfigKind>(6));
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The beacon-download config ID '4' is already in use.\n",
                                  "[SDK] The beacon-download config ID '9' is already in use.\n",
                                  "[SDK] The beacon-download config ID '6' is not found.\n",
                                  "[SDK] The beacon-download config ID '6' is not found.\n"}));
  // Rolled back, nothing goes out.
  f.sender.Clear();
  // At least the insert of 9 is still pending here; without the rollback CommitAll would send it.
  f.comm.RollbackAll();
  f.comm.CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(BMComm, CommitsAreTheListsTheManagerReads) {
  BeaconFixture f;
  f.comm.SetUserLevel(10);
  f.Ready();
  f.comm.RequestData(true, CBMConfigKind::kDataType, 0);
  // The cached configuration's padding is what the manager sent.
  f.Deliver(kBmConfigs, ListBody("config", "dict(id=4, systemsetupid=1, loopid=7, padding='a1a2a3')"));
  f.sender.Clear();
  CBMModifyBeaconDownloadConfig* insert = f.comm.Insert<CBMConfigKind>(kNoId);
  // The setters write through the handle into the pending record, which CommitAll sends; the edit
  // object itself is never passed to the comm.
  QBX::CModifyBeaconDownloadConfig edit(insert->GetModifyHandle());
  edit.SetLoopId(11);
  edit.SetIOTerminalId(12);
  edit.SetType(2);
  edit.SetTransponderId(1234567);
  edit.SetTransponderShortId(42);
  edit.SetResolution(100);
  edit.SetTimeout(5000);
  edit.SetOffset(7);
  edit.SetDuration(60);
  edit.SetInput(3);
  // This dereferences the result of Update, which is null for an id not cached or a user without
  // the right; it relies on the delivered 4 and on level 10.
  QBX::CModifyBeaconDownloadConfig update(f.comm.Update<CBMConfigKind>(4)->GetModifyHandle());
  update.SetDuration(90);
  // An update and a delete of the same id can both be pending; neither replaces the other.
  ASSERT_TRUE(f.comm.Delete<CBMConfigKind>(4));
  EXPECT_TRUE(f.comm.CommitAll(5));
  // The offset from the base id tells the kind of list: 1 for inserts, 2 for updates, 3 for
  // deletes, sent in that order.
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmConfigs + 1, kBmConfigs + 2, kBmConfigs + 3}));
  for (const auto& m : f.sender.messages) {
    EXPECT_EQ(m->GetRequestId(), 5u);
    EXPECT_EQ(m->GetContainerId(), 0u);
    EXPECT_EQ(m->GetDestinationAddress(), kManagerAddress);
  }
  // The script reads one hex body per line and prints one line for each; unpacking into (o,) fails
  // unless the list holds exactly one record.
  std::string decoded = bm_test::Python(
      "k = bm.KINDS['config']\n"
      "for line in sys.stdin.read().split():\n"
      "    (o,) = k.parse_list(bytes.fromhex(line))\n"
      "    print(' '.join('%s=%s' % (n, o[n]) for n in ('list_systemsetupid', 'key', 'id', 'systemsetupid', 'loopid',\n"
      "        'ioterminalid', 'type', 'transponderid', 'transpondershortid', 'resolution', 'timeout', 'offset',\n"
      "        'duration', 'input', 'padding')))\n",
      f.sender.BodyHex(0) + "\n" + f.sender.BodyHex(1) + "\n" + f.sender.BodyHex(2) + "\n");
  // The insert keeps key and id all ones and zero padding. The update is the cached record with
  // only the duration changed, to 90. The delete carries the cached record as delivered, so its
  // duration is still unset although the update is pending.
  EXPECT_EQ(SplitLines(decoded),
            (Lines{"list_systemsetupid=1 key=4294967295 id=4294967295 systemsetupid=1 loopid=11 ioterminalid=12 type=2 "
                   "transponderid=1234567 transpondershortid=42 resolution=100 timeout=5000 offset=7 duration=60 "
                   "input=3 padding=000000",
                   "list_systemsetupid=1 key=4 id=4 systemsetupid=1 loopid=7 ioterminalid=4294967295 type=255 "
                   "transponderid=4294967295 transpondershortid=4294967295 resolution=4294967295 timeout=4294967295 "
                   "offset=4294967295 duration=90 input=255 padding=a1a2a3",
                   "list_systemsetupid=1 key=4 id=4 systemsetupid=1 loopid=7 ioterminalid=4294967295 type=255 "
                   "transponderid=4294967295 transpondershortid=4294967295 resolution=4294967295 timeout=4294967295 "
                   "offset=4294967295 duration=4294967295 input=255 padding=a1a2a3"}));
  // The cache changes only when the manager answers.
  EXPECT_EQ(f.comm.Find<CBMConfigKind>(4)->GetDuration(), kNoId);
}

TEST(BMComm, DownloadsNeedASystemSetupNotAManagerAddress) {
  TraceCapture trace;
  BeaconFixture f;
  EXPECT_FALSE(f.comm.CancelBeaconDownload());
  EXPECT_FALSE(f.comm.StartManualBeaconDownload(1, 2));
  EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 2u);
  EXPECT_TRUE(f.sender.messages.empty());
  // A system setup confirmed before the manager announced its address.
  f.comm.SubscribeSystemSetup(1);
  // No Connect came before, so the destination address is all ones; the subscribe is sent all the
  // same.
  EXPECT_EQ(f.sender.messages[0]->GetDestinationAddress(), kNoId);
  f.Subscribed(1);
  f.sender.Clear();
  EXPECT_TRUE(f.comm.CancelBeaconDownload());
  // Values that show width and sign: 0xFFFFFFFE goes out as the four bytes feffffff, and -5 as a
  // 64-bit two's complement number, fbffffffffffffff.
  EXPECT_TRUE(f.comm.StartManualBeaconDownload(0xFFFFFFFEu, -5));
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmCancelDownload, kBmManualDownload}));
  EXPECT_EQ(f.sender.BodyHex(0), "");
  EXPECT_EQ(f.sender.BodyHex(1),
            "feffffff"
            "fbffffffffffffff");
  for (const auto& m : f.sender.messages) {
    EXPECT_EQ(m->GetDestinationAddress(), kNoId);
    EXPECT_EQ(m->GetDestinationService(), kBeaconManager);
    EXPECT_EQ(m->GetVersion(), kBeaconManagerVersion);
  }
}

TEST(BMComm, MessagesWithoutAHandlerOrAnEventData) {
  TraceCapture trace;
  BeaconFixture f;
  f.Ready();
  f.Deliver(0x290005);
  // No event data exists yet, but the trace calls the message not implemented rather than
  // container 1 unknown: the message id is checked before the container.
  f.Deliver(kBmTriggerUpdates, ListBody("trigger", "dict(id=1)"), 0, 1);
  f.Deliver(0x290015);
  // The event datas do take this message id, so here the container is looked up, and 9 is not
  // found.
  f.Deliver(kBmStatuses, ListBody("status", ""), 0, 9);
  EventObserver events;
  CBMEventData* e = f.Live(events);
  // Read now, because FreeEventData deletes the event data and e must not be used after it.
  uint32_t id = e->GetEventDataId();
  EXPECT_EQ(CEventDataCommTestPeer::FindEventData(f.comm, id), e);
  EXPECT_FALSE(f.comm.FreeEventData(id + 1));
  EXPECT_TRUE(f.comm.FreeEventData(id));
  EXPECT_FALSE(f.comm.FreeEventData(id));
  f.Deliver(kBmNewLogs, ListBody("log", ""), 0, id);
  EXPECT_EQ(trace.Lines(),
            (Lines{"Message 0x00290005 not implemented (0x0029 -> 0x0000)!\r\n",
                   "Message 0x00290010 not implemented (0x0029 -> 0x0000)!\r\n",
                   "Message 0x00290015 not implemented (0x0029 -> 0x0000)!\r\n",
                   "[SDK] Received message 0x0029000A for unknown container (9)\n",
                   "[SDK] Received message 0x00290013 for unknown container (" + std::to_string(id) + ")\n"}));
}

TEST(BMComm, AnEventDataIsFreedWithItsSubscriptionsWithdrawn) {
  BeaconFixture f;
  EventObserver events;
  // Made before a system setup: its wishes go out once one is confirmed.
  CBMEventData* e = f.Live(events, 1000, 2000);
  f.SubscribeData(e, CBMEventData::kDataStatuses, false);
  f.Connect();
  EXPECT_EQ(e->GetSender(), &f.sender);
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmSystemSetupSubscribe, kBmStatuses}));
  // System setup 1, the window from 1000 (0x3E8) to 2000 (0x7D0) as little-endian int64 values,
  // the option all ones, and the flag 1.
  EXPECT_EQ(f.sender.BodyHex(1),
            "01000000"
            "e803000000000000"
            "d007000000000000"
            "ffffffff01");
  // Made under a current system setup: it gets the manager and the setup.
  EventObserver later;
  CBMEventData* second = f.Live(later);
  EXPECT_EQ(second->GetSystemSetupId(), 1u);
  f.sender.Clear();
  EXPECT_TRUE(f.comm.FreeEventData(e->GetEventDataId()));
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmStatuses}));
  EXPECT_EQ(f.sender.LastByte(0), 0);  // the unsubscribe
  // The freed event data made its observer forget it; the observer's destructor detaches from
  // GetSubject() and would otherwise reach freed memory.
  EXPECT_EQ(events.GetSubject(), nullptr);
}

TEST(BMComm, ObserverPlaces) {
  BeaconFixture f;
  f.Ready();
  bm_test::CommObserver again;
  EXPECT_FALSE(f.comm.AddObserver(&f.observer));
  // With the fixture's observer these 15 fill all 16 places, so the next one is refused. The
  // vector has its full size from the start because the comm is given the addresses of its
  // elements.
  std::vector<bm_test::CommObserver> others(15);
  for (auto& o : others) EXPECT_TRUE(f.comm.AddObserver(&o));
  EXPECT_FALSE(f.comm.AddObserver(&again));
  for (auto& o : others) f.comm.RemoveObserver(&o);
  // A new observer hears the cached configurations only once all data came.
  again.Attach(&f.comm);
  EXPECT_TRUE(again.Take().empty());
  // Detached while the list arrives, so that what it hears afterwards can only be the replay on
  // attaching.
  again.Detach(&f.comm);
  f.comm.RequestData(true, CBMConfigKind::kDataType, 0);
  f.Deliver(kBmConfigs, ListBody("config", kTwoConfigs), 3);
  again.Attach(&f.comm);
  // The replay is reported as all data with request id 0, not with the 3 of the delivery.
  EXPECT_EQ(again.Take(), (Lines{"configs 0 #0 [4 5]"}));
  bm_test::CommObserver replayed;
  // This observer is never attached; NotifyObserver reports the cached list straight to the one it
  // is given.
  f.comm.Container<CBMConfigKind>().NotifyObserver(&replayed);
  EXPECT_EQ(replayed.Take(), (Lines{"configs 0 #0 [4 5]"}));
  again.Detach(&f.comm);
}

}  // namespace
