/*
 * Checks how a system setup is written and read in binary, for the current and the legacy manager
 * version, and as JSON. FillSetup supplies a fully set object; WriteObject or ToJson writes it and
 * Python judges the result, so an error shared by writer and reader cannot cancel itself out. The
 * reading tests feed bytes or text to SerializeBinary or FromJson and then look at the getters.
 * Each test builds its own objects, so their order does not matter.
 */
#include "managers/appliance/system_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "managers/appliance/appliance_protocol.h"
#include "managers/appliance/appliance_test_support.h"
#include "support/json_value.h"

namespace {

using am_test::Fill;
using am_test::Hex;
using am_test::Python;

// A system setup with every field set, as the application would fill it.
void FillSetup(CAMModifySystemSetup& m) {
  m.SetDescription("Race day");
  m.SetTimezoneId("Europe/Berlin");
  m.SetMaster("master.local", "chief", "s3cret");
  m.SetSyncPulseInput(4);
  m.SetMode(1);
  m.SetInUse();
  m.SetReplayerUtcTimes(11, 12);
  m.SetGuid("6f1c2a9e-guid");
  m.AddUserData("colour", "red");
  m.AddUserData("class", "GT3");
  // The thumbnail ends in a zero byte, so a copy that treated it as text would come out short; all
  // five bytes must arrive, as 89504e4700.
  const uint8_t thumb[] = {0x89, 'P', 'N', 'G', 0};
  m.SetThumbnailData(thumb, sizeof(thumb));
  // These fields go straight into the record. The negative start time and the top bit of
  // statusflags make a wrong sign or width show when they are read back.
  qbx_systemsetup_t& r = m.MutableRecord();
  r.id = 42;
  r.statusflags = 0x80000001u;
  r.masterconnectionstate = 5;
  r.replayerutcstarttime = -7;
}

// A plain setup takes its id from the second constructor argument, here 5, while an editable one
// starts with the all-ones id. The replayer start defaults to the 64-bit maximum, but begin and
// end to 32-bit all ones.
TEST(SystemSetup, DefaultsOfANewSetup) {
  CAMSystemSetup s(9, 5);
  const qbx_systemsetup_t* r = s.GetRecord();
  EXPECT_EQ(r->id, 5u);
  EXPECT_STREQ(r->description, "Default");
  EXPECT_STREQ(r->timezoneid, "Europe/Amsterdam");
  EXPECT_EQ(r->syncpulseinput, 2);
  EXPECT_EQ(r->replayerutcstarttime, INT64_MAX);
  EXPECT_EQ(r->replayerutcbegintime, 0xFFFFFFFFu);
  EXPECT_EQ(r->replayerutcendtime, 0xFFFFFFFFu);
  EXPECT_EQ(r->flags, 0u);
  EXPECT_EQ(r->masterpassword[0], 0);
  EXPECT_EQ(s.GetUtcBeginTime(), 0);
  EXPECT_EQ(s.GetUtcEndTime(), INT64_MAX);
  EXPECT_EQ(s.GetThumbnailData(), nullptr);
  EXPECT_STREQ(s.GetTypeName(), "systemsetup");
  CAMModifySystemSetup m;
  EXPECT_EQ(m.GetId(), 0xFFFFFFFFu);
  // The handle must be the address of the object's own record, so that a change made through it is
  // what the getters and the writer see.
  EXPECT_EQ(static_cast<const void*>(m.GetModifyHandle()), static_cast<const void*>(m.GetRecord()));
}

// The written form, read back by the fake appliance's own decoder.
TEST(SystemSetup, WrittenFormIsWhatTheManagerReads) {
  CAMModifySystemSetup m;
  FillSetup(m);
  CRKBuffer b(0);
  b.SetVersion(kApplianceManagerVersion);
  WriteObject(b, m);
  std::string out = Python(
      "e = am.parse_setup_entry(wire.BodyReader(bytes.fromhex(sys.stdin.read())))\n"
      "print(json.dumps(e, sort_keys=True))\n",
      am_test::BodyHex(b));
  JsonValue e;
  ASSERT_TRUE(JsonValue::Parse(out, &e)) << out;
  EXPECT_EQ(e["list_systemsetupid"].AsUint(), 42u);
  EXPECT_EQ(e["key"].AsUint(), 42u);
  EXPECT_EQ(e["id"].AsUint(), 42u);
  EXPECT_EQ(e["description"].AsString(), "Race day");
  EXPECT_EQ(e["timezoneid"].AsString(), "Europe/Berlin");
  EXPECT_EQ(e["kestroguid"].AsString(), "6f1c2a9e-guid");
  EXPECT_EQ(e["masterhostname"].AsString(), "master.local");
  EXPECT_EQ(e["masterusername"].AsString(), "chief");
  EXPECT_EQ(e["masterpassword"].AsString(), "s3cret");  // the manager needs it
  EXPECT_EQ(e["syncpulseinput"].AsUint(), 4u);
  EXPECT_EQ(e["mode"].AsUint(), 1u);
  EXPECT_EQ(e["flags"].AsUint(), 1u);
  EXPECT_EQ(e["statusflags"].AsUint(), 0x80000001u);
  EXPECT_EQ(e["masterconnectionstate"].AsUint(), 5u);
  EXPECT_EQ(e["replayerutcstarttime"].AsInt(), -7);
  EXPECT_EQ(e["replayerutcbegintime"].AsUint(), 11u);
  EXPECT_EQ(e["replayerutcendtime"].AsUint(), 12u);
  EXPECT_EQ(e["utcendtime"].AsInt(), INT64_MAX);
  EXPECT_EQ(e["userdata"]["colour"].AsString(), "red");
  EXPECT_EQ(e["userdata"]["class"].AsString(), "GT3");
  EXPECT_EQ(e["thumbnail"].AsString(), "89504e4700");
  EXPECT_EQ(e["reserved"].AsUint(), 0u);
}

// The manager's list entry, built by the fake appliance, read here; the
// key of the list wins over the id inside the record.
TEST(SystemSetup, ReadsTheManagersFormAndKeepsTheListKey) {
  // The flags value sets every bit except bit 0, so IsInUse must be false although the field is
  // not zero. After the record come the u32 database id, two i64 window times, the user data and
  // the thumbnail with its length in front.
  std::string hex = Python(
      "s = am.setup(id=99, description='Night', timezoneid='Asia/Tokyo', flags=0xFFFFFFFE, databaseid=3,\n"
      "             utcbegintime=-5, utcendtime=6, userdata={'k': 'v'}, thumbnail='0a0b0c', masterpassword='pw')\n"
      "body = am.setup_record(s) + struct.pack('<Iqq', 3, -5, 6) + am.parameters_body({'k': 'v'})\n"
      "body += struct.pack('<I', 3) + bytes.fromhex('0a0b0c')\n"
      "print(body.hex())\n");
  CRKBuffer b(0);
  Fill(b, am_test::Unhex(hex), kApplianceManagerVersion);
  CAMSystemSetup s(77, 5);
  s.SerializeBinary(b, true);
  ASSERT_FALSE(b.HasFailed());
  // Nothing may be left over: entries of a list follow each other directly, so a byte too few or
  // too many would shift the rest.
  EXPECT_EQ(b.GetRemaining(), 0u);
  EXPECT_EQ(s.GetId(), 5u);
  EXPECT_STREQ(s.GetDescription(), "Night");
  EXPECT_STREQ(s.GetTimezoneId(), "Asia/Tokyo");
  EXPECT_FALSE(s.IsInUse());  // only bit 0 counts
  EXPECT_EQ(s.GetDatabaseId(), 3u);
  EXPECT_EQ(s.GetUtcBeginTime(), -5);
  EXPECT_EQ(s.GetUtcEndTime(), 6);
  EXPECT_TRUE(s.IsValidAt(0));
  EXPECT_FALSE(s.IsValidAt(7));
  ASSERT_EQ(s.GetThumbnailDataLength(), 3u);
  EXPECT_EQ(Hex(s.GetThumbnailData(), 3), "0a0b0c");
  char value[8];
  EXPECT_TRUE(s.GetUserData("k", value, sizeof(value)));
  EXPECT_STREQ(value, "v");
  EXPECT_FALSE(s.GetUserData("missing", value, sizeof(value)));
  EXPECT_STREQ(s.GetMasterPassword(), "pw");
}

// With 4 bytes of room "abcdef" becomes "abc" plus the terminator, and the call still returns
// true, so true does not mean that the whole value fitted. With 1 byte only the terminator fits. A
// refused call leaves the buffer untouched.
TEST(SystemSetup, UserDataNeedsRoomAndIsCutToIt) {
  CAMModifySystemSetup m;
  m.AddUserData("k", "abcdef");
  char value[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(m.GetUserData("k", nullptr, 4));
  EXPECT_FALSE(m.GetUserData("k", value, 0));
  EXPECT_EQ(value[0], '#');
  EXPECT_FALSE(m.GetUserData(nullptr, value, sizeof(value)));
  EXPECT_TRUE(m.GetUserData("k", value, sizeof(value)));
  EXPECT_STREQ(value, "abc");
  EXPECT_TRUE(m.GetUserData("k", value, 1));
  EXPECT_STREQ(value, "");
}

// A version without a layout is passed over silently: the writer adds no bytes, and the reader
// takes none and keeps its defaults. The buffer's version must therefore be set before an object
// is serialized.
TEST(SystemSetup, OnlyKnownVersionsChooseALayout) {
  CAMModifySystemSetup m;
  FillSetup(m);
  CRKBuffer other(0);
  other.SetVersion(0x01000009);
  WriteObject(other, m);
  EXPECT_EQ(other.GetLength(), 0u);

  CRKBuffer current(0);
  current.SetVersion(kApplianceManagerVersion);
  WriteObject(current, m);
  // The first 8 bytes are the list's setup id and the entry's key, 4 bytes each. They come before
  // the part SerializeBinary reads, so the body starts after them.
  std::vector<uint8_t> bytes(current.GetData() + 8, current.GetData() + current.GetLength());
  CRKBuffer b(0);
  Fill(b, bytes, 0x01000009);
  CAMSystemSetup s(0, 3);
  s.SerializeBinary(b, true);
  EXPECT_EQ(b.GetPosition(), 0u);
  EXPECT_STREQ(s.GetDescription(), "Default");
  // A scratch buffer (version all ones) takes the current layout.
  Fill(b, bytes, kAnyVersion);
  s.SerializeBinary(b, true);
  EXPECT_STREQ(s.GetDescription(), "Race day");
}

TEST(SystemSetup, LegacyLayout) {
  CAMModifySystemSetup m;
  m.MutableRecord().id = 0x0A0B0C0D;
  m.SetDescription("Old");
  m.SetGuid("G");
  m.SetTimezoneId("UTC");
  m.SetSyncPulseInput(255);
  m.SetMode(2);
  CRKBuffer b(0);
  b.SetVersion(kSystemSetupLegacyVersion);
  WriteObject(b, m);
  // That is 232 bytes: the leading id, a 208-byte record and a 20-byte tail. Inside the record the
  // three texts start at 12, 76 and 140, 64 bytes apart, and the last word sits at 204.
  ASSERT_EQ(b.GetLength(), 4u + 208 + 4 + 8 + 8);
  const uint8_t* d = b.GetData();
  // The four bytes of the id all differ, so the byte order shows: 0x0A0B0C0D goes out low byte
  // first, once as the leading id and once inside the record.
  EXPECT_EQ(Hex(d, 16), "0d0c0b0a0d0c0b0a00000000ffffffff");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 4 + 12)), "Old");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 4 + 76)), "G");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 4 + 140)), "UTC");
  EXPECT_EQ(Hex(d + 4 + 204, 4), "00000000");

  // Read back (after the id the caller reads): 255 comes back, mode 2 was 0.
  std::vector<uint8_t> bytes(d + 4, d + b.GetLength());
  CRKBuffer in(0);
  Fill(in, bytes, kSystemSetupLegacyVersion);
  CAMSystemSetup s(0, 7);
  s.SerializeBinary(in, true);
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_EQ(s.GetId(), 7u);
  EXPECT_EQ(s.GetSyncPulseInput(), 255);
  EXPECT_EQ(s.GetMode(), 0);
  EXPECT_STREQ(s.GetDescription(), "Old");
  EXPECT_STREQ(s.GetTimezoneId(), "UTC");
}

// Bodies from the network: unterminated texts end inside their fields, and
// a thumbnail or user data longer than the bytes left changes nothing.
TEST(SystemSetup, HostileBodies) {
  // Filling the record with 'A' leaves no text terminated. The reader has to end each one in the
  // last byte of its field, so 64 bytes give 63 characters and 32 bytes give 31.
  qbx_systemsetup_t record;
  memset(&record, 'A', sizeof(record));
  CRKBuffer b(0);
  b.WriteBytes(&record, sizeof(record)).WriteUInt32(0).WriteInt64(0).WriteInt64(0);
  // Three zero counts close the body: user-data texts, user-data binaries and thumbnail length.
  // They start 12, 8 and 4 bytes before the end, which is where the cases below overwrite them.
  b.WriteUInt32(0).WriteUInt32(0).WriteUInt32(0);
  std::vector<uint8_t> good(b.GetData(), b.GetData() + b.GetLength());
  CRKBuffer in(0);
  Fill(in, good, kApplianceManagerVersion);
  CAMSystemSetup s(0, 1);
  s.SerializeBinary(in, true);
  ASSERT_FALSE(in.HasFailed());
  EXPECT_EQ(strlen(s.GetDescription()), 63u);
  EXPECT_EQ(strlen(s.GetMasterUsername()), 31u);
  EXPECT_EQ(strlen(s.GetMasterPassword()), 31u);

  struct Case {
    const char* name;
    size_t at;       // where the count sits in the good body
    uint32_t count;  // what it says
  };
  const Case cases[] = {
      {"thumbnail longer than the body", good.size() - 4, 0x7FFFFFF0},
      {"user-data text count absurd", good.size() - 12, 0xFFFFFFFF},
      {"user-data binary count absurd", good.size() - 8, 0x10000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = good;
    memcpy(&bad[c.at], &c.count, 4);
    Fill(in, bad, kApplianceManagerVersion);
    CAMSystemSetup t(0, 1);
    t.SerializeBinary(in, true);
    EXPECT_TRUE(in.HasFailed());
    // A failed read is all or nothing. The record in front of the bad count was readable, yet the
    // description keeps its default, so nothing may be stored until the whole body has been read.
    EXPECT_STREQ(t.GetDescription(), "Default");
    EXPECT_EQ(t.GetThumbnailDataLength(), 0u);
  }
  // Cut anywhere: never read past the body, never changed.
  for (size_t cut = 0; cut < good.size(); cut += 37) {
    // Each part is shorter than the good body, the first one empty, so every read has to fail.
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
    Fill(in, part, kApplianceManagerVersion);
    CAMSystemSetup t(0, 1);
    t.SerializeBinary(in, true);
    EXPECT_TRUE(in.HasFailed()) << cut;
    EXPECT_STREQ(t.GetDescription(), "Default") << cut;
  }
}

TEST(SystemSetup, CopiesCarryEverything) {
  CAMModifySystemSetup source;
  FillSetup(source);
  CAMModifySystemSetup copy(static_cast<const CAMSystemSetup&>(source));
  EXPECT_EQ(memcmp(copy.GetRecord(), source.GetRecord(), sizeof(qbx_systemsetup_t)), 0);
  EXPECT_EQ(copy.GetThumbnailDataLength(), 5u);
  EXPECT_NE(copy.GetThumbnailData(), source.GetThumbnailData());
  char value[8];
  EXPECT_TRUE(copy.GetUserData("class", value, sizeof(value)));
  EXPECT_STREQ(value, "GT3");
  // The handle must lead to the copy's own record; one carried over from the source would let
  // edits of the copy change the source.
  EXPECT_EQ(static_cast<const void*>(copy.GetModifyHandle()), static_cast<const void*>(copy.GetRecord()));
  copy.CopyFrom(copy);  // itself: nothing
  EXPECT_EQ(copy.GetThumbnailDataLength(), 5u);
  EXPECT_TRUE(copy.RemoveUserData("class"));
  EXPECT_FALSE(copy.RemoveUserData("class"));
  copy.SetThumbnailData(nullptr, 0);
  EXPECT_EQ(copy.GetThumbnailData(), nullptr);
}

// The keys each mask writes; the exported conversion's mask leaves out the
// master password and the other private fields.
TEST(SystemSetup, ParameterFormKeysByMask) {
  CAMModifySystemSetup m;
  FillSetup(m);
  CAMModifySystemSetup bare;
  bare.MutableRecord().id = 1;
  struct Case {
    const char* name;
    CAMModifySystemSetup* setup;
    uint64_t mask;
    std::string keys;
  };
  // In the export mask bit 0x4000 is set, so the thumbnail is written, while bit 0x8000 is clear,
  // which leaves out the group of master password, user data, database id and validity window. The
  // cases with the bare setup show that a set bit is not enough: an absent thumbnail or password
  // gets no key at all.
  const Case cases[] = {
      {"export mask", &m, 0xFFFFFFFFFFFF58BFull,
       "description flags id kestroguid masterhostname masterusername mode syncpulseinput thumbnail timezoneid"},
      {"everything", &m, ~0ull,
       "databaseid description flags id kestroguid masterconnectionstate masterhostname masterpassword "
       "masterusername mode replayerutcbegintime replayerutcendtime replayerutcstarttime statusflags syncpulseinput "
       "thumbnail timezoneid userdata utcbegintime utcendtime"},
      {"thumbnail bit, no thumbnail", &bare, 0x4000, ""},
      {"last group, no password", &bare, 0x8000, "databaseid userdata utcbegintime utcendtime"},
      {"last group with a password", &m, 0x8000, "databaseid masterpassword userdata utcbegintime utcendtime"},
  };
  // One Python run reads every text: one line of sorted keys per text.
  std::string texts;
  for (const Case& c : cases) {
    std::string json = am_test::ToJson(*c.setup, c.mask);
    if (c.mask == 0xFFFFFFFFFFFF58BFull) {
      EXPECT_EQ(json.find("s3cret"), std::string::npos);
    }
    texts += json + "\n";
  }
  std::string keys =
      Python("for line in sys.stdin.read().splitlines():\n    print(' '.join(sorted(json.loads(line))))\n", texts);
  std::string expected;
  // The separator depends on the text so far being non-empty, so the first case must have keys; an
  // empty first line would lose its line break.
  for (const Case& c : cases) expected += (expected.empty() ? "" : "\n") + c.keys;
  EXPECT_EQ(keys, expected);
}

// Python's json reads what the writer wrote, value for value; the reader
// takes it back into a fresh copy.
TEST(SystemSetup, ParameterFormRoundTripThroughPythonJson) {
  CAMModifySystemSetup m;
  FillSetup(m);
  std::string json = am_test::ToJson(m, ~0ull);
  std::string out = Python(
      "d = json.loads(sys.stdin.read())\n"
      "print(d['id'], d['description'], d['syncpulseinput'], d['replayerutcstarttime'], d['masterpassword'],\n"
      "      base64.b64decode(d['thumbnail']).hex(), d['utcendtime'])\n",
      json);
  // The last number is INT64_MAX. It is far above 2^53, so it only survives if it is written as an
  // integer and never passes through a double.
  EXPECT_EQ(out, "42 Race day 4 -7 s3cret 89504e4700 9223372036854775807");

  CAMModifySystemSetup back;
  ASSERT_TRUE(am_test::FromJson(back, json));
  const qbx_systemsetup_t* a = m.GetRecord();
  const qbx_systemsetup_t* r = back.GetRecord();
  EXPECT_EQ(r->id, 42u);
  EXPECT_STREQ(r->description, a->description);
  EXPECT_STREQ(r->timezoneid, a->timezoneid);
  EXPECT_STREQ(r->masterhostname, a->masterhostname);
  EXPECT_STREQ(r->masterusername, a->masterusername);
  EXPECT_STREQ(r->masterpassword, a->masterpassword);
  EXPECT_EQ(r->syncpulseinput, 4);
  EXPECT_EQ(r->flags, 1u);
  EXPECT_EQ(r->mode, 1);
  EXPECT_EQ(r->masterconnectionstate, 5);
  EXPECT_EQ(r->replayerutcbegintime, 11u);
  EXPECT_EQ(r->replayerutcendtime, 12u);
  EXPECT_EQ(back.GetThumbnailDataLength(), 5u);
  // Not read: guid, status flags, replayer start, the database group.
  EXPECT_STREQ(r->kestroguid, "");
  // These are the values of a fresh setup. The source held 0x80000001 and -7, so the checks fail
  // as soon as the reader takes either field.
  EXPECT_EQ(r->statusflags, 0u);
  EXPECT_EQ(r->replayerutcstarttime, INT64_MAX);
  EXPECT_FALSE(back.GetUserData("colour", nullptr, 0));
}

TEST(SystemSetup, ParameterReaderCutsTextsAndKeepsAbsentFields) {
  CAMModifySystemSetup m;
  FillSetup(m);
  std::string hundred(100, 'd'), forty(40, 'u');
  // Each text is cut to its field less the terminator: 100 characters to 63, 40 to 31. The setup
  // was filled first, so the keys not given here have values to lose.
  ASSERT_TRUE(am_test::FromJson(m, "{\"description\":\"" + hundred + "\",\"masterusername\":\"" + forty +
                                       "\",\"masterpassword\":\"" + forty + "\"}"));
  EXPECT_EQ(std::string(m.GetDescription()), hundred.substr(0, 63));
  EXPECT_EQ(std::string(m.GetMasterUsername()), forty.substr(0, 31));
  EXPECT_EQ(std::string(m.GetMasterPassword()), forty.substr(0, 31));
  EXPECT_STREQ(m.GetTimezoneId(), "Europe/Berlin");
  EXPECT_EQ(m.GetThumbnailDataLength(), 5u);
  // A thumbnail key that holds no bytes removes the thumbnail.
  ASSERT_TRUE(am_test::FromJson(m, "{\"thumbnail\":\"\"}"));
  EXPECT_EQ(m.GetThumbnailDataLength(), 0u);
  ASSERT_TRUE(am_test::FromJson(m, "{}"));
  // A missing key differs from an empty one: nothing changes, and the description cut by the first
  // read is still there.
  EXPECT_STREQ(m.GetDescription(), hundred.substr(0, 63).c_str());
}

}  // namespace
