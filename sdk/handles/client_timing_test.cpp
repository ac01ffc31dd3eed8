// The timing part of the client-handle object through a connected client
// against the fake appliance (appliance and timing managers): the timing
// manager follows the system setup the appliance manager confirms, asks for
// what was requested after that and again after the timing manager
// announces itself again; walks, finds, counts and user data over what the
// fake holds; edits, commits and run start and stop as the fake receives
// them; hostile lists the fake sends; and the list callbacks. No export
// reaches these members, so the test drives the handle object itself.
#include "sdk/handles/client_timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "managers/timing/timing_comm.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/client_timing_test_peer.h"
#include "sdk/handles/library.h"
#include "sdk/kestro_client_sdk.h"
#include "support/fake_appliance.h"
#include "support/json_value.h"
#include "support/trace_capture.h"

namespace {

struct Seen {
  std::vector<std::string> calls;  // "events 0 2": kind and count of every list callback
};

template <typename Record>
void OnList(const char* what, uint32_t kind, uint32_t count, void* context) {
  static_cast<Seen*>(context)->calls.push_back(std::string(what) + " " + std::to_string(kind) + " " +
                                               std::to_string(count));
}
void OnEvents(vkr_handle_t*, uint32_t kind, const qbx_event_t* const*, uint32_t count, void* context) {
  OnList<qbx_event_t>("events", kind, count, context);
}
void OnRunGroups(vkr_handle_t*, uint32_t kind, const qbx_rungroup_t* const*, uint32_t count, void* context) {
  OnList<qbx_rungroup_t>("run groups", kind, count, context);
}
void OnCompetitors(vkr_handle_t*, uint32_t kind, const qbx_competitor_t* const* records, uint32_t count,
                   void* context) {
  OnList<qbx_competitor_t>("competitors", kind, count, context);
  // The records are those the walks give.
  for (uint32_t i = 0; i < count; ++i) EXPECT_NE(records[i], nullptr);
}

const char* const kObjects = R"({"ti_objects": {
  "event": [{"systemsetupid": 1, "id": 1, "name": "Grand Prix", "userdata": {"round": "3"}},
            {"systemsetupid": 1, "id": 2, "name": "Sprint"},
            {"systemsetupid": 2, "id": 9, "name": "Another setup"}],
  "run_group": [{"systemsetupid": 1, "id": 11, "eventid": 1, "name": "Heats"}],
  "run_range": [{"systemsetupid": 1, "id": 31, "runid": 21, "utcbegintime": 100, "utcendtime": 200}],
  "run": [{"systemsetupid": 1, "id": 21, "rungroupid": 11, "name": "Heat 1", "userdata": {"lane": "2"}}],
  "competitor_group": [{"systemsetupid": 1, "id": 41, "name": "Juniors"}],
  "competitor": [{"systemsetupid": 1, "id": 51, "competitorgroupid": 41, "number": "7", "firstname": "Ada",
                  "lastname": "Lovelace", "userdata": {"club": "Kestro"}}],
  "timing_configuration": [{"systemsetupid": 1, "tracksolutionid": 61, "lapcounterloopids": [5, 3]}]}})";

class ClientTimingThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::FakeAppliance::Options o;
    o.host = fake::UniqueLoopbackHost();
    o.port = 30709;
    o.accounts = {{"race", "control", 10, {}}};
    o.modules = {"appliance_manager", "timing_manager"};
    ASSERT_TRUE(JsonValue::Parse(kObjects, &o.settings));
    appliance_ = std::make_unique<fake::FakeAppliance>(o);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    sdk_ = AllocInstance("timing", nullptr);
    ASSERT_NE(sdk_, nullptr);
    client_ = AllocClient(sdk_, &seen_);
    ASSERT_NE(client_, nullptr);
    client_->Timing().events = &OnEvents;
    client_->Timing().rungroups = &OnRunGroups;
    client_->Timing().competitors = &OnCompetitors;
  }
  void TearDown() override {
    if (client_) DeallocClient(sdk_, client_->Handle());
    if (sdk_) DeallocInstance(sdk_);
  }

  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      sdk_->ProcessMessageQueue(true, 20000);
    }
    return true;
  }
  CTIComm& Comm() { return *client_->GetTimingComm(); }
  bool AllData() {
    return Comm().Container<CTIEventKind>().IsAvailable() && Comm().Container<CTIRunGroupKind>().IsAvailable() &&
           Comm().Container<CTIRunRangeKind>().IsAvailable() && Comm().Container<CTIRunKind>().IsAvailable() &&
           Comm().Container<CTICompetitorGroupKind>().IsAvailable() &&
           Comm().Container<CTICompetitorKind>().IsAvailable() &&
           Comm().Container<CTITimingConfigurationKind>().IsAvailable();
  }
  // Connected, following system setup 1 (the fake's setup in use), with the
  // data of every kind.
  void Ready() {
    for (uint32_t type = CTICompetitorKind::kDataType; type <= CTITimingConfigurationKind::kDataType; ++type)
      ASSERT_TRUE(Comm().RequestData(true, type, 0));
    ASSERT_TRUE(client_->Connect(appliance_->host().c_str(), "race", "control", true));
    ASSERT_TRUE(PumpUntil([&] { return AllData(); })) << "timing data did not arrive";
  }
  std::vector<fake::ReceivedFrame> Frames(uint32_t id) { return appliance_->Frames(fake::FrameFilter::Id(id)); }
  // The list requests the fake received, one per kind and in the order of
  // their arrival.
  std::vector<fake::ReceivedFrame> ListRequests() {
    fake::FrameFilter filter;
    filter.ids = {kTiEvents,           kTiRunGroups,   kTiRunRanges,           kTiRuns,
                  kTiCompetitorGroups, kTiCompetitors, kTiTimingConfigurations};
    return appliance_->Frames(filter);
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  CKestroClientSDK* sdk_ = nullptr;
  CVKRClientObserver* client_ = nullptr;
  Seen seen_;
};

TEST_F(ClientTimingThreaded, TheRequestsFollowTheConfirmedSystemSetupAndTheManagersReturn) {
  Ready();
  CVKRTimingPart& t = client_->Timing();
  EXPECT_EQ(Comm().GetCurrentSystemSetupId(), 1u);
  // The appliance manager's subscription, then the timing manager's, then
  // the seven lists of the confirmed setup.
  std::vector<fake::ReceivedFrame> setup = Frames(0x100007), timing = Frames(kTiSystemSetupSubscribe);
  ASSERT_EQ(setup.size(), 1u);
  ASSERT_EQ(timing.size(), 1u);
  EXPECT_EQ(timing[0].decoded["systemsetupid"].AsUint(), 1u);
  EXPECT_LT(setup[0].seq, timing[0].seq);
  std::vector<fake::ReceivedFrame> requests = ListRequests();
  ASSERT_EQ(requests.size(), 7u);
  const char* const kOrder[] = {"event",      "run_group",           "run", "run_range", "competitor_group",
                                "competitor", "timing_configuration"};
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_GT(requests[i].seq, timing[0].seq);
    EXPECT_EQ(requests[i].decoded["kind"].AsString(), kOrder[i]);
    EXPECT_EQ(requests[i].decoded["systemsetupid"].AsUint(), 1u);
    EXPECT_EQ(requests[i].decoded["on"].AsUint(), 1u);
    EXPECT_EQ(requests[i].header.version, kTimingManagerVersion);
  }
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"events 0 2", "run groups 0 1", "competitors 0 1"}));

  // What the fake holds of setup 1, through the handle's members.
  std::vector<std::string> names;
  for (const qbx_event_t* e = t.GetEventHead(); e; e = t.GetEventNext()) names.push_back(e->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Grand Prix", "Sprint"}));
  EXPECT_EQ(t.GetEventCount(), 2u);
  EXPECT_EQ(t.FindEvent(9), nullptr);
  EXPECT_EQ(t.FindRunGroup(11)->eventid, 1u);
  EXPECT_EQ(t.FindRunRange(31)->utcendtime, 200);
  EXPECT_EQ(t.GetRunRangeCount(), 1u);
  EXPECT_STREQ(t.FindRun(21)->name, "Heat 1");
  EXPECT_STREQ(t.GetCompetitorGroupHead()->name, "Juniors");
  EXPECT_STREQ(t.FindCompetitor(51)->lastname, "Lovelace");
  char buffer[8];
  EXPECT_TRUE(CVKRTimingPartTestPeer::GetCompetitorUserData(t, 51, "club", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "Kestro");
  EXPECT_TRUE(CVKRTimingPartTestPeer::GetRunUserData(t, 21, "lane", buffer, 2));
  EXPECT_STREQ(buffer, "2");
  EXPECT_TRUE(CVKRTimingPartTestPeer::GetEventUserData(t, 1, "round", buffer, sizeof(buffer)));
  EXPECT_FALSE(CVKRTimingPartTestPeer::GetEventUserData(t, 2, "round", buffer, sizeof(buffer)));
  EXPECT_FALSE(CVKRTimingPartTestPeer::GetEventUserData(t, 1, "round", nullptr, 8));
  CTITimingConfiguration* configuration = Comm().Find<CTITimingConfigurationKind>(61);
  ASSERT_NE(configuration, nullptr);
  EXPECT_EQ(configuration->GetFirstLapCounterLoopId(), 3u);
  EXPECT_EQ(configuration->GetNextLapCounterLoopId(), 5u);

  // The timing manager announces itself again: the data goes, the client's
  // setup is subscribed again and, once confirmed, every list asked again.
  seen_.calls.clear();
  ASSERT_TRUE(appliance_->Command("ti_send", JsonValue::Object().Set("what", "announce")));
  ASSERT_TRUE(PumpUntil([&] { return ListRequests().size() == 14 && AllData(); }));
  timing = Frames(kTiSystemSetupSubscribe);
  ASSERT_EQ(timing.size(), 2u);
  requests = ListRequests();
  for (size_t i = 7; i < requests.size(); ++i) {
    EXPECT_GT(requests[i].seq, timing[1].seq);
    EXPECT_EQ(requests[i].decoded["kind"].AsString(), kOrder[i - 7]);
  }
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"events 4 0", "run groups 4 0", "competitors 4 0", "events 0 2",
                                                   "run groups 0 1", "competitors 0 1"}));
  EXPECT_EQ(t.GetEventCount(), 2u);
}

TEST_F(ClientTimingThreaded, EditsCommitsAndRunsAsTheFakeReceivesThem) {
  Ready();
  CVKRTimingPart& t = client_->Timing();
  seen_.calls.clear();

  // An update with user data, an insert under a parent, a run range of a
  // run, a delete.
  qbx_event_t* event = t.UpdateEvent(1);
  ASSERT_NE(event, nullptr);
  QBX::CModifyEvent(event).SetName("Final");
  EXPECT_TRUE(t.AddEventUserData(event, "round", "4"));
  EXPECT_FALSE(t.AddEventUserData(event, nullptr, "4"));
  EXPECT_FALSE(t.RemoveEventUserData(event, "absent"));
  qbx_rungroup_t* group = t.InsertRunGroup(t.FindEvent(2), kNoId);
  ASSERT_NE(group, nullptr);
  QBX::CModifyRunGroup(group).SetName("Finals");
  EXPECT_EQ(t.InsertRunGroup(nullptr, kNoId), nullptr);
  qbx_runrange_t* range = t.InsertRunRange(t.FindRun(21));
  ASSERT_NE(range, nullptr);
  QBX::CModifyRunRange(range).SetUtcBeginTime(300);
  EXPECT_TRUE(t.DeleteCompetitor(51));
  EXPECT_TRUE(client_->CommitAll());
  ASSERT_TRUE(PumpUntil([&] {
    return t.GetCompetitorCount() == 0 && t.GetRunGroupCount() == 2 && t.GetRunRangeCount() == 2 &&
           std::string(t.FindEvent(1)->name) == "Final";
  }));
  std::vector<fake::ReceivedFrame> updates = Frames(kTiEvents + 2);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].decoded["objects"][0]["name"].AsString(), "Final");
  EXPECT_EQ(updates[0].decoded["objects"][0]["userdata"]["round"].AsString(), "4");
  char buffer[8];
  EXPECT_TRUE(CVKRTimingPartTestPeer::GetEventUserData(t, 1, "round", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "4");
  const qbx_rungroup_t* finals = t.FindRunGroup(2000);  // the id the manager gave
  ASSERT_NE(finals, nullptr);
  EXPECT_EQ(finals->eventid, 2u);
  EXPECT_STREQ(finals->name, "Finals");
  const qbx_runrange_t* added = t.FindRunRange(2001);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->runid, 21u);
  EXPECT_EQ(added->utcbegintime, 300);
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"events 2 1", "run groups 1 1", "competitors 3 1"}));

  // Start and stop of a cached run; another is refused without a message.
  EXPECT_TRUE(t.StartRun(21));
  EXPECT_TRUE(t.StopRun(21));
  EXPECT_FALSE(t.StartRun(99));
  ASSERT_TRUE(appliance_->WaitFrames(1, fake::FrameFilter::Id(kTiStopRun), std::chrono::seconds(10)));
  std::vector<fake::ReceivedFrame> starts = Frames(kTiStartRun);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].decoded["systemsetupid"].AsUint(), 1u);
  EXPECT_EQ(starts[0].decoded["id"].AsUint(), 21u);
  EXPECT_FALSE(starts[0].decoded.Has("extra"));
  EXPECT_EQ(Frames(kTiStopRun)[0].decoded["id"].AsUint(), 21u);

  // A rollback drops a pending copy; its handle is no longer found.
  qbx_run_t* run = t.UpdateRun(21);
  ASSERT_NE(run, nullptr);
  client_->RollbackAll();
  TraceCapture trace;
  EXPECT_FALSE(t.AddRunUserData(run, "lane", "3"));
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] The run modify handle is not found.\n"});

  // The connection is lost: edits, starts and stops are refused without a
  // line; the walks still read what is cached.
  ASSERT_TRUE(appliance_->Drop());
  ASSERT_TRUE(PumpUntil([&] { return !client_->IsStreaming(); }));
  trace.Clear();
  EXPECT_EQ(t.InsertEvent(kNoId), nullptr);
  EXPECT_EQ(t.UpdateRun(21), nullptr);
  EXPECT_FALSE(t.DeleteRunRange(31));
  EXPECT_FALSE(t.StartRun(21));
  EXPECT_TRUE(trace.Lines().empty());
  EXPECT_EQ(t.GetRunCount(), 1u);
}

TEST_F(ClientTimingThreaded, HostileListsFromTheFake) {
  Ready();
  CVKRTimingPart& t = client_->Timing();
  TraceCapture trace;
  auto hostile = [&](const char* which, const char* kind, uint32_t change, const std::string& objects) {
    JsonValue args = JsonValue::Object().Set("what", "hostile").Set("case", which).Set("kind", kind);
    JsonValue list;
    EXPECT_TRUE(JsonValue::Parse(objects, &list));
    args.Set("objects", list).Set("change", change);
    ASSERT_TRUE(appliance_->Command("ti_send", args));
  };
  // An id-set count past the end: the list is dropped whole.
  hostile("idset_count", "timing_configuration", 1, R"([{"systemsetupid": 1, "tracksolutionid": 62}])");
  const std::string dropped =
      "[SDK] The timing-configuration list of message 0x00140101 runs past the end of its body; dropped.\n";
  ASSERT_TRUE(PumpUntil([&] { return trace.Count(dropped) == 1; }));
  EXPECT_EQ(Comm().Container<CTITimingConfigurationKind>().GetCount(), 1u);
  // User data cut inside its last value: dropped, the event as it was.
  hostile("cut_userdata", "event", 2, R"([{"systemsetupid": 1, "id": 1, "name": "Cut", "userdata": {"a": "long"}}])");
  ASSERT_TRUE(PumpUntil([&] { return trace.Contains("list of message 0x00140008 runs past the end"); }));
  EXPECT_STREQ(t.FindEvent(1)->name, "Grand Prix");
  // Names without a zero byte end inside their fields.
  hostile("unterminated", "competitor", 1, R"([{"systemsetupid": 1, "id": 52}])");
  ASSERT_TRUE(PumpUntil([&] { return t.FindCompetitor(52) != nullptr; }));
  const qbx_competitor_t* c = t.FindCompetitor(52);
  EXPECT_EQ(strlen(c->number), sizeof(c->number) - 1);
  EXPECT_EQ(strlen(c->registration), sizeof(c->registration) - 1);
  EXPECT_EQ(strlen(c->classname), sizeof(c->classname) - 1);
  EXPECT_EQ(std::string(c->firstname), std::string(31, 'A'));
}

}  // namespace
