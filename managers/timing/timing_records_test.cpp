// The timing kinds against the fake appliance's encoders: lists the fake
// writes become the records and go back byte-equal in commits; the JSON
// form of every mask bit, read by Python's json and checked against the
// fake's reading of the same entry; hostile bodies; and the record cases the
// kinds single out.
#include "managers/timing/timing_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "managers/timing/timing_comm_fixture.h"
#include "support/python_reference.h"
#include "support/trace_capture.h"

namespace {

using ti_test::Hex;
using ti_test::Python;
using ti_test::TimingFixture;
using ti_test::Unhex;
using Lines = std::vector<std::string>;

// An empty fixture: each test builds its own TimingFixture, so nothing carries over from one kind
// to the next. The tests use three things of a row: kFake, the name the fake knows the kind by;
// kBase, the message id of its full list; and Container, which picks the kind's container out of
// the comm.
template <typename Row>
class TimingKinds : public ::testing::Test {};
TYPED_TEST_SUITE(TimingKinds, ti_test::AllRows);

// Random objects of the kind encoded by the fake: the list body, then each
// object's record block, one per line.
std::vector<std::string> FakeList(const char* kind, uint32_t count, uint32_t draw) {
  return SplitLines(Python("kind_name = '" + std::string(kind) + "'\n" + ti_test::RandomObjects(count, draw) +
                           "print(kind.list_body(objects).hex())\n"
                           "for o in objects:\n"
                           "    print(kind.layout.pack(kind.make(**o)).hex())\n"));
}

TYPED_TEST(TimingKinds, ListsOfTheFakeBecomeTheRecordsAndGoBackByteEqual) {
  using Row = TypeParam;
  // Each draw gives different random objects, and each gets a new comm, so the container count and
  // the message index below start from nothing.
  for (uint32_t draw : {1u, 2u, 3u}) {
    std::vector<std::string> lines = FakeList(Row::kFake, 6, draw);
    ASSERT_EQ(lines.size(), 7u);
    TimingFixture f;
    f.Ready();
    f.comm.SetUserLevel(10);
    f.List(Row::kBase, lines[0], 5);
    auto& container = Row::Container(f.comm);
    ASSERT_EQ(container.GetCount(), 6u);
    // Starts at 1 because lines[0] is the list body. The comparison also pins the order: the
    // container must hand out its objects as the list had them.
    size_t i = 1;
    for (auto* object = container.GetHead(); object; object = container.GetNext(), ++i) {
      EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(object->GetRecord()), sizeof(*object->GetRecord())), lines[i])
          << Row::kFake << " " << i;
      // Makes a pending copy and edits nothing in it, so the commit has to write exactly what was
      // read. Calling this inside the walk relies on Update leaving the GetHead/GetNext position
      // alone.
      ASSERT_NE(container.Update(object->GetId()), nullptr);
    }
    f.comm.CommitAll(7);
    // All six updates travel in one message, at base + 2; a message for each object would fail
    // here.
    ASSERT_EQ(f.sender.Ids(), std::vector<uint32_t>{Row::kBase + 2});
    EXPECT_EQ(f.sender.messages[0]->GetRequestId(), 7u);
    EXPECT_EQ(f.sender.messages[0]->GetDestinationAddress(), ti_test::kManagerAddress);
    EXPECT_EQ(f.sender.messages[0]->GetVersion(), kTimingManagerVersion);
    // Equality with the received body covers what the record comparison above can't: the count,
    // the entry ids, the tail behind each record and the order of the entries.
    EXPECT_EQ(f.sender.BodyHex(0), lines[0]) << Row::kFake << " draw " << draw;
  }
}

// The keys each mask bit selects, written out from the record tables, and
// the value of every key against the fake's reading of the same entry.
const char* const kJsonCheck = R"(
TAIL = ['databaseid', 'utcbegintime', 'utcendtime', 'userdata']
BITS = {
    'event': dict(utcbegindate=1, utcenddate=2, id=4, systemsetupid=8, flags=0x10, name=0x20, shortname=0x40,
                  description=0x80, **{k: 0x100 for k in TAIL}),
    'run_group': dict(id=1, flags=2, systemsetupid=4, eventid=8, competitorgroupid=0x10, name=0x20, shortname=0x40,
                      description=0x80, **{k: 0x100 for k in TAIL}),
    'run_range': dict(utcbegintime=1, utcendtime=2, id=4, systemsetupid=8, runid=0x10, databaseid=0x20),
    'run': dict(utctime=1, id=2, flags=4, type=8, systemsetupid=0x10, rungroupid=0x20, competitorgroupid=0x40,
                tracksolutionid=0x80, name=0x100, shortname=0x200, description=0x400, **{k: 0x800 for k in TAIL}),
    'competitor_group': dict(id=1, systemsetupid=2, flags=4, name=8, description=0x10, **{k: 0x20 for k in TAIL}),
    'competitor': dict(id=1, systemsetupid=2, competitorgroupid=4, transponderid=8, flags=0x10, registration=0x20,
                       number=0x40, firstname=0x80, lastname=0x100, classname=0x200, **{k: 0x400 for k in TAIL}),
    'timing_configuration': dict(systemsetupid=1, tracksolutionid=2, sessiontimeout=4, sessionholdoff=8,
                                 flags=0x10, lapcounterloopids=0x10, pitsequenceids=0x10,
                                 **{k: 0x10 for k in TAIL}),
}
import appliance_manager
for line in sys.stdin:
    name, entry, mask, text = line.rstrip('\n').split(' ', 3)
    mask = int(mask)
    kind = tm.KINDS[name]
    o = kind.parse_entry(wire.BodyReader(bytes.fromhex(entry)))
    j = json.loads(text)
    want = sorted(k for k, bit in BITS[name].items() if bit & mask)
    problems = []
    if sorted(j) != want:
        problems.append('keys %s, want %s' % (sorted(j), want))
    for key, value in j.items():
        if key == 'userdata':
            expected = appliance_manager.parameters_body(o['userdata'],
                                                         {k: bytes.fromhex(v) for k, v in o['userdata_binary'].items()})
            got = base64.b64decode(value)
        elif key in ('lapcounterloopids', 'pitsequenceids'):
            expected = struct.pack('<%dI' % (len(o[key]) + 1), len(o[key]), *o[key])
            got = base64.b64decode(value)
        else:
            expected, got = str(o[key]), value
        if got != expected:
            problems.append('%s: %r, want %r' % (key, got, expected))
    print('; '.join(problems) or 'ok')
)";

TYPED_TEST(TimingKinds, JsonOfEveryMaskBitReadByPython) {
  using Row = TypeParam;
  // Three objects, so four lines; only the list body is used, as the script reads the expected
  // values out of each entry itself.
  std::vector<std::string> lines = FakeList(Row::kFake, 3, 11);
  ASSERT_EQ(lines.size(), 4u);
  TimingFixture f;
  f.Ready();
  f.List(Row::kBase, lines[0]);
  std::string input;
  size_t requests = 0;
  auto& container = Row::Container(f.comm);
  for (auto* object = container.GetHead(); object; object = container.GetNext()) {
    // The object is written out again to give Python one entry by itself, cut free of the list.
    // That the writing is faithful is shown by the byte-equal test above.
    CRKBuffer entry(0);
    WriteObject(entry, *object);
    // Mask 0 must give an object without keys. The highest bit in the Python table is 0x800, bit
    // 11, so bit 12 selects nothing for any kind and must also come out empty. With all fields
    // that makes 15 requests per object, 45 in all.
    std::vector<uint64_t> masks = {CParameters::kAllFields, 0};
    for (int bit = 0; bit < 13; ++bit) masks.push_back(uint64_t{1} << bit);
    for (uint64_t mask : masks) {
      // One request per line, in four parts split by spaces. Python splits at the first three
      // only, so the JSON text, which comes last, may contain spaces itself.
      input += std::string(Row::kFake) + " " + am_test::BodyHex(entry) + " " + std::to_string(mask) + " " +
               am_test::ToJson(*object, mask) + "\n";
      ++requests;
    }
  }
  std::vector<std::string> answers = SplitLines(Python(kJsonCheck, input));
  // Asserted before the loop, because a script that stopped early would leave fewer answers and
  // the pairing of answers with requests would mean nothing.
  ASSERT_EQ(answers.size(), requests);
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << SplitLines(input)[i];
}

// Every text field full, no zero byte: each ends inside its field, one byte
// short of full.
TYPED_TEST(TimingKinds, UnterminatedTextsEndInsideTheirFields) {
  using Row = TypeParam;
  // The texts are given as hex, so that every byte of a field is 0x41 with no room for a
  // terminator. The second output line lists the text fields as offset:size pairs separated by
  // spaces, or the word none.
  std::string hex = Python(
      "kind = tm.KINDS['" + std::string(Row::kFake) +
      "']\n"
      "o = kind.make(**{f: {'hex': '41' * n} for f, n in kind.layout.texts.items()})\n"
      "print(kind.list_body([o]).hex())\n"
      "print(' '.join('%d:%d' % (off, k[1]) for f, off, k, _ in kind.layout.fields if f in kind.layout.texts) or "
      "'none')\n");
  std::vector<std::string> lines = SplitLines(hex);
  ASSERT_EQ(lines.size(), 2u);
  TimingFixture f;
  f.Ready();
  f.List(Row::kBase, lines[0]);
  auto* object = Row::Container(f.comm).GetHead();
  ASSERT_NE(object, nullptr);
  if (lines[1] == "none") return;  // a kind without texts
  const char* record = reinterpret_cast<const char*>(object->GetRecord());
  size_t at = 0;
  // Walks the pairs. With "8:32 40:16" the first pair ends at 4 and the next starts at 5; no
  // further space is found, so the end becomes 10, and at = 11 stops the loop.
  for (const std::string& field = lines[1]; at < field.size();) {
    size_t end = field.find(' ', at);
    if (end == std::string::npos) end = field.size();
    std::string pair = field.substr(at, end - at);
    size_t offset = std::stoul(pair.substr(0, pair.find(':')));
    size_t size = std::stoul(pair.substr(pair.find(':') + 1));
    // strnlen gives size itself when it meets no zero, so size - 1 proves that the last byte was
    // made zero and that nothing before it was lost: 31 characters remain of a 32-byte field.
    EXPECT_EQ(strnlen(record + offset, size), size - 1) << Row::kFake << " at " << offset;
    at = end + 1;
  }
}

// A list that runs past its body, at any byte, is dropped whole with the
// line; what was cached stays as it was.
TYPED_TEST(TimingKinds, AListCutAnywhereIsDroppedWhole) {
  using Row = TypeParam;
  TraceCapture trace;
  std::vector<std::string> first = FakeList(Row::kFake, 1, 21);
  std::vector<std::string> second = FakeList(Row::kFake, 2, 22);
  TimingFixture f;
  f.Ready();
  f.List(Row::kBase, first[0]);
  auto& container = Row::Container(f.comm);
  ASSERT_EQ(container.GetCount(), 1u);
  // The bytes are copied out, not the pointer, so that an object altered in place or replaced by
  // another under the same count is noticed at the end.
  const std::string kept = Hex(reinterpret_cast<const uint8_t*>(container.GetHead()->GetRecord()),
                               sizeof(*container.GetHead()->GetRecord()));
  // Empties the log of the first delivery, so that the check after the loops sees only what the
  // cut lists caused.
  f.observer.Take();
  std::vector<uint8_t> body = Unhex(second[0]);
  for (uint32_t change : {0u, 1u, 2u}) {
    trace.Clear();
    // Leaves from size - 1 bytes down to a single one. Many of these cuts still hold the first
    // object complete, yet it must not be cached; and at change 0 the old content must not be
    // cleared before the whole body has been read.
    for (size_t cut = 1; cut < body.size(); ++cut) {
      f.Deliver(Row::kBase + change, std::vector<uint8_t>(body.begin(), body.end() - cut));
      ASSERT_EQ(container.GetCount(), 1u) << cut;
    }
    // The total and the count of the exact line below are both one per cut, so together they rule
    // out any other line.
    EXPECT_EQ(trace.Lines().size(), body.size() - 1);
    char line[160];
    snprintf(line, sizeof(line), "[SDK] The %s list of message 0x%08X runs past the end of its body; dropped.\n",
             container.GetName(), Row::kBase + change);
    EXPECT_EQ(trace.Count(line), body.size() - 1) << line;
  }
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(container.GetHead()->GetRecord()),
                sizeof(*container.GetHead()->GetRecord())),
            kept);
}

// ---- the cases of the records -------------------------------------------

TEST(TimingRecords, NewObjectsTakeTheirDefaults) {
  // The constructors take the system setup id first and the object's id second.
  CTIEvent event(7, 8);
  EXPECT_EQ(event.GetRecord()->id, 8u);
  EXPECT_EQ(event.GetRecord()->systemsetupid, 7u);
  EXPECT_EQ(event.GetDatabaseId(), 0u);
  EXPECT_EQ(event.GetUtcBeginTime(), INT64_MAX);
  EXPECT_EQ(event.GetUtcEndTime(), INT64_MAX);
  EXPECT_EQ(event.GetUserDataParameters().Count(), 0u);
  EXPECT_STREQ(event.GetTypeName(), "event");
  CTIRunGroup group(1, 2);
  // References to other objects start as kNoId, not 0, so that an unset reference can't be taken
  // for id 0.
  EXPECT_EQ(group.GetEventId(), kNoId);
  EXPECT_EQ(group.GetCompetitorGroupId(), kNoId);
  CTIRunRange range(1, 2);
  EXPECT_EQ(range.GetRecord()->utcbegintime, INT64_MAX);
  EXPECT_EQ(range.GetRecord()->utcendtime, INT64_MAX);
  EXPECT_EQ(range.GetRunId(), kNoId);
  // Open goes with the end time of INT64_MAX; the next test sets an end and expects false.
  EXPECT_TRUE(range.IsOpen());
  CTIRun run(1, 2);
  EXPECT_EQ(run.GetRunGroupId(), kNoId);
  EXPECT_EQ(run.GetCompetitorGroupId(), kNoId);
  EXPECT_EQ(run.GetType(), 0);
  CTICompetitor competitor(1, 2);
  EXPECT_EQ(competitor.GetCompetitorGroupId(), kNoId);
  EXPECT_EQ(competitor.GetTransponderId(), kNoId);
  EXPECT_STREQ(group.GetTypeName(), "rungroup");
  EXPECT_STREQ(range.GetTypeName(), "runrange");
  EXPECT_STREQ(run.GetTypeName(), "run");
  EXPECT_STREQ(competitor.GetTypeName(), "competitor");
  EXPECT_STREQ(CTICompetitorGroup(1, 2).GetTypeName(), "competitorgroup");
  CTIModifyEvent copy;
  EXPECT_EQ(copy.GetRecord(), copy.GetModifyHandle());
  EXPECT_EQ(copy.GetRecord()->id, kNoId);
  EXPECT_EQ(copy.GetRecord()->systemsetupid, kNoId);
}

TEST(TimingRecords, ARunRangeCarriesItsDatabaseIdAloneAndIsValidInsideItsRecordsRange) {
  CTIModifyRunRange range;
  range.MutableRecord().id = 3;
  range.MutableRecord().systemsetupid = 4;
  range.SetRunId(5);
  range.SetDatabaseId(6);
  CRKBuffer b(0);
  WriteObject(b, range);
  EXPECT_EQ(b.GetLength(), 44u);
  // Eighty hex digits are bytes 0 to 39, so the database id is the last four of the 44 bytes, low
  // byte first, and no times or user data follow.
  EXPECT_EQ(am_test::BodyHex(b).substr(80), "06000000");
  range.MutableRecord().utcbegintime = 100;
  range.MutableRecord().utcendtime = 200;
  // Both ends belong to the range: 100 and 200 are valid, 99 and 201 are not.
  EXPECT_FALSE(range.IsValidAt(99));
  EXPECT_TRUE(range.IsValidAt(100));
  EXPECT_TRUE(range.IsValidAt(200));
  EXPECT_FALSE(range.IsValidAt(201));
  EXPECT_FALSE(range.IsOpen());
  // Its JSON tail is the database id alone.
  std::string json = am_test::ToJson(range, 0x20);
  EXPECT_EQ(json, R"({"databaseid":"6"})");
}

TEST(TimingRecords, TheEntryIdsWinOverTheRecordsCopies) {
  std::string hex =
      ti_test::EncodeList("event", R"([{"id": 9, "systemsetupid": 2, "key": 4, "list_systemsetupid": 5}])");
  TimingFixture f;
  f.Ready();
  f.List(kTiEvents, hex);
  // The entry says 4 and 5, its record 9 and 2. Lookup and getters must agree on the entry's pair,
  // or an object found under 4 would call itself 9.
  ASSERT_NE(f.comm.Find<CTIEventKind>(4), nullptr);
  EXPECT_EQ(f.comm.Find<CTIEventKind>(4)->GetId(), 4u);
  EXPECT_EQ(f.comm.Find<CTIEventKind>(4)->GetSystemSetupId(), 5u);
  EXPECT_EQ(f.comm.Find<CTIEventKind>(9), nullptr);
}

TEST(TimingRecords, JsonReadingTakesTheKindsKeysAndCutsTexts) {
  CTIModifyRunGroup group;
  group.MutableRecord().competitorgroupid = 3;
  ASSERT_TRUE(am_test::FromJson(group, R"({"competitorgroupid":"9","eventid":"4","name":")" + std::string(40, 'n') +
                                           R"(","databaseid":"5","utcbegintime":"6"})"));
  EXPECT_EQ(group.GetCompetitorGroupId(), 3u);  // written only
  EXPECT_EQ(group.GetEventId(), 4u);
  // The field has 32 bytes, so 40 characters are cut to 31 and a zero; the keys around the long
  // text are still read.
  EXPECT_EQ(std::string(group.GetName()), std::string(31, 'n'));
  EXPECT_EQ(group.GetDatabaseId(), 0u);  // the tail is never read
  EXPECT_EQ(group.GetUtcBeginTime(), INT64_MAX);

  CTIModifyRun run;
  run.MutableRecord().competitorgroupid = 3;
  ASSERT_TRUE(am_test::FromJson(run, R"({"competitorgroupid":"9","type":"200"})"));
  EXPECT_EQ(run.GetCompetitorGroupId(), 3u);
  // 200 needs the byte to be unsigned; read as signed it would come back as -56.
  EXPECT_EQ(run.GetType(), 200);
  EXPECT_EQ(am_test::ToJson(run, 0x8), R"({"type":"200"})");
  // A number beyond the byte leaves the type as it was.
  ASSERT_TRUE(am_test::FromJson(run, R"({"type":"300"})"));
  // The reading as a whole still succeeds: an unfit number is passed over and isn't an error.
  EXPECT_EQ(run.GetType(), 200);

  CTIModifyCompetitorGroup competitor_group;
  ASSERT_TRUE(am_test::FromJson(competitor_group, R"({"description":")" + std::string(60, 'd') + R"("})"));
  // A 48-byte field here, so 60 characters become 47.
  EXPECT_EQ(std::string(competitor_group.GetDescription()), std::string(47, 'd'));

  CTIModifyEvent event;
  ASSERT_TRUE(am_test::FromJson(event, R"({"name":")" + std::string(40, 'e') + R"(","flags":"7"})"));
  EXPECT_EQ(std::string(event.GetName()), std::string(31, 'e'));
  EXPECT_EQ(event.GetRecord()->flags, 7u);
}

TEST(TimingRecords, UserDataAndCopies) {
  CTIModifyCompetitor copy;
  copy.AddUserData("club", "Kestro Racing");
  // A null value leaves the entry as it was, as the read below shows.
  copy.AddUserData("club", nullptr);
  EXPECT_FALSE(copy.RemoveUserData("absent"));
  // Room for five characters and the zero: a longer value is cut to fit and the call still returns
  // true.
  char buffer[6];
  ASSERT_TRUE(copy.GetUserData("club", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "Kestr");
  // Assigned from its own object part it is unchanged; from another object
  // it takes the record and the tail.
  copy.MutableRecord().transponderid = 77;
  // The cast selects assignment from the object class, with source and target the same object. An
  // assignment that emptied the tail before copying it would lose the user data here.
  copy = static_cast<const CTICompetitor&>(copy);
  EXPECT_EQ(copy.GetTransponderId(), 77u);
  EXPECT_TRUE(copy.GetUserData("club", buffer, sizeof(buffer)));
  CTICompetitor other(3, 4);
  other.SetDatabaseId(12);
  copy = other;
  EXPECT_EQ(copy.GetId(), 4u);
  EXPECT_EQ(copy.GetDatabaseId(), 12u);
  // The assignment replaces the user data and doesn't merge it: the other object has no "club", so
  // it is gone.
  EXPECT_FALSE(copy.GetUserData("club", buffer, sizeof(buffer)));
  // The modify handle is the copy's own record.
  EXPECT_EQ(static_cast<const void*>(copy.GetModifyHandle()), static_cast<const void*>(copy.GetRecord()));
}

}  // namespace
