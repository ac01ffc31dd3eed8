// The track records against the fake appliance's encoders and decoders
// (tests/fake_appliance/track_manager.py), Python's json and the bitmask
// reference of tests/reference/records.py: defaults, binary form, short and
// lying bodies, the parameter (JSON) form with each kind's reader, user
// data, the segment bitmask and the sector's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "managers/track/track_containers.h"
#include "managers/track/track_test_support.h"
#include "support/python_reference.h"

namespace {

using tm_test::Hex;
using tm_test::Python;
using tm_test::Unhex;

template <typename TObject, typename TModify>
struct Kind {
  using Object = TObject;
  using Modify = TModify;
};
using Sector = Kind<CTMSector, CTMModifySector>;
using Segment = Kind<CTMSegment, CTMModifySegment>;
using DiagSettings = Kind<CTMSegmentDiagSettings, CTMModifySegmentDiagSettings>;
using Sequence = Kind<CTMSequence, CTMModifySequence>;
using SequenceSegment = Kind<CTMSequenceSegment, CTMModifySequenceSegment>;
using TrackSolution = Kind<CTMTrackSolution, CTMModifyTrackSolution>;
using Group = Kind<CTMTrackSolutionGroup, CTMModifyTrackSolutionGroup>;

// The fake's name of a kind: the object's own type name.
template <typename K>
std::string FakeName() {
  return typename K::Object(0, 0).GetTypeName();
}

template <typename K>
std::string RecordHex(const typename K::Object& o) {
  return Hex(reinterpret_cast<const uint8_t*>(o.GetRecord()), sizeof(*o.GetRecord()));
}

// Reads one entry of a list body (after its count) into a new object.
template <typename K>
std::unique_ptr<typename K::Object> ReadEntry(CRKBuffer& b) {
  uint32_t system_setup_id = 0, id = 0;
  b.ReadUInt32(system_setup_id).ReadUInt32(id);
  std::unique_ptr<typename K::Object> o(new typename K::Object(system_setup_id, id));
  o->SerializeBinary(b, true);
  return o;
}

void Fill(CRKBuffer& b, const std::vector<uint8_t>& bytes) { am_test::Fill(b, bytes, kTrackManagerVersion); }

// A Python function objects(kind): three objects of the kind with every
// field at random values (texts, reserved bytes, the tail, user data and,
// for segments, bitmask bytes), the same at every call.
const char* kRandomObjects = R"(
import random
def objects(name):
    g = random.Random(name)
    kind = tm.KINDS[name]
    def value(f):
        if f.kind == "number":
            bits = 8 * struct.calcsize("<" + f.code)
            v = g.choice([0, (1 << bits) - 1, g.getrandbits(bits), 1 << (bits - 1), 5])
            return v - (1 << bits) if f.code.islower() and v >> (bits - 1) else v
        if f.kind == "text":
            return "".join(chr(g.randint(32, 126)) for _ in range(g.randint(0, f.size - 1)))
        return bytes(g.getrandbits(8) for _ in range(f.size)).hex()
    out = []
    for i in range(3):
        o = {f.name: value(f) for f in kind.fields}
        o["systemsetupid"], o["id"] = 1 + i, 100 + i
        o.update(databaseid=g.getrandbits(32), utcbegintime=g.getrandbits(63) - (1 << 62),
                 utcendtime=g.choice([(1 << 63) - 1, g.getrandbits(40)]),
                 userdata={"k%d" % j: "v" * j for j in range(i)})
        if kind.bitmask:
            o["bitmask"] = bytes(g.getrandbits(8) for _ in range(g.choice([0, 1, 7, 40]))).hex()
        out.append(tm.make(name, **o))
    return out
)";

template <typename K>
class TrackRecords : public ::testing::Test {};
using Kinds = ::testing::Types<Sector, Segment, DiagSettings, Sequence, SequenceSegment, TrackSolution, Group>;
TYPED_TEST_SUITE(TrackRecords, Kinds);

TYPED_TEST(TrackRecords, ANewObjectIsTheFakesDefault) {
  using K = TypeParam;
  typename K::Object o(1, 5);
  const std::string kind = FakeName<K>();
  EXPECT_EQ(RecordHex<K>(o), Python("print(tm.KINDS['" + kind + "'].record_bytes(tm.make('" + kind +
                                    "', id=5, systemsetupid=1)).hex())"));
  EXPECT_EQ(o.GetDatabaseId(), 0u);
  EXPECT_EQ(o.GetUtcBeginTime(), INT64_MAX);
  EXPECT_EQ(o.GetUtcEndTime(), INT64_MAX);
  EXPECT_EQ(o.GetUserDataSet().Count(), 0u);
  // An empty copy has both ids all ones and its record as its handle.
  typename K::Modify copy;
  EXPECT_EQ(copy.GetId(), 0xFFFFFFFFu);
  EXPECT_EQ(copy.GetSystemSetupId(), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<const void*>(copy.GetModifyHandle()), static_cast<const void*>(copy.GetRecord()));
}

TYPED_TEST(TrackRecords, TheBinaryFormRoundTripsThroughTheFake) {
  using K = TypeParam;
  const std::string kind = FakeName<K>();
  // The fake encodes random objects, the library reads them and writes them
  // again, and the fake decodes that into the objects it encoded.
  CRKBuffer in(0);
  Fill(in, Unhex(Python(std::string(kRandomObjects) + "print(tm.list_body('" + kind + "', objects('" + kind +
                        "')).hex())")));
  uint32_t count = 0;
  in.ReadUInt32(count);
  ASSERT_EQ(count, 3u);
  CRKBuffer out(0);
  out.WriteUInt32(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<typename K::Object> o = ReadEntry<K>(in);
    ASSERT_FALSE(in.HasFailed());
    WriteObject(out, *o);
  }
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_EQ(Python(std::string(kRandomObjects) + "back = tm.parse_list('" + kind +
                       "', bytes.fromhex(sys.stdin.read()))\n"
                       "for b in back: b.pop('list_systemsetupid'); b.pop('key')\n"
                       "made = objects('" +
                       kind +
                       "')\n"
                       "print('same' if back == made else 'differ\\n%r\\n%r' % (back, made))",
                   am_test::BodyHex(out)),
            "same");
}

TYPED_TEST(TrackRecords, ABodyThatRunsShortLeavesTheObjectAsItWas) {
  using K = TypeParam;
  const std::string kind = FakeName<K>();
  std::vector<uint8_t> body =
      Unhex(Python("print(tm.list_body('" + kind + "', [dict(id=9, userdata={'key': 'a value'}, bitmask='0102') if '" +
                   kind + "' == 'segment' else dict(id=9, userdata={'key': 'a value'})]).hex())"));
  ASSERT_GT(body.size(), 12u);
  typename K::Object held(1, 9);
  held.SetDatabaseId(77);
  const std::string before = RecordHex<K>(held);
  // Every cut inside the entry, after its two leading ids.
  for (size_t cut = 1; cut + 12 <= body.size(); ++cut) {
    CRKBuffer b(0);
    Fill(b, std::vector<uint8_t>(body.begin() + 12, body.end() - static_cast<std::ptrdiff_t>(cut)));
    held.SerializeBinary(b, true);
    EXPECT_TRUE(b.HasFailed()) << cut;
    EXPECT_EQ(RecordHex<K>(held), before) << cut;
    EXPECT_EQ(held.GetDatabaseId(), 77u) << cut;
    EXPECT_EQ(held.GetUserDataSet().Count(), 0u) << cut;
  }
  CRKBuffer whole(0);
  Fill(whole, std::vector<uint8_t>(body.begin() + 12, body.end()));
  held.SerializeBinary(whole, true);
  EXPECT_FALSE(whole.HasFailed());
  EXPECT_EQ(held.GetDatabaseId(), 0u);
}

TYPED_TEST(TrackRecords, ReceivedTextsEndInsideTheirFields) {
  using K = TypeParam;
  const std::string kind = FakeName<K>();
  CRKBuffer b(0);
  Fill(b, tm_test::FakeList(kind, "[{\"id\": 3}]", "{'unterminated': True}"));
  uint32_t count = 0;
  b.ReadUInt32(count);
  std::unique_ptr<typename K::Object> o = ReadEntry<K>(b);
  ASSERT_FALSE(b.HasFailed());
  // Each text field came full of '#': it now ends in a zero in its last byte.
  const uint8_t* got = reinterpret_cast<const uint8_t*>(o->GetRecord());
  std::vector<std::string> fields =
      SplitLines(Python("for f in tm.KINDS['" + kind + "'].fields:\n    if f.kind == 'text': print(f.offset, f.size)"));
  for (const std::string& f : fields) {
    size_t offset = std::stoul(f.substr(0, f.find(' '))), width = std::stoul(f.substr(f.find(' ') + 1));
    EXPECT_EQ(got[offset], '#') << offset;
    EXPECT_EQ(got[offset + width - 2], '#') << offset;
    EXPECT_EQ(got[offset + width - 1], 0) << offset;
  }
}

// The keys of JSON texts, one text a line, each as a sorted list of keys by
// Python's json.
std::vector<std::string> KeysOf(const std::vector<std::string>& texts) {
  std::string input;
  for (const std::string& t : texts) input += t + "\n";
  return SplitLines(
      Python("for line in sys.stdin.read().splitlines(): print(' '.join(sorted(json.loads(line))))", input));
}

std::string Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

TEST(TrackJson, EachKindWritesItsKeysAndTheExportMaskLeavesOutTheDatabaseGroup) {
  struct Row {
    CRKObject* object;
    uint64_t export_mask;
    std::vector<std::string> keys;
  };
  CTMModifySector sector(3, 9);
  CTMModifySegment segment(3, 9);
  segment.BitmaskCreate(1, 2, 8, 1);
  CTMModifySegmentDiagSettings diag(3, 9);
  CTMModifySequence sequence(3, 9);
  CTMModifySequenceSegment sequence_segment(3, 9);
  CTMModifyTrackSolution track_solution(3, 9);
  CTMModifyTrackSolutionGroup group(3, 9);
  const std::vector<Row> table = {
      {&sector,
       0xFFFFFFFFFFFFFDFFull,
       {"id", "systemsetupid", "tracksolutionid", "order", "flags", "entryloopid", "exitloopid", "name",
        "description"}},
      {&segment,
       0xFFFFFFFFFFFFDFFFull,
       {"id", "systemsetupid", "loopid1", "loopid2", "flags", "length", "bitmaskx", "bitmasky", "bitmaskwidth",
        "bitmaskheight", "bitmaskdata", "name", "description"}},
      {&diag,
       0xFFFFFFFFFFFFFF7Full,
       {"id", "systemsetupid", "segmentid", "transpondergroupid", "flags", "minimumduration", "maximumduration"}},
      {&sequence, 0xFFFFFFFFFFFFFFBFull, {"id", "systemsetupid", "tracksolutionid", "weight", "name", "description"}},
      {&sequence_segment,
       0xFFFFFFFFFFFFFDFFull,
       {"id", "systemsetupid", "tracksolutionid", "sequenceid", "segmentid", "order", "entryloopid", "exitloopid",
        "status"}},
      {&track_solution,
       0xFFFFFFFFFFFFFF7Full,
       {"id", "systemsetupid", "flags", "length", "groupid", "name", "description"}},
      {&group, 0xFFFFFFFFFFFFFFDFull, {"id", "systemsetupid", "flags", "name", "description"}},
  };
  std::vector<std::string> texts;
  for (const Row& row : table) {
    texts.push_back(am_test::ToJson(*row.object, row.export_mask));
    texts.push_back(am_test::ToJson(*row.object, CParameters::kAllFields));
  }
  std::vector<std::string> keys = KeysOf(texts);
  ASSERT_EQ(keys.size(), texts.size());
  for (size_t i = 0; i < table.size(); ++i) {
    std::vector<std::string> all = table[i].keys;
    for (const char* k : {"databaseid", "utcbegintime", "utcendtime", "userdata"}) all.push_back(k);
    EXPECT_EQ(keys[2 * i], Sorted(table[i].keys)) << texts[2 * i];
    EXPECT_EQ(keys[2 * i + 1], Sorted(all)) << texts[2 * i + 1];
  }
  // The bitmask bytes as base64, and no key at all without a bitmask.
  EXPECT_EQ(Python("print(base64.b64decode(json.loads(sys.stdin.read())['bitmaskdata']).hex())",
                   am_test::ToJson(segment, 0x400)),
            "0000");
  CTMSegment bare(3, 9);
  EXPECT_EQ(am_test::ToJson(bare, 0x400), "{}");
  // The segment diagnostic settings' seven record keys and nothing else.
  EXPECT_EQ(KeysOf({am_test::ToJson(diag, 0x7F)})[0], Sorted(table[2].keys));
}

// What each kind's reader takes of the ids and flags: JSON text with id 5,
// systemsetupid 3 and flags 7 read into a copy with id 9 and setup 1.
TEST(TrackJson, EachReaderTakesItsOwnKeys) {
  const std::string text = R"({"id": 5, "systemsetupid": 3, "flags": 7, "databaseid": 8, "utcbegintime": 1,
                               "userdata": "AAAAAAAAAAA="})";
  struct Expect {
    uint32_t id, system_setup_id;
  };
  auto check = [&](auto& copy, const Expect& e, const char* kind) {
    copy.SetDatabaseId(4);
    ASSERT_TRUE(am_test::FromJson(copy, text)) << kind;
    EXPECT_EQ(copy.GetRecord()->id, e.id) << kind;
    EXPECT_EQ(copy.GetRecord()->systemsetupid, e.system_setup_id) << kind;
    // The database group is never read.
    EXPECT_EQ(copy.GetDatabaseId(), 4u) << kind;
    EXPECT_EQ(copy.GetUtcBeginTime(), INT64_MAX) << kind;
  };
  CTMModifySector sector(1, 9);
  EXPECT_EQ(sector.GetRecord()->flags, 0u);
  check(sector, {5, 1}, "sector");
  EXPECT_EQ(sector.GetRecord()->flags, 0u);  // the sector's reader skips "flags"
  CTMModifySegment segment(1, 9);
  check(segment, {9, 3}, "segment");
  EXPECT_EQ(segment.GetRecord()->flags, 7u);
  CTMModifySegmentDiagSettings diag(1, 9);
  check(diag, {9, 3}, "segmentdiagsettings");
  EXPECT_EQ(diag.GetRecord()->flags, 7u);
  CTMModifySequence sequence(1, 9);
  check(sequence, {5, 1}, "sequence");
  CTMModifySequenceSegment sequence_segment(1, 9);
  check(sequence_segment, {5, 1}, "sequencesegment");
  CTMModifyTrackSolution track_solution(1, 9);
  check(track_solution, {5, 1}, "tracksolution");
  EXPECT_EQ(track_solution.GetRecord()->flags, 7u);
  CTMModifyTrackSolutionGroup group(1, 9);
  check(group, {5, 1}, "tracksolutiongroup");
  EXPECT_EQ(group.GetRecord()->flags, 7u);
}

TEST(TrackJson, AbsentAndNullKeysLeaveFieldsAndTextsAreCut) {
  CTMModifyTrackSolution t(1, 9);
  t.MutableRecord().flags = 6;
  t.MutableRecord().groupid = 4;
  ASSERT_TRUE(am_test::FromJson(t, "{\"flags\": \"(NULL)\", \"name\": \"" + std::string(40, 'n') + "\"}"));
  EXPECT_EQ(t.GetRecord()->flags, 6u);
  EXPECT_EQ(t.GetRecord()->groupid, 4u);
  EXPECT_EQ(std::string(t.GetRecord()->name), std::string(31, 'n'));
  ASSERT_TRUE(am_test::FromJson(t, R"({"description": ")" + std::string(123, 'd') + R"("})"));
  EXPECT_EQ(std::string(t.GetRecord()->description), std::string(123, 'd'));
  ASSERT_TRUE(am_test::FromJson(t, "{}"));
  EXPECT_EQ(std::string(t.GetRecord()->name), std::string(31, 'n'));
  // A number beyond a u8 or u16 field is left unstored, as for every kind
  // of the library, rather than cut to its low bits.
  CTMModifySequenceSegment s(1, 9);
  s.MutableRecord().status = 3;
  ASSERT_TRUE(am_test::FromJson(s, R"({"status": 300})"));
  EXPECT_EQ(s.GetRecord()->status, 3);
  ASSERT_TRUE(am_test::FromJson(s, R"({"status": 255})"));
  EXPECT_EQ(s.GetRecord()->status, 255);
  CTMModifySegment g(1, 9);
  ASSERT_TRUE(am_test::FromJson(g, R"({"bitmaskwidth": 70000, "bitmaskheight": 65535})"));
  EXPECT_EQ(g.GetRecord()->bitmaskwidth, 0);
  EXPECT_EQ(g.GetRecord()->bitmaskheight, 65535);
}

// ---- user data ----------------------------------------------------------

TEST(TrackUserData, ReadsCutToTheBufferAndEditsOnTheCopy) {
  CTMModifySegmentDiagSettings d(1, 2);
  d.AddUserData("k", "0123456789");
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(d.GetUserData("absent", buffer, sizeof(buffer)));
  EXPECT_EQ(buffer[0], '#');
  ASSERT_TRUE(d.GetUserData("k", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "012");
  EXPECT_TRUE(d.RemoveUserData("k"));
  EXPECT_FALSE(d.RemoveUserData("k"));
  // A copy takes the user data, the record and the tail; a sector copy
  // starts without the computed path.
  CTMSector sector(1, 2);
  sector.MutableUserData().SetString("colour", "red");
  sector.SetDatabaseId(12);
  sector.SetPath({4, 6}, 1200);
  CTMModifySector copy(sector);
  ASSERT_TRUE(copy.GetUserData("colour", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "red");
  EXPECT_EQ(copy.GetDatabaseId(), 12u);
  EXPECT_EQ(copy.GetId(), 2u);
  EXPECT_EQ(copy.GetPathHead(), CTMSector::kNoPathId);
  EXPECT_EQ(copy.GetComputedLength(), 0);
}

TEST(TrackSector, ThePathWalksWithItsOwnCursor) {
  CTMSector s(1, 2);
  EXPECT_EQ(s.GetPathNext(), CTMSector::kNoPathId);
  EXPECT_EQ(s.GetPathHead(), CTMSector::kNoPathId);
  s.SetPath({4, 6}, 1200);
  EXPECT_EQ(s.GetPathHead(), 4u);
  EXPECT_EQ(s.GetPathNext(), 6u);
  EXPECT_EQ(s.GetPathNext(), CTMSector::kNoPathId);
  EXPECT_EQ(s.GetPathNext(), CTMSector::kNoPathId);
  EXPECT_EQ(s.GetComputedLength(), 1200);
}

// ---- the segment bitmask ------------------------------------------------

std::string Create(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  CTMModifySegment s(1, 1);
  s.BitmaskCreate(x, y, width, height);
  const qbx_segment_t& r = *s.GetRecord();
  return "bitmaskx=" + std::to_string(r.bitmaskx) + " bitmasky=" + std::to_string(r.bitmasky) +
         " bitmaskwidth=" + std::to_string(r.bitmaskwidth) + " bitmaskheight=" + std::to_string(r.bitmaskheight) +
         " length=" + std::to_string(s.GetBitmaskLength());
}

TEST(TrackBitmask, TheExamples) {
  CTMModifySegment s(1, 1);
  s.BitmaskCreate(10, 20, 12, 3);
  EXPECT_EQ(Create(10, 20, 12, 3), "bitmaskx=10 bitmasky=20 bitmaskwidth=16 bitmaskheight=3 length=8");
  EXPECT_TRUE(s.BitmaskSetBit(9, 2));
  EXPECT_EQ(Hex(s.GetBitmask(), s.GetBitmaskLength()), "0000000000400000");
  EXPECT_FALSE(s.BitmaskSetBit(16, 0));
  EXPECT_FALSE(s.BitmaskSetBit(0, 3));
  EXPECT_TRUE(s.BitmaskBitIsSet(9, 2));
  EXPECT_FALSE(s.BitmaskBitIsSet(8, 2));
  // Width 0: no bitmask and height 0; width 8, height 0: the spare byte only.
  EXPECT_EQ(Create(1, 2, 0, 5), "bitmaskx=1 bitmasky=2 bitmaskwidth=0 bitmaskheight=0 length=0");
  CTMModifySegment spare(1, 1);
  spare.BitmaskCreate(0, 0, 8, 0);
  EXPECT_EQ(spare.GetBitmaskLength(), 1u);
  EXPECT_FALSE(spare.BitmaskSetBit(0, 0));
  // Widths past 65528 wrap to 0 in the field: no bitmask, the height kept.
  EXPECT_EQ(Create(0, 0, 65535, 7), "bitmaskx=0 bitmasky=0 bitmaskwidth=0 bitmaskheight=7 length=0");
  // The tallest bitmask has 65536 rows: its size does not wrap to 0.
  CTMModifySegment tall(1, 1);
  tall.BitmaskCreate(0, 0, 8, 65535);
  EXPECT_EQ(tall.GetBitmaskLength(), 65536u);
  EXPECT_TRUE(tall.BitmaskSetBit(7, 65534));
  EXPECT_TRUE(tall.BitmaskBitIsSet(7, 65534));
  EXPECT_EQ(tall.GetBitmask()[65534], 1);
}

TEST(TrackBitmask, ReadsAndWritesStayInsideTheBytesHeld) {
  // A received segment whose rectangle is larger than its bytes.
  CTMModifySegment s(1, 1);
  ASSERT_TRUE(am_test::FromJson(s, R"({"bitmaskwidth": 16, "bitmaskheight": 4, "bitmaskdata": "//8="})"));
  ASSERT_EQ(s.GetBitmaskLength(), 2u);
  for (uint16_t y = 1; y < 4; ++y)
    for (uint16_t x = 0; x < 16; ++x) {
      EXPECT_FALSE(s.BitmaskBitIsSet(x, y));
      EXPECT_FALSE(s.BitmaskSetBit(x, y));
    }
  EXPECT_TRUE(s.BitmaskBitIsSet(15, 0));
  // JSON that widens the rectangle over a bitmask made here, and JSON that
  // shrinks its bytes: no bit beyond what is held is read or set.
  CTMModifySegment t(1, 1);
  t.BitmaskCreate(0, 0, 8, 2);
  ASSERT_TRUE(am_test::FromJson(t, R"({"bitmaskwidth": 4096, "bitmaskheight": 4096})"));
  EXPECT_FALSE(t.BitmaskSetBit(4000, 4000));
  EXPECT_FALSE(t.BitmaskBitIsSet(4000, 4000));
  ASSERT_TRUE(am_test::FromJson(t, R"({"bitmaskdata": "AA=="})"));
  EXPECT_EQ(t.GetBitmaskLength(), 1u);
  EXPECT_FALSE(t.BitmaskSetBit(8, 0));
  EXPECT_TRUE(t.BitmaskSetBit(7, 0));
  // A value that decodes to nothing leaves no bitmask; an absent key or
  // "(NULL)" leaves the bitmask alone.
  ASSERT_TRUE(am_test::FromJson(t, "{\"bitmaskdata\": \"(NULL)\"}"));
  EXPECT_EQ(t.GetBitmaskLength(), 1u);
  ASSERT_TRUE(am_test::FromJson(t, R"({"bitmaskdata": "not base64!"})"));
  EXPECT_EQ(t.GetBitmask(), nullptr);
  EXPECT_EQ(t.GetBitmaskLength(), 0u);
  EXPECT_FALSE(t.BitmaskSetBit(0, 0));
}

TEST(TrackBitmask, ACopyMakesItsOwnBitmaskOverTheRectangle) {
  // A received segment of width 10 (rows of 1 byte) and 3 rows.
  CTMSegment received(1, 7);
  CRKBuffer b(0);
  Fill(b, Unhex(Python("print(tm.list_body('segment', [dict(id=7, bitmaskwidth=10, bitmaskheight=3, "
                       "bitmask='a1b2c3')]).hex())")));
  uint32_t count = 0, setup = 0, id = 0;
  b.ReadUInt32(count).ReadUInt32(setup).ReadUInt32(id);
  received.SerializeBinary(b, true);
  ASSERT_FALSE(b.HasFailed());
  ASSERT_EQ(received.GetBitmaskLength(), 3u);
  CTMModifySegment copy(received);
  EXPECT_EQ(copy.GetRecord()->bitmaskwidth, 16);
  EXPECT_EQ(copy.GetBitmaskLength(), 8u);  // (3 + 1) rows of 2 bytes
  EXPECT_EQ(Hex(copy.GetBitmask(), copy.GetBitmaskLength()), "a1b2c30000000000");
  // The copy's bitmask is its own.
  copy.BitmaskSetBit(0, 3);
  EXPECT_EQ(Hex(received.GetBitmask(), received.GetBitmaskLength()), "a1b2c3");
}

TEST(TrackBitmask, ALengthBeyondTheBodyIsRefusedBeforeAnythingIsAllocated) {
  for (const char* lie : {"{'bitmask_length': 0xFFFFFFFF}", "{'bitmask_length': 3}"}) {
    CRKBuffer b(0);
    Fill(b, tm_test::FakeList("segment", R"([{"id": 7, "bitmask": "ffff"}])", lie));
    uint32_t count = 0, setup = 0, id = 0;
    b.ReadUInt32(count).ReadUInt32(setup).ReadUInt32(id);
    CTMSegment s(1, 7);
    s.SerializeBinary(b, true);
    EXPECT_TRUE(b.HasFailed()) << lie;
    EXPECT_EQ(s.GetBitmask(), nullptr) << lie;
  }
}

// Creates, sets and tests against the reference's reading of the bitmask
// rules, over random rectangles and points.
TEST(TrackBitmask, MatchesTheReference) {
  std::mt19937 g(612);
  std::vector<std::string> requests, expected;
  const uint16_t kWidths[] = {0, 1, 7, 8, 9, 16, 17, 63, 64, 65528, 65529, 65535};
  for (int i = 0; i < 300; ++i) {
    uint16_t x = static_cast<uint16_t>(g()), y = static_cast<uint16_t>(g());
    uint16_t width = i % 3 ? static_cast<uint16_t>(g() % 40) : kWidths[g() % 12];
    uint16_t height = static_cast<uint16_t>(i % 5 ? g() % 9 : g());
    requests.push_back("bitmask create " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
                       " " + std::to_string(height));
    expected.push_back(Create(x, y, width, height));
    if (width > 64 || height > 8) continue;
    CTMModifySegment s(1, 1);
    s.BitmaskCreate(x, y, width, height);
    for (int k = 0; k < 6; ++k) {
      uint16_t px = static_cast<uint16_t>(g() % 70), py = static_cast<uint16_t>(g() % 12);
      std::string bits = s.GetBitmaskLength() ? Hex(s.GetBitmask(), s.GetBitmaskLength()) : "-";
      std::string args = std::to_string(s.GetRecord()->bitmaskwidth) + " " +
                         std::to_string(s.GetRecord()->bitmaskheight) + " " + bits + " " + std::to_string(px) + " " +
                         std::to_string(py);
      requests.push_back("bitmask test " + args);
      expected.push_back(std::string("set=") + (s.BitmaskBitIsSet(px, py) ? "1" : "0"));
      requests.push_back("bitmask set " + args);
      bool ok = s.BitmaskSetBit(px, py);
      std::string after = s.GetBitmaskLength() ? Hex(s.GetBitmask(), s.GetBitmaskLength()) : "-";
      expected.push_back(std::string("ok=") + (ok ? "1" : "0") + " bytes=" + after);
    }
  }
  std::string input;
  for (const std::string& r : requests) input += r + "\n";
  std::vector<std::string> answers = SplitLines(RunPythonReference("records.py", input));
  ASSERT_EQ(answers.size(), expected.size());
  int reported = 0;
  for (size_t i = 0; i < answers.size() && reported < 5; ++i)
    if (answers[i] != expected[i]) {
      ADD_FAILURE() << requests[i] << "\n reference: " << answers[i] << "\n       C++: " << expected[i];
      ++reported;
    }
}

}  // namespace
