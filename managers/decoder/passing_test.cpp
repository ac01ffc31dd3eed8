// The passing records: binary forms against the fake appliance's encoders,
// the local time from the UTC offset (with the largest UTC time), bodies
// that run short, the JSON forms against Python's json, and where the
// public record sits inside the implementation objects.
#include "managers/decoder/passing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "managers/decoder/decoder_comm_fixture.h"
#include "managers/decoder/passing_first_contact.h"
#include "managers/decoder/passing_info.h"
#include "managers/decoder/passing_info_test_peer.h"
#include "managers/decoder/transponder_code.h"
#include "support/python_reference.h"

namespace {

using am_test::Fill;
using am_test::FromJson;
using am_test::ToJson;
using dm_test::Hex;
using dm_test::Python;
using dm_test::Unhex;

// A passing read as a container reads a list entry: the two ids first.
void ReadEntry(CRKBuffer& b, std::unique_ptr<CDMPassing>& out) {
  // The ids are constructor arguments, so they are taken off the buffer first, system setup before
  // passing id. SerializeBinary then starts at the record.
  uint32_t system_setup_id = 0, id = 0;
  b.ReadUInt32(system_setup_id).ReadUInt32(id);
  out.reset(new CDMPassing(system_setup_id, id));
  out->SerializeBinary(b, true);
}

// The script passes a time of day of 0, so the local time expected below can come only from the
// reader's own computation. It appends the algorithm as a separate word, because the algorithm
// follows the record rather than lying in it.
TEST(Passing, EntryFromTheManagersEncoderAndBack) {
  // The record says id 5 and setup 4, the entry 9 and 2: the entry wins.
  std::string hex = Python(
      "p = dm.passing(utctime=1700000000123456, timeofday=0, id=5, systemsetupid=4, loopid=6, transponderid=1234567,\n"
      "               transpondershortid=77, flags=0x06F80440, userflags=0x11223344, strength=-500, hits=12,\n"
      "               algorithm=0xA1)\n"
      "print((struct.pack('<II', 2, 9) + dm.passing_record(p) + struct.pack('<I', p['algorithm'])).hex())\n"
      "print(dm.time_of_day(p['utctime'], p['flags']))\n");
  std::vector<std::string> lines = SplitLines(hex);
  ASSERT_EQ(lines.size(), 2u);
  CRKBuffer b(0);
  Fill(b, Unhex(lines[0]), kDecoderManagerVersion);
  std::unique_ptr<CDMPassing> p;
  ReadEntry(b, p);
  ASSERT_FALSE(b.HasFailed());
  // Nothing left over means the two ids, the record and the algorithm word account for the whole
  // entry.
  EXPECT_EQ(b.GetRemaining(), 0u);
  EXPECT_EQ(p->GetId(), 9u);
  EXPECT_EQ(p->GetSystemSetupId(), 2u);
  EXPECT_EQ(p->GetUtcTime(), 1700000000123456);
  EXPECT_EQ(p->GetTimeOfDay(), std::stoll(lines[1]));
  // Bits 16 to 23 of flags 0x06F80440 are 0xF8, which is -8 as a signed byte. Eight quarter hours
  // are 7200 seconds, or 7200000000 microseconds.
  EXPECT_EQ(p->GetTimeOfDay(), 1700000000123456 - 7200000000);  // -8 quarter hours
  EXPECT_EQ(p->GetLoopId(), 6u);
  EXPECT_EQ(p->GetTransponderId(), 1234567u);
  EXPECT_EQ(p->GetTransponderShortId(), 77u);
  // The type of a passing is the top byte of its flags, here 0x06.
  EXPECT_EQ(p->GetTransponderType(), 6u);
  EXPECT_EQ(p->GetUtcOffset(), -7200);
  // Bytes of the user flags count from the low end, so byte 3 of 0x11223344 is 0x11.
  EXPECT_EQ(p->GetUserFlags(3), 0x11);
  // The record holds the strength in hundredths: -500 reads as -5.0.
  EXPECT_DOUBLE_EQ(p->GetStrength(), -5.0);
  EXPECT_EQ(p->GetHits(), 12);
  EXPECT_EQ(p->GetAlgorithm(), 0xA1u);

  // Written back: the ids of the object, the record as read, the algorithm.
  CRKBuffer out(0);
  WriteObject(out, *p);
  // The expected bytes are built with ids 9 and 2 instead of the record's 5 and 4, so a record
  // that kept its own ids after reading would fail the comparison.
  std::string expected = Python(
      "p = dm.passing(utctime=1700000000123456, id=9, systemsetupid=2, loopid=6, transponderid=1234567,\n"
      "               transpondershortid=77, flags=0x06F80440, userflags=0x11223344, strength=-500, hits=12,\n"
      "               algorithm=0xA1)\n"
      "print(dm.passing_entry(p).hex())\n");
  EXPECT_EQ(am_test::BodyHex(out), expected);
  EXPECT_EQ(out.GetLength(), CDMPassing::kBinarySize);
}

// The local time of every UTC offset byte, and of the largest UTC time: the
// sum wraps as the appliance's does (no signed overflow under the
// sanitizer), checked against the encoder's own arithmetic.
TEST(Passing, TimeOfDayFromTheOffsetByte) {
  // The last value overflows by the smallest step: one quarter hour is 900000000 microseconds, so
  // offset 0x01 takes it to INT64_MAX + 1, which wraps to INT64_MIN. INT64_MIN itself wraps the
  // other way under the negative offsets.
  const int64_t times[] = {0, 1700000000000000, -1, INT64_MAX, INT64_MIN, INT64_MAX - 899999999};
  // As signed bytes these reach both ends of the range: 0x7F is 127 quarter hours, 0x80 is -128
  // and 0xFF is -1.
  const uint32_t offsets[] = {0x00, 0x01, 0x04, 0x7F, 0x80, 0xF8, 0xFF};
  std::string script = "for line in sys.stdin:\n    t, f = map(int, line.split())\n    print(dm.time_of_day(t, f))\n";
  std::string input;
  // All 42 pairs go to Python in one run. The loops below must nest in the same order, since the
  // index i alone ties a result to its pair.
  for (int64_t t : times)
    for (uint32_t o : offsets) input += std::to_string(t) + " " + std::to_string(o << 16) + "\n";
  std::vector<std::string> expected = SplitLines(Python(script, input));
  ASSERT_EQ(expected.size(), std::size(times) * std::size(offsets));
  size_t i = 0;
  for (int64_t t : times) {
    for (uint32_t o : offsets) {
      dm_test::Entry e{1};
      e.utctime = t;
      e.flags = o << 16;
      CRKBuffer b(0);
      Fill(b, dm_test::List({e}), kDecoderManagerVersion);
      uint32_t count = 0;
      // The list starts with its entry count; taking it off leaves the buffer at the first entry's
      // ids.
      b.ReadUInt32(count);
      std::unique_ptr<CDMPassing> p;
      ReadEntry(b, p);
      EXPECT_EQ(std::to_string(p->GetTimeOfDay()), expected[i]) << t << " offset byte " << o;
      ++i;
    }
  }
}

TEST(Passing, ShortBodiesLeaveTheObjectAsItWas) {
  // The body after the entry's ids: the record and the algorithm word.
  std::vector<uint8_t> list = dm_test::List({{3}});
  // Twelve bytes are skipped: the count and the two ids, 4 each. The 52 that remain are the
  // 48-byte record and the 4-byte algorithm.
  std::vector<uint8_t> body(list.begin() + 12, list.end());
  ASSERT_EQ(body.size(), 52u);
  // The cuts fall on an empty body, after the UTC time, inside the record, right after the record
  // with no algorithm, and one byte before the end. At 48 the record is complete, yet it must
  // still not be taken over.
  for (size_t cut : {size_t{0}, size_t{8}, size_t{30}, size_t{48}, size_t{51}}) {
    CRKBuffer b(0);
    std::vector<uint8_t> part(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
    Fill(b, part, kDecoderManagerVersion);
    CDMPassing p(1, 3);
    // A value other than the default, so that a partial or zeroing read would show.
    p.MutableRecord().hits = 99;
    p.SerializeBinary(b, true);
    EXPECT_TRUE(b.HasFailed()) << cut;
    EXPECT_EQ(p.GetHits(), 99) << cut;
    EXPECT_EQ(p.GetUtcTime(), 0) << cut;
    EXPECT_EQ(p.GetAlgorithm(), 0u) << cut;
  }
}

TEST(Passing, JsonKeysByMaskAndBack) {
  CDMPassing p(2, 9);
  qbx_passing_t& r = p.MutableRecord();
  r.utctime = 1700000000000001;
  r.timeofday = -3;
  r.loopid = 6;
  r.transponderid = 4000000000u;
  r.transpondershortid = 0xFFFFFFFFu;
  r.flags = 0x0300FF00;
  r.userflags = 7;
  r.strength = -500;
  r.hits = 65535;
  EXPECT_EQ(ToJson(p, 0), "{}");
  // The mask 0xFFF has twelve bits, one for each of the twelve keys counted below.
  std::string all = ToJson(p, 0xFFF);
  std::string keys = Python(
      "d = json.loads(sys.stdin.read())\n"
      "print(len(d), d['utctime'], d['timeofday'], d['id'], d['systemsetupid'], d['loopid'], d['transponderid'],\n"
      "      d['transpondershortid'], d['flags'], d['userflags'], d['strength'], d['hits'], d['algorithm'])\n",
      all);
  // Flags 0x0300FF00 print as 50396928. The strength goes out as its unsigned 16-bit pattern, so
  // -500 appears as 65036.
  EXPECT_EQ(keys, "12 1700000000000001 -3 9 2 6 4000000000 4294967295 50396928 7 65036 65535 0");
  EXPECT_EQ(ToJson(p, CDMPassing::kFieldStrength | CDMPassing::kFieldAlgorithm),
            "{\"algorithm\":\"0\",\"strength\":\"65036\"}");

  // Read back into a fresh passing: every key but the algorithm.
  CDMPassing back(0, 0);
  ASSERT_TRUE(FromJson(back, all));
  EXPECT_EQ(memcmp(back.GetRecord(), p.GetRecord(), sizeof(qbx_passing_t)), 0);
}

TEST(Passing, JsonTransponderTextFollowsTheTypeInTheFlags) {
  // Each text is read into a passing that already holds code 55 and type 3. The number 100663296
  // is 6 << 24, which sets type 6, and the two cases using it put the flags after and before the
  // code to show that key order does not matter.
  struct Case {
    const char* json;
    uint32_t expected;
  } cases[] = {
      // No key, or an empty text: the code stays.
      {"{\"loopid\":\"1\"}", 55},
      {"{\"transponderid\":\"\"}", 55},
      // The type of the flags already held, then the type the same text sets.
      {"{\"transponderid\":\"123456\"}", StringToTransponder("123456", 3)},
      {"{\"transponderid\":\"FG-12345\",\"flags\":\"100663296\"}", StringToTransponder("FG-12345", 6)},
      {"{\"flags\":\"100663296\",\"transponderid\":\"123456\"}", StringToTransponder("123456", 6)},
  };
  for (const Case& c : cases) {
    CDMPassing p(1, 1);
    p.MutableRecord().transponderid = 55;
    p.MutableRecord().flags = 3u << 24;
    ASSERT_TRUE(FromJson(p, c.json)) << c.json;
    EXPECT_EQ(p.GetTransponderId(), c.expected) << c.json;
  }
  // Guards the table above: if this text converted to 0, a reader that failed to convert it could
  // still match the expected value.
  EXPECT_NE(StringToTransponder("FG-12345", 6), 0u);
}

TEST(Passing, EditableCopyHoldsItsOwnRecord) {
  CDMPassing source(4, 8);
  source.MutableRecord().hits = 3;
  CDMModifyPassing copy(source);
  // The handle for editing is the copy's own record, which is why the SetUserFlags below leaves
  // the source at 0.
  EXPECT_EQ(copy.GetModifyHandle(), copy.GetRecord());
  EXPECT_NE(copy.GetRecord(), source.GetRecord());
  EXPECT_EQ(copy.GetId(), 8u);
  EXPECT_EQ(copy.GetHits(), 3);
  copy.SetUserFlags(1, 0xAB);
  EXPECT_EQ(copy.GetUserFlags(1), 0xAB);
  EXPECT_EQ(source.GetUserFlags(1), 0);
  copy.CopyFrom(copy);  // onto itself: nothing
  EXPECT_EQ(copy.GetUserFlags(1), 0xAB);
  // With no source to copy from, both ids are all ones rather than 0.
  CDMModifyPassing empty;
  EXPECT_EQ(empty.GetId(), 0xFFFFFFFFu);
  EXPECT_EQ(empty.GetSystemSetupId(), 0xFFFFFFFFu);

  // The record pointer the application gets is the public class's record,
  // 8 bytes into the object, whichever class holds it.
  const char* object = reinterpret_cast<const char*>(static_cast<QBX::CPassing*>(&source));
  // The public class sits at the very start of the object, so casting to it leaves the address
  // unchanged. The record then follows the 8-byte vptr.
  EXPECT_EQ(static_cast<const void*>(object), static_cast<const void*>(&source));
  EXPECT_EQ(reinterpret_cast<const char*>(source.GetRecord()) - object, 8);
  const char* copied = reinterpret_cast<const char*>(static_cast<QBX::CPassing*>(&copy));
  EXPECT_EQ(reinterpret_cast<const char*>(copy.GetRecord()) - copied, 8);
  CDMPassingFirstContact contact;
  const char* contact_object = reinterpret_cast<const char*>(static_cast<QBX::CPassingFirstContact*>(&contact));
  EXPECT_EQ(reinterpret_cast<const char*>(contact.GetRecord()) - contact_object, 8);
}

TEST(Passing, FirstContactIsFortyBytesWithNoIdsBefore) {
  std::string hex = Python(
      "c = dm.first_contact(utctime=5000000000, systemsetupid=3, loopid=4, transponderid=77, transpondershortid=6,\n"
      "                     flags=0x00040006, reserved='a1a2a3a4')\n"
      "print(dm.first_contact_record(c).hex())\n");
  CRKBuffer b(0);
  // The extra byte ee stands behind the record; finding exactly one byte left shows that the
  // reader takes 40 and no more.
  Fill(b, Unhex(hex + "ee"), kDecoderManagerVersion);
  CDMPassingFirstContact c;
  EXPECT_EQ(c.GetSystemSetupId(), 0xFFFFFFFFu);
  ReadObject(b, c);
  ASSERT_FALSE(b.HasFailed());
  EXPECT_EQ(b.GetRemaining(), 1u);
  EXPECT_EQ(c.GetUtcTime(), 5000000000);
  // Bits 16 to 23 of flags 0x00040006 are 4: four quarter hours, 3600 seconds ahead of UTC.
  EXPECT_EQ(c.GetTimeOfDay(), 5000000000 + 3600000000);
  EXPECT_EQ(c.GetSystemSetupId(), 3u);
  EXPECT_EQ(c.GetLoopId(), 4u);
  EXPECT_EQ(c.GetTransponderId(), 77u);
  EXPECT_EQ(c.GetTransponderShortId(), 6u);
  // A first contact has its type at the low end of the flags, unlike a passing, which has it in
  // the top byte.
  EXPECT_EQ(c.GetTransponderType(), 6u);
  EXPECT_EQ(c.GetUtcOffset(), 3600);
  EXPECT_EQ(Hex(c.GetRecord()->reserved, 4), "a1a2a3a4");
  CRKBuffer out(0);
  WriteObject(out, c);
  // The first 32 hex digits are 16 bytes, the UTC time and the time of day, so the comparison
  // starts at the system-setup id.
  EXPECT_EQ(am_test::BodyHex(out).substr(32), hex.substr(32));  // the time of day is the reader's

  EXPECT_EQ(ToJson(c, CDMPassingFirstContact::kFieldTransponderId | CDMPassingFirstContact::kFieldFlags),
            "{\"flags\":\"262150\",\"transponderid\":\"77\"}");
  CDMPassingFirstContact back;
  ASSERT_TRUE(FromJson(back, ToJson(c, ~0ull)));
  // Only 36 bytes are compared, since the 4 reserved bytes at the end have no key in the JSON form
  // and stay 0 in the object read back.
  EXPECT_EQ(memcmp(back.GetRecord(), c.GetRecord(), 36), 0);

  CRKBuffer short_body(0);
  // 78 hex digits are 39 bytes, one short of the record. The system-setup id lies well inside
  // them, so its staying all ones shows that nothing was copied.
  Fill(short_body, Unhex(hex.substr(0, 78)), kDecoderManagerVersion);
  CDMPassingFirstContact untouched;
  ReadObject(short_body, untouched);
  EXPECT_TRUE(short_body.HasFailed());
  EXPECT_EQ(untouched.GetSystemSetupId(), 0xFFFFFFFFu);
}

TEST(Passing, PassingInfoFromTheManagersEncoder) {
  // The nine blocks are given shorter than their fixed sizes except for the first; the encoder
  // fills the rest with zeros, as the checks of blocks 1 and 8 expect.
  std::string hex = Python(
      "i = dm.passing_info(id=0x0102030405060708, key=9, word=10, byte=11, value=-12,\n"
      "                    blocks=['ff' * 16, '01'] + [''] * 6 + ['0a0b'])\n"
      "print(dm.passing_info_body(i).hex())\n");
  CRKBuffer b(0);
  Fill(b, Unhex(hex), kDecoderManagerVersion);
  uint64_t id = 0;
  // The id is taken here because the object needs it at construction and its reader begins at the
  // key.
  b.ReadUInt64(id);
  CPassingInfo info(id);
  ReadObject(b, info);
  ASSERT_FALSE(b.HasFailed());
  EXPECT_EQ(b.GetRemaining(), 0u);
  EXPECT_EQ(info.GetId(), 0x0102030405060708u);
  EXPECT_EQ(info.GetKey(), 9u);
  EXPECT_EQ(CPassingInfoTestPeer::GetWord(info), 10u);
  EXPECT_EQ(CPassingInfoTestPeer::GetByte(info), 11);
  EXPECT_EQ(info.GetValue(), -12);
  EXPECT_EQ(Hex(CPassingInfoTestPeer::GetBlock(info, 0), CPassingInfoTestPeer::GetBlockSize(0)), std::string(32, 'f'));
  EXPECT_EQ(Hex(CPassingInfoTestPeer::GetBlock(info, 1), 2), "0100");
  // The last block starts at byte 192 of the 208, after the other eight, so a wrong size among
  // them would shift what is read here. Two given bytes and 14 zeros make its 16.
  EXPECT_EQ(Hex(CPassingInfoTestPeer::GetBlock(info, 8), CPassingInfoTestPeer::GetBlockSize(8)),
            "0a0b" + std::string(28, '0'));
  EXPECT_EQ(CPassingInfoTestPeer::GetBlock(info, 9), nullptr);
  EXPECT_EQ(CPassingInfoTestPeer::GetBlockSize(9), 0u);
  CRKBuffer out(0);
  WriteObject(out, info);
  // Writing puts the id back in front, so the output must equal the whole body, including the 8
  // bytes the test read by itself.
  EXPECT_EQ(am_test::BodyHex(out), hex);

  CPassingInfo fresh(4);
  EXPECT_EQ(fresh.GetKey(), 0u);
  EXPECT_EQ(fresh.GetValue(), INT64_MAX);
}

}  // namespace
