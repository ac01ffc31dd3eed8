// Hit groups through the event data: the request, lists and single groups
// from the fake appliance's encoder with their packed hits, the hit
// accessors, written back as the manager sends them, copies, resets, and
// counts the body cannot hold (dropped whole, the kept list stays).
#include "managers/decoder/hit_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/decoder/decoder_event_data_test_peer.h"
#include "managers/decoder/decoder_events_fixture.h"
#include "managers/decoder/hit_group_test_peer.h"
#include "support/trace_capture.h"

namespace {

using dm_test::EventsPythonBodies;
using dm_test::LiveEvents;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// Takes one delivered list through the getters, the writer, copies, a single group and a reset.
// bodies[0] is a list of two groups, bodies[1] the first of them encoded alone, bodies[2] an empty
// list and bodies[3] a single group without hits. The steps build on each other: later checks
// expect the list that earlier deliveries left behind.
TEST(HitGroups, ListsAndSingleGroupsWithTheirHits) {
  std::vector<std::vector<uint8_t>> bodies = EventsPythonBodies(
      "hits = [dict(first=0x8001, second=-200, raw='0102403c0801'), dict(first=2, second=5, raw='000000000000'),\n"
      "        dict(first=3, second=0x7FFF, raw='ffffffffffff')]\n"
      "groups = [dict(leading=4, word1=5, word2=6, value1=-7, value2=8, half1=9, half2=10, hits=hits),\n"
      "          dict(leading=11)]\n"
      "print(de.hit_groups_body(groups).hex())\n"
      "print(de.hit_group(groups[0]).hex())\n"
      "print(de.hit_groups_body([]).hex())\n"
      "print(de.hit_group(dict(leading=12)).hex())\n");
  ASSERT_EQ(bodies.size(), 4u);
  LiveEvents f;
  f.Deliver(kDmHitGroups, bodies[0], 6);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"hitgroups 0 #6 [4 11]"}));
  // GetHitGroupHead also sets the position GetHitGroupNext continues from below. The container
  // owns the group, so the pointer is dead once the empty list further down replaces this one.
  CHitGroup* group = f.events->GetHitGroupHead();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(CHitGroupTestPeer::GetWord1(*group), 5u);
  EXPECT_EQ(CHitGroupTestPeer::GetWord2(*group), 6u);
  EXPECT_EQ(CHitGroupTestPeer::GetValue1(*group), -7);
  EXPECT_EQ(CHitGroupTestPeer::GetValue2(*group), 8);
  EXPECT_EQ(CHitGroupTestPeer::GetHalfWord1(*group), 9);
  EXPECT_EQ(CHitGroupTestPeer::GetHalfWord2(*group), 10);
  ASSERT_EQ(CHitGroupTestPeer::GetHitCount(*group), 3u);
  // 36 fixed bytes plus three hits of 10 bytes each.
  EXPECT_EQ(group->GetSerializedSize(), 66u);
  const CHit& hit = *group->GetHits()[0];
  EXPECT_EQ(CHitTestPeer::GetFirstValue(hit), 0x8001);
  // 0x8001 is 32769 unsigned, and 32769 - 65536 = -32767.
  EXPECT_EQ(hit.GetSignedValue(), -32767);
  EXPECT_DOUBLE_EQ(hit.GetValue(), -2.0);  // 0xFF38
  // Byte 6 0x40 and byte 7 0x3C: the number (4 << 2) | 1, bits 2 and 3.
  EXPECT_EQ(hit.GetNumber(), 17u);
  EXPECT_TRUE(hit.GetByte7Bit2());
  EXPECT_TRUE(hit.GetByte7Bit3());
  // 0x40 & 0x3F is 0: the one bit set in byte 6 belongs to GetNumber.
  EXPECT_FALSE(hit.HasByte6Bits());
  EXPECT_TRUE(hit.GetByte9Bit0());
  EXPECT_EQ(hit.GetRaw()[0], 1);
  EXPECT_FALSE(group->GetHits()[1]->GetByte7Bit2());
  EXPECT_TRUE(group->GetHits()[2]->HasByte6Bits());
  EXPECT_DOUBLE_EQ(group->GetHits()[2]->GetValue(), 327.67);
  CRKBuffer out(0);
  WriteObject(out, *group);
  // A group read out of the list must write the same bytes as the encoder's body for that group
  // alone. This includes the leading word, which SerializeBinary writes but does not read.
  EXPECT_EQ(am_test::BodyHex(out), am_test::Hex(bodies[1].data(), bodies[1].size()));
  EXPECT_EQ(CHitGroupTestPeer::GetHitCount(*f.events->GetHitGroupNext()), 0u);
  EXPECT_EQ(f.events->GetHitGroupNext(), nullptr);

  // A copy holds hits of its own.
  CHitGroup copy;
  // Assignment fills the first copy and the copy constructor the second, so the checks on the
  // second cover both paths.
  copy = *group;
  CHitGroup again(copy);
  EXPECT_EQ(CHitGroupTestPeer::GetHitCount(again), 3u);
  EXPECT_NE(again.GetHits()[0], group->GetHits()[0]);
  EXPECT_EQ(CHitTestPeer::GetFirstValue(*again.GetHits()[2]), 3);

  // A single group is handed on and not kept.
  f.Deliver(kDmHitGroup, bodies[3], 2);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"hitgroups 1 #2 [12]"}));
  EXPECT_EQ(CDMEventDataTestPeer::GetHitGroupContainer(*f.events).GetCount(), 2u);
  // An empty list empties the kept one.
  f.Deliver(kDmHitGroups, bodies[2]);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"hitgroups 0 #0 []"}));
  EXPECT_EQ(f.events->GetHitGroupHead(), nullptr);
  // A reset deletes what is kept without a report.
  f.Deliver(kDmHitGroups, bodies[0]);
  // Drops the report of the delivery just made, so the last check sees only what Reset itself
  // would report.
  f.observer.Clear();
  f.events->Reset(false);
  EXPECT_EQ(CDMEventDataTestPeer::GetHitGroupContainer(*f.events).GetCount(), 0u);
  EXPECT_TRUE(f.observer.lists.empty());
}

// Each damaged body must cost exactly one trace line, with no report and no change to the kept
// list. The good body is 50 bytes: a group count of 4, then 36 for the group and 10 for its hit.
// The hit count thus sits at offset 36, after the group count, the leading word and 28 bytes of
// fields.
TEST(HitGroups, CountsTheBodyCannotHold) {
  TraceCapture trace;
  std::vector<std::vector<uint8_t>> bodies = EventsPythonBodies(
      "good = de.hit_groups_body([dict(leading=1, hits=[dict()])])\n"
      "print(good.hex())\n"
      "bad = bytearray(good)\n"
      "bad[36:40] = struct.pack('<I', 0x20000000)\n"  // hits beyond the body
      "print(bytes(bad).hex())\n"
      "print((struct.pack('<I', 0xFFFFFFFF) + good[4:]).hex())\n"
      "print(good[:-1].hex())\n"
      "print(de.hit_group(dict(leading=2))[:-1].hex())\n");
  LiveEvents f;
  f.Deliver(kDmHitGroups, bodies[0]);
  f.observer.Clear();
  // Body 1 claims 0x20000000 hits with 10 bytes left, body 2 claims 0xFFFFFFFF groups, body 3 has
  // 9 bytes for its one hit, and body 4 ends inside the hit count of a single group.
  for (size_t i = 1; i < 5; ++i) {
    trace.Clear();
    uint32_t id = i == 4 ? kDmHitGroup : kDmHitGroups;
    f.Deliver(id, bodies[i]);
    char line[96];
    snprintf(line, sizeof(line), "[SDK] Message 0x%08X is shorter than its fields; dropped.\n", id);
    EXPECT_EQ(trace.Lines(), (Lines{line})) << i;
  }
  EXPECT_TRUE(f.observer.lists.empty());
  ASSERT_EQ(CDMEventDataTestPeer::GetHitGroupContainer(*f.events).GetCount(), 1u);
  // Leading word 1 comes from the good body, so the group kept before the loop is still there.
  EXPECT_EQ(CHitGroupTestPeer::GetLeadingWord(*f.events->GetHitGroupHead()), 1u);
}

// The request id travels in the message's own field, not in the body. The body's numbers are
// little-endian: 5 fills eight bytes as 05 00 and so on, and 0x01020304 ends it as 04 03 02 01.
TEST(HitGroups, Request) {
  LiveEvents f;
  f.events->RequestHitGroups(5, kOpenTime, 0x01020304, 9);
  ASSERT_EQ(f.fixture.sender.Ids(), (Ids{kDmHitGroups}));
  const CMessage& m = *f.fixture.sender.messages[0];
  EXPECT_EQ(m.GetRequestId(), 9u);
  EXPECT_EQ(m.GetContainerId(), f.events->GetEventDataId());
  EXPECT_EQ(m.GetDestinationAddress(), dm_test::kManagerAddress);
  EXPECT_EQ(f.fixture.sender.BodyHex(0),
            std::string("01000000") + "0500000000000000" + dm_test::kOpenHex + "ffffffff" + "01" + "04030201");
  // The appliance's parser must find the same value in the body: 0x01020304 is 16909060 in
  // decimal.
  EXPECT_EQ(dm_test::EventsPython("print(de.parse_extra_request(bytes.fromhex(sys.stdin.read()))['value'])",
                                  f.fixture.sender.BodyHex(0)),
            "16909060");
  CHitGroupContainer unsent(&f.observer);
  unsent.Request(1, 2, 3, 4, 5, 6);  // no sender: nothing
}

}  // namespace
