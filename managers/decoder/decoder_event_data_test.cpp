// The decoder event data: dispatch by message id (and what it does not
// handle yet), the busy flag, fan-out to its observers with the replay of
// cached data, its destruction, subscriptions with their windows and
// resubscription, edits under the user level, and commits.
#include "managers/decoder/decoder_event_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "managers/decoder/decoder_comm_fixture.h"
#include "managers/event_data_test_peer.h"
#include "support/trace_capture.h"
#include "transport/hwl_container_test_peer.h"

namespace {

using dm_test::DecoderFixture;
using dm_test::Entry;
using dm_test::EventObserver;
using dm_test::kOpenHex;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// Builds the hex of a request body in wire order: system setup as a U32, window start, window end,
// option, then one byte for on or off. The window ends and the option must already be hex text.
// With option "ffffffff" and on set, the result ends in "ffffffff01".
std::string Request(uint32_t system_setup, const std::string& from, const std::string& to, const char* option,
                    bool on) {
  return dm_test::Hex(dm_test::U32(system_setup)) + from + to + option + (on ? "01" : "00");
}

// Encodes a time through CRKBuffer's own WriteInt64, so the expected text follows that writer's
// byte order instead of a hand-written one.
std::string Time(int64_t t) {
  CRKBuffer b(0);
  b.WriteInt64(t);
  return am_test::BodyHex(b);
}

TEST(DMEventData, DispatchesItsIdsAndLogsTheRest) {
  TraceCapture trace;
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  // Drops whatever was recorded during setup, so the next comparison sees the output of one
  // message only.
  events.Take();
  f.Passings(e, 1, {{1}, {2}}, 6);
  EXPECT_EQ(events.Take(), (Lines{"passings 1 #6 [1 2]"}));
  // The two flags differ on purpose: the observer's copy stays set from the callback, while the
  // event data's own flag is down again once the message has been handled.
  EXPECT_TRUE(events.busy);
  EXPECT_FALSE(e->IsBusy());
  EXPECT_EQ(e->GetPassingContainer().GetCount(), 2u);

  // Ids in the gaps: one line each, nothing touched.
  struct Case {
    // The upper 16 bits of the id are printed again as the source in the log line, so 0x30007
    // gives 0x0003.
    uint32_t id;
    const char* line;
  } cases[] = {
      {0x30007, "Message 0x00030007 not implemented (0x0003 -> 0x0000)!\r\n"},
      {0x30054, "Message 0x00030054 not implemented (0x0003 -> 0x0000)!\r\n"},
      {0x30021, "Message 0x00030021 not implemented (0x0003 -> 0x0000)!\r\n"},
      {0x30036, "Message 0x00030036 not implemented (0x0003 -> 0x0000)!\r\n"},
      {0x30060, "Message 0x00030060 not implemented (0x0003 -> 0x0000)!\r\n"},
  };
  for (const Case& c : cases) {
    trace.Clear();
    Incoming in(c.id, kDecoderManagerVersion);
    // The body is a well-formed passing list with entry 3. If one of these ids were taken for a
    // passing message, the entry would reach the container, and the count of 2 checked below would
    // no longer hold.
    in.Bytes(dm_test::List({{3}})).ContainerId(e->GetEventDataId());
    e->HandleMessage(in.Release());
    EXPECT_EQ(trace.Lines(), (Lines{c.line})) << std::hex << c.id;
  }
  // Ids the event data does not know at all (the comm never routes them).
  for (uint32_t id : {0x30060u, 0x30068u, 0x30005u, 0x100009u}) {
    trace.Clear();
    EXPECT_FALSE(CDMComm::IsEventDataMessage(id));
    Incoming in(id, kDecoderManagerVersion);
    // Calls OnMessage directly, because by the check above these ids do not count as event data
    // messages. For 0x100009 the source part of the line becomes 0x0010.
    e->OnMessage(in.Release());
    char line[80];
    snprintf(line, sizeof(line), "Message 0x%08X not implemented (0x%04X -> 0x0000)!\r\n", id, id >> 16);
    EXPECT_EQ(trace.Lines(), (Lines{line}));
  }
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(e->GetPassingContainer().GetCount(), 2u);
  // A null message has to be tolerated; the call only needs to return.
  e->OnMessage(nullptr);
  for (uint32_t id : {0x30006u, 0x3000Du, 0x3001Fu, 0x30035u, 0x3005Au, 0x3005Bu, 0x3005Fu, 0x30062u, 0x30067u})
    EXPECT_TRUE(CDMComm::IsEventDataMessage(id)) << std::hex << id;
}

TEST(DMEventData, ObserversGetTheCurrentListsFirst) {
  DecoderFixture f;
  f.Ready();
  EventObserver first;
  CDMEventData* e = f.LivePassings(first);
  EXPECT_TRUE(first.Take().empty());  // nothing to replay yet
  // This list arrives with request 3 and the next one as an insert. The replay further down must
  // show neither, since it merges both into one list.
  f.Passings(e, 0, {{1}, {2}}, 3);
  f.Passings(e, 1, {{5}});
  first.Take();
  // One place only: a second observer is refused, a duplicate too.
  EventObserver second;
  EXPECT_FALSE(e->AddObserver(&second));
  EXPECT_FALSE(e->AddObserver(&first));
  EXPECT_TRUE(second.Take().empty());
  // Removed and added again: the whole cache once more, VKR_KIND_ALLDATA,
  // request 0.
  first.Detach(e);
  EXPECT_EQ(first.GetSubject(), nullptr);
  // Detach has already taken the observer out of the event data, so removing it a second time
  // reports false.
  EXPECT_FALSE(e->RemoveObserver(&first));
  second.Attach(e);
  EXPECT_EQ(second.GetSubject(), e);
  // Entries 1 and 2 from the full list and 5 from the insert come back as one list. Only after
  // this replay do live changes follow, as the insert of 6 shows.
  EXPECT_EQ(second.Take(), (Lines{"passings 0 #0 [1 2 5]"}));
  f.Passings(e, 1, {{6}});
  EXPECT_EQ(second.Take(), (Lines{"passings 1 #0 [6]"}));
  EXPECT_TRUE(first.Take().empty());

  // With more places the observers are called in place order.
  CDMEventData* wide = f.comm.AllocEventData(3);
  wide->SetTimeRange(kOpenTime, kOpenTime);
  std::vector<std::string> order;
  // Replaces the recording of passings with a push of the observer's name into one shared vector,
  // so the vector shows the order of calls across observers. The vector is declared first and
  // therefore outlives them.
  struct Named : EventObserver {
    Named(std::vector<std::string>& order, const char* name) : order(order), name(name) {}
    void OnPassings(uint32_t, uint32_t, CObjectVector<CDMPassing>&) override { order.push_back(name); }
    std::vector<std::string>& order;
    const char* name;
  } a(order, "a"), b(order, "b"), c(order, "c");
  a.Attach(wide);
  b.Attach(wide);
  a.Detach(wide);
  c.Attach(wide);  // takes the first free place
  // Places after these steps: c in the first, which a had left, b still in the second, and a in
  // the third. The calls therefore come as c, b, a, not in order of attachment.
  a.Attach(wide);
  f.Passings(wide, 1, {{1}});
  EXPECT_EQ(order, (Lines{"c", "b", "a"}));
}

TEST(DMEventData, DestructionReportsTheClearedDataAndLetsGoOfItsObservers) {
  RecordingSender sender;
  auto e = std::make_unique<CDMEventData>(4, &sender, 1);
  EventObserver events;
  events.Attach(e.get());
  Incoming in(kDmPassings + 1, kDecoderManagerVersion);
  in.Bytes(dm_test::List({{1}}));
  e->HandleMessage(in.Release());
  events.Take();
  // The event data must go while the observer is still alive. Left to the end of the scope, the
  // observer would be destroyed first and nothing could be recorded.
  e.reset();
  // The clear is reported as kind 4 with an empty list, not as a removal of entry 1.
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  // The observer's destructor detaches from GetSubject(), so the subject must be null by now or
  // that call would reach a freed object.
  EXPECT_EQ(events.GetSubject(), nullptr);
}

TEST(DMEventData, SubscriptionsWaitForAWindowAndASystemSetup) {
  DecoderFixture f;
  f.Ready();
  CDMEventData* e = f.comm.AllocEventData(1);
  EXPECT_EQ(e->GetSystemSetupId(), 1u);
  EXPECT_FALSE(CEventDataTestPeer::IsTimeRangeSet(*e));
  // No window yet: true, nothing sent, the wish kept.
  EXPECT_TRUE(e->Request(true, CDMEventData::kDataPassings, 0));
  EXPECT_TRUE(e->Request(true, CDMEventData::kDataFirstContacts, 0));
  EXPECT_TRUE(f.sender.messages.empty());
  // Types without data, and out of range.
  for (uint32_t type : {0u, 13u, 23u, 25u, 1000u}) EXPECT_FALSE(e->Request(true, type, 0)) << type;
  EXPECT_TRUE(f.sender.messages.empty());

  e->SetTimeRange(5000, kOpenTime);
  // Setting the window sends both kept wishes at once, without another Request call.
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmPassings, kDmFirstContacts}));
  // The body carries the new window, 5000 to open. The option is all ones for passings and zero
  // for first contacts, so it depends on the data type.
  EXPECT_EQ(f.sender.BodyHex(0), Request(1, Time(5000), kOpenHex, "ffffffff", true));
  EXPECT_EQ(f.sender.BodyHex(1), Request(1, Time(5000), kOpenHex, "00000000", true));
  for (const auto& m : f.sender.messages) {
    // The container id is the event data's own id, the same value that the dispatch test puts on
    // incoming messages meant for it.
    EXPECT_EQ(m->GetContainerId(), e->GetEventDataId());
    EXPECT_EQ(m->GetDestinationAddress(), dm_test::kManagerAddress);
    EXPECT_EQ(m->GetDestinationService(), kDecoderManager);
    EXPECT_EQ(m->GetVersion(), kDecoderManagerVersion);
  }
  // The same type again: one request, still true; the request id travels.
  f.sender.Clear();
  // Passings are already subscribed, so this returns true without sending. That is why only the
  // passing info request is found below.
  EXPECT_TRUE(e->Request(true, CDMEventData::kDataPassings, 0));
  EXPECT_TRUE(e->Request(true, CDMEventData::kDataPassingInfo, 11));
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmPassingInfo}));
  EXPECT_EQ(f.sender.messages[0]->GetRequestId(), 11u);
}

TEST(DMEventData, ANewWindowResetsAndSendsOnlyTheWishes) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  e->Request(true, CDMEventData::kDataPassingInfo, 0);
  f.Passings(e, 0, {{1}});
  events.Take();
  f.sender.Clear();
  e->SetTimeRange(100, 200);
  // The old window's entry is dropped and observers hear of it once, before any data for the new
  // window can arrive.
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  // Own requests first, then the additional ones; first contacts were
  // never wanted.
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmPassings, kDmPassingInfo}));
  EXPECT_EQ(f.sender.BodyHex(0), Request(1, Time(100), Time(200), "ffffffff", true));
  EXPECT_EQ(f.sender.BodyHex(1), Request(1, Time(100), Time(200), "00000000", true));
  EXPECT_EQ(CEventDataTestPeer::GetFrom(*e), 100);
  EXPECT_EQ(CEventDataTestPeer::GetTo(*e), 200);

  // Withdrawn: an unsubscribe for every subscription, the passings' list
  // cleared first, no wish left.
  f.Passings(e, 0, {{2}});
  events.Take();
  f.sender.Clear();
  e->Request(true, CDMEventData::kDataFirstContacts, 0);
  e->Resubscribe(1, false);
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmFirstContacts, kDmPassings, kDmFirstContacts, kDmPassingInfo}));
  // Index 0 is the subscribe sent by the Request call above, so the loop starts at 1. The last
  // byte of a request is its on or off flag, and 0 marks the three unsubscribes.
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(f.sender.LastByte(i), 0) << i;
  f.sender.Clear();
  // Withdrawing also erased the wishes, so resubscribing finds nothing to send.
  e->Resubscribe(1, true);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(DMEventData, RequestOptionsFollowTheDataType) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  CPassingContainer& passings = e->GetPassingContainer();
  // First contacts and passing info set no options.
  e->SetRequestOptions(CDMEventData::kDataFirstContacts, 0, 0, 0);
  e->SetRequestOptions(CDMEventData::kDataPassingInfo, 0, 0, 0);
  // Type 13 is one of those that Request refuses, and its options are ignored too: the passing
  // container keeps its settings.
  e->SetRequestOptions(13, 0, 0, 0);
  EXPECT_TRUE(passings.GetKeepIdMap());
  EXPECT_EQ(passings.GetCaching(), 0xFFFFFFFFu);
  e->SetRequestOptions(CDMEventData::kDataPassings, 0, 0, 7);
  EXPECT_FALSE(passings.GetKeepIdMap());
  EXPECT_EQ(passings.GetCaching(), 0u);
  // The last argument, 7, ends up as the container's option; the zeros before it switch off the id
  // map and the caching.
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(passings), 7u);
  f.Passings(e, 1, {{1}});
  // Without caching, observers still receive the entry, but the lookup and the count below find
  // nothing kept. Only the last recorded line is compared, so earlier ones do not matter.
  EXPECT_EQ(events.Take().back(), "passings 1 #0 [1]");
  EXPECT_EQ(e->FindPassing(1), nullptr);
  EXPECT_EQ(passings.GetCount(), 0u);
}

TEST(DMEventData, EditsNeedASystemSetupAndTheLevel) {
  TraceCapture trace;
  DecoderFixture f;
  // Connect is used instead of Ready, because the first part needs a connection without a
  // subscribed system setup.
  f.Connect();
  CDMEventData* e = f.comm.AllocEventData(1);
  e->SetTimeRange(kOpenTime, kOpenTime);
  // Level 0 permits both edits, as the table below shows, so the two refusals can only come from
  // the missing system setup.
  e->SetUserLevel(0);
  EXPECT_EQ(e->InsertPassing(), nullptr);
  EXPECT_EQ(e->UpdatePassing(1), nullptr);
  EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 2u);
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  trace.Clear();

  // Lower levels have more rights. The values sit on both sides of each limit: inserting a passing
  // is allowed up to 49 and updating one up to 89.
  struct Case {
    uint32_t level;
    bool insert, update;
  } cases[] = {{0, true, true},   {49, true, true},   {50, false, true},
               {89, false, true}, {90, false, false}, {100, false, false}};
  for (const Case& c : cases) {
    // The level is set on the comm, and the next check proves that it reaches an event data
    // allocated earlier.
    f.comm.SetUserLevel(c.level);
    EXPECT_EQ(e->GetUserLevel(), c.level);
    EXPECT_EQ(e->IsAllowed(CDMEventData::kDataPassings, 1), c.insert) << c.level;
    EXPECT_EQ(e->IsAllowed(CDMEventData::kDataPassings, 2), c.update) << c.level;
    // Manual events use the wider limit of 89 for inserts as well as updates. Two-way messages use
    // the insert limit of 49 and can't be updated at any level tested.
    EXPECT_EQ(e->IsAllowed(CDMEventData::kDataManualEvents, 1), c.update) << c.level;
    EXPECT_EQ(e->IsAllowed(CDMEventData::kDataManualEvents, 2), c.update) << c.level;
    EXPECT_EQ(e->IsAllowed(CDMEventData::kDataTwoWayMessages, 1), c.insert) << c.level;
    EXPECT_FALSE(e->IsAllowed(CDMEventData::kDataTwoWayMessages, 2));
    for (uint32_t type : {1u, 17u, 18u, 19u, 24u, 99u}) {
      // Kind 0 is allowed for these types at every level tested, while kinds 3 and 4 are refused
      // throughout.
      EXPECT_TRUE(e->IsAllowed(type, 0));
      EXPECT_FALSE(e->IsAllowed(type, 3));
      EXPECT_FALSE(e->IsAllowed(type, 4));
    }
    EXPECT_FALSE(e->IsAllowed(1, 1));
    CDMModifyPassing* inserted = e->InsertPassing();
    EXPECT_EQ(inserted != nullptr, c.insert) << c.level;
    if (inserted) {
      EXPECT_EQ(inserted->GetId(), kNoId);
      EXPECT_EQ(inserted->GetSystemSetupId(), 1u);
    }
    // Discards the pending insert, so that no edit is carried into the next level.
    e->RollbackAll();
  }
  // One line for each of the levels 50, 89, 90 and 100.
  EXPECT_EQ(trace.Count("[SDK] The user is not allowed to insert a passing.\n"), 4u);
  // Inserts need no data; updates do.
  f.comm.SetUserLevel(10);
  trace.Clear();
  EXPECT_EQ(e->UpdatePassing(1), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The passing data is not requested.\n"}));
  f.comm.SetUserLevel(90);
  // The passing data is still not requested, yet the message is now about the user, so the level
  // is checked before the data.
  EXPECT_EQ(e->UpdatePassing(1), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The user is not allowed to update a passing.\n"), 1u);
}

TEST(DMEventData, PassingUpdatesAreCommittedAsTheManagerReadsThem) {
  TraceCapture trace;
  DecoderFixture f;
  f.Ready();
  f.comm.SetUserLevel(10);
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  Entry passing{9};
  passing.utctime = 1700000000000000;
  passing.flags = 0x00040000;
  passing.hits = 4;
  passing.algorithm = 2;
  f.Passings(e, 0, {passing, {10}});
  EXPECT_EQ(e->UpdatePassing(11), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The passing ID '11' is not found.\n"), 1u);
  CDMModifyPassing* one = e->UpdatePassing(9);
  // A second update of the same passing gives a separate object rather than the first one again,
  // so the two sets of edits stay apart until the commit.
  CDMModifyPassing* two = e->UpdatePassing(9);
  ASSERT_TRUE(one && two);
  EXPECT_NE(one, two);
  // The application edits through the modify handle; the cache stays.
  QBX::CModifyPassing(one->GetModifyHandle()).SetUserFlags(2, 0x5A);
  QBX::SetPassingHits(two->GetModifyHandle(), 6);
  EXPECT_EQ(e->FindPassing(9)->GetUserFlags(2), 0);
  f.sender.Clear();
  EXPECT_TRUE(e->CommitAll(7));
  // Both edits travel in a single message, as two records in one list.
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmPassings + 2}));
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(m.GetRequestId(), 7u);
  // Unlike a subscription, a commit does not carry the event data's id as its container id.
  EXPECT_EQ(m.GetContainerId(), 0u);
  EXPECT_EQ(m.GetDestinationAddress(), dm_test::kManagerAddress);
  EXPECT_EQ(m.GetVersion(), kDecoderManagerVersion);
  // The expected bytes are encoded separately in Python. User flag 2 set to 0x5A sits at bits 16
  // to 23, giving 0x5A0000. The first record keeps 4 hits and the second has 6 hits but no user
  // flags, so the edits are not merged.
  std::string expected = dm_test::Python(
      "p = dict(utctime=1700000000000000, id=9, systemsetupid=1, loopid=3, transponderid=7, flags=0x00040000,\n"
      "         algorithm=2)\n"
      "print(dm.passing_list([dm.passing(hits=4, userflags=0x5A0000, **p), dm.passing(hits=6, **p)]).hex())\n");
  EXPECT_EQ(f.sender.BodyHex(0), expected);
  // The manager's own parser reads the commit back.
  EXPECT_EQ(dm_test::Python("print([(p['key'], p['hits'], p['timeofday']) for p in "
                            "dm.parse_passing_list(bytes.fromhex(sys.stdin.read()))])",
                            f.sender.BodyHex(0)),
            "[(9, 4, 1700003600000000), (9, 6, 1700003600000000)]");
  // Committed: nothing pending; a rollback with nothing pending sends
  // nothing.
  f.sender.Clear();
  e->CommitAll(0);
  e->UpdatePassing(10);
  // Drops the pending update of passing 10, so neither the commit before it nor the one after it
  // has anything to send.
  e->RollbackAll();
  e->CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
}

}  // namespace
