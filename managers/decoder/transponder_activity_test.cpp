// Transponder activities through the event data: the requests (refused
// without a system setup), lists from the fake appliance's encoder, the
// validity window (the largest value leaves a side open), the JSON writer,
// and a count the body cannot hold.
#include "managers/decoder/transponder_activity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/decoder/decoder_event_data_test_peer.h"
#include "managers/decoder/decoder_events_fixture.h"
#include "managers/decoder/transponder_activity_test_peer.h"
#include "support/trace_capture.h"

namespace {

using am_test::ToJson;
using dm_test::EventsPythonBodies;
using dm_test::LiveEvents;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// The deliveries build on each other: two records are kept first, so the oversized count has
// something to leave untouched, and the empty list then has something to clear.
TEST(TransponderActivities, RequestsAndLists) {
  TraceCapture trace;
  // The third body swaps the leading count of a one-record list for 3, which claims 144 bytes
  // where 48 follow.
  std::vector<std::vector<uint8_t>> bodies = EventsPythonBodies(
      "print(de.activities_body([de.activity(systemsetupid=1, id=4, day=19000, transponderid=77, utcbegintime=10,\n"
      "                                      utcendtime=20, begintimeofday=30, endtimeofday=40),\n"
      "                          de.activity(id=5)]).hex())\n"
      "print(de.activities_body([]).hex())\n"
      "print((struct.pack('<I', 3) + de.activities_body([de.activity()])[4:]).hex())\n");
  ASSERT_EQ(bodies.size(), 3u);
  LiveEvents f;
  EXPECT_TRUE(f.events->RequestTransponderActivities(3));
  EXPECT_TRUE(f.events->RequestTransponderActivity(0x11, 4));
  ASSERT_EQ(f.fixture.sender.Ids(), (Ids{kDmTransponderActivities, kDmTransponderActivities}));
  // Both requests share this prefix and differ in the last u32: all ones when every transponder is
  // asked for, 0x11 in little-endian order when one is named.
  std::string window = std::string("01000000") + dm_test::kOpenHex + dm_test::kOpenHex + "ffffffff" + "01";
  EXPECT_EQ(f.fixture.sender.BodyHex(0), window + "ffffffff");
  EXPECT_EQ(f.fixture.sender.BodyHex(1), window + "11000000");
  EXPECT_EQ(f.fixture.sender.messages[1]->GetRequestId(), 4u);
  EXPECT_EQ(f.fixture.sender.messages[1]->GetContainerId(), f.events->GetEventDataId());

  f.Deliver(kDmTransponderActivities, bodies[0], 3);
  // The number after # is the request id given to Deliver, and the brackets hold the record ids in
  // list order.
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"activities 0 #3 [4 5]"}));
  // Head also sets the position from which the Next calls below go on, so their order matters:
  // record 5, then null at the end.
  CTransponderActivity* a = f.events->GetTransponderActivityHead();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CTransponderActivityTestPeer::GetDay(*a), 19000u);
  EXPECT_EQ(a->GetTransponderId(), 77u);
  EXPECT_EQ(a->GetUtcBeginTime(), 10);
  EXPECT_EQ(a->GetEndTimeOfDay(), 40);
  CRKBuffer out(0);
  WriteObject(out, *a);
  // Skipping the 4-byte count leaves the first entry; writing the record must give back the same
  // 48 bytes, ids included.
  EXPECT_EQ(am_test::BodyHex(out), am_test::Hex(bodies[0].data() + 4, 48));
  EXPECT_EQ(f.events->GetTransponderActivityNext()->GetId(), 5u);
  EXPECT_EQ(f.events->GetTransponderActivityNext(), nullptr);
  // A count beyond the body: dropped, the kept list stays.
  f.Deliver(kDmTransponderActivities, bodies[2]);
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] Message 0x00030006 is shorter than its fields; dropped.\n"}));
  // Still the two records of the first delivery.
  EXPECT_EQ(CDMEventDataTestPeer::GetTransponderActivityContainer(*f.events).GetCount(), 2u);
  f.Deliver(kDmTransponderActivities, bodies[1]);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"activities 0 #0 []"}));
  EXPECT_EQ(f.events->GetTransponderActivityHead(), nullptr);

  // Without a system setup: refused with the line, nothing sent.
  f.fixture.sender.Clear();
  // The trace still holds the line of the dropped message, which would break the exact comparison
  // below.
  trace.Clear();
  f.events->Reset(false);
  EXPECT_FALSE(f.events->RequestTransponderActivities(0));
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] Not subscribed to a system-setup.\n"}));
  EXPECT_TRUE(f.fixture.sender.messages.empty());
}

// The closed window is probed one step outside and exactly on each end: 9 and 21 fail, 10 and 20
// pass. The half-open rows show that one open side does not loosen the other. The INT64_MIN rows
// would fail if an open begin were compared as an ordinary number.
TEST(TransponderActivities, ValidityWindow) {
  struct Case {
    int64_t begin, end, at;
    bool valid;
  } cases[] = {
      // A record without times is valid at every time.
      {kOpenTime, kOpenTime, INT64_MIN, true},
      {kOpenTime, kOpenTime, 0, true},
      {kOpenTime, kOpenTime, kOpenTime, true},
      {10, 20, 9, false},
      {10, 20, 10, true},
      {10, 20, 20, true},
      {10, 20, 21, false},
      {10, kOpenTime, 9, false},
      {10, kOpenTime, kOpenTime, true},
      {kOpenTime, 20, INT64_MIN, true},
      {kOpenTime, 20, 21, false},
  };
  for (const Case& c : cases) {
    CTransponderActivity a(1, 1);
    // The time-of-day fields keep their defaults, as IsValidAt looks at the UTC pair alone.
    a.MutableRecord().utcbegintime = c.begin;
    a.MutableRecord().utcendtime = c.end;
    EXPECT_EQ(a.IsValidAt(c.at), c.valid) << c.begin << " " << c.end << " " << c.at;
  }
}

TEST(TransponderActivities, JsonWriterOnly) {
  CTransponderActivity a(2, 3);
  a.MutableRecord().utcbegintime = -5;
  // Sorting the items keeps the expected text independent of the order in which the writer emits
  // its fields.
  std::string script = "for line in sys.stdin:\n    print(sorted(json.loads(line).items()))\n";
  // 0x10 is the bit shared by both begin times, so one bit gives two fields; 0x3F sets all six
  // bits and gives eight.
  std::string input = ToJson(a, 0x10) + "\n" + ToJson(a, 0x3F) + "\n";
  Lines lines = SplitLines(dm_test::Python(script, input));
  ASSERT_EQ(lines.size(), 2u);
  // An unset time is written out as its default, INT64_MAX, rather than left out, and numbers of
  // both widths appear as JSON strings.
  EXPECT_EQ(lines[0], "[('begintimeofday', '9223372036854775807'), ('utcbegintime', '-5')]");
  EXPECT_EQ(lines[1],
            "[('begintimeofday', '9223372036854775807'), ('day', '4294967295'), "
            "('endtimeofday', '9223372036854775807'), ('id', '3'), ('systemsetupid', '2'), "
            "('transponderid', '4294967295'), ('utcbegintime', '-5'), ('utcendtime', '9223372036854775807')]");
  // Starts with ids unlike those in the text, so a reader that took anything over would show: the
  // id would become 3 and the begin time -5. Parsing still succeeds, because the record ignores a
  // read instead of failing it.
  CTransponderActivity back(0, 0);
  ASSERT_TRUE(am_test::FromJson(back, ToJson(a, 0x3F)));
  EXPECT_EQ(back.GetId(), 0u);
  EXPECT_EQ(back.GetUtcBeginTime(), kOpenTime);
}

}  // namespace
