// The beacon manager through the public C interface against the fake
// appliance: configurations walked, found, edited and committed (the commits
// decoded by the fake), the rights at their boundary levels and the
// refusals without a streaming connection or a system setup, a manager that
// goes away and comes back, statuses and triggers with caching on and off
// and their lists, a switch to another system setup, logs asked for and
// sent unasked, the downloads, hostile log lists, and freeing a handle
// inside a beacon callback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"

namespace {

// Message ids used to pick out and count the frames the appliance has received. Connect waits for
// kSubscribe, and the test of a returning manager counts it to show that the library subscribed
// again.
constexpr uint32_t kSubscribe = 0x290004;
// Base of the configuration messages: the tests add 1 for inserts, 2 for updates and 3 for
// deletes, so 0x290007, 0x290008 and 0x290009 are the commit frames.
constexpr uint32_t kConfigs = 0x290006;
constexpr uint32_t kStatuses = 0x29000A;
constexpr uint32_t kTriggers = 0x29000E;
constexpr uint32_t kLogRequest = 0x290012;
constexpr uint32_t kCancel = 0x290013;
constexpr uint32_t kManual = 0x290014;

// One list callback, reduced to its kind and the record ids in the order delivered. Ids are copied
// out so that a test compares values and keeps no pointer to a record after the callback has
// returned.
struct List {
  uint32_t kind;
  std::vector<uint32_t> ids;
};
// One log callback. rssi holds one entry per sample in delivery order and stays empty for a log
// without samples.
struct Log {
  uint32_t kind, trigger, id;
  std::vector<uint8_t> rssi;
};

// Everything the callbacks recorded, one entry per call, so a test can check the number and order
// of calls as well as their content. Index 0 is the first call since the last Start.
struct Seen {
  std::vector<List> configs, statuses, triggers;
  std::vector<Log> logs;
};

// The cast holds only because the client handle was allocated with &seen_ as its context. A call
// with n at 0, as for a cleared list, still adds an entry, with empty ids.
void OnConfigs(vkr_handle_t*, uint32_t kind, const qbx_beacondownloadconfig_t* const* r, uint32_t n, void* context) {
  List l{kind, {}};
  for (uint32_t i = 0; i < n; ++i) l.ids.push_back(r[i]->id);
  static_cast<Seen*>(context)->configs.push_back(l);
}
// Registered on the event data handle, whose own context must also be a Seen. FreeInside has the
// same signature but expects a different context, so the two can't share a handle.
void OnStatuses(vkr_eventdata_t*, uint32_t kind, const qbx_beacondownloadstatus_t* const* r, uint32_t n,
                void* context) {
  List l{kind, {}};
  for (uint32_t i = 0; i < n; ++i) l.ids.push_back(r[i]->id);
  static_cast<Seen*>(context)->statuses.push_back(l);
}
void OnTriggers(vkr_eventdata_t*, uint32_t kind, const qbx_beacondownloadtrigger_t* const* r, uint32_t n,
                void* context) {
  List l{kind, {}};
  for (uint32_t i = 0; i < n; ++i) l.ids.push_back(r[i]->id);
  static_cast<Seen*>(context)->triggers.push_back(l);
}
// Gets a single log with its samples beside it, unlike the list callbacks. Two logs answered to
// one request therefore make two entries in logs.
void OnLog(vkr_eventdata_t*, uint32_t kind, const qbx_beaconlog_t* log, const qbx_beacondata_t* const* data,
           uint32_t count, void* context) {
  Log l{kind, log->triggerid, log->id, {}};
  for (uint32_t i = 0; i < count; ++i) l.rssi.push_back(data[i]->rssi);
  static_cast<Seen*>(context)->logs.push_back(l);
}

// Uses EXPECT_TRUE because the fatal ASSERT macros can't stand in a function that returns a value.
// Text that doesn't parse fails the test and shows both the parser's error and the text.
JsonValue Json(const std::string& text) {
  JsonValue v;
  std::string error;
  EXPECT_TRUE(JsonValue::Parse(text, &v, &error)) << error << ": " << text;
  return v;
}

// System setup 1 is the one the client starts with; the records of setup 2 show that lists are
// filtered, and status 3 is what the switch test expects. Log 2 stands before log 1 on purpose of
// order: delivery gives 2, 1, while the walk by trigger gives 1, 2.
const char kObjects[] = R"({"bm_objects": {
  "config": [{"id": 4, "systemsetupid": 1, "loopid": 7}, {"id": 5, "systemsetupid": 1, "duration": 30},
             {"id": 6, "systemsetupid": 2}],
  "status": [{"id": 1, "systemsetupid": 1, "triggerid": 8}, {"id": 2, "systemsetupid": 1},
             {"id": 3, "systemsetupid": 2}],
  "trigger": [{"id": 8, "systemsetupid": 1, "input": 2}, {"id": 9, "systemsetupid": 1}],
  "log": [{"id": 2, "systemsetupid": 1, "triggerid": 8, "samples": [{"utcoffset": 10, "rssi": 100},
                                                                    {"utcoffset": 20, "rssi": 0}]},
          {"id": 1, "systemsetupid": 1, "triggerid": 8, "beaconid": 4}]}})";

// Each test gets its own appliance, library instance, client and event data handle, all recording
// into one seen_. SetUp starts at level 10 without connecting, so a test can check refusals first,
// or call Stop and Start again with other settings before Connect.
class Beacon : public ::testing::Test {
 protected:
  // Level 10 lies below both limits checked in the rights test (50 for deleting, 90 for inserting
  // and updating), so every edit is allowed by default.
  void SetUp() override { Start(10); }
  void TearDown() override { Stop(); }

  // Order matters: the appliance is configured before any client exists, the event data handle is
  // made from the client handle, and the callbacks are registered before Connect so that no first
  // list is missed. A caller that has already started must call Stop first.
  void Start(uint16_t level, bool hold_subscribe = false) {
    appliance_ = fake::StartFakeAppliance({"appliance_manager", "beacon_manager"}, level);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    JsonValue settings = Json(kObjects);
    // Written on every start, false included, so the fake is told explicitly whether to hold its
    // system setup replies.
    settings.Set("bm_hold_subscribe", hold_subscribe);
    ASSERT_TRUE(appliance_->Configure(settings)) << appliance_->error();
    sdk_ = qbx_sdk_alloc("beacon-test", nullptr);
    client_ = vkr_handle_alloc(sdk_, &seen_);
    vkr_notify_beacondownloadconfig(client_, &OnConfigs);
    events_ = vkr_eventdata_handle_alloc_live(client_, &seen_);
    ASSERT_NE(events_, nullptr);
    vkr_notify_beacondownloadstatus(events_, &OnStatuses);
    vkr_notify_beacondownloadtrigger(events_, &OnTriggers);
    vkr_notify_beaconlog(events_, &OnLog);
  }
  void Stop() {
    // Lets TearDown follow a test that stopped by itself, and covers a Start that failed before
    // sdk_ was allocated.
    if (!sdk_) return;
    vkr_disconnect(client_);
    vkr_handle_dealloc(sdk_, client_);
    qbx_sdk_dealloc(sdk_);
    // Marks the fixture as stopped; without it a second Stop would free the same handles again.
    sdk_ = nullptr;
    appliance_.reset();
    // Cleared only after the handles are gone, since their callbacks write here. The next Start
    // then counts its calls from zero.
    seen_ = Seen();
  }
  // Connected and streaming; with the system setup of the appliance
  // confirmed by the beacon manager unless it holds its replies.
  void Connect() {
    ASSERT_TRUE(vkr_connect(client_, appliance_->host().c_str(), "race", "control", 1));
    // The appliance is new with each Start, so any subscribe frame belongs to this connection.
    // Being authenticated isn't enough by itself: with held replies the client is authenticated
    // and still has no system setup for beacon edits.
    ASSERT_TRUE(PumpUntil([&] { return Count(kSubscribe) > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return vkr_is_authenticated(client_); }));
  }
  // The configurations of the current system setup, all of them here.
  void SubscribeConfigs() {
    // Needs Connect first. After the wait the first list is in seen_.configs and the get and find
    // calls can be used.
    ASSERT_TRUE(vkr_objectdata_subscribe(client_, VKR_OBJECTDATA_BEACONDOWNLOADCONFIG));
    ASSERT_TRUE(PumpUntil([&] { return vkr_objectdata_is_available(client_, VKR_OBJECTDATA_BEACONDOWNLOADCONFIG); }));
  }
  // A resend of 1 makes the library keep the records for the get and find calls; with 0 they only
  // reach the callback.
  void SubscribeEvents(uint32_t code, uint32_t resend) {
    // Taken before subscribing, so an earlier list can't end the wait. The sum serves both codes:
    // with one status list already there, before is 1 and the first trigger list makes it 2. Log
    // callbacks don't count here.
    size_t before = seen_.statuses.size() + seen_.triggers.size();
    ASSERT_TRUE(vkr_eventdata_subscribe(events_, code, VKR_EVENTDATA_OPTION_DEFAULT, resend));
    ASSERT_TRUE(PumpUntil([&] { return seen_.statuses.size() + seen_.triggers.size() > before; }));
  }
  // Counts since the last Start, not since the last call; a test that wants a difference must
  // remember the earlier value.
  size_t Count(uint32_t id) { return appliance_->Frames(fake::FrameFilter::Id(id)).size(); }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return fake::PumpUntil(sdk_, pred, timeout);
  }
  // Makes the fake's beacon manager act by itself. The field "what" selects the action, and for
  // lists "change" arrives as the kind: 1 inserted, 2 updated, 3 deleted.
  bool Send(const std::string& json) { return appliance_->Command("bm_send", Json(json)); }
  // Sends a list of the kind (status or config) as a sentinel and pumps
  // until it has arrived: what was sent before it has been handled.
  void Drain(const std::string& kind) {
    // The client must be subscribed to the kind, or the sentinel never reaches a callback and the
    // wait runs into its timeout. Any kind other than "status" watches the configurations.
    std::vector<List>& lists = kind == "status" ? seen_.statuses : seen_.configs;
    size_t before = lists.size();
    // The sentinel adds an entry to the watched list itself, so checks on that list's size after a
    // Drain must allow for it.
    ASSERT_TRUE(Send(R"({"what":"list","kind":")" + kind + R"(","change":1,"objects":[{"id":99,"systemsetupid":1}]})"));
    ASSERT_TRUE(PumpUntil([&] { return lists.size() > before; }));
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  // Non-null only between Start and Stop; Stop relies on this to know whether there is anything to
  // free.
  qbx_sdk_t* sdk_ = nullptr;
  vkr_handle_t* client_ = nullptr;
  vkr_eventdata_t* events_ = nullptr;
  Seen seen_;
};

TEST_F(Beacon, ConfigurationsAreWalkedEditedAndCommitted) {
  // Nothing goes out before the connection streams.
  EXPECT_EQ(vkr_beacondownloadconfig_insert(client_, 0xFFFFFFFFu), nullptr);
  EXPECT_FALSE(vkr_beacondownloadconfig_delete(client_, 4));
  // From here the same insert and delete calls that were refused above are accepted, which ties
  // the refusal to the connection and not to the arguments.
  Connect();
  SubscribeConfigs();
  ASSERT_EQ(seen_.configs.size(), 1u);
  EXPECT_EQ(seen_.configs[0].kind, VKR_KIND_ALLDATA);
  EXPECT_EQ(seen_.configs[0].ids, (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(vkr_beacondownloadconfig_get_count(client_), 2u);
  // get_head begins the walk, each get_next moves on by one, and null marks the end: 4, then 5,
  // then null.
  const qbx_beacondownloadconfig_t* c = vkr_beacondownloadconfig_get_head(client_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->loopid, 7u);
  c = vkr_beacondownloadconfig_get_next(client_);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->duration, 30u);
  EXPECT_EQ(vkr_beacondownloadconfig_get_next(client_), nullptr);
  // Compares pointers, not fields: find must return the very record the walk returned.
  EXPECT_EQ(vkr_beacondownloadconfig_find(client_, 5), c);
  EXPECT_EQ(vkr_beacondownloadconfig_find(client_, 6), nullptr);  // another system setup's

  // The key is the caller's placeholder. It travels in the insert frame as given, and the fake
  // answers with an id of its own, 3000. The system setup is already filled in by the library.
  qbx_beacondownloadconfig_t* insert = vkr_beacondownloadconfig_insert(client_, 0xFFFFFFFFu);
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->systemsetupid, 1u);
  QBX::CModifyBeaconDownloadConfig edit(insert);
  edit.SetLoopId(11);
  edit.SetInput(3);
  edit.SetTimeout(5000);
  // The record comes back filled with the held values, so setting only duration must leave loopid
  // at 7 in the frame sent.
  qbx_beacondownloadconfig_t* update = vkr_beacondownloadconfig_update(client_, 4);
  ASSERT_NE(update, nullptr);
  update->duration = 90;
  EXPECT_TRUE(vkr_beacondownloadconfig_delete(client_, 5));
  // An unknown id stages nothing, which is why exactly one update frame is expected after the
  // commit.
  EXPECT_EQ(vkr_beacondownloadconfig_update(client_, 77), nullptr);
  // The three edits are only staged until this call; it sends one frame each for insert, update
  // and delete. With the first full list, the three answers bring seen_.configs to 4.
  vkr_changes_commit(client_);
  // The fake applies the commits and answers with its lists.
  ASSERT_TRUE(PumpUntil([&] { return seen_.configs.size() >= 4; }));
  std::vector<fake::ReceivedFrame> inserts = appliance_->Frames(fake::FrameFilter::Id(kConfigs + 1));
  ASSERT_EQ(inserts.size(), 1u);
  const JsonValue& inserted = inserts[0].decoded["objects"][0];
  EXPECT_EQ(inserted["key"].AsUint(), 0xFFFFFFFFu);
  EXPECT_EQ(inserted["list_systemsetupid"].AsUint(), 1u);
  EXPECT_EQ(inserted["loopid"].AsUint(), 11u);
  EXPECT_EQ(inserted["input"].AsUint(), 3u);
  EXPECT_EQ(inserted["timeout"].AsUint(), 5000u);
  // Never set by the edit above, so this is the value a new record starts with.
  EXPECT_EQ(inserted["type"].AsUint(), 255u);
  std::vector<fake::ReceivedFrame> updates = appliance_->Frames(fake::FrameFilter::Id(kConfigs + 2));
  std::vector<fake::ReceivedFrame> deletes = appliance_->Frames(fake::FrameFilter::Id(kConfigs + 3));
  ASSERT_EQ(updates.size(), 1u);
  ASSERT_EQ(deletes.size(), 1u);
  const JsonValue& updated = updates[0].decoded["objects"][0];
  EXPECT_EQ(updated["key"].AsUint(), 4u);
  EXPECT_EQ(updated["duration"].AsUint(), 90u);
  EXPECT_EQ(updated["loopid"].AsUint(), 7u);
  EXPECT_EQ(deletes[0].decoded["objects"][0]["key"].AsUint(), 5u);
  EXPECT_EQ(seen_.configs[1].kind, VKR_KIND_INSERTED);
  EXPECT_EQ(seen_.configs[1].ids, (std::vector<uint32_t>{3000}));  // the fake's new id
  EXPECT_EQ(seen_.configs[2].kind, VKR_KIND_UPDATED);
  EXPECT_EQ(seen_.configs[3].kind, VKR_KIND_DELETED);
  EXPECT_EQ(seen_.configs[3].ids, (std::vector<uint32_t>{5}));
  // Two at first, one inserted and one deleted leaves 2: ids 4 and 3000.
  EXPECT_EQ(vkr_beacondownloadconfig_get_count(client_), 2u);
  EXPECT_EQ(vkr_beacondownloadconfig_find(client_, 4)->duration, 90u);
  EXPECT_EQ(vkr_beacondownloadconfig_find(client_, 3000)->loopid, 11u);
  EXPECT_EQ(vkr_beacondownloadconfig_find(client_, 5), nullptr);
  // Rolled back, nothing goes out.
  ASSERT_NE(vkr_beacondownloadconfig_update(client_, 4), nullptr);
  // Drops the staged update, so the commit that follows has nothing to send.
  vkr_changes_rollback(client_);
  vkr_changes_commit(client_);
  // A frame that must not come can't be waited for. The sentinel gives a wrongly sent update time
  // to show up before the count, which must still be the 1 of the first commit.
  Drain("config");
  EXPECT_EQ(Count(kConfigs + 2), 1u);
}

TEST_F(Beacon, RightsAtTheirBoundaryLevels) {
  // A higher level means fewer rights. insert stands for updating too, since both end at the same
  // limit: allowed at 89, refused at 90. Deleting is allowed at 49 and refused at 50.
  struct Case {
    uint16_t level;
    bool insert, remove;
  };
  for (const Case& c : {Case{49, true, true}, Case{50, true, false}, Case{89, true, false}, Case{90, false, false}}) {
    SCOPED_TRACE(c.level);
    // SetUp has already started at level 10, and the level is fixed when the appliance starts, so
    // each case needs a fresh one.
    Stop();
    Start(c.level);
    Connect();
    SubscribeConfigs();
    EXPECT_TRUE(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_BEACONDOWNLOADCONFIG, VKR_OPERATION_READ));
    EXPECT_EQ(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_BEACONDOWNLOADCONFIG, VKR_OPERATION_INSERT), c.insert);
    EXPECT_EQ(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_BEACONDOWNLOADCONFIG, VKR_OPERATION_UPDATE), c.insert);
    EXPECT_EQ(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_BEACONDOWNLOADCONFIG, VKR_OPERATION_DELETE), c.remove);
    // The edit calls must agree with the rights reported above. Nothing is committed, so the cases
    // test only whether the calls are accepted.
    EXPECT_EQ(vkr_beacondownloadconfig_insert(client_, 9) != nullptr, c.insert);
    EXPECT_EQ(vkr_beacondownloadconfig_update(client_, 4) != nullptr, c.insert);
    EXPECT_EQ(vkr_beacondownloadconfig_delete(client_, 4), c.remove);
    // Only reading the beacon event data is allowed, whatever the level.
    EXPECT_TRUE(vkr_eventdata_is_allowed(events_, VKR_EVENTDATA_BEACONDOWNLOADSTATUS, VKR_OPERATION_READ));
    EXPECT_FALSE(vkr_eventdata_is_allowed(events_, VKR_EVENTDATA_BEACONDOWNLOADTRIGGER, VKR_OPERATION_INSERT));
  }
}

TEST_F(Beacon, WithoutASystemSetupEditsDownloadsAndLogRequestsAreRefused) {
  Stop();
  Start(10, true);  // the manager holds its system-setup replies
  Connect();
  // Shows that the refusals below come from the missing system setup and not from a connection
  // that isn't streaming yet.
  EXPECT_TRUE(vkr_is_authenticated(client_));
  EXPECT_EQ(vkr_beacondownloadconfig_insert(client_, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(vkr_beacondownloadconfig_update(client_, 4), nullptr);
  EXPECT_FALSE(vkr_beacondownloadconfig_delete(client_, 4));
  EXPECT_FALSE(vkr_beacondownload_cancel(client_));
  EXPECT_FALSE(vkr_beacondownload_manual(client_, 1, 2));
  EXPECT_FALSE(vkr_beaconlog_request(events_, 8));
  // Once the reply comes, the same calls go out.
  ASSERT_TRUE(Send(R"({"what":"release"})"));
  ASSERT_TRUE(vkr_eventdata_subscribe(events_, VKR_EVENTDATA_BEACONDOWNLOADSTATUS, 0, 1));
  // The first status list shows that the released reply has taken effect in the client, so the
  // calls after it don't race with it.
  ASSERT_TRUE(PumpUntil([&] { return !seen_.statuses.empty(); }));
  EXPECT_TRUE(vkr_beacondownload_cancel(client_));
  // Values at the edges of their types: the first is unsigned and above the signed 32-bit range,
  // the second is negative. Both must arrive unchanged.
  EXPECT_TRUE(vkr_beacondownload_manual(client_, 0xFFFFFFFEu, -5));
  EXPECT_TRUE(vkr_beaconlog_request(events_, 8));
  ASSERT_TRUE(PumpUntil([&] { return Count(kManual) == 1 && Count(kCancel) == 1; }));
  JsonValue manual = appliance_->Frames(fake::FrameFilter::Id(kManual))[0].decoded;
  EXPECT_EQ(manual["first"].AsUint(), 0xFFFFFFFEu);
  EXPECT_EQ(manual["second"].AsInt(), -5);
  JsonValue cancel = appliance_->Frames(fake::FrameFilter::Id(kCancel))[0].decoded;
  EXPECT_TRUE(cancel["cancel"].AsBool());
  EXPECT_EQ(cancel["extra"].AsString(), "");
  // Outside a streaming connection the downloads are refused.
  vkr_disconnect(client_);
  // The refusals are checked only once the client reports the connection gone, so they don't
  // depend on how quickly the disconnect takes effect.
  ASSERT_TRUE(PumpUntil([&] { return !vkr_is_authenticated(client_); }));
  EXPECT_FALSE(vkr_beacondownload_cancel(client_));
  EXPECT_FALSE(vkr_beacondownload_manual(client_, 1, 2));
  EXPECT_FALSE(vkr_beacondownload_cancel(nullptr));
}

TEST_F(Beacon, AManagerThatGoesAwayEmptiesThemAndIsSubscribedAgainWhenItReturns) {
  Connect();
  SubscribeConfigs();
  ASSERT_TRUE(Send(R"({"what":"disconnected"})"));
  // The full list was the first entry, so the cleared one makes 2 and the new full list after the
  // announcement makes 3.
  ASSERT_TRUE(PumpUntil([&] { return seen_.configs.size() == 2; }));
  EXPECT_EQ(seen_.configs[1].kind, VKR_KIND_CLEARED);
  EXPECT_TRUE(seen_.configs[1].ids.empty());
  EXPECT_EQ(vkr_beacondownloadconfig_get_count(client_), 0u);
  EXPECT_EQ(vkr_beacondownloadconfig_get_head(client_), nullptr);
  // Taken after the manager went away. The test itself doesn't subscribe again, so the one
  // additional frame must come from the library.
  size_t subscribes = Count(kSubscribe);
  ASSERT_TRUE(Send(R"({"what":"announce"})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.configs.size() == 3; }));
  EXPECT_EQ(Count(kSubscribe), subscribes + 1);
  EXPECT_EQ(seen_.configs[2].kind, VKR_KIND_ALLDATA);
  EXPECT_EQ(seen_.configs[2].ids, (std::vector<uint32_t>{4, 5}));
}

TEST_F(Beacon, StatusesAndTriggersWithCachingOnAndOff) {
  Connect();
  SubscribeEvents(VKR_EVENTDATA_BEACONDOWNLOADSTATUS, 0);
  SubscribeEvents(VKR_EVENTDATA_BEACONDOWNLOADTRIGGER, 1);
  // Checks the request on the wire: the test names no system setup or start time, so the library
  // fills in setup 1 and INT64_MAX.
  std::vector<fake::ReceivedFrame> requests = appliance_->Frames(fake::FrameFilter::Id(kTriggers));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].decoded["systemsetupid"].AsUint(), 1u);
  EXPECT_EQ(requests[0].decoded["option"].AsUint(), VKR_EVENTDATA_OPTION_DEFAULT);
  EXPECT_EQ(requests[0].decoded["from"].AsInt(), INT64_MAX);
  ASSERT_EQ(seen_.statuses.size(), 1u);
  EXPECT_EQ(seen_.statuses[0].ids, (std::vector<uint32_t>{1, 2}));
  // Statuses without caching: handed on, not kept.
  EXPECT_EQ(vkr_beacondownloadstatus_get_count(events_), 0u);
  EXPECT_EQ(vkr_beacondownloadstatus_get_head(events_), nullptr);
  EXPECT_EQ(vkr_beacondownloadstatus_find(events_, 1), nullptr);
  // Triggers with caching, walked and found.
  EXPECT_EQ(vkr_beacondownloadtrigger_get_count(events_), 2u);
  EXPECT_EQ(vkr_beacondownloadtrigger_get_head(events_)->id, 8u);
  EXPECT_EQ(vkr_beacondownloadtrigger_get_next(events_)->id, 9u);
  EXPECT_EQ(vkr_beacondownloadtrigger_get_next(events_), nullptr);
  ASSERT_NE(vkr_beacondownloadtrigger_find(events_, 8), nullptr);
  EXPECT_EQ(vkr_beacondownloadtrigger_find(events_, 8)->input, 2u);
  // Inserted and deleted triggers; a deleted one leaves the cache.
  ASSERT_TRUE(Send(R"({"what":"list","kind":"trigger","change":1,"objects":[{"id":10,"systemsetupid":1}]})"));
  ASSERT_TRUE(Send(R"({"what":"list","kind":"trigger","change":3,"objects":[{"id":8,"systemsetupid":1}]})"));
  // One full list plus the two changes. Of the triggers 8 and 9, 10 is added and 8 removed, so the
  // count below stays at 2.
  ASSERT_TRUE(PumpUntil([&] { return seen_.triggers.size() == 3; }));
  EXPECT_EQ(seen_.triggers[1].kind, VKR_KIND_INSERTED);
  EXPECT_EQ(seen_.triggers[2].kind, VKR_KIND_DELETED);
  EXPECT_EQ(seen_.triggers[2].ids, (std::vector<uint32_t>{8}));
  EXPECT_EQ(vkr_beacondownloadtrigger_find(events_, 8), nullptr);
  EXPECT_EQ(vkr_beacondownloadtrigger_get_count(events_), 2u);
  // Updated statuses with caching off: every one handed on.
  ASSERT_TRUE(Send(R"({"what":"list","kind":"status","change":2,"objects":[{"id":2,"systemsetupid":1,"status":5}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.statuses.size() == 2; }));
  EXPECT_EQ(seen_.statuses[1].kind, VKR_KIND_UPDATED);
  EXPECT_EQ(seen_.statuses[1].ids, (std::vector<uint32_t>{2}));
  // Statuses again, now with caching: kept and found.
  ASSERT_TRUE(vkr_eventdata_unsubscribe(events_, VKR_EVENTDATA_BEACONDOWNLOADSTATUS));
  // Caching is chosen when subscribing, so the running subscription has to end first. The same two
  // statuses that weren't kept before are now held.
  SubscribeEvents(VKR_EVENTDATA_BEACONDOWNLOADSTATUS, 1);
  EXPECT_EQ(vkr_beacondownloadstatus_get_count(events_), 2u);
  ASSERT_NE(vkr_beacondownloadstatus_find(events_, 1), nullptr);
  EXPECT_EQ(vkr_beacondownloadstatus_find(events_, 1)->triggerid, 8u);
  EXPECT_EQ(vkr_beacondownloadstatus_get_head(events_)->id, 1u);
  EXPECT_EQ(vkr_beacondownloadstatus_get_next(events_)->id, 2u);
}

TEST_F(Beacon, ASwitchSubscribesStatusesForTheNewSystemSetup) {
  Connect();
  SubscribeEvents(VKR_EVENTDATA_BEACONDOWNLOADSTATUS, 1);
  EXPECT_EQ(vkr_beacondownloadstatus_get_count(events_), 2u);
  ASSERT_TRUE(vkr_systemsetup_switch(client_, 2));
  // Three calls are expected: the list of setup 1, the cleared one, and the list of setup 2. The
  // size check keeps the first list from ending the wait.
  ASSERT_TRUE(PumpUntil([&] { return seen_.statuses.size() >= 3 && seen_.statuses.back().kind == 0; }));
  EXPECT_EQ(seen_.statuses[1].kind, VKR_KIND_CLEARED);
  EXPECT_EQ(seen_.statuses[2].ids, (std::vector<uint32_t>{3}));
  std::vector<fake::ReceivedFrame> requests = appliance_->Frames(fake::FrameFilter::Id(kStatuses));
  // One request came from SubscribeEvents, the second from the library after the switch; the test
  // doesn't subscribe again.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].decoded["systemsetupid"].AsUint(), 2u);
  EXPECT_EQ(vkr_beacondownloadstatus_get_count(events_), 1u);
  EXPECT_EQ(vkr_beacondownloadstatus_find(events_, 3)->systemsetupid, 2u);
}

TEST_F(Beacon, LogsAskedForArriveOneCallbackPerLogAndAreThenRefused) {
  Connect();
  SubscribeEvents(VKR_EVENTDATA_BEACONDOWNLOADTRIGGER, 1);
  EXPECT_EQ(vkr_beaconlog_get_head(events_, 8), nullptr);
  EXPECT_TRUE(vkr_beaconlog_request(events_, 8));
  // A single request brings both logs of trigger 8, each in its own callback and in the order the
  // fake holds them, 2 before 1.
  ASSERT_TRUE(PumpUntil([&] { return seen_.logs.size() == 2; }));
  JsonValue request = appliance_->Frames(fake::FrameFilter::Id(kLogRequest))[0].decoded;
  EXPECT_EQ(request["systemsetupid"].AsUint(), 1u);
  EXPECT_EQ(request["triggerid"].AsUint(), 8u);
  EXPECT_EQ(seen_.logs[0].kind, VKR_KIND_ALLDATA);
  EXPECT_EQ(seen_.logs[0].id, 2u);
  EXPECT_EQ(seen_.logs[0].rssi, (std::vector<uint8_t>{100, 0}));
  EXPECT_EQ(seen_.logs[1].id, 1u);
  EXPECT_TRUE(seen_.logs[1].rssi.empty());
  // Walks and finds per trigger, in ascending log ids.
  EXPECT_EQ(vkr_beaconlog_count(events_, 8), 2u);
  // No walk has begun for this trigger, as the earlier get_head found nothing, so get_next has no
  // position to go on from and returns null.
  EXPECT_EQ(vkr_beaconlog_get_next(events_, 8), nullptr);
  EXPECT_EQ(vkr_beaconlog_get_head(events_, 8)->id, 1u);
  EXPECT_EQ(vkr_beaconlog_get_next(events_, 8)->id, 2u);
  EXPECT_EQ(vkr_beaconlog_get_next(events_, 8), nullptr);
  EXPECT_EQ(vkr_beaconlog_find(events_, 8, 1)->beaconid, 4u);
  EXPECT_EQ(vkr_beaconlog_find(events_, 8, 3), nullptr);
  EXPECT_EQ(vkr_beaconlog_count(events_, 9), 0u);
  // Everything of trigger 8 is here: asking again is refused.
  EXPECT_FALSE(vkr_beaconlog_request(events_, 8));
  // Logs the manager sends by itself: one call each, kind inserted; they do
  // not stop a request for their trigger.
  ASSERT_TRUE(Send(R"({"what":"logs","logs":[{"id":5,"systemsetupid":1,"triggerid":9,
                      "samples":[{"rssi":1},{"rssi":2},{"rssi":3}]}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.logs.size() == 3; }));
  EXPECT_EQ(seen_.logs[2].kind, VKR_KIND_INSERTED);
  EXPECT_EQ(seen_.logs[2].rssi, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(vkr_beaconlog_count(events_, 9), 1u);
  // Trigger 9 already holds log 5, but that log came unasked; only an answered request, as for
  // trigger 8, makes the library refuse another.
  EXPECT_TRUE(vkr_beaconlog_request(events_, 9));
  EXPECT_EQ(vkr_beaconlog_get_head(nullptr, 8), nullptr);
  EXPECT_EQ(vkr_beaconlog_count(nullptr, 8), 0u);
  EXPECT_FALSE(vkr_beaconlog_request(nullptr, 8));
}

TEST_F(Beacon, HostileLogListsChangeNothing) {
  Connect();
  // Logs reach the callback without this; the status subscription is here so that Drain has a list
  // to watch.
  SubscribeEvents(VKR_EVENTDATA_BEACONDOWNLOADSTATUS, 1);
  // The record to protect. It carries beaconid 3, while the bad lists reuse its id with beaconid
  // 7, so a partly applied list would show.
  ASSERT_TRUE(Send(R"({"what":"logs","logs":[{"id":1,"systemsetupid":1,"triggerid":8,"beaconid":3}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.logs.size() == 1; }));
  // A count past the end; a sample count past the end; a list that runs
  // short after the held log, which must keep its record.
  ASSERT_TRUE(Send(R"({"what":"logs","count":100000,"logs":[{"id":2,"systemsetupid":1,"triggerid":8}]})"));
  ASSERT_TRUE(Send(R"({"what":"logs","logs":[{"id":1,"systemsetupid":1,"triggerid":8,"beaconid":7,
                      "sample_count":1000000}]})"));
  ASSERT_TRUE(Send(R"({"what":"logs","truncate":3,"logs":[{"id":1,"systemsetupid":1,"triggerid":8,"beaconid":7},
                      {"id":2,"systemsetupid":1,"triggerid":8}]})"));
  // Rejected lists make no callback, so only a later message can show that all three have been
  // handled.
  Drain("status");
  EXPECT_EQ(seen_.logs.size(), 1u);
  EXPECT_EQ(vkr_beaconlog_count(events_, 8), 1u);
  EXPECT_EQ(vkr_beaconlog_find(events_, 8, 1)->beaconid, 3u);
}

// Its context is the client handle and not a Seen, because freeing an event data handle also needs
// the client it belongs to.
void FreeInside(vkr_eventdata_t* events, uint32_t, const qbx_beacondownloadstatus_t* const*, uint32_t, void* context) {
  vkr_eventdata_handle_dealloc(static_cast<vkr_handle_t*>(context), events);
}

TEST_F(Beacon, FreeingAHandleInsideABeaconCallbackAborts) {
  // In this style the child process runs the test again from its start instead of going on from a
  // fork, which suits a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs only in the child, so the connection has to be made inside it. EXPECT_DEATH
  // matches the message against the child's stderr, hence the redirect first. A separate handle is
  // used because events_ carries seen_ as its context. The loop pumps until the status callback
  // frees its own handle; if nothing aborts within 500 rounds, the block ends normally and the
  // test fails.
  EXPECT_DEATH(
      {
        qbx_sdk_redirect_to_stderr(nullptr, 1);
        Connect();
        vkr_eventdata_t* e = vkr_eventdata_handle_alloc_live_with_resend(client_, 5, client_);
        vkr_notify_beacondownloadstatus(e, &FreeInside);
        vkr_eventdata_subscribe(e, VKR_EVENTDATA_BEACONDOWNLOADSTATUS, 0, 1);
        for (int i = 0; i < 500; ++i) qbx_sdk_messagequeue_process(sdk_, 1, 10000);
      },
      "Attempt to deallocate VKR event data handle while handling notifications in message queue\\. This is a "
      "client programming error\\. Aborting\\.\\.");
}

}  // namespace
