// Applications that call the library from inside its callbacks, through the
// public C interface against the fake appliance: freeing a handle inside
// one of its own notifications aborts with the line on every path (a routed
// message, a reset by a comm, a reset the application's own call sets off
// outside the pump, the answer to a commit); freeing another handle,
// unsubscribing and subscribing inside a callback is safe; a disconnect
// reaches the initial state from every state; a freed instance is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "decoder_session.h"
#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"

namespace {

using dm_session::DecoderSession;
using Lines = std::vector<std::string>;

const char kEventsLine[] =
    "\\[SDK\\] Attempt to deallocate VKR event data handle while handling notifications in message queue\\. This is "
    "a client programming error\\. Aborting\\.\\.";
const char kClientLine[] =
    "\\[SDK\\] Attempt to deallocate VKR while handling notifications in message queue\\. This is a client "
    "programming error\\. Aborting\\.\\.";
const char kInstanceLine[] =
    "\\[SDK\\] Attempt to deallocate SDK while handling notifications in message queue\\. This is a client "
    "programming error\\. Aborting\\.\\.";

// What the callbacks of a case do: free a handle (the context says which).
struct Freeing {
  qbx_sdk_t* sdk = nullptr;
  vkr_handle_t* client = nullptr;
  enum { kNothing, kEvents, kClient, kInstance } what = kNothing;
  // Only on this kind of change (VKR_KIND_*), or on any.
  uint32_t kind = 0xFFFFFFFFu;
};
Freeing g_freeing;

void FreeNow(vkr_eventdata_t* events, uint32_t kind) {
  if (g_freeing.kind != 0xFFFFFFFFu && kind != g_freeing.kind) return;
  switch (g_freeing.what) {
    case Freeing::kEvents: vkr_eventdata_handle_dealloc(g_freeing.client, events); break;
    case Freeing::kClient: vkr_handle_dealloc(g_freeing.sdk, g_freeing.client); break;
    case Freeing::kInstance: qbx_sdk_dealloc(g_freeing.sdk); break;
    case Freeing::kNothing: break;
  }
}
void FreeInPassings(vkr_eventdata_t* events, uint32_t kind, const qbx_passing_t* const*, uint32_t, void*) {
  FreeNow(events, kind);
}
void FreeInLoops(vkr_handle_t*, uint32_t kind, const qbx_loop_t* const*, uint32_t, void*) { FreeNow(nullptr, kind); }

class Callbacks : public DecoderSession {
 public:
  using DecoderSession::Command;
  void Ready() {
    Start(10);
    g_freeing.sdk = sdk_;
    g_freeing.client = client_;
    qbx_sdk_redirect_to_stderr(sdk_, 1);
  }
  // A live event-data handle subscribed to passings (caching on) and
  // holding one.
  vkr_eventdata_t* PassingsHeld() {
    vkr_eventdata_t* events = vkr_eventdata_handle_alloc_live(client_, nullptr);
    EXPECT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_PASSING, 0xFFFFFFFFu, 1));
    EXPECT_TRUE(PumpUntil([&] { return !appliance_->Frames(fake::FrameFilter::Id(0x30032)).empty(); }));
    EXPECT_TRUE(Command("dm_send", R"({"what":"inserted","passings":[{"id":1,"transponderid":1001}]})"));
    EXPECT_TRUE(PumpUntil([&] { return vkr_passing_get_count(events) == 1; }));
    return events;
  }
  void PumpAWhile() {
    for (int i = 0; i < 300; ++i) qbx_sdk_messagequeue_process(sdk_, 1, 10000);
  }
};

// Freeing an event-data handle inside its own callback, whatever set the
// notification off.
TEST_F(Callbacks, FreeingAnEventDataHandleInsideItsOwnNotificationAbortsOnEveryPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* path;
    uint32_t kind;
    std::function<void(Callbacks*, vkr_eventdata_t*)> trigger;
  } cases[] = {
      {"a routed message", VKR_KIND_INSERTED,
       [](Callbacks* t, vkr_eventdata_t*) {
         t->Command("dm_send", R"({"what":"inserted","passings":[{"id":2,"transponderid":1002}]})");
         t->PumpAWhile();
       }},
      {"a reset by the comm (the manager announces itself again)", VKR_KIND_CLEARED,
       [](Callbacks* t, vkr_eventdata_t*) {
         t->Command("dm_send", R"({"what":"announce"})");
         t->PumpAWhile();
       }},
      {"a reset by the application's own call, outside the pump", VKR_KIND_CLEARED,
       [](Callbacks*, vkr_eventdata_t* events) { vkr_eventdata_unsubscribe(events, VKR_EVENTDATA_PASSING); }},
      {"the answer to a commit", VKR_KIND_UPDATED,
       [](Callbacks* t, vkr_eventdata_t* events) {
         qbx_passing_t* copy = vkr_passing_update(events, 1);
         if (copy) copy->loopid = 7;
         vkr_eventdata_changes_commit(events);
         t->PumpAWhile();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_DEATH(
        {
          Ready();
          vkr_eventdata_t* events = PassingsHeld();
          g_freeing.what = Freeing::kEvents;
          g_freeing.kind = c.kind;
          vkr_notify_passing(events, &FreeInPassings);
          c.trigger(this, events);
        },
        kEventsLine);
  }
}

// Freeing the client handle or the instance inside a notification: in the
// pump, and in a cleared list that the application's unsubscribe sets off
// outside it.
TEST_F(Callbacks, FreeingTheClientOrTheInstanceInsideANotificationAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool outside_pump : {false, true}) {
    for (auto what : {Freeing::kClient, Freeing::kInstance}) {
      SCOPED_TRACE(std::string(outside_pump ? "outside" : "inside") + " the pump, freeing the " +
                   (what == Freeing::kClient ? "client" : "instance"));
      EXPECT_DEATH(
          {
            Ready();
            vkr_notify_loop(client_, &FreeInLoops);
            ASSERT_TRUE(vkr_objectdata_subscribe(client_, VKR_OBJECTDATA_LOOP));
            ASSERT_TRUE(PumpUntil([&] { return vkr_objectdata_is_available(client_, VKR_OBJECTDATA_LOOP); }));
            g_freeing.what = what;
            if (outside_pump) {
              g_freeing.kind = VKR_KIND_CLEARED;
              vkr_objectdata_unsubscribe(client_, VKR_OBJECTDATA_LOOP);
            } else {
              g_freeing.kind = VKR_KIND_INSERTED;
              Command("dm_setup_send", R"({"what":"list","kind":"loop","change":1,"objects":[
                  {"id":12,"systemsetupid":1}]})");
              PumpAWhile();
            }
          },
          what == Freeing::kClient ? kClientLine : kInstanceLine);
    }
  }
}

// ---- what is safe inside a callback --------------------------------------------

struct TwoHandles {
  vkr_handle_t* client = nullptr;
  vkr_eventdata_t* first = nullptr;
  vkr_eventdata_t* second = nullptr;
  int first_calls = 0, second_calls = 0;
};
TwoHandles g_two;

void FirstFreesSecond(vkr_eventdata_t*, uint32_t kind, const qbx_passing_t* const* records, uint32_t count, void*) {
  ++g_two.first_calls;
  for (uint32_t i = 0; i < count; ++i) EXPECT_NE(records[i]->id, 0u);
  if (kind == VKR_KIND_INSERTED && g_two.second) {
    EXPECT_TRUE(vkr_eventdata_handle_dealloc(g_two.client, g_two.second));
    g_two.second = nullptr;
  }
}
void SecondCounts(vkr_eventdata_t*, uint32_t, const qbx_passing_t* const*, uint32_t, void*) { ++g_two.second_calls; }

TEST_F(Callbacks, FreeingAnotherEventDataHandleInsideACallbackIsSafe) {
  Ready();
  g_two = TwoHandles{client_, vkr_eventdata_handle_alloc_live(client_, nullptr),
                     vkr_eventdata_handle_alloc_live_with_resend(client_, 1000, nullptr)};
  vkr_notify_passing(g_two.first, &FirstFreesSecond);
  vkr_notify_passing(g_two.second, &SecondCounts);
  for (vkr_eventdata_t* e : {g_two.first, g_two.second})
    ASSERT_TRUE(vkr_eventdata_subscribe(e, VKR_EVENTDATA_PASSING, 0xFFFFFFFFu, 1));
  // Both have their (empty) all-data lists.
  ASSERT_TRUE(PumpUntil([&] { return g_two.first_calls == 1 && g_two.second_calls == 1; }));
  g_two.first_calls = g_two.second_calls = 0;
  // One message per event data: the first's callback frees the second
  // before its own message is handled.
  ASSERT_TRUE(Command("dm_send", R"({"what":"inserted","passings":[{"id":1,"transponderid":1001}]})"));
  ASSERT_TRUE(PumpUntil([&] { return g_two.first_calls > 0 && !g_two.second; }));
  PumpAWhile();
  EXPECT_EQ(g_two.second_calls, 0);
  EXPECT_EQ(vkr_passing_get_count(g_two.first), 1u);
}

// Unsubscribing inside the cleared list of an unsubscribe and subscribing
// again: the subscription goes out after the unsubscribe, so the appliance
// sends the data again and it arrives.
void ResubscribeLoops(vkr_handle_t* client, uint32_t kind, const qbx_loop_t* const*, uint32_t, void*) {
  if (kind == VKR_KIND_CLEARED) {
    EXPECT_TRUE(vkr_objectdata_subscribe(client, VKR_OBJECTDATA_LOOP));
  }
}

TEST_F(Callbacks, SubscribingAgainInsideTheClearedListOfAnUnsubscribeStands) {
  Ready();
  ASSERT_TRUE(vkr_objectdata_subscribe(client_, VKR_OBJECTDATA_LOOP));
  ASSERT_TRUE(PumpUntil([&] { return vkr_loop_get_count(client_) == 2; }));
  uint64_t since = LastSeq();
  vkr_notify_loop(client_, &ResubscribeLoops);
  ASSERT_TRUE(vkr_objectdata_unsubscribe(client_, VKR_OBJECTDATA_LOOP));
  EXPECT_EQ(vkr_loop_get_count(client_), 0u);
  ASSERT_TRUE(PumpUntil([&] { return vkr_loop_get_count(client_) == 2; }));
  // On the wire: the withdrawal, then the subscription (the last byte).
  std::vector<fake::ReceivedFrame> requests = Commands(0x30026, since);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body.back(), 0);
  EXPECT_EQ(requests[1].body.back(), 1);
}

// A decoder goes offline while a decoder-status callback unsubscribes the
// decoders (freeing them): the other handle still loses its status.
struct Removal {
  vkr_handle_t* client = nullptr;
  Lines statuses;
};
Removal g_removal;
void UnsubscribeDecoders(vkr_eventdata_t*, uint32_t kind, const qbx_decoderstatus_t* r, void*) {
  g_removal.statuses.push_back(std::to_string(kind) + " " + (r ? std::to_string(r->decoderid) : "-"));
  if (kind == VKR_KIND_DELETED) vkr_objectdata_unsubscribe(g_removal.client, VKR_OBJECTDATA_DECODER);
}

TEST_F(Callbacks, UnsubscribingTheDecodersInsideADecoderRemovalIsSafe) {
  Ready();
  ASSERT_TRUE(Configure(R"({"dm_events": {"decoder_status": [{"id": 1, "systemsetupid": 1, "decoderid": 5}]}})"));
  g_removal = Removal{client_, {}};
  vkr_eventdata_t* live = vkr_eventdata_handle_alloc_live(client_, nullptr);
  vkr_eventdata_t* resend = vkr_eventdata_handle_alloc_live_with_resend(client_, 1000, nullptr);
  for (vkr_eventdata_t* events : {live, resend}) {
    vkr_notify_decoderstatus(events, &UnsubscribeDecoders);
    ASSERT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_DECODERSTATUS_CURRENT, 0xFFFFFFFFu, 1));
  }
  ASSERT_TRUE(
      PumpUntil([&] { return vkr_decoderstatus_current_find(live, 5) && vkr_decoderstatus_current_find(resend, 5); }));
  SubscribeAll();
  g_removal.statuses.clear();
  ASSERT_TRUE(Command("dm_setup_send", R"({"what":"list","kind":"decoder","change":2,"objects":[
      {"id":5,"systemsetupid":1,"connectionip":"10.0.0.7","connectionport":3097,"flags":1}]})"));
  ASSERT_TRUE(PumpUntil([&] { return g_removal.statuses.size() >= 2; }));
  EXPECT_EQ(g_removal.statuses, (Lines{"3 5", "3 5"}));
  EXPECT_EQ(vkr_decoderstatus_current_find(resend, 5), nullptr);
  EXPECT_EQ(vkr_decoder_get_count(client_), 0u);
}

// ---- disconnects from every state, and a freed instance ------------------------

struct States {
  std::vector<uint32_t> seen;
};
void OnState(vkr_handle_t*, uint32_t state, void* context) { static_cast<States*>(context)->seen.push_back(state); }

TEST(CallbacksDisconnect, AFailedConnectEndsInTheInitialState) {
  qbx_sdk_t* sdk = qbx_sdk_alloc("disconnect-test", nullptr);
  States states;
  vkr_handle_t* client = vkr_handle_alloc(sdk, &states);
  vkr_notify_connectionstate(client, &OnState);
  // Nothing listens on this loopback host.
  ASSERT_TRUE(vkr_connect(client, fake::UniqueLoopbackHost().c_str(), "race", "control", 0));
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] { return !states.seen.empty() && states.seen.back() == 2; }));
  vkr_disconnect(client);
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] { return states.seen.back() == 0; }));
  EXPECT_EQ(states.seen, (std::vector<uint32_t>{1, 2, 0}));
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
}

TEST(CallbacksDisconnect, ADisconnectDuringTheAutoReconnectWaitEndsInTheInitialState) {
  std::unique_ptr<fake::FakeAppliance> appliance = fake::StartFakeAppliance({}, 10);
  ASSERT_TRUE(appliance->ok()) << appliance->error();
  qbx_sdk_t* sdk = qbx_sdk_alloc("disconnect-test", nullptr);
  States states;
  vkr_handle_t* client = vkr_handle_alloc(sdk, &states);
  vkr_notify_connectionstate(client, &OnState);
  ASSERT_TRUE(vkr_connect(client, appliance->host().c_str(), "race", "control", 0));
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] { return !states.seen.empty() && states.seen.back() == 5; }));
  // The appliance goes away and takes no new connection: the client waits
  // to reconnect.
  ASSERT_TRUE(appliance->Refuse());
  ASSERT_TRUE(appliance->Drop());
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] { return states.seen.back() == 7; }));
  states.seen.clear();
  vkr_disconnect(client);
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] { return !states.seen.empty() && states.seen.back() == 0; }));
  EXPECT_EQ(states.seen, (std::vector<uint32_t>{8, 0}));
  EXPECT_EQ(vkr_get_connectionstate(client), 0u);
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
}

TEST(CallbacksInstance, AFreedOrForeignInstanceIsRefused) {
  qbx_sdk_t* sdk = qbx_sdk_alloc("freed-instance", nullptr);
  ASSERT_NE(sdk, nullptr);
  vkr_handle_t* client = vkr_handle_alloc(sdk, nullptr);
  // A client handle passed as an instance is foreign.
  qbx_sdk_t* foreign = reinterpret_cast<qbx_sdk_t*>(client);
  EXPECT_EQ(qbx_sdk_appliance_get_count(foreign), 0u);
  EXPECT_EQ(vkr_handle_alloc(foreign, nullptr), nullptr);
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
  // Freed: every call answers false, NULL or 0 and reads nothing.
  qbx_sdk_messagequeue_process(sdk, 1, 1000);
  EXPECT_EQ(qbx_sdk_appliance_get_count(sdk), 0u);
  EXPECT_EQ(qbx_sdk_appliance_get_head(sdk), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_get_next(sdk), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_find(sdk, 1), nullptr);
  EXPECT_FALSE(qbx_sdk_appliance_verify(sdk, "127.0.0.1"));
  EXPECT_EQ(qbx_sdk_notify_messagequeue(sdk, nullptr), nullptr);
  EXPECT_EQ(qbx_sdk_notify_appliance(sdk, nullptr), nullptr);
  EXPECT_EQ(qbx_sdk_notify_verify_appliance(sdk, nullptr), nullptr);
  EXPECT_EQ(vkr_handle_alloc(sdk, nullptr), nullptr);
  vkr_handle_dealloc(sdk, nullptr);
  qbx_sdk_dealloc(sdk);  // twice: nothing happens
}

}  // namespace
