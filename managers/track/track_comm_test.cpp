// The track-manager comm: the manager's announcement, address change and
// disconnection, following the system setup and the subscriptions that
// follow a reply, rights and the edit gates with their lines, observers and
// their replay, each kind's lists with its own operation, the flagged track
// solution, the lookups, commits, and observers that unsubscribe from
// inside their own callback.
#include "managers/track/track_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/comm_link_test_peer.h"
#include "managers/track/track_test_support.h"
#include "support/trace_capture.h"

namespace {

using tm_test::kManagerAddress;
using tm_test::ListOf;
using tm_test::TrackFixture;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

constexpr const char* kOpen = "ffffffffffffff7f";

// Every kind: its base id, the word of its observer lines, its data type.
struct KindRow {
  uint32_t base;
  const char* word;
  uint32_t type;
  // A list of new objects of the kind with the ids.
  std::vector<uint8_t> (*list)(const std::vector<uint32_t>&);
};
template <typename T>
std::vector<uint8_t> PlainList(const std::vector<uint32_t>& ids) {
  return ListOf<T>(ids);
}
const KindRow kKinds[] = {
    {kTmSectors, "sectors", 1, &PlainList<CTMSector>},
    {kTmSegments, "segments", 2, &PlainList<CTMSegment>},
    {kTmSegmentDiagSettings, "diagsettings", 3, &PlainList<CTMSegmentDiagSettings>},
    {kTmSequences, "sequences", 4, &PlainList<CTMSequence>},
    {kTmSequenceSegments, "sequencesegments", 5, &PlainList<CTMSequenceSegment>},
    {kTmTrackSolutions, "tracksolutions", 6, &PlainList<CTMTrackSolution>},
    {kTmTrackSolutionGroups, "groups", 7, &PlainList<CTMTrackSolutionGroup>},
};

std::vector<uint8_t> Announcement(const std::string& name, uint32_t word) {
  CRKBuffer b(0);
  b.WriteString(name).WriteUInt32(word);
  return comm_test::Bytes(b);
}

TEST(TMComm, ManagerAnnouncesItself) {
  TraceCapture trace;
  TrackFixture f;
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetUserLevel(), 100u);
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), kNoId);
  f.Deliver(kTmConnected, Announcement("track-manager", 7));
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_EQ(f.comm.GetManagerName(), "track-manager");
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), 7u);
  EXPECT_EQ(f.observer.Take(), (Lines{"connected"}));
  EXPECT_TRUE(f.sender.messages.empty());
  // Data, then a short announcement: dropped, nothing reset.
  f.Deliver(kTmSectors, ListOf<CTMSector>({1}));
  f.observer.Take();
  f.Deliver(kTmConnected, {3, 0, 0, 0, 'a'});
  EXPECT_EQ(trace.Count("[SDK] Message 0x00130001 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_EQ(f.comm.Container<CTMSectorKind>().GetCount(), 1u);
  // A new announcement resets the data first.
  f.Deliver(kTmConnected, Announcement("again", 8));
  EXPECT_EQ(f.observer.Take(), (Lines{"sectors 4 #0 []", "connected"}));
  EXPECT_EQ(f.comm.GetManagerName(), "again");
}

TEST(TMComm, FollowsTheSystemSetup) {
  TrackFixture f;
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kTmSystemSetupSubscribe}));
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(f.sender.BodyHex(0), "01000000");
  EXPECT_EQ(m.GetDestinationService(), kTrackManager);
  EXPECT_EQ(m.GetDestinationAddress(), kManagerAddress);
  EXPECT_EQ(m.GetVersion(), kTrackManagerVersion);
  // While the reply is pending a switch is kept and goes out after it, so
  // the comm ends on the newest wish.
  f.comm.SubscribeSystemSetup(1);
  f.comm.SubscribeSystemSetup(2);
  f.comm.SubscribeSystemSetup(3);
  EXPECT_EQ(f.sender.messages.size(), 1u);
  f.Subscribed(1);
  ASSERT_EQ(f.sender.messages.size(), 2u);
  EXPECT_EQ(f.sender.BodyHex(1), "03000000");
  f.Subscribed(3);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 3u);
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 1", "subscribed 3"}));
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(3);  // the current one
  EXPECT_TRUE(f.sender.messages.empty());
  // A lost connection forgets the system setup and keeps the data.
  f.Deliver(kTmSectors, ListOf<CTMSector>({1, 2}));
  f.comm.UnsubscribeSystemSetup(false);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_EQ(f.comm.Container<CTMSectorKind>().GetCount(), 2u);
  // A reset empties it.
  f.observer.Take();
  f.comm.Reset(true);
  EXPECT_EQ(f.observer.Take(), (Lines{"sectors 4 #0 []"}));
  EXPECT_FALSE(f.comm.IsConnected());
}

TEST(TMComm, AReplySubscribesTheRequestedKindsInTheManagersOrderAndNoOther) {
  TrackFixture f;
  f.Connect();
  // Wishes before a system setup send nothing.
  for (uint32_t type : {5u, 1u, 7u, 3u}) EXPECT_TRUE(f.comm.RequestData(true, type, 9));
  EXPECT_TRUE(f.sender.messages.empty());
  f.comm.SubscribeSystemSetup(1);
  f.sender.Clear();
  f.Subscribed(1);
  EXPECT_EQ(f.sender.Ids(), (Ids{kTmTrackSolutionGroups, kTmSectors, kTmSegmentDiagSettings, kTmSequenceSegments}));
  for (size_t i = 0; i < f.sender.messages.size(); ++i) {
    EXPECT_EQ(f.sender.BodyHex(i), std::string("01000000") + kOpen + kOpen + "ffffffff01") << i;
    EXPECT_EQ(f.sender.messages[i]->GetRequestId(), 0u);
    EXPECT_EQ(f.sender.messages[i]->GetContainerId(), 0u);
    EXPECT_EQ(f.sender.messages[i]->GetDestinationAddress(), kManagerAddress);
  }
  // A switch: the same kinds again for the new system setup, in the order.
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(2);
  EXPECT_EQ(f.sender.Ids(), (Ids{kTmSystemSetupSubscribe}));
  f.sender.Clear();
  f.Subscribed(2);
  EXPECT_EQ(f.sender.Ids(), (Ids{kTmTrackSolutionGroups, kTmSectors, kTmSegmentDiagSettings, kTmSequenceSegments}));
  EXPECT_EQ(f.sender.BodyHex(0), std::string("02000000") + kOpen + kOpen + "ffffffff01");
  // A withdrawn wish: the unsubscribe goes out, and the next reply leaves
  // the kind out.
  f.sender.Clear();
  EXPECT_TRUE(f.comm.RequestData(false, 3, 4));
  ASSERT_EQ(f.sender.Ids(), (Ids{kTmSegmentDiagSettings}));
  EXPECT_EQ(f.sender.BodyHex(0), std::string("02000000") + kOpen + kOpen + "ffffffff00");
  EXPECT_EQ(f.sender.messages[0]->GetRequestId(), 4u);
  // A reply for the subscriptions that stand sends nothing again.
  f.sender.Clear();
  f.Subscribed(2);
  EXPECT_TRUE(f.sender.messages.empty());
  f.comm.SubscribeSystemSetup(3);
  f.Subscribed(3);
  EXPECT_EQ(f.sender.Ids(), (Ids{kTmSystemSetupSubscribe, kTmTrackSolutionGroups, kTmSectors, kTmSequenceSegments}));
}

TEST(TMComm, DataTypesAndRights) {
  TrackFixture f;
  f.Ready();
  EXPECT_TRUE(f.comm.RequestData(true, 0, 0));
  EXPECT_FALSE(f.comm.RequestData(true, 8, 0));
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_FALSE(f.comm.IsAllowed(0, 0));
  EXPECT_FALSE(f.comm.IsAllowed(8, 0));
  EXPECT_FALSE(f.comm.IsDataAvailable(8));
  struct Case {
    uint32_t level;
    bool insert, update, remove;
  };
  for (const Case& c : {Case{89, true, true, false}, Case{90, false, false, false}, Case{49, true, true, true},
                        Case{50, true, true, false}}) {
    f.comm.SetUserLevel(c.level);
    for (uint32_t type = 1; type <= 7; ++type) {
      EXPECT_TRUE(f.comm.IsAllowed(type, 0)) << c.level << " " << type;
      EXPECT_EQ(f.comm.IsAllowed(type, 1), c.insert) << c.level << " " << type;
      EXPECT_EQ(f.comm.IsAllowed(type, 2), c.update) << c.level << " " << type;
      EXPECT_EQ(f.comm.IsAllowed(type, 3), c.remove) << c.level << " " << type;
      EXPECT_FALSE(f.comm.IsAllowed(type, 4)) << c.level << " " << type;
    }
  }
}

// The gates of every kind, at the boundary levels, with their lines.
template <typename K>
void CheckGates(TrackFixture& f, const char* noun, const char* name, bool in_track_solution) {
  SCOPED_TRACE(name);
  TraceCapture trace;
  auto insert = [&](uint32_t id) -> typename K::Modify* {
    if constexpr (K::kInTrackSolution)
      return f.comm.Insert<K>(7, id);
    else
      return f.comm.Insert<K>(id);
  };
  EXPECT_EQ(K::kInTrackSolution, in_track_solution);
  f.comm.SetUserLevel(90);
  EXPECT_EQ(insert(kNoId), nullptr);
  EXPECT_EQ(f.comm.Update<K>(1), nullptr);
  EXPECT_EQ(f.comm.GetModify<K>(&f), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{std::string("[SDK] The user is not allowed to insert ") + noun + ".\n",
                                  std::string("[SDK] The user is not allowed to update ") + noun + ".\n",
                                  std::string("[SDK] The user is not allowed to update ") + noun + ".\n"}));
  trace.Clear();
  f.comm.SetUserLevel(50);
  EXPECT_FALSE(f.comm.Delete<K>(1));
  EXPECT_EQ(trace.Lines(), (Lines{std::string("[SDK] The user is not allowed to delete ") + noun + ".\n"}));
  trace.Clear();
  // Level 89 may insert and update; the container's checks follow.
  f.comm.SetUserLevel(89);
  EXPECT_EQ(insert(5), nullptr);
  EXPECT_EQ(f.comm.Update<K>(5), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{std::string("[SDK] The ") + name + " data is not requested.\n",
                                  std::string("[SDK] The ") + name + " data is not requested.\n"}));
  trace.Clear();
  // With the id all ones the manager gives the id: no data check.
  typename K::Modify* copy = insert(kNoId);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(f.comm.GetModify<K>(copy->GetModifyHandle()), copy);
  EXPECT_EQ(f.comm.GetModify<K>(&f), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{std::string("[SDK] The ") + name + " modify handle is not found.\n"}));
  trace.Clear();
  f.comm.SetUserLevel(49);
  EXPECT_FALSE(f.comm.Delete<K>(5));
  EXPECT_EQ(trace.Lines(), (Lines{std::string("[SDK] The ") + name + " data is not requested.\n"}));
}

TEST(TMComm, EachKindsEditsAreGuardedWithItsLines) {
  TrackFixture f;
  f.Connect();
  {
    TraceCapture trace;
    f.comm.SetUserLevel(10);
    EXPECT_EQ(f.comm.Insert<CTMSegmentKind>(kNoId), nullptr);
    EXPECT_FALSE(f.comm.Delete<CTMSectorKind>(1));
    EXPECT_EQ(f.comm.GetModify<CTMTrackSolutionKind>(&f), nullptr);
    EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 3u);
  }
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  CheckGates<CTMSectorKind>(f, "a sector", "sector", true);
  CheckGates<CTMSegmentKind>(f, "a segment", "segment", false);
  CheckGates<CTMSegmentDiagSettingsKind>(f, "a segment-diag-settings", "segment-diag-settings", false);
  CheckGates<CTMSequenceKind>(f, "a sequence", "sequence", true);
  CheckGates<CTMSequenceSegmentKind>(f, "a sequence-segment", "sequence-segment", true);
  CheckGates<CTMTrackSolutionKind>(f, "a track-solution", "track-solution", false);
  CheckGates<CTMTrackSolutionGroupKind>(f, "a track-solution group", "track-solution group", false);
}

TEST(TMComm, TheContainersChecksWithTheirTypeNames) {
  TrackFixture f;
  f.ReadyWithEverything();
  f.comm.SetUserLevel(10);
  TraceCapture trace;
  EXPECT_EQ(f.comm.Insert<CTMSequenceSegmentKind>(7, 5), nullptr);
  f.Deliver(kTmSequenceSegments, ListOf<CTMSequenceSegment>({5}));
  trace.Clear();
  EXPECT_EQ(f.comm.Insert<CTMSequenceSegmentKind>(7, 5), nullptr);
  EXPECT_EQ(f.comm.Update<CTMSequenceSegmentKind>(6), nullptr);
  EXPECT_FALSE(f.comm.Delete<CTMSequenceSegmentKind>(6));
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The sequence-segment ID '5' is already in use.\n",
                                  "[SDK] The sequence-segment ID '6' is not found.\n",
                                  "[SDK] The sequence-segment ID '6' is not found.\n"}));
  // An insert of a sector names its track solution.
  CTMModifySector* sector = f.comm.Insert<CTMSectorKind>(7, kNoId);
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->GetRecord()->tracksolutionid, 7u);
  EXPECT_EQ(sector->GetRecord()->systemsetupid, 1u);
  EXPECT_EQ(sector->GetRecord()->order, kNoId);
  // A second insert under an id pending already is refused.
  ASSERT_NE(f.comm.Insert<CTMSegmentKind>(kNoId), nullptr);
  f.Deliver(kTmSegments, ListOf<CTMSegment>({}));
  trace.Clear();
  ASSERT_NE(f.comm.Insert<CTMSegmentKind>(12), nullptr);
  EXPECT_EQ(f.comm.Insert<CTMSegmentKind>(12), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The segment ID '12' is already in use.\n"}));
}

TEST(TMComm, UnknownIdsAreLoggedAsNotImplemented) {
  TraceCapture trace;
  TrackFixture f;
  f.Ready();
  f.Deliver(0x130005);
  f.Deliver(0x130022);
  f.Deliver(0x130000);
  EXPECT_EQ(trace.Lines(), (Lines{"Message 0x00130005 not implemented (0x0013 -> 0x0000)!\r\n",
                                  "Message 0x00130022 not implemented (0x0013 -> 0x0000)!\r\n",
                                  "Message 0x00130000 not implemented (0x0013 -> 0x0000)!\r\n"}));
}

TEST(TMComm, AddressChangeAndDisconnect) {
  TrackFixture f;
  f.ReadyWithEverything();
  f.Deliver(kTmSegments, ListOf<CTMSegment>({1}));
  f.observer.Take();
  f.Deliver(kTmAddressChanged);
  EXPECT_EQ(f.observer.Take(), (Lines{"address", "reset", "segments 4 #0 []"}));
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  f.Connect();
  f.Deliver(kTmSegments, ListOf<CTMSegment>({1}));
  f.observer.Take();
  f.sender.Clear();
  f.Deliver(kTmDisconnected);
  EXPECT_EQ(f.observer.Take(), (Lines{"reset", "segments 4 #0 []"}));
  // The notice to the client has no manager as destination.
  ASSERT_EQ(f.sender.Ids(), (Ids{1}));
  EXPECT_EQ(f.sender.messages[0]->GetDestinationService(), 0);
  EXPECT_FALSE(f.comm.IsConnected());
  // The wishes stay: the next reply subscribes them again.
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  f.sender.Clear();
  f.Subscribed(1);
  EXPECT_EQ(f.sender.messages.size(), 7u);
}

TEST(TMComm, ObserversTakeAPlaceOnceAndGetTheDataThatIsThere) {
  TrackFixture f;
  f.ReadyWithEverything();
  f.Deliver(kTmTrackSolutions, ListOf<CTMTrackSolution>({4}));
  f.Deliver(kTmSectors, ListOf<CTMSector>({1, 2}));
  f.Deliver(kTmSegments + 1, ListOf<CTMSegment>({3}));  // inserted only: no data yet
  tm_test::Observer second;
  EXPECT_TRUE(f.comm.AddObserver(&second));
  // Table order: sectors before track solutions.
  EXPECT_EQ(second.Take(), (Lines{"sectors 0 #0 [1 2]", "tracksolutions 0 #0 [4]"}));
  EXPECT_FALSE(f.comm.AddObserver(&second));
  EXPECT_TRUE(second.Take().empty());
  EXPECT_TRUE(f.comm.RemoveObserver(&second));
  EXPECT_FALSE(f.comm.RemoveObserver(&second));
  // Sixteen places, the fixture's observer holds one.
  std::vector<tm_test::Observer> more(16);
  for (size_t i = 0; i < 15; ++i) EXPECT_TRUE(f.comm.AddObserver(&more[i])) << i;
  EXPECT_FALSE(f.comm.AddObserver(&more[15]));
  EXPECT_TRUE(more[15].Take().empty());
  for (size_t i = 0; i < 15; ++i) f.comm.RemoveObserver(&more[i]);
}

TEST(TMComm, EachKindsListsReachItsOwnOperationOnly) {
  for (const KindRow& kind : kKinds) {
    SCOPED_TRACE(kind.word);
    TrackFixture f;
    f.ReadyWithEverything();
    const std::string w = kind.word;
    f.Deliver(kind.base, kind.list({1, 2}), 5);
    f.Deliver(kind.base + 1, kind.list({3}), 6);
    f.Deliver(kind.base + 2, kind.list({1, 9}), 7);  // 9 is not cached
    f.Deliver(kind.base + 3, kind.list({2}), 8);
    EXPECT_EQ(f.observer.Take(), (Lines{w + " 0 #5 [1 2]", w + " 1 #6 [3]", w + " 2 #7 [1]", w + " 3 #8 [2]"}));
    EXPECT_TRUE(f.comm.IsDataAvailable(kind.type));
    // A second all-data list clears what was there first.
    f.Deliver(kind.base, kind.list({4}), 9);
    EXPECT_EQ(f.observer.Take(), (Lines{w + " 4 #0 []", w + " 0 #9 [4]"}));
    // A reset reports the kind cleared once; a reset without data nothing.
    f.comm.Reset(false);
    EXPECT_EQ(f.observer.Take(), (Lines{w + " 4 #0 []"}));
    EXPECT_FALSE(f.comm.IsDataAvailable(kind.type));
    f.comm.Reset(false);
    EXPECT_TRUE(f.observer.Take().empty());
  }
}

TEST(TMComm, TheFlaggedTrackSolutionFollowsUpdatesDeletesAndResets) {
  TrackFixture f;
  f.ReadyWithEverything();
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution(), nullptr);
  f.List(kTmTrackSolutions, 0, "tracksolution", R"([{"id": 4, "flags": 1}, {"id": 9, "flags": 3}])");
  ASSERT_NE(f.comm.GetFlaggedTrackSolution(), nullptr);
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution()->GetId(), 9u);
  f.List(kTmTrackSolutions, 2, "tracksolution", R"([{"id": 9, "flags": 2}])");
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution()->GetId(), 4u);
  f.List(kTmTrackSolutions, 1, "tracksolution", R"([{"id": 5, "flags": 6}, {"id": 6, "flags": 2}])");
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution()->GetId(), 4u);
  f.List(kTmTrackSolutions, 3, "tracksolution", R"([{"id": 4}])");
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution(), nullptr);
  f.List(kTmTrackSolutions, 2, "tracksolution", R"([{"id": 6, "flags": 1}])");
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution()->GetId(), 6u);
  f.comm.Reset(false);
  EXPECT_EQ(f.comm.GetFlaggedTrackSolution(), nullptr);
}

TEST(TMComm, LookupsForgetWhatANotificationChanged) {
  TrackFixture f;
  f.ReadyWithEverything();
  f.Deliver(kTmSequences, ListOf<CTMSequence>({5, 6}));
  f.Deliver(kTmTrackSolutions, ListOf<CTMTrackSolution>({1}));
  CTMSequence* five = f.comm.FindSequence(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(f.comm.FindSequence(5), five);
  EXPECT_EQ(f.comm.FindTrackSolution(1)->GetId(), 1u);
  // Deleted: the cache must not answer with the freed object.
  f.Deliver(kTmSequences + 3, ListOf<CTMSequence>({5}));
  EXPECT_EQ(f.comm.FindSequence(5), nullptr);
  EXPECT_EQ(f.comm.FindSequence(6)->GetId(), 6u);
  f.comm.Reset(false);
  EXPECT_EQ(f.comm.FindSequence(6), nullptr);
  EXPECT_EQ(f.comm.FindTrackSolution(1), nullptr);
  // Sequence segments by track solution and segment: none before all data,
  // then the first that arrived.
  f.Deliver(kTmSequenceSegments + 1, ListOf<CTMSequenceSegment>({1}, [](qbx_sequencesegment_t& r) {
              r.tracksolutionid = 3;
              r.segmentid = 8;
            }));
  EXPECT_EQ(f.comm.FindSequenceSegmentBySegment(3, 8), nullptr);
  auto three_eight = [](qbx_sequencesegment_t& r) {
    r.tracksolutionid = 3;
    r.segmentid = 8;
  };
  f.Deliver(kTmSequenceSegments, ListOf<CTMSequenceSegment>({7, 2}, three_eight));
  // The first that arrived: the inserted one, cached before the list.
  ASSERT_NE(f.comm.FindSequenceSegmentBySegment(3, 8), nullptr);
  EXPECT_EQ(f.comm.FindSequenceSegmentBySegment(3, 8)->GetId(), 1u);
  f.Deliver(kTmSequenceSegments, ListOf<CTMSequenceSegment>({7, 2}, three_eight));
  EXPECT_EQ(f.comm.FindSequenceSegmentBySegment(3, 8)->GetId(), 7u);
  EXPECT_EQ(f.comm.FindSequenceSegmentBySegment(3, 9), nullptr);
}

TEST(TMComm, ACommitSendsTheKindsInTableOrder) {
  TrackFixture f;
  f.ReadyWithEverything();
  f.comm.SetUserLevel(10);
  f.Deliver(kTmSegments, ListOf<CTMSegment>({1, 2}));
  f.Deliver(kTmSectors, ListOf<CTMSector>({3}));
  f.Deliver(kTmTrackSolutionGroups, ListOf<CTMTrackSolutionGroup>({}));
  ASSERT_NE(f.comm.Insert<CTMTrackSolutionGroupKind>(kNoId), nullptr);
  CTMModifySegment* segment = f.comm.Insert<CTMSegmentKind>(kNoId);
  ASSERT_NE(segment, nullptr);
  segment->BitmaskCreate(0, 0, 8, 0);
  ASSERT_TRUE(f.comm.Delete<CTMSegmentKind>(2));
  ASSERT_NE(f.comm.Update<CTMSectorKind>(3), nullptr);
  f.sender.Clear();
  EXPECT_TRUE(f.comm.CommitAll(6));
  EXPECT_EQ(f.sender.Ids(), (Ids{kTmSectors + 2, kTmSegments + 1, kTmSegments + 3, kTmTrackSolutionGroups + 1}));
  for (const auto& m : f.sender.messages) {
    EXPECT_EQ(m->GetRequestId(), 6u);
    EXPECT_EQ(m->GetContainerId(), 0u);
    EXPECT_EQ(m->GetVersion(), kTrackManagerVersion);
  }
  // Count 1, then the copy's whole binary form (setup id and id first).
  CRKBuffer expected(0);
  expected.WriteUInt32(1);
  CTMModifySegment written(1, kNoId);
  written.BitmaskCreate(0, 0, 8, 0);
  WriteObject(expected, written);
  EXPECT_EQ(f.sender.BodyHex(1), am_test::BodyHex(expected));
  // Nothing stays pending; the cache changes only with the manager's lists.
  f.sender.Clear();
  f.comm.CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_EQ(f.comm.Container<CTMSegmentKind>().GetCount(), 2u);
  // A rollback drops what is pending.
  ASSERT_NE(f.comm.Update<CTMSegmentKind>(1), nullptr);
  f.comm.RollbackAll();
  f.comm.CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
}

// An application that unsubscribes a kind from inside its callback frees
// the objects of the list in hand: no later observer may be handed them.
TEST(TMComm, AnObserverThatUnsubscribesInsideItsCallbackSparesTheOthers) {
  for (uint32_t offset : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(offset);
    TrackFixture f;
    f.ReadyWithEverything();
    tm_test::Observer later;
    f.comm.AddObserver(&later);
    f.Deliver(kTmSegments, ListOf<CTMSegment>({1, 2}));
    f.observer.Take();
    later.Take();
    f.observer.ActOnce("segments", offset, [&](uint32_t) { f.comm.RequestData(false, 2, 0); });
    if (offset == 0)
      f.Deliver(kTmSegments, ListOf<CTMSegment>({3, 4}));
    else
      f.Deliver(kTmSegments + offset, ListOf<CTMSegment>({1}));
    Lines events = f.observer.Take();
    ASSERT_FALSE(events.empty());
    // The first observer's call unsubscribed (the cleared report reached it
    // too); the later one got only what was not freed.
    for (const std::string& e : later.Take()) EXPECT_EQ(e.rfind("segments 4 #0 []", 0), 0u) << e;
    EXPECT_EQ(f.comm.Container<CTMSegmentKind>().GetCount(), 0u);
    f.comm.RemoveObserver(&later);
  }
}

}  // namespace
