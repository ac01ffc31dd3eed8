// Event-data handles through the public C interface against the fake
// appliance: allocation and reuse, the filters of aux events and 2-way
// messages, current statuses, cleared lists, manual-event and passing edits
// with their commits, and freeing handles.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"

namespace {

// Filled by the callbacks below, which reach it through their context pointer. The id lists hold
// one inner vector per call, so a test can tell two calls with one record each from one call with
// two.
struct Seen {
  std::vector<uint32_t> passing_counts, passing_kinds;
  std::vector<std::vector<uint32_t>> aux_ids, two_way_ids, manual_ids;
  std::vector<uint32_t> loop_status_loops;
  int switched = 0;
};

// Only the number of switches counts. SetUp waits for the first one before it asks for any event
// data.
void OnSwitched(vkr_handle_t*, uint32_t, void* context) { ++static_cast<Seen*>(context)->switched; }
// Kind and count are pushed together, so the last entries of both vectors belong to the same call.
// The records are ignored, because the clearing call of interest carries a count of 0.
void OnPassings(vkr_eventdata_t*, uint32_t kind, const qbx_passing_t* const*, uint32_t count, void* context) {
  Seen* s = static_cast<Seen*>(context);
  s->passing_kinds.push_back(kind);
  s->passing_counts.push_back(count);
}
// A call with no records would still leave an empty inner list here, so a list that was filtered
// away must cause no call at all to go unseen.
void OnAux(vkr_eventdata_t*, uint32_t, const qbx_auxevent_t* const* r, uint32_t n, void* context) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < n; ++i) ids.push_back(r[i]->id);
  static_cast<Seen*>(context)->aux_ids.push_back(ids);
}
void OnTwoWay(vkr_eventdata_t*, uint32_t, const qbx_twowaymessage_t* const* r, uint32_t n, void* context) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < n; ++i) ids.push_back(r[i]->id);
  static_cast<Seen*>(context)->two_way_ids.push_back(ids);
}
void OnManual(vkr_eventdata_t*, uint32_t, const qbx_manualevent_t* const* r, uint32_t n, void* context) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < n; ++i) ids.push_back(r[i]->id);
  static_cast<Seen*>(context)->manual_ids.push_back(ids);
}
// A call without a record leaves no entry, so the vector's size is the number of statuses
// received.
void OnLoopStatus(vkr_eventdata_t*, uint32_t, const qbx_loopstatus_t* r, void* context) {
  if (r) static_cast<Seen*>(context)->loop_status_loops.push_back(r->loopid);
}

class EventData : public ::testing::Test {
 protected:
  // The order matters: the appliance must listen before the client connects, and live event data
  // is requested only after the system setup has switched. A fatal failure here makes gtest skip
  // the test body.
  void SetUp() override {
    appliance_ = fake::StartFakeAppliance({"appliance_manager", "decoder_manager"}, 10);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    sdk_ = qbx_sdk_alloc("event-data-test", nullptr);
    client_ = vkr_handle_alloc(sdk_, &seen_);
    // Registered before the connect, so that the first switch cannot slip past the counter the
    // wait below depends on.
    vkr_notify_systemsetup_switched(client_, &OnSwitched);
    ASSERT_TRUE(vkr_connect(client_, appliance_->host().c_str(), "race", "control", 1));
    ASSERT_TRUE(PumpUntil([&] { return seen_.switched > 0; }));
    // Passing &seen_ as context is what lets the On... callbacks cast their context to Seen.
    events_ = vkr_eventdata_handle_alloc_live(client_, &seen_);
    ASSERT_NE(events_, nullptr);
  }
  // The client goes before the SDK it was allocated from. The appliance outlives both, since its
  // unique_ptr is released only when the fixture is destroyed, after TearDown.
  void TearDown() override {
    vkr_disconnect(client_);
    vkr_handle_dealloc(sdk_, client_);  // frees the event-data handles left
    qbx_sdk_dealloc(sdk_);
  }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return fake::PumpUntil(sdk_, pred, timeout);
  }
  // Subscribes and waits until the appliance has the request.
  void Subscribe(vkr_eventdata_t* events, uint32_t code, uint32_t request_id, uint32_t resend) {
    // Counted before the request goes out, so that a second subscription with the same request id
    // waits for its own frame and is not satisfied by an earlier one.
    size_t before = appliance_->Frames(fake::FrameFilter::Id(request_id)).size();
    ASSERT_TRUE(vkr_eventdata_subscribe(events, code, 0xFFFFFFFFu, resend));
    ASSERT_TRUE(PumpUntil([&] { return appliance_->Frames(fake::FrameFilter::Id(request_id)).size() > before; }));
  }
  // False means either malformed JSON in the test or a command the appliance turned down, so
  // callers assert on it before they wait for an effect.
  bool Send(const std::string& json) {
    JsonValue args;
    std::string error;
    if (!JsonValue::Parse(json, &args, &error)) return false;
    return appliance_->Command("dm_send", args);
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  qbx_sdk_t* sdk_ = nullptr;
  vkr_handle_t* client_ = nullptr;
  vkr_eventdata_t* events_ = nullptr;
  // Its address is handed to the library as context, so it has to live until TearDown has freed
  // the handles.
  Seen seen_;
};

TEST_F(EventData, HandlesAreReusedPerTimeRange) {
  // The second request for live data gives back the handle from SetUp, even though it passes a
  // different context.
  EXPECT_EQ(vkr_eventdata_handle_alloc_live(client_, nullptr), events_);
  vkr_eventdata_t* resend = vkr_eventdata_handle_alloc_live_with_resend(client_, 1000, nullptr);
  ASSERT_NE(resend, nullptr);
  EXPECT_NE(resend, events_);
  EXPECT_EQ(vkr_eventdata_get_begintime(resend), 1000);
  // Live data with a resend from 1000 is the range 1000 to INT64_MAX, so asking for that range
  // explicitly finds the same handle. An end of 2000 makes another range and thus another handle.
  EXPECT_EQ(vkr_eventdata_handle_alloc_resend(client_, 1000, INT64_MAX, nullptr), resend);
  vkr_eventdata_t* window = vkr_eventdata_handle_alloc_resend(client_, 1000, 2000, nullptr);
  EXPECT_NE(window, resend);
  EXPECT_EQ(vkr_eventdata_get_appliance_handle(window), client_);
  // A handle of another client is refused; codes 8 and 11 do not exist.
  vkr_handle_t* other = vkr_handle_alloc(sdk_, nullptr);
  // The refusal must leave the handle intact, because the checks below go on using it.
  EXPECT_FALSE(vkr_eventdata_handle_dealloc(other, window));
  vkr_handle_dealloc(sdk_, other);
  EXPECT_FALSE(vkr_eventdata_subscribe(window, 8, 0, 0));
  EXPECT_FALSE(vkr_eventdata_subscribe(window, 11, 0, 0));
  // The beacon codes are taken (the request waits for a beacon manager).
  EXPECT_TRUE(vkr_eventdata_subscribe(window, 9, 0, 0));
  EXPECT_TRUE(vkr_eventdata_subscribe(window, 10, 0, 0));
  EXPECT_TRUE(vkr_eventdata_is_allowed(window, 3, 0));
  EXPECT_FALSE(vkr_eventdata_is_allowed(window, 3, 1));
  EXPECT_TRUE(vkr_eventdata_is_allowed(window, 13, 1));  // user level 10
  EXPECT_TRUE(vkr_eventdata_handle_dealloc(client_, window));
  // The first call has already freed the window, so the same pointer is now unknown to the client
  // and the answer is false.
  EXPECT_FALSE(vkr_eventdata_handle_dealloc(client_, window));
  EXPECT_EQ(vkr_eventdata_get_begintime(nullptr), INT64_MAX);
  EXPECT_EQ(vkr_beacondownloadstatus_get_head(resend), nullptr);
}

TEST_F(EventData, AuxEventsWithoutTerminalAndFlaggedTwoWayMessagesAreFiltered) {
  vkr_notify_auxevent(events_, &OnAux);
  vkr_notify_twowaymessage(events_, &OnTwoWay);
  Subscribe(events_, 0, 0x3000A, 0);
  Subscribe(events_, 7, 0x3004A, 0);
  // 4294967295 is 0xFFFFFFFF, the value that stands for no terminal. Both events carry it, so the
  // whole list is dropped.
  ASSERT_TRUE(Send(R"({"what":"list","kind":"aux_event","change":1,"objects":[
      {"id":1,"ioterminalid":4294967295},{"id":2,"ioterminalid":4294967295}]})"));
  // A mixed list: id 3 has no terminal and is removed, id 4 on terminal 7 stays, and the callback
  // gets a list of one.
  ASSERT_TRUE(Send(R"({"what":"list","kind":"aux_event","change":1,"objects":[
      {"id":3,"ioterminalid":4294967295},{"id":4,"ioterminalid":7}]})"));
  // The flags value 16 has bit 4 set, which keeps id 5 from the callback. Id 6 with no flags gets
  // through.
  ASSERT_TRUE(Send(R"({"what":"list","kind":"two_way_message","change":1,"objects":[
      {"id":5,"flags":16},{"id":6,"flags":0}]})"));
  ASSERT_TRUE(PumpUntil([&] { return !seen_.aux_ids.empty() && !seen_.two_way_ids.empty(); }));
  // One more turn of the queue gives a stray extra call the chance to be recorded before the exact
  // comparisons.
  qbx_sdk_messagequeue_process(sdk_, 1, 50000);
  // The list of two terminal-less events raised no call at all.
  EXPECT_EQ(seen_.aux_ids, (std::vector<std::vector<uint32_t>>{{4}}));
  EXPECT_EQ(seen_.two_way_ids, (std::vector<std::vector<uint32_t>>{{6}}));
}

TEST_F(EventData, CurrentLoopStatusesAreKeptPerLoop) {
  vkr_notify_loopstatus(events_, &OnLoopStatus);
  // The last argument asks for the current statuses, which the lookups below depend on.
  Subscribe(events_, 3, 0x30068, 1);
  // Statuses go to the event data that asked for the current ones.
  uint32_t event_data = appliance_->Frames(fake::FrameFilter::Id(0x30068)).back().header.event_data_id;
  // The id taken from the subscription's own frame header is spliced into the JSON, so that the
  // list is addressed to this handle.
  ASSERT_TRUE(
      Send(R"({"what":"list","kind":"loop_status","change":1,"event_data_id":)" + std::to_string(event_data) +
           R"(,"objects":[{"id":1,"loopid":2,"trigger_strength":500},{"id":2,"loopid":3,"trigger_strength":600}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.loop_status_loops.size() >= 2; }));
  // The lookup key is the loop and not the record id: loop 3 finds the record with id 2, and loop
  // 9, which had no status, finds nothing.
  const qbx_loopstatus_t* s = vkr_loopstatus_current_find(events_, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 2u);
  EXPECT_EQ(vkr_loopstatus_current_find(events_, 9), nullptr);
}

TEST_F(EventData, ManualEventsAreInsertedAndCommitted) {
  vkr_notify_manualevent(events_, &OnManual);
  Subscribe(events_, 13, 0x3002E, 1);
  // The insert hands out a writable record. Its fields are filled in before the commit, which
  // sends them.
  qbx_manualevent_t* copy = vkr_manualevent_insert(events_);
  ASSERT_NE(copy, nullptr);
  copy->utctime = 1767225600000000ll;
  copy->userdata = 42;
  size_t before = appliance_->Frames(fake::FrameFilter::Id(0x3002F)).size();
  vkr_eventdata_changes_commit(events_);
  ASSERT_TRUE(PumpUntil([&] { return appliance_->Frames(fake::FrameFilter::Id(0x3002F)).size() > before; }));
  std::vector<fake::ReceivedFrame> commits = appliance_->Frames(fake::FrameFilter::Id(0x3002F));
  const std::vector<uint8_t>& body = commits.back().body;
  // The least size for the count (4 bytes), 8 further bytes and one record of 40 bytes. It guards
  // the raw reads below.
  ASSERT_GE(body.size(), 4u + 8u + 40u);
  uint32_t count;
  memcpy(&count, body.data(), 4);
  EXPECT_EQ(count, 1u);
  int64_t utc;
  // The time is the first field of the record, at offset 4 + 8 = 12. It is copied with memcpy
  // because that address need not be aligned for an int64_t.
  memcpy(&utc, body.data() + 12, 8);
  EXPECT_EQ(utc, 1767225600000000ll);
  // The appliance answers with the inserted event, which the handle caches.
  ASSERT_TRUE(PumpUntil([&] { return vkr_manualevent_get_count(events_) == 1; }));
  const qbx_manualevent_t* cached = vkr_manualevent_get_head(events_);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->userdata, 42);
  EXPECT_EQ(vkr_manualevent_find(events_, cached->id), cached);
  // Rolled back, nothing goes out.
  ASSERT_NE(vkr_manualevent_update(events_, cached->id), nullptr);
  // Discards the pending update, so the commit that follows has nothing to send.
  vkr_eventdata_changes_rollback(events_);
  before = appliance_->Frames(fake::FrameFilter::Id(0x30030)).size();
  vkr_eventdata_changes_commit(events_);
  // An absent frame cannot be waited for, so the queue is run once more before the count is
  // compared.
  qbx_sdk_messagequeue_process(sdk_, 1, 100000);
  EXPECT_EQ(appliance_->Frames(fake::FrameFilter::Id(0x30030)).size(), before);
}

TEST_F(EventData, ALostConnectionClearsCachedPassingsAndTheReconnectSubscribesAgain) {
  vkr_notify_passing(events_, &OnPassings);
  Subscribe(events_, 4, 0x30032, 1);
  ASSERT_TRUE(Send(R"({"what":"inserted","passings":[{"id":1,"transponderid":1001},{"id":2,"transponderid":1002}]})"));
  ASSERT_TRUE(PumpUntil([&] { return vkr_passing_get_count(events_) == 2; }));
  // Walk backwards from the tail.
  const qbx_passing_t* p = vkr_passing_get_tail(events_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, 2u);
  // The handle remembers its place in the list: the tail call put it on id 2, this step moves it
  // to id 1, and the next one runs off the front and gives null.
  p = vkr_passing_get_previous(events_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, 1u);
  EXPECT_EQ(vkr_passing_get_previous(events_), nullptr);
  ASSERT_TRUE(appliance_->Drop());
  // The loss is reported as a passing call of kind 4 with a count of 0. Waiting for that kind
  // skips the calls made for the two inserted passings.
  ASSERT_TRUE(PumpUntil([&] { return !seen_.passing_kinds.empty() && seen_.passing_kinds.back() == 4; }));
  EXPECT_EQ(seen_.passing_counts.back(), 0u);
  EXPECT_EQ(vkr_passing_get_count(events_), 0u);
  EXPECT_EQ(vkr_passing_get_head(events_), nullptr);

  // The stream reconnects by itself; the handle's subscription goes out
  // again without the application asking, and passings flow once more.
  ASSERT_TRUE(PumpUntil([&] { return appliance_->Frames(fake::FrameFilter::Id(0x30032)).size() >= 2; },
                        std::chrono::seconds(20)));
  ASSERT_TRUE(Send(R"({"what":"inserted","passings":[{"id":3,"transponderid":1003}]})"));
  // A count of 1, not 3, shows that the passings from before the drop did not come back.
  ASSERT_TRUE(PumpUntil([&] { return vkr_passing_get_count(events_) == 1; }));
  EXPECT_EQ(vkr_passing_get_head(events_)->id, 3u);
}

// The resend (caching) word is a flag: any value but 0 caches, 256 included
// (a value read as a byte would be 0 there).
TEST_F(EventData, AnyNonZeroResendWordCaches) {
  vkr_notify_passing(events_, &OnPassings);
  Subscribe(events_, VKR_EVENTDATA_PASSING, 0x30032, 256);
  ASSERT_TRUE(Send(R"({"what":"inserted","passings":[{"id":5,"transponderid":1005}]})"));
  ASSERT_TRUE(PumpUntil([&] { return vkr_passing_get_count(events_) == 1; }));
  EXPECT_EQ(vkr_passing_find(events_, 5)->transponderid, 1005u);
}

// Expects the client handle as context, unlike the callbacks above, because the dealloc call needs
// it.
void FreeInside(vkr_eventdata_t* events, uint32_t, const qbx_passing_t* const*, uint32_t, void* context) {
  vkr_eventdata_handle_dealloc(static_cast<vkr_handle_t*>(context), events);
}

TEST_F(EventData, FreeingAHandleInsideItsOwnNotificationAborts) {
  // In this style gtest starts the test binary again for the child, so SetUp runs there too, with
  // an appliance and a client of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child only. The log is sent to stderr because that is where the message
  // is matched. Begin time 5 gives a handle separate from events_, with the client as its context.
  // The 500 rounds bound the wait: if nothing aborts, the block ends and the test fails.
  EXPECT_DEATH(
      {
        qbx_sdk_redirect_to_stderr(nullptr, 1);
        vkr_eventdata_t* e = vkr_eventdata_handle_alloc_live_with_resend(client_, 5, client_);
        vkr_notify_passing(e, &FreeInside);
        Subscribe(e, 4, 0x30032, 0);
        Send(R"({"what":"inserted","passings":[{"id":1}]})");
        for (int i = 0; i < 500; ++i) qbx_sdk_messagequeue_process(sdk_, 1, 10000);
      },
      "Attempt to deallocate VKR event data handle while handling notifications in message queue\\. This is a "
      "client programming error\\. Aborting\\.\\.");
}

}  // namespace
