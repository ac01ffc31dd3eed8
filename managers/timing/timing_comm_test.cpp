// The timing-manager comm: the manager's announcement, disconnect and
// address change, system-setup subscriptions (a reply with another id, a
// switch while one is pending, re-requests after the manager comes back),
// the containers' requests, the rights of every kind and operation, run
// start and stop, commits, the observers and the connection check.
#include "managers/timing/timing_comm.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/log_item.h"
#include "foundation/observer_test_peer.h"
#include "foundation/package.h"
#include "managers/comm_link_test_peer.h"
#include "managers/system_setup_following_test_peer.h"
#include "managers/timing/timing_comm_fixture.h"
#include "support/python_reference.h"
#include "support/trace_capture.h"

namespace {

using ti_test::kManagerAddress;
using ti_test::Python;
using ti_test::RecordingObserver;
using ti_test::TimingFixture;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

constexpr const char* kOpen = "ffffffffffffff7f";

// The subscription request body of a container for the system setup.
std::string RequestBody(uint32_t system_setup) {
  return am_test::Hex(comm_test::U32(system_setup)) + kOpen + kOpen + "ffffffff01";
}

// One object of id 1 (a configuration of track solution 1) per kind in
// system setup 1, as the fake encodes the all-data list, by base id.
std::map<uint32_t, std::string> OneOfEachKind() {
  std::string out = Python(
      "for name in ('event', 'run_group', 'run_range', 'run', 'competitor_group', 'competitor',\n"
      "             'timing_configuration'):\n"
      "    kind = tm.KINDS[name]\n"
      "    print(kind.base, kind.list_body([kind.make(systemsetupid=1)]).hex())\n");
  std::map<uint32_t, std::string> lists;
  for (const std::string& line : SplitLines(out))
    lists[static_cast<uint32_t>(std::stoul(line.substr(0, line.find(' '))))] = line.substr(line.find(' ') + 1);
  EXPECT_EQ(lists.size(), 7u);
  return lists;
}

void DeliverOneOfEach(TimingFixture& f) {
  for (const auto& list : OneOfEachKind()) f.List(list.first, list.second);
}

TEST(TIComm, ANewCommWaitsForItsManager) {
  TimingFixture f;
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_EQ(f.comm.GetUserLevel(), 100u);
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), kNoId);
  EXPECT_EQ(CObserverPlacesTestPeer::GetPlaceCount(CCommLinkTestPeer::GetPlaces(f.comm)), 16);
  for (uint32_t type : ti_test::AllTypes()) EXPECT_FALSE(f.comm.IsDataAvailable(type));
  EXPECT_TRUE(f.comm.AreRequestedDataAvailable());  // nothing requested
  EXPECT_TRUE(f.observer.Take().empty());
}

TEST(TIComm, TheManagerAnnouncesItselfAndNothingIsAskedForUnrequested) {
  TimingFixture f;
  CRKBuffer b(0);
  b.WriteString("timing-manager").WriteUInt32(7);
  f.Deliver(kTiConnected, comm_test::Bytes(b));
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_EQ(f.comm.GetManagerName(), "timing-manager");
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), 7u);
  EXPECT_EQ(f.observer.Take(), Lines{"connected"});
  EXPECT_TRUE(f.sender.messages.empty());
  // The comm asks for no data by itself, also once a system setup is in
  // place.
  f.comm.SubscribeSystemSetup(3);
  ASSERT_EQ(f.sender.Ids(), Ids{kTiSystemSetupSubscribe});
  const CMessage& request = *f.sender.messages[0];
  EXPECT_EQ(request.GetDestinationService(), kTimingManager);
  EXPECT_EQ(request.GetDestinationAddress(), kManagerAddress);
  EXPECT_EQ(request.GetVersion(), kTimingManagerVersion);
  EXPECT_EQ(request.GetRequestId(), 0u);
  EXPECT_EQ(request.GetContainerId(), 0u);
  EXPECT_EQ(f.sender.BodyHex(0), "03000000");
  f.Subscribed(3);
  EXPECT_EQ(f.sender.messages.size(), 1u);
  EXPECT_EQ(f.observer.Take(), Lines{"subscribed 3"});

  // A short announcement is dropped and changes nothing.
  TraceCapture trace;
  f.Deliver(kTiConnected, {1, 0});
  EXPECT_EQ(trace.Lines(), Lines{"[SDK] Message 0x00140001 is shorter than its fields; dropped.\n"});
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 3u);
}

TEST(TIComm, RequestsFollowTheSystemSetupReplyAndTheManagersReturn) {
  TimingFixture f;
  f.Connect();
  // Asked for before a system setup is current: kept, nothing sent.
  EXPECT_TRUE(f.comm.RequestData(true, CTITimingConfigurationKind::kDataType, 0));
  EXPECT_TRUE(f.comm.RequestData(true, CTIRunKind::kDataType, 0));
  EXPECT_TRUE(f.comm.RequestData(true, CTIEventKind::kDataType, 0));
  EXPECT_FALSE(f.comm.RequestData(true, 0, 0));
  EXPECT_FALSE(f.comm.RequestData(true, 8, 0));
  EXPECT_FALSE(f.comm.RequestData(false, CTICompetitorKind::kDataType, 0));
  EXPECT_FALSE(f.comm.Container<CTICompetitorKind>().IsRequested());
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_FALSE(f.comm.AreRequestedDataAvailable());

  // The reply names another setup than asked: that one is current, the
  // observers hear first, then the requested containers ask in their order.
  f.comm.SubscribeSystemSetup(1);
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  f.sender.Clear();
  f.Subscribed(2);
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 2u);
  EXPECT_EQ(f.observer.Take(), Lines{"subscribed 2"});
  ASSERT_EQ(f.sender.Ids(), (Ids{kTiEvents, kTiRuns, kTiTimingConfigurations}));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.sender.BodyHex(i), RequestBody(2));
    EXPECT_EQ(f.sender.messages[i]->GetDestinationAddress(), kManagerAddress);
    EXPECT_EQ(f.sender.messages[i]->GetVersion(), kTimingManagerVersion);
  }
  // Subscribed already: asked again, nothing goes out; a new kind goes at once.
  f.sender.Clear();
  EXPECT_TRUE(f.comm.RequestData(true, CTIEventKind::kDataType, 0));
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_TRUE(f.comm.RequestData(true, CTICompetitorKind::kDataType, 9));
  ASSERT_EQ(f.sender.Ids(), Ids{kTiCompetitors});
  EXPECT_EQ(f.sender.messages[0]->GetRequestId(), 0u);

  DeliverOneOfEach(f);
  EXPECT_TRUE(f.comm.AreRequestedDataAvailable());
  EXPECT_TRUE(f.comm.IsDataAvailable(CTIEventKind::kDataType));
  EXPECT_TRUE(f.comm.IsDataAvailable(CTIRunGroupKind::kDataType));  // delivered unasked: taken all the same
  EXPECT_FALSE(f.comm.IsDataAvailable(0));
  f.observer.Take();

  // The manager announces itself again: everything is dropped, the wishes
  // stay, and the next reply asks for them again.
  f.sender.Clear();
  CRKBuffer b(0);
  b.WriteString("timing-manager").WriteUInt32(1);
  f.Deliver(kTiConnected, comm_test::Bytes(b));
  EXPECT_EQ(f.observer.Take(),
            (Lines{"events 4 #0 []", "run groups 4 #0 []", "run ranges 4 #0 []", "runs 4 #0 []",
                   "competitor groups 4 #0 []", "competitors 4 #0 []", "configurations 4 #0 []", "connected"}));
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_TRUE(f.sender.messages.empty());
  f.comm.SubscribeSystemSetup(2);
  f.Subscribed(2);
  EXPECT_EQ(f.sender.Ids(),
            (Ids{kTiSystemSetupSubscribe, kTiEvents, kTiRuns, kTiCompetitors, kTiTimingConfigurations}));
}

// A switch asked for while a subscription is pending is kept: once the
// pending reply has come, the newest wish goes out and the comm ends on it.
TEST(TIComm, ASwitchDuringAPendingSubscriptionEndsOnTheNewest) {
  TimingFixture f;
  f.Connect();
  f.comm.RequestData(true, CTIRunKind::kDataType, 0);
  f.comm.SubscribeSystemSetup(1);
  f.comm.SubscribeSystemSetup(2);
  f.comm.SubscribeSystemSetup(3);
  EXPECT_EQ(f.sender.Ids(), Ids{kTiSystemSetupSubscribe});
  f.Subscribed(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kTiSystemSetupSubscribe, kTiRuns, kTiSystemSetupSubscribe}));
  EXPECT_EQ(f.sender.BodyHex(2), "03000000");
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);  // 1 is given up for 3
  f.Subscribed(3);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 3u);
  EXPECT_EQ(f.sender.Ids(), (Ids{kTiSystemSetupSubscribe, kTiRuns, kTiSystemSetupSubscribe, kTiRuns}));
  EXPECT_EQ(f.sender.BodyHex(3), RequestBody(3));
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 1", "subscribed 3"}));

  // Away and back to the pending one before the reply: nothing more.
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(4);
  f.comm.SubscribeSystemSetup(5);
  f.comm.SubscribeSystemSetup(4);
  f.Subscribed(4);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 4u);
  EXPECT_EQ(f.sender.Ids(), (Ids{kTiSystemSetupSubscribe, kTiRuns}));
}

// An observer that switches from inside the subscribed report: the
// containers ask for the system setup current then (none, while the switch
// is pending), not for the reply's.
TEST(TIComm, ASwitchFromInsideTheSubscribedReportRequestsTheNewSetup) {
  TimingFixture f;
  struct Switcher : RecordingObserver {
    CTIComm* comm = nullptr;
    void OnSystemSetupSubscribed(uint32_t id) override {
      RecordingObserver::OnSystemSetupSubscribed(id);
      if (id == 1) comm->SubscribeSystemSetup(2);
    }
  } switcher;
  switcher.comm = &f.comm;
  switcher.Attach(&f.comm);
  f.Connect();
  f.comm.RequestData(true, CTIRunKind::kDataType, 0);
  f.comm.SubscribeSystemSetup(1);
  f.sender.Clear();
  f.Subscribed(1);
  ASSERT_EQ(f.sender.Ids(), Ids{kTiSystemSetupSubscribe});
  EXPECT_EQ(f.sender.BodyHex(0), "02000000");
  f.Subscribed(2);
  ASSERT_EQ(f.sender.Ids(), (Ids{kTiSystemSetupSubscribe, kTiRuns}));
  EXPECT_EQ(f.sender.BodyHex(1), RequestBody(2));
  switcher.Detach(&f.comm);
}

// A switch leaves the current system setup, and what it drops tells the
// observers: a switch asked for from inside is the newest wish (the comm
// ends on it), and a request made from inside waits for the setup it ends
// on rather than going out for the one left.
TEST(TIComm, ASwitchOrARequestFromInsideTheClearedReportsOfASwitch) {
  TimingFixture f;
  struct Inside : RecordingObserver {
    CTIComm* comm = nullptr;
    bool armed = false;
    void OnRuns(uint32_t kind, uint32_t request_id, CObjectVector<CTIRun>& list) override {
      RecordingObserver::OnRuns(kind, request_id, list);
      if (kind != VKR_KIND_CLEARED || !armed) return;
      armed = false;
      comm->RequestData(true, CTIEventKind::kDataType, 0);
      comm->SubscribeSystemSetup(3);
    }
  } inside;
  inside.comm = &f.comm;
  inside.Attach(&f.comm);
  f.Connect();
  f.comm.RequestData(true, CTIRunKind::kDataType, 0);
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  DeliverOneOfEach(f);
  f.sender.Clear();
  inside.armed = true;
  f.comm.SubscribeSystemSetup(2);
  // The subscription of 2, nothing for the setup left; 3 waits for 2's reply.
  ASSERT_EQ(f.sender.Ids(), Ids{kTiSystemSetupSubscribe});
  EXPECT_EQ(f.sender.BodyHex(0), "02000000");
  f.Subscribed(2);
  ASSERT_EQ(f.sender.Ids(), (Ids{kTiSystemSetupSubscribe, kTiEvents, kTiRuns, kTiSystemSetupSubscribe}));
  EXPECT_EQ(f.sender.BodyHex(1), RequestBody(2));
  EXPECT_EQ(f.sender.BodyHex(2), RequestBody(2));
  EXPECT_EQ(f.sender.BodyHex(3), "03000000");
  f.Subscribed(3);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 3u);
  inside.Detach(&f.comm);
}

TEST(TIComm, SubscriptionsThatSendNothingAndASwitchThatResetsTheData) {
  TimingFixture f;
  // While a connect request is pending nothing goes out.
  f.comm.OnServiceAvailable(kTimingManager, 0x77, true);
  ASSERT_EQ(f.sender.Ids(), Ids{kTiConnected});
  EXPECT_EQ(f.sender.messages[0]->GetDestinationAddress(), 0x77u);
  EXPECT_EQ(f.sender.messages[0]->GetLength(), 0u);
  f.comm.OnServiceAvailable(kTimingManager, 0x77, true);  // pending already
  f.comm.SubscribeSystemSetup(1);
  EXPECT_EQ(f.sender.messages.size(), 1u);

  f.Ready();
  DeliverOneOfEach(f);
  f.observer.Take();
  f.comm.SubscribeSystemSetup(1);  // the current one
  EXPECT_TRUE(f.sender.messages.empty());
  // Another: the data of the old one goes first.
  f.comm.SubscribeSystemSetup(2);
  EXPECT_EQ(f.observer.Take(), (Lines{"events 4 #0 []", "run groups 4 #0 []", "run ranges 4 #0 []", "runs 4 #0 []",
                                      "competitor groups 4 #0 []", "competitors 4 #0 []", "configurations 4 #0 []"}));
  EXPECT_EQ(f.sender.Ids(), Ids{kTiSystemSetupSubscribe});
  EXPECT_EQ(f.comm.Container<CTIEventKind>().GetCount(), 0u);
}

TEST(TIComm, DisconnectAddressChangeAndALostConnection) {
  TimingFixture f;
  f.Ready();
  DeliverOneOfEach(f);
  f.observer.Take();
  // Lost connection: the setup is forgotten, the data stays.
  f.comm.UnsubscribeSystemSetup(false);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_EQ(f.comm.Container<CTIRunKind>().GetCount(), 1u);
  EXPECT_TRUE(f.comm.IsConnected());

  f.Deliver(kTiDisconnected);
  EXPECT_EQ(f.observer.Take(),
            (Lines{"reset", "events 4 #0 []", "run groups 4 #0 []", "run ranges 4 #0 []", "runs 4 #0 []",
                   "competitor groups 4 #0 []", "competitors 4 #0 []", "configurations 4 #0 []"}));
  EXPECT_FALSE(f.comm.IsConnected());
  // The notice to the client carries no service.
  ASSERT_EQ(f.sender.Ids(), Ids{1});
  EXPECT_EQ(f.sender.messages[0]->GetDestinationService(), 0);
  EXPECT_EQ(f.sender.messages[0]->GetVersion(), 0u);

  f.Ready();
  f.Deliver(kTiAddressChanged);
  EXPECT_EQ(f.observer.Take(), (Lines{"address", "reset"}));
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  // A forced disconnect of the client.
  f.Ready();
  f.comm.Reset(true);
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_FALSE(f.comm.Container<CTIEventKind>().IsSubscribed());
  EXPECT_TRUE(f.comm.Container<CTIEventKind>().IsRequested());
}

TEST(TIComm, MessagesWithoutAHandlerWriteTheLine) {
  TraceCapture trace;
  TimingFixture f;
  f.Ready();
  for (uint32_t id : {0x140005u, 0x14001Eu, 0x14001Fu, 0x140020u, 0x140104u}) {
    Incoming in(id, kTimingManagerVersion);
    in.DestinationService(7);
    f.Deliver(in);
  }
  EXPECT_EQ(trace.Lines(), (Lines{"Message 0x00140005 not implemented (0x0014 -> 0x0007)!\r\n",
                                  "Message 0x0014001E not implemented (0x0014 -> 0x0007)!\r\n",
                                  "Message 0x0014001F not implemented (0x0014 -> 0x0007)!\r\n",
                                  "Message 0x00140020 not implemented (0x0014 -> 0x0007)!\r\n",
                                  "Message 0x00140104 not implemented (0x0014 -> 0x0007)!\r\n"}));
  EXPECT_TRUE(f.observer.Take().empty());
}

// ---- rights ---------------------------------------------------------------

struct KindEdits {
  uint32_t type;
  const char* noun;
  uint32_t insert_below, update_below, delete_below;
  std::function<void*(CTIComm&)> insert;
  std::function<void*(CTIComm&)> update;
  std::function<bool(CTIComm&)> remove;
  std::function<void*(CTIComm&, const void*)> modify;
};

template <typename T>
void* HandleOf(T* copy) {
  return copy ? copy->GetModifyHandle() : nullptr;
}

std::vector<KindEdits> AllKindEdits() {
  return {
      {CTIEventKind::kDataType, "an event", 90, 90, 50,
       [](CTIComm& c) { return HandleOf(c.Insert<CTIEventKind>(kNoId)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTIEventKind>(1)); },
       [](CTIComm& c) { return c.Delete<CTIEventKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTIEventKind>(h)); }},
      {CTIRunGroupKind::kDataType, "a run-group", 90, 90, 50,
       [](CTIComm& c) { return HandleOf(c.Insert<CTIRunGroupKind>(1, kNoId)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTIRunGroupKind>(1)); },
       [](CTIComm& c) { return c.Delete<CTIRunGroupKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTIRunGroupKind>(h)); }},
      {CTIRunRangeKind::kDataType, "a run-range", 50, 50, 50,
       [](CTIComm& c) { return HandleOf(c.Insert<CTIRunRangeKind>(1, kNoId)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTIRunRangeKind>(1)); },
       [](CTIComm& c) { return c.Delete<CTIRunRangeKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTIRunRangeKind>(h)); }},
      {CTIRunKind::kDataType, "a run", 90, 90, 50, [](CTIComm& c) { return HandleOf(c.Insert<CTIRunKind>(1, kNoId)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTIRunKind>(1)); }, [](CTIComm& c) { return c.Delete<CTIRunKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTIRunKind>(h)); }},
      {CTICompetitorGroupKind::kDataType, "a competitor group", 90, 90, 50,
       [](CTIComm& c) { return HandleOf(c.Insert<CTICompetitorGroupKind>(kNoId)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTICompetitorGroupKind>(1)); },
       [](CTIComm& c) { return c.Delete<CTICompetitorGroupKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTICompetitorGroupKind>(h)); }},
      {CTICompetitorKind::kDataType, "a competitor", 90, 90, 50,
       [](CTIComm& c) { return HandleOf(c.Insert<CTICompetitorKind>(1, kNoId)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTICompetitorKind>(1)); },
       [](CTIComm& c) { return c.Delete<CTICompetitorKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTICompetitorKind>(h)); }},
      {CTITimingConfigurationKind::kDataType, "a timing-configuration", 90, 90, 50,
       [](CTIComm& c) { return HandleOf(c.Insert<CTITimingConfigurationKind>(2)); },
       [](CTIComm& c) { return HandleOf(c.Update<CTITimingConfigurationKind>(1)); },
       [](CTIComm& c) { return c.Delete<CTITimingConfigurationKind>(1); },
       [](CTIComm& c, const void* h) { return HandleOf(c.GetModify<CTITimingConfigurationKind>(h)); }},
  };
}

// Every kind, operation and level: allowed below the kind's level, else
// refused with the kind's own line; and the is-allowed answers agree.
TEST(TIComm, TheRightsOfEveryKindAndOperation) {
  TraceCapture trace;
  TimingFixture f;
  f.Ready();
  DeliverOneOfEach(f);
  const uint32_t kLevels[] = {0, 49, 50, 60, 89, 90, 100};
  for (const KindEdits& k : AllKindEdits()) {
    struct Case {
      const char* verb;
      uint32_t below;
      std::function<bool()> run;
    };
    void* held = nullptr;
    const std::vector<Case> cases = {
        {"insert", k.insert_below, [&] { return k.insert(f.comm) != nullptr; }},
        {"update", k.update_below, [&] { return k.update(f.comm) != nullptr; }},
        {"delete", k.delete_below, [&] { return k.remove(f.comm); }},
        {"update", k.update_below, [&] { return k.modify(f.comm, held) == held; }},
    };
    for (const Case& c : cases) {
      for (uint32_t level : kLevels) {
        f.comm.SetUserLevel(0);
        held = k.update(f.comm);
        ASSERT_NE(held, nullptr);
        f.comm.SetUserLevel(level);
        trace.Clear();
        const bool allowed = level < c.below;
        EXPECT_EQ(c.run(), allowed) << k.noun << " " << c.verb << " at " << level;
        Lines expected;
        if (!allowed)
          expected.push_back("[SDK] The user is not allowed to " + std::string(c.verb) + " " + k.noun + ".\n");
        EXPECT_EQ(trace.Lines(), expected) << k.noun << " " << c.verb << " at " << level;
        EXPECT_EQ(f.comm.IsAllowed(k.type, std::string(c.verb) == "insert"   ? 1
                                           : std::string(c.verb) == "update" ? 2
                                                                             : 3),
                  allowed);
        f.comm.RollbackAll();
      }
    }
    for (uint32_t level : kLevels) {
      f.comm.SetUserLevel(level);
      EXPECT_TRUE(f.comm.IsAllowed(k.type, 0));
      EXPECT_FALSE(f.comm.IsAllowed(k.type, 4));
    }
  }
  for (uint32_t type : {0u, 8u, 0xFFFFFFFFu}) EXPECT_FALSE(f.comm.IsAllowed(type, 0));

  // Without a system setup every edit, start and stop is refused first,
  // whatever the level.
  f.comm.UnsubscribeSystemSetup(false);
  f.comm.SetUserLevel(0);
  for (const KindEdits& k : AllKindEdits()) {
    trace.Clear();
    EXPECT_EQ(k.insert(f.comm), nullptr);
    EXPECT_EQ(k.update(f.comm), nullptr);
    EXPECT_FALSE(k.remove(f.comm));
    EXPECT_EQ(k.modify(f.comm, &f), nullptr);
    EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 4u) << k.noun;
  }
  trace.Clear();
  EXPECT_FALSE(f.comm.StartRun(1));
  EXPECT_FALSE(f.comm.StopRun(1));
  EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 2u);
}

TEST(TIComm, InsertsWriteTheParentAndTheCurrentSystemSetup) {
  TimingFixture f;
  f.Ready();
  f.comm.SetUserLevel(10);
  CTIModifyRunGroup* group = f.comm.Insert<CTIRunGroupKind>(7, kNoId);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetEventId(), 7u);
  EXPECT_EQ(group->GetId(), kNoId);
  EXPECT_EQ(group->GetSystemSetupId(), 1u);
  EXPECT_EQ(f.comm.Insert<CTIRunRangeKind>(8, kNoId)->GetRunId(), 8u);
  EXPECT_EQ(f.comm.Insert<CTIRunKind>(9, kNoId)->GetRunGroupId(), 9u);
  EXPECT_EQ(f.comm.Insert<CTICompetitorKind>(10, kNoId)->GetCompetitorGroupId(), 10u);
  // An id other than all ones is checked: the data is not there yet.
  TraceCapture trace;
  EXPECT_EQ(f.comm.Insert<CTIEventKind>(5), nullptr);
  EXPECT_EQ(trace.Lines(), Lines{"[SDK] The event data is not yet available.\n"});
}

TEST(TIComm, StartAndStopOfACachedRun) {
  TraceCapture trace;
  TimingFixture f;
  f.Ready();
  f.comm.SetUserLevel(89);
  EXPECT_FALSE(f.comm.StartRun(1));  // no run data yet
  f.List(kTiRuns, ti_test::EncodeList("run", R"([{"id": 1, "systemsetupid": 6}, {"id": 2, "systemsetupid": 1}])"));
  f.sender.Clear();
  EXPECT_FALSE(f.comm.StartRun(3));  // not cached
  EXPECT_EQ(trace.Lines(), Lines{"[SDK] All data (  2 items, 'run') has been received.\n"});
  EXPECT_TRUE(f.sender.messages.empty());
  ASSERT_TRUE(f.comm.StartRun(1));
  ASSERT_TRUE(f.comm.StopRun(2));
  ASSERT_EQ(f.sender.Ids(), (Ids{kTiStartRun, kTiStopRun}));
  EXPECT_EQ(f.sender.BodyHex(0), "0600000001000000");  // the run's system setup, then its id
  EXPECT_EQ(f.sender.BodyHex(1), "0100000002000000");
  for (const auto& m : f.sender.messages) {
    EXPECT_EQ(m->GetDestinationService(), kTimingManager);
    EXPECT_EQ(m->GetDestinationAddress(), kManagerAddress);
    EXPECT_EQ(m->GetVersion(), kTimingManagerVersion);
    EXPECT_EQ(m->GetRequestId(), 0u);
  }
  EXPECT_EQ(f.comm.Container<CTIRunKind>().GetCount(), 2u);  // nothing changes locally
  trace.Clear();
  f.comm.SetUserLevel(90);
  EXPECT_FALSE(f.comm.StartRun(1));
  EXPECT_FALSE(f.comm.StopRun(1));
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The user is not allowed to start a run.\n",
                                  "[SDK] The user is not allowed to stop a run.\n"}));
}

TEST(TIComm, CommitsAndRollbacksInKindOrder) {
  TimingFixture f;
  f.Ready();
  DeliverOneOfEach(f);
  f.comm.SetUserLevel(0);
  f.comm.Insert<CTITimingConfigurationKind>(5);
  f.comm.Delete<CTICompetitorKind>(1);
  f.comm.Update<CTIRunKind>(1);
  f.comm.Insert<CTIRunRangeKind>(1, kNoId);
  f.comm.Insert<CTICompetitorGroupKind>(kNoId);
  f.comm.Update<CTIRunGroupKind>(1);
  f.comm.Insert<CTIEventKind>(kNoId);
  f.comm.Delete<CTIEventKind>(1);
  EXPECT_TRUE(f.comm.CommitAll(3));
  EXPECT_EQ(f.sender.Ids(), (Ids{kTiEvents + 1, kTiEvents + 3, kTiRunGroups + 2, kTiRunRanges + 1, kTiRuns + 2,
                                 kTiCompetitorGroups + 1, kTiCompetitors + 3, kTiTimingConfigurations + 1}));
  for (const auto& m : f.sender.messages) EXPECT_EQ(m->GetRequestId(), 3u);
  // An insert with all ones goes out with all ones.
  EXPECT_EQ(f.sender.BodyHex(0).substr(0, 24),
            "01000000"
            "01000000"
            "ffffffff");
  f.sender.Clear();
  EXPECT_TRUE(f.comm.CommitAll(0));
  EXPECT_TRUE(f.sender.messages.empty());
  f.comm.Update<CTIEventKind>(1);
  f.comm.RollbackAll();
  f.comm.CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(TIComm, ObserversAndTheReplay) {
  TimingFixture f;
  f.Ready();
  f.List(kTiRuns, ti_test::EncodeList("run", R"([{"id": 4}])"), 6);
  f.List(kTiEvents, ti_test::EncodeList("event", R"([{"id": 2}, {"id": 3}])"));
  EXPECT_EQ(f.observer.Take(), (Lines{"runs 0 #6 [4]", "events 0 #0 [2 3]"}));
  // A new observer gets the data there is, in the comm's order.
  RecordingObserver late;
  late.Attach(&f.comm);
  EXPECT_EQ(late.Take(), (Lines{"events 0 #0 [2 3]", "runs 0 #0 [4]"}));
  late.Detach(&f.comm);
  late.Attach(&f.comm);
  EXPECT_EQ(late.Take(), (Lines{"events 0 #0 [2 3]", "runs 0 #0 [4]"}));
  EXPECT_FALSE(f.comm.AddObserver(&late));  // a place already
  // Sixteen places: the observer of the fixture, late, and fourteen more.
  std::vector<RecordingObserver> more(15);
  for (size_t i = 0; i < 14; ++i) EXPECT_TRUE(f.comm.AddObserver(&more[i]));
  EXPECT_FALSE(f.comm.AddObserver(&more[14]));
  EXPECT_TRUE(more[14].Take().empty());
  for (size_t i = 0; i < 14; ++i) EXPECT_TRUE(f.comm.RemoveObserver(&more[i]));
  EXPECT_FALSE(f.comm.RemoveObserver(&more[0]));
  late.Detach(&f.comm);
  f.List(kTiRuns + 2, ti_test::EncodeList("run", R"([{"id": 4}, {"id": 9}])"));
  EXPECT_EQ(f.observer.Take(), Lines{"runs 2 #0 [4]"});  // the uncached one is dropped
  EXPECT_TRUE(late.Take().empty());
}

// A log writer that keeps what it is given.
class KeptLog : public CRKLogWriter {
 public:
  KeptLog() { SetLogLevel(5); }
  bool IsTimeSynced() override { return false; }
  int64_t GetUtcTime() override { return 0; }
  int64_t GetTime() override { return 0; }
  uint32_t GetTimeSource() override { return 0; }
  int64_t TimeToUtc(int64_t t) override { return t; }
  int64_t UtcToTime(int64_t t) override { return t; }
  void OnLogItem(CLogItem& item) override {
    items.push_back(item.GetLabel() + " " + std::to_string(item.GetLevel()) + " " + item.GetMessage());
  }
  Lines items;
};

TEST(TIComm, TheConnectionCheckOnceAMinute) {
  RecordingSender sender;
  KeptLog log;
  // The watchdog starts when the comm is made (between the two readings).
  const int64_t before = CPackage::GetMonotonicTime();
  CTIComm comm(&sender, &log, "VKR-client", 16);
  const int64_t start = CPackage::GetMonotonicTime();
  comm.SetMessageHeader(kTimingManager, 0);
  comm.CheckConnection(before + 60000000);
  comm.CheckConnection(before - 1);
  EXPECT_TRUE(log.items.empty());
  comm.CheckConnection(start + 60000001);
  EXPECT_EQ(log.items, Lines{"ticommnotconnected 3 VKR-client is -not- connected to the timing-manager"});
  ASSERT_EQ(sender.Ids(), Ids{1});
  comm.CheckConnection(start + 90000000);  // less than a minute after the last
  EXPECT_EQ(log.items.size(), 1u);

  Incoming in(kTiConnected, kTimingManagerVersion);
  CRKBuffer b(0);
  b.WriteString("timing-manager").WriteUInt32(1);
  in.Bytes(comm_test::Bytes(b)).SourceAddress(kManagerAddress);
  comm.OnMessage(in.Release());
  comm.CheckConnection(start + 120000002);
  comm.CheckConnection(start + 180000003);
  EXPECT_EQ(log.items, (Lines{"ticommnotconnected 3 VKR-client is -not- connected to the timing-manager",
                              "ticommconnected 3 VKR-client is connected to the timing-manager"}));
  EXPECT_EQ(sender.Ids(), Ids{1});
  // The extremes of the clock do not overflow.
  comm.CheckConnection(INT64_MIN);
  comm.CheckConnection(INT64_MAX);
}

TEST(TIComm, TheManagersPresenceFromOutside) {
  TimingFixture f;
  f.comm.OnServiceAvailable(3, 0x10, true);  // another manager
  EXPECT_TRUE(f.sender.messages.empty());
  f.Ready();
  f.comm.OnServiceAvailable(kTimingManager, 0x99, true);  // known already
  EXPECT_TRUE(f.sender.messages.empty());
  f.comm.OnServiceAvailable(kTimingManager, 0x99, false);  // another address
  EXPECT_TRUE(f.comm.IsConnected());
  f.comm.OnServiceAvailable(kTimingManager, kManagerAddress, false);
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.observer.Take(), Lines{"reset"});
  EXPECT_EQ(f.sender.Ids(), Ids{1});
}

}  // namespace
