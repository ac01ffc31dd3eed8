// The beacon-manager event data: statuses and triggers with caching on and
// off, their inserted, updated and deleted lists (triggers with the id map
// the event-data handle gives them), a new time window, the logs of a
// trigger asked for and those sent unasked, both refusals of a log request,
// hostile log lists, and the busy flag during every report.
#include "managers/beacon/beacon_event_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "managers/beacon/beacon_comm_fixture.h"
#include "managers/beacon/beacon_log_container_test_peer.h"
#include "support/trace_capture.h"

namespace {

using bm_test::BeaconFixture;
using bm_test::EventObserver;
using bm_test::ListBody;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

const char kThreeStatuses[] =
    "dict(id=1, systemsetupid=1, status=2), dict(id=2, systemsetupid=1, triggerid=8), dict(id=3, systemsetupid=1)";
const char kTwoLogsOfTrigger8[] =
    "dict(id=2, systemsetupid=1, triggerid=8, samples=[dict(utcoffset=10, rssi=100), dict(utcoffset=20, rssi=0)]),"
    "dict(id=1, systemsetupid=1, triggerid=8, beaconid=4)";

struct EventDataFixture : BeaconFixture {
  EventDataFixture() {
    Ready();
    e = Live(events);
    sender.Clear();
    events.Take();
  }
  CBMEventData* e = nullptr;
  EventObserver events;
};

TEST(BMEventData, StatusesWithCachingOnAreKeptUpdatedAndDeleted) {
  EventDataFixture f;
  f.SubscribeData(f.e, CBMEventData::kDataStatuses, true);
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmStatuses}));
  EXPECT_EQ(f.sender.messages[0]->GetContainerId(), f.e->GetEventDataId());
  // A second subscribe while subscribed sends nothing and is still true.
  f.sender.Clear();
  EXPECT_TRUE(f.e->RequestData(true, CBMEventData::kDataStatuses, 0));
  EXPECT_FALSE(f.e->RequestData(true, 3, 0));
  EXPECT_TRUE(f.sender.messages.empty());

  f.ToEvents(f.e, kBmStatuses, ListBody("status", kThreeStatuses), 6);
  f.ToEvents(f.e, kBmStatuses + 1, ListBody("status", "dict(id=4, systemsetupid=1)"));
  f.ToEvents(f.e, kBmStatuses + 2, ListBody("status", "dict(id=2, systemsetupid=1, status=9), dict(id=7)"));
  CBMBeaconDownloadStatus* two = f.e->FindBeaconDownloadStatus(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetStatus(), 9);  // updated in place
  EXPECT_EQ(two->GetTriggerId(), kNoId);
  f.ToEvents(f.e, kBmStatuses + 3, ListBody("status", "dict(id=1, systemsetupid=1)"));
  EXPECT_EQ(f.events.Take(),
            (Lines{"statuses 0 #6 [1 2 3]", "statuses 1 #0 [4]", "statuses 2 #0 [2]", "statuses 3 #0 [1]"}));
  EXPECT_TRUE(f.events.busy);
  EXPECT_EQ(f.e->GetBeaconDownloadStatusCount(), 3u);
  EXPECT_EQ(f.e->GetBeaconDownloadStatusHead()->GetId(), 2u);
  EXPECT_EQ(f.e->GetBeaconDownloadStatusNext()->GetId(), 3u);
  EXPECT_EQ(f.e->GetBeaconDownloadStatusNext()->GetId(), 4u);
  EXPECT_EQ(f.e->GetBeaconDownloadStatusNext(), nullptr);
  EXPECT_EQ(f.e->FindBeaconDownloadStatus(1), nullptr);

  // Withdrawn: the cache is cleared, the unsubscribe goes out.
  f.sender.Clear();
  f.e->SetContainerOptions(CBMEventData::kDataStatuses, 1, 0, 0);
  f.e->RequestData(false, CBMEventData::kDataStatuses, 0);
  EXPECT_EQ(f.events.Take(), (Lines{"statuses 4 #0 []"}));
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmStatuses}));
  EXPECT_EQ(f.sender.BodyHex(0).substr(40), "0000000000");  // option 0, off
}

TEST(BMEventData, StatusesWithCachingOffLiveForOneReport) {
  EventDataFixture f;
  f.SubscribeData(f.e, CBMEventData::kDataStatuses, false);
  f.ToEvents(f.e, kBmStatuses, ListBody("status", kThreeStatuses));
  f.ToEvents(f.e, kBmStatuses + 2, ListBody("status", "dict(id=2, systemsetupid=1)"));
  f.ToEvents(f.e, kBmStatuses + 3, ListBody("status", "dict(id=3, systemsetupid=1)"));
  EXPECT_EQ(f.events.Take(), (Lines{"statuses 0 #0 [1 2 3]", "statuses 2 #0 [2]", "statuses 3 #0 []"}));
  EXPECT_EQ(f.e->GetBeaconDownloadStatusCount(), 0u);
  EXPECT_EQ(f.e->GetBeaconDownloadStatusHead(), nullptr);
  EXPECT_EQ(f.e->FindBeaconDownloadStatus(2), nullptr);
}

TEST(BMEventData, TriggersWithTheirIdMapLeaveTheCacheWhenDeleted) {
  TraceCapture trace;
  EventDataFixture f;
  f.SubscribeData(f.e, CBMEventData::kDataTriggers, true);
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmTriggers}));
  f.ToEvents(f.e, kBmTriggers,
             ListBody("trigger", "dict(id=8, systemsetupid=1, input=2), dict(id=9, systemsetupid=1)"));
  f.ToEvents(f.e, kBmTriggers + 1, ListBody("trigger", "dict(id=10, systemsetupid=1)"));
  ASSERT_NE(f.e->FindBeaconDownloadTrigger(8), nullptr);
  EXPECT_EQ(f.e->FindBeaconDownloadTrigger(8)->GetInput(), 2);
  f.ToEvents(f.e, kBmTriggers + 3, ListBody("trigger", "dict(id=8, systemsetupid=1)"));
  EXPECT_EQ(f.events.Take(), (Lines{"triggers 0 #0 [8 9]", "triggers 1 #0 [10]", "triggers 3 #0 [8]"}));
  EXPECT_EQ(f.e->FindBeaconDownloadTrigger(8), nullptr);
  EXPECT_EQ(f.e->GetBeaconDownloadTriggerCount(), 2u);
  EXPECT_EQ(f.e->GetBeaconDownloadTriggerHead()->GetId(), 9u);
  // The event data takes no updated list of triggers.
  f.e->HandleMessage(Incoming(kBmTriggerUpdates, kBeaconManagerVersion).Bytes(ListBody("trigger", "")).Release());
  EXPECT_EQ(trace.Lines().back(), "Message 0x00290010 not implemented (0x0029 -> 0x0000)!\r\n");
  EXPECT_TRUE(f.events.Take().empty());
}

TEST(BMEventData, ANewTimeWindowDropsEverythingAndAsksAgain) {
  EventDataFixture f;
  f.SubscribeData(f.e, CBMEventData::kDataStatuses, true);
  f.SubscribeData(f.e, CBMEventData::kDataTriggers, true);
  f.ToEvents(f.e, kBmStatuses, ListBody("status", kThreeStatuses));
  f.ToEvents(f.e, kBmRequestedLogs, ListBody("log", kTwoLogsOfTrigger8));
  f.events.Take();
  f.sender.Clear();
  f.e->Subscribe(5000, 6000);
  EXPECT_EQ(f.events.Take(), (Lines{"statuses 4 #0 []", "logs 4 #-1 []"}));
  EXPECT_EQ(f.e->GetBeaconLogCount(8), 0u);
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmStatuses, kBmTriggers}));
  EXPECT_EQ(f.sender.BodyHex(1),
            "01000000"
            "8813000000000000"
            "7017000000000000"
            "ffffffff01");
  // Without a system setup the data is dropped and nothing goes out.
  f.comm.UnsubscribeSystemSetup(false);
  f.e->Reset(false);
  f.sender.Clear();
  f.e->Subscribe(kOpenTime, kOpenTime);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(BMEventData, LogsAskedForAreReportedOnceAndRefusedOnceTheyHaveArrived) {
  TraceCapture trace;
  EventDataFixture f;
  // Two requests before the answer both go out, with the ids given.
  EXPECT_TRUE(f.e->RequestBeaconLogs(8, 3));
  EXPECT_TRUE(f.e->RequestBeaconLogs(8, 4));
  ASSERT_EQ(f.sender.Ids(), (Ids{kBmRequestedLogs, kBmRequestedLogs}));
  EXPECT_EQ(f.sender.BodyHex(0),
            "01000000"
            "08000000");
  EXPECT_EQ(f.sender.messages[1]->GetRequestId(), 4u);
  EXPECT_EQ(f.sender.messages[1]->GetContainerId(), f.e->GetEventDataId());
  EXPECT_EQ(f.sender.messages[1]->GetDestinationAddress(), bm_test::kManagerAddress);

  f.ToEvents(f.e, kBmRequestedLogs, ListBody("log", kTwoLogsOfTrigger8), 3);
  // The same logs again (the second answer): updated, not reported.
  f.ToEvents(f.e, kBmRequestedLogs, ListBody("log", kTwoLogsOfTrigger8), 4);
  EXPECT_EQ(f.events.Take(), (Lines{"logs 0 #3 [8/2:2 8/1:0]"}));
  EXPECT_TRUE(f.events.busy);
  EXPECT_EQ(f.e->GetBeaconLogCount(8), 2u);
  EXPECT_EQ(f.e->GetBeaconLogNext(8), nullptr);  // no head yet
  EXPECT_EQ(f.e->GetBeaconLogHead(8)->GetId(), 1u);
  EXPECT_EQ(f.e->GetBeaconLogNext(8)->GetId(), 2u);
  EXPECT_EQ(f.e->GetBeaconLogNext(8), nullptr);
  EXPECT_EQ(f.e->FindBeaconLog(8, 1)->GetBeaconId(), 4u);
  CBMBeaconLog* two = f.e->FindBeaconLog(8, 2);
  ASSERT_EQ(two->GetBeaconDataCount(), 2u);
  EXPECT_EQ(two->GetBeaconDataHead()->GetUtcOffset(), 10u);
  EXPECT_DOUBLE_EQ(two->GetBeaconDataHead()->GetRssiDb(), -60.0);
  EXPECT_EQ(two->GetBeaconDataNext()->GetRssiDb(), 0.0);
  EXPECT_EQ(f.e->GetBeaconLogHead(9), nullptr);
  EXPECT_EQ(f.e->GetBeaconLogCount(9), 0u);
  EXPECT_EQ(f.e->FindBeaconLog(9, 1), nullptr);

  // Now everything of trigger 8 is here: the next request is refused.
  f.sender.Clear();
  EXPECT_FALSE(f.e->RequestBeaconLogs(8, 0));
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_EQ(trace.Lines().back(), "[SDK] Beacon-log(s) already requested for trigger with ID: 8.\n");
  // After a reset the logs may be asked for again.
  f.e->Reset(false);
  f.e->Resubscribe(1, true);
  EXPECT_TRUE(f.e->RequestBeaconLogs(8, 0));
  // Without a system setup a request is refused with its line.
  f.e->Reset(false);
  EXPECT_FALSE(f.e->RequestBeaconLogs(8, 0));
  EXPECT_EQ(trace.Lines().back(), "[SDK] Not subscribed to a system-setup.\n");
}

TEST(BMEventData, LogsSentUnaskedAreReportedEveryTimeAndDoNotBlockARequest) {
  EventDataFixture f;
  f.ToEvents(f.e, kBmNewLogs, ListBody("log", kTwoLogsOfTrigger8), 5);
  f.ToEvents(f.e, kBmNewLogs, ListBody("log", "dict(id=2, systemsetupid=1, triggerid=8), dict(id=1, triggerid=9)"));
  f.ToEvents(f.e, kBmNewLogs, ListBody("log", ""));
  EXPECT_EQ(f.events.Take(), (Lines{"logs 1 #5 [8/2:2 8/1:0]", "logs 1 #0 [8/2:0 9/1:0]", "logs 1 #0 []"}));
  EXPECT_EQ(f.e->GetBeaconLogCount(8), 2u);
  EXPECT_EQ(f.e->GetBeaconLogCount(9), 1u);
  // Pushed logs are not the answer to a request: asking still goes out.
  EXPECT_TRUE(f.e->RequestBeaconLogs(8, 0));
  EXPECT_EQ(f.sender.Ids(), (Ids{kBmRequestedLogs}));
  // An answer that holds only logs already held reports nothing.
  f.ToEvents(f.e, kBmRequestedLogs, ListBody("log", "dict(id=1, systemsetupid=1, triggerid=8)"));
  EXPECT_TRUE(f.events.Take().empty());
  EXPECT_FALSE(f.e->RequestBeaconLogs(8, 0));
}

TEST(BMEventData, HostileLogListsChangeNothing) {
  TraceCapture trace;
  EventDataFixture f;
  f.ToEvents(f.e, kBmNewLogs, ListBody("log", "dict(id=1, systemsetupid=1, triggerid=8, beaconid=3)"));
  f.events.Take();
  const std::string dropped =
      "[SDK] The beacon-log list of message 0x00290013 runs past the end of its body; dropped.\n";
  // A log count past the end, a sample count past the end, and a list that
  // runs short after the held log (which must keep its record).
  const std::vector<std::vector<uint8_t>> bodies = {
      ListBody("log", "dict(id=5, triggerid=8)", "0x40000000"),
      ListBody("log", "dict(id=1, systemsetupid=1, triggerid=8, beaconid=7, sample_count=0x20000000)"),
      bm_test::Unhex(bm_test::Python("k = bm.KINDS['log']\n"
                                     "b = k.list_body([k.make(id=1, systemsetupid=1, triggerid=8, beaconid=7),\n"
                                     "                 k.make(id=2, systemsetupid=1, triggerid=8)])\n"
                                     "print(b[:-3].hex())\n")),
      {},
      {1, 0, 0},
  };
  for (const auto& body : bodies) {
    trace.Clear();
    f.ToEvents(f.e, kBmNewLogs, body);
    EXPECT_EQ(trace.Lines(), (Lines{dropped}));
  }
  EXPECT_TRUE(f.events.Take().empty());
  EXPECT_EQ(f.e->GetBeaconLogCount(8), 1u);
  EXPECT_EQ(f.e->FindBeaconLog(8, 1)->GetBeaconId(), 3u);
}

// A receiver that resets the event data from inside a log report: the
// receivers after it are spared the freed logs.
class Resetting : public CBMEventDataObserver {
 public:
  explicit Resetting(CBMEventData* e) : e_(e) {}
  void OnBeaconLogs(uint32_t kind, uint32_t, CObjectVector<CBMBeaconLog>& list) override {
    if (kind != VKR_KIND_CLEARED && !list.IsEmpty()) e_->Reset(false);
  }

 private:
  CBMEventData* e_;
};

TEST(BMEventData, AReportStopsOnceAReceiverResetTheLogs) {
  BeaconFixture f;
  f.Ready();
  CBMEventData* e = f.comm.AllocEventData(2);
  e->Subscribe(kOpenTime, kOpenTime);
  Resetting resetting(e);
  EventObserver after;
  resetting.Attach(e);
  after.Attach(e);
  f.ToEvents(e, kBmNewLogs, ListBody("log", kTwoLogsOfTrigger8));
  EXPECT_EQ(after.Take(), (Lines{"logs 4 #-1 []"}));
  EXPECT_EQ(e->GetBeaconLogCount(8), 0u);
}

TEST(BMLogContainer, ItsDestructorFreesTheLogsWithoutReporting) {
  // The owner heard first is gone before the container: a report would
  // reach freed memory.
  std::unique_ptr<EventObserver> owner(new EventObserver());
  std::unique_ptr<CBDLogContainer> logs(new CBDLogContainer(CReportTarget<CBMEventDataObserver>(owner.get())));
  CMessage* m = Incoming(kBmNewLogs, kBeaconManagerVersion).Bytes(ListBody("log", kTwoLogsOfTrigger8)).Release();
  EXPECT_TRUE(logs->HandleMessage(*m));
  delete m;
  EXPECT_EQ(owner->Take(), (Lines{"logs 1 #0 [8/2:2 8/1:0]"}));
  EXPECT_EQ(CBDLogContainerTestPeer::GetTriggerCount(*logs), 1u);
  owner.reset();
  logs.reset();
}

}  // namespace
