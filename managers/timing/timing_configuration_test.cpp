// Timing configurations: defaults, the two id sets (stored ascending and
// once, walks, the membership memo through edits, empty sets), their binary
// and JSON forms against the fake's encoder, a count that runs past the
// body, and the track-solution id as the key of every container operation.
#include "managers/timing/timing_configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/timing/timing_comm_fixture.h"
#include "support/trace_capture.h"

namespace {

using ti_test::Python;
using ti_test::TimingFixture;
using Ids = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

Ids LapCounterWalk(CTITimingConfiguration& c) {
  Ids ids;
  for (uint32_t id = c.GetFirstLapCounterLoopId(); id != kNoId; id = c.GetNextLapCounterLoopId()) ids.push_back(id);
  return ids;
}
Ids PitWalk(CTITimingConfiguration& c) {
  Ids ids;
  for (uint32_t id = c.GetFirstPitSequenceId(); id != kNoId; id = c.GetNextPitSequenceId()) ids.push_back(id);
  return ids;
}

TEST(TimingConfiguration, ANewConfigurationHasItsDefaults) {
  CTITimingConfiguration c(4, 9);
  EXPECT_EQ(c.GetSystemSetupId(), 4u);
  EXPECT_EQ(c.GetTrackSolutionId(), 9u);
  EXPECT_EQ(c.GetId(), 9u);
  EXPECT_EQ(c.GetRecord()->flags, 3u);
  EXPECT_EQ(c.GetSessionTimeout(), 300);
  EXPECT_EQ(c.GetSessionHoldOff(), 120);
  EXPECT_EQ(c.GetDatabaseId(), kNoId);
  EXPECT_EQ(c.GetUtcBeginTime(), INT64_MAX);
  EXPECT_EQ(c.GetUtcEndTime(), INT64_MAX);
  EXPECT_EQ(c.GetFirstLapCounterLoopId(), kNoId);
  EXPECT_EQ(c.GetNextLapCounterLoopId(), kNoId);
  EXPECT_EQ(c.GetFirstPitSequenceId(), kNoId);
  EXPECT_FALSE(c.IsLapCounterLoop(5));
  EXPECT_FALSE(c.IsPitSequence(kNoId));
  EXPECT_STREQ(c.GetTypeName(), "timingconfiguration");
}

TEST(TimingConfiguration, IdSetsAreAscendingOnceWithWalksAndAMemoThatFollowsEdits) {
  CTIModifyTimingConfiguration c;
  EXPECT_FALSE(c.IsLapCounterLoop(5));
  c.AddLapCounterLoopId(5);
  EXPECT_TRUE(c.IsLapCounterLoop(5));  // the memo of the empty set is forgotten
  for (uint32_t id : {9u, 1u, 5u, 7u, kNoId}) c.AddLapCounterLoopId(id);
  EXPECT_EQ(LapCounterWalk(c), (Ids{1, 5, 7, 9}));  // all ones is an id too, but ends a walk
  EXPECT_EQ(c.GetLapCounterLoopIds().GetIds(), (Ids{1, 5, 7, 9, kNoId}));
  EXPECT_TRUE(c.IsLapCounterLoop(kNoId));
  EXPECT_FALSE(c.IsPitSequence(5));  // the other set has its own

  // A walk goes on over ids added meanwhile and ends when its id goes.
  EXPECT_EQ(c.GetFirstLapCounterLoopId(), 1u);
  c.AddLapCounterLoopId(3);
  c.AddLapCounterLoopId(0);
  EXPECT_EQ(c.GetNextLapCounterLoopId(), 3u);
  c.RemoveLapCounterLoopId(3);
  EXPECT_EQ(c.GetNextLapCounterLoopId(), kNoId);
  EXPECT_EQ(c.GetNextLapCounterLoopId(), kNoId);
  EXPECT_EQ(c.GetFirstLapCounterLoopId(), 0u);
  c.RemoveLapCounterLoopId(77);  // not there: nothing
  EXPECT_EQ(c.GetNextLapCounterLoopId(), 1u);
  EXPECT_TRUE(c.IsLapCounterLoop(9));
  c.RemoveLapCounterLoopId(9);
  EXPECT_FALSE(c.IsLapCounterLoop(9));
  // After the last id, all ones, and again.
  EXPECT_EQ(c.GetFirstLapCounterLoopId(), 0u);
  for (int i = 0; i < 3; ++i) c.GetNextLapCounterLoopId();
  EXPECT_EQ(c.GetNextLapCounterLoopId(), kNoId);
  EXPECT_EQ(c.GetNextLapCounterLoopId(), kNoId);

  c.AddPitSequenceId(4);
  EXPECT_EQ(PitWalk(c), (Ids{4}));
  c.ClearLapCounterLoopIds();
  EXPECT_FALSE(c.IsLapCounterLoop(1));
  EXPECT_EQ(PitWalk(c), (Ids{4}));
  EXPECT_TRUE(c.IsPitSequence(4));
  c.GetFirstPitSequenceId();
  c.ClearIdSets();
  EXPECT_EQ(c.GetNextPitSequenceId(), kNoId);
  EXPECT_FALSE(c.IsPitSequence(4));

  // An assignment copies both sets and starts their walks and memos anew.
  CTIModifyTimingConfiguration source;
  source.AddLapCounterLoopId(2);
  source.AddPitSequenceId(8);
  c.AddLapCounterLoopId(6);
  EXPECT_FALSE(c.IsLapCounterLoop(2));
  c = static_cast<const CTITimingConfiguration&>(source);
  EXPECT_TRUE(c.IsLapCounterLoop(2));
  EXPECT_EQ(LapCounterWalk(c), (Ids{2}));
  EXPECT_EQ(PitWalk(c), (Ids{8}));
}

// The fake writes the sets as given; the library reads them ascending and
// once, and writes them back so.
TEST(TimingConfiguration, ReceivedSetsFromTheFake) {
  std::string hex = ti_test::EncodeList(
      "timing_configuration",
      R"([{"systemsetupid": 1, "tracksolutionid": 6, "lapcounterloopids": [7, 3, 7], "pitsequenceids": []},
          {"systemsetupid": 1, "tracksolutionid": 8, "lapcounterloopids": [], "pitsequenceids": [5]}])");
  TimingFixture f;
  f.Ready();
  f.List(kTiTimingConfigurations, hex);
  CTITimingConfiguration* six = f.comm.Find<CTITimingConfigurationKind>(6);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(LapCounterWalk(*six), (Ids{3, 7}));
  EXPECT_EQ(PitWalk(*six), Ids{});
  EXPECT_TRUE(six->IsLapCounterLoop(3));
  EXPECT_FALSE(six->IsLapCounterLoop(5));

  f.comm.SetUserLevel(10);
  ASSERT_NE(f.comm.Update<CTITimingConfigurationKind>(6), nullptr);
  f.comm.CommitAll(0);
  ASSERT_EQ(f.sender.Ids(), std::vector<uint32_t>{kTiTimingConfigurations + 2});
  EXPECT_EQ(Python("(o,) = tm.KINDS['timing_configuration'].parse_list(bytes.fromhex(sys.stdin.read()))\n"
                   "print(o['key'], o['lapcounterloopids'], o['pitsequenceids'])\n",
                   f.sender.BodyHex(0)),
            "6 [3, 7] []");
  // Written back: count 2, then 3 and 7; the empty set is a zero count.
  EXPECT_EQ(f.sender.BodyHex(0).substr(f.sender.BodyHex(0).size() - 32), "02000000030000000700000000000000");

  // JSON: flags and the sets only with 0x10; an empty set is four zero bytes.
  CTITimingConfiguration* eight = f.comm.Find<CTITimingConfigurationKind>(8);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(am_test::ToJson(*eight, 0x3), R"({"systemsetupid":"1","tracksolutionid":"8"})");
  EXPECT_EQ(Python("j = json.loads(sys.stdin.read())\n"
                   "print(sorted(j), base64.b64decode(j['lapcounterloopids']).hex(), "
                   "base64.b64decode(j['pitsequenceids']).hex())\n",
                   am_test::ToJson(*eight, 0x10)),
            "['databaseid', 'flags', 'lapcounterloopids', 'pitsequenceids', 'userdata', 'utcbegintime', "
            "'utcendtime'] 00000000 0100000005000000");
}

TEST(TimingConfiguration, JsonChangesNothingButTheKey) {
  CTIModifyTimingConfiguration c;
  c.AddLapCounterLoopId(1);
  ASSERT_TRUE(am_test::FromJson(c, R"({"sessiontimeout":"60","sessionholdoff":"5","flags":"0","systemsetupid":"9",)"
                                   R"("tracksolutionid":"12","lapcounterloopids":"AAAAAA==","databaseid":"3"})"));
  EXPECT_EQ(c.GetSessionTimeout(), 300);
  EXPECT_EQ(c.GetSessionHoldOff(), 120);
  EXPECT_EQ(c.GetRecord()->flags, 3u);
  EXPECT_EQ(c.GetRecord()->systemsetupid, kNoId);
  EXPECT_EQ(c.GetTrackSolutionId(), 12u);
  EXPECT_EQ(c.GetDatabaseId(), kNoId);
  EXPECT_TRUE(c.IsLapCounterLoop(1));
}

// An id-set count the bytes left cannot hold drops the whole list before
// anything is allocated for it; what was cached stays.
TEST(TimingConfiguration, ACountPastTheBodyDropsTheList) {
  TraceCapture trace;
  TimingFixture f;
  f.Ready();
  f.List(kTiTimingConfigurations,
         ti_test::EncodeList("timing_configuration", R"([{"tracksolutionid": 1, "lapcounterloopids": [4]}])"));
  ASSERT_EQ(f.comm.Container<CTITimingConfigurationKind>().GetCount(), 1u);
  f.observer.Take();
  for (const char* knobs : {R"("lapcounterloopids_count": 1073741824)", R"("lapcounterloopids_count": 3)",
                            R"("pitsequenceids_count": 4294967295)", R"("pitsequenceids_count": 2)"}) {
    trace.Clear();
    std::string objects = std::string(R"([{"tracksolutionid": 2, "lapcounterloopids": [1, 2], "pitsequenceids": [3]},
                                          {"tracksolutionid": 3, )") +
                          knobs + "}]";
    for (uint32_t change : {0u, 1u, 2u}) {
      f.List(kTiTimingConfigurations + change, ti_test::EncodeList("timing_configuration", objects));
      const std::string line = "[SDK] The timing-configuration list of message 0x0014010" + std::to_string(change) +
                               " runs past the end of its body; dropped.\n";
      EXPECT_EQ(trace.Count(line), 1u) << knobs;
    }
    EXPECT_EQ(f.comm.Container<CTITimingConfigurationKind>().GetCount(), 1u) << knobs;
    EXPECT_EQ(f.comm.Find<CTITimingConfigurationKind>(2), nullptr);
  }
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_TRUE(f.comm.Find<CTITimingConfigurationKind>(1)->IsLapCounterLoop(4));
}

// The key of the id map, find, update, delete and the in-use test is the
// track-solution id; inserts are always checked, also with all ones.
TEST(TimingConfiguration, TheTrackSolutionIdIsTheKey) {
  TraceCapture trace;
  TimingFixture f;
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  f.comm.SetUserLevel(10);
  // Not requested yet: the insert with all ones is checked all the same.
  EXPECT_EQ(f.comm.Insert<CTITimingConfigurationKind>(kNoId), nullptr);
  EXPECT_EQ(trace.Lines(), Lines{"[SDK] The timing-configuration data is not requested.\n"});
  EXPECT_NE(f.comm.Insert<CTIEventKind>(kNoId), nullptr);  // other kinds skip the checks
  f.comm.RequestData(true, CTITimingConfigurationKind::kDataType, 0);
  trace.Clear();
  EXPECT_EQ(f.comm.Insert<CTITimingConfigurationKind>(kNoId), nullptr);
  EXPECT_EQ(trace.Lines(), Lines{"[SDK] The timing-configuration data is not yet available.\n"});

  f.List(kTiTimingConfigurations,
         ti_test::EncodeList("timing_configuration", R"([{"systemsetupid": 1, "tracksolutionid": 40}])"));
  trace.Clear();
  EXPECT_EQ(f.comm.Insert<CTITimingConfigurationKind>(40), nullptr);
  CTIModifyTimingConfiguration* fresh = f.comm.Insert<CTITimingConfigurationKind>(41);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetTrackSolutionId(), 41u);
  EXPECT_EQ(fresh->GetSystemSetupId(), 1u);
  EXPECT_EQ(f.comm.Insert<CTITimingConfigurationKind>(41), nullptr);  // pending already
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The timing-configuration ID '40' is already in use.\n",
                                  "[SDK] The timing-configuration ID '41' is already in use.\n"}));
  EXPECT_NE(f.comm.Update<CTITimingConfigurationKind>(40), nullptr);
  EXPECT_TRUE(f.comm.Delete<CTITimingConfigurationKind>(40));
  trace.Clear();
  EXPECT_EQ(f.comm.Update<CTITimingConfigurationKind>(41), nullptr);
  EXPECT_EQ(trace.Lines(), Lines{"[SDK] The timing-configuration ID '41' is not found.\n"});
  EXPECT_EQ(f.comm.GetModify<CTITimingConfigurationKind>(fresh->GetModifyHandle()), fresh);

  // A deleted list removes the configuration by its track solution.
  f.List(kTiTimingConfigurations + 3,
         ti_test::EncodeList("timing_configuration", R"([{"systemsetupid": 1, "tracksolutionid": 40}])"));
  EXPECT_EQ(f.comm.Find<CTITimingConfigurationKind>(40), nullptr);
  EXPECT_EQ(f.comm.Container<CTITimingConfigurationKind>().GetCount(), 0u);
}

// Of two cached under the same track solution the walk finds the older,
// the id map the newer; the application's walk keeps its place.
TEST(TimingConfiguration, FindByTrackSolutionIdWalksTheCache) {
  TimingFixture f;
  f.Ready();
  CTimingConfigurationContainer& container = f.comm.Container<CTITimingConfigurationKind>();
  EXPECT_EQ(container.FindByTrackSolutionId(5), nullptr);
  f.List(kTiTimingConfigurations, ti_test::EncodeList("timing_configuration",
                                                      R"([{"tracksolutionid": 4}, {"tracksolutionid": 5,
                                                          "sessiontimeout": 10}])"));
  f.List(kTiTimingConfigurations + 1,
         ti_test::EncodeList("timing_configuration", R"([{"tracksolutionid": 5, "sessiontimeout": 20}])"));
  ASSERT_EQ(container.GetCount(), 3u);
  EXPECT_EQ(container.GetHead()->GetTrackSolutionId(), 4u);
  EXPECT_EQ(container.FindByTrackSolutionId(5)->GetSessionTimeout(), 10);
  EXPECT_EQ(container.Find(5)->GetSessionTimeout(), 20);
  EXPECT_EQ(container.FindByTrackSolutionId(6), nullptr);
  EXPECT_EQ(container.GetNext()->GetSessionTimeout(), 10);
}

}  // namespace
