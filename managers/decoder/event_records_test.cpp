// The records of manual events, 2-way messages and aux events: list entries
// from the fake appliance's encoders (the entry's ids win, the local time
// from each kind's UTC-offset byte), written back as the manager reads
// them, bodies that run short; their JSON forms against Python's json; the
// CAN frame of a 2-way message.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "managers/decoder/aux_event.h"
#include "managers/decoder/decoder_events_fixture.h"
#include "managers/decoder/manual_event.h"
#include "managers/decoder/two_way_message.h"

namespace {

using am_test::Fill;
using am_test::FromJson;
using am_test::ToJson;
using dm_test::EventsPython;
using dm_test::Unhex;

// An object read as a container reads a list entry: the two ids first.
using dm_test::EntryHex;
using dm_test::ReadEntry;

// For each kind: an entry whose ids (9, 2) differ from the record's (5, 4),
// the local time the encoder computes, and the entry the manager expects
// back (the entry's ids in the record too).
const char kEntries[] =
    "cases = [('manual_event', dict(utctime=1700000000000000, userdata=-7, flags=0x00F80101, userflags=0x04030201)),\n"
    "         ('two_way_message', dict(utctime=1700000000000000, requestid=3, transponderid=77, flags=0xFC000E05,\n"
    "                                  value=-250, timetoexpire=30, frame=de.can_frame(2043, 0, [1]))),\n"
    "         ('aux_event', dict(decoderid=-16, utctime=5, ioterminalid=0xFFFFFFFF, flags=0x00020F07))]\n"
    "for name, values in cases:\n"
    "    k = de.KINDS[name]\n"
    "    item = k.make(id=5, systemsetupid=4, timeofday=0, **values)\n"
    "    print((struct.pack('<II', 2, 9) + k.record_bytes(item)).hex())\n"
    "    back = k.make(id=9, systemsetupid=2, **values)\n"
    "    print(back['timeofday'])\n"
    "    print(k.entry(back).hex())\n";

TEST(EventRecords, EntriesFromTheManagersEncoderAndBack) {
  std::vector<std::string> lines = SplitLines(EventsPython(kEntries));
  ASSERT_EQ(lines.size(), 9u);
  CRKBuffer b1(0), b2(0), b3(0);
  auto manual = ReadEntry<CDMManualEvent>(Unhex(lines[0]), b1);
  auto message = ReadEntry<CDMTwoWayMessage>(Unhex(lines[3]), b2);
  auto aux = ReadEntry<CDMAuxEvent>(Unhex(lines[6]), b3);
  // Nothing may be left over either: a reader that took too few bytes of an entry would shift
  // every entry behind it in a list.
  for (CRKBuffer* b : {&b1, &b2, &b3}) {
    EXPECT_FALSE(b->HasFailed());
    EXPECT_EQ(b->GetRemaining(), 0u);
  }
  EXPECT_EQ(manual->GetId(), 9u);
  EXPECT_EQ(manual->GetSystemSetupId(), 2u);
  EXPECT_EQ(std::to_string(manual->GetTimeOfDay()), lines[1]);
  // Bits 16 to 23 of the flags 0x00F80101 hold 0xF8, which is -8 as a signed byte. In quarter
  // hours that is -7200 seconds, or -7200000000 in the microseconds of the record's times.
  EXPECT_EQ(manual->GetTimeOfDay(), 1700000000000000 - 7200000000);  // -8 quarter hours
  EXPECT_EQ(manual->GetUserData(), -7);
  EXPECT_EQ(manual->GetUtcOffset(), -7200);
  EXPECT_TRUE(manual->GetFlagsBit0());
  // Byte 2 counts from the low end: 0x04030201 holds 01, 02, 03, 04, so index 2 gives 3.
  EXPECT_EQ(manual->GetUserFlags(2), 3);
  EXPECT_EQ(EntryHex(*manual), lines[2]);
  EXPECT_EQ(manual->GetBinarySize(), 48u);

  EXPECT_EQ(message->GetId(), 9u);
  EXPECT_EQ(std::to_string(message->GetTimeOfDay()), lines[4]);
  // This kind keeps its offset in the top byte of the flags, not in bits 16 to 23: 0xFC000E05
  // gives 0xFC, or -4, hence one hour back.
  EXPECT_EQ(message->GetTimeOfDay(), 1700000000000000 - 3600000000);  // -4 quarter hours
  // The type comes from the second byte of 0xFC000E05, 0x0E. The low byte 0x05 is binary 101, so
  // bits 0 to 1 read 1 and bit 2 is set.
  EXPECT_EQ(message->GetTransponderType(), 14u);
  EXPECT_EQ(message->GetFlagsBits0To1(), 1u);
  EXPECT_TRUE(message->GetFlagsBit2());
  // The record stores hundredths as a signed integer, so -250 reads as -2.5.
  EXPECT_DOUBLE_EQ(message->GetValue(), -2.5);
  EXPECT_EQ(message->GetCanId(), 2043u);
  EXPECT_EQ(message->GetCanDataLength(), 1u);
  EXPECT_EQ(message->GetCanData()[0], 1);
  EXPECT_EQ(EntryHex(*message), lines[5]);
  EXPECT_EQ(message->GetBinarySize(), 72u);

  EXPECT_EQ(aux->GetId(), 9u);
  EXPECT_EQ(aux->GetDecoderId(), -16);
  EXPECT_EQ(std::to_string(aux->GetTimeOfDay()), lines[7]);
  // The flags 0x00020F07 carry +2 in bits 16 to 23, which adds 1800 seconds. Their second byte
  // 0x0F sets bits 8 to 11 and their low byte is 7.
  EXPECT_EQ(aux->GetTimeOfDay(), 5 + 1800000000);  // +2 quarter hours
  EXPECT_EQ(aux->GetFlagsByte0(), 7);
  EXPECT_TRUE(aux->GetFlagsBit8() && aux->GetFlagsBit9() && aux->GetFlagsBit10() && aux->GetFlagsBit11());
  EXPECT_EQ(aux->GetIOTerminalId(), 0xFFFFFFFFu);
  EXPECT_EQ(EntryHex(*aux), lines[8]);
}

// The longest bodies tried, 39 and 63 bytes, are one byte less than the binary sizes 48 and 72
// without the eight bytes of an entry's two ids. The 0xAB filling differs from the defaults, so a
// partly stored record would show in the getters.
TEST(EventRecords, ShortBodiesLeaveTheObjectAsItWas) {
  for (size_t cut : {size_t{0}, size_t{8}, size_t{39}}) {
    std::vector<uint8_t> body(cut, 0xAB);
    CRKBuffer b(0);
    Fill(b, body, kDecoderManagerVersion);
    CDMManualEvent e(1, 2);
    e.SerializeBinary(b, true);
    EXPECT_TRUE(b.HasFailed());
    EXPECT_EQ(e.GetUtcTime(), INT64_MAX) << cut;
    EXPECT_EQ(e.GetUserData(), 0) << cut;
    CRKBuffer b2(0);
    Fill(b2, std::vector<uint8_t>(63, 0xAB), kDecoderManagerVersion);
    CDMTwoWayMessage m(1, 2);
    m.SerializeBinary(b2, true);
    EXPECT_EQ(m.GetTimeToExpire(), 120);
  }
}

TEST(EventRecords, FreshRecords) {
  CDMModifyManualEvent manual;
  EXPECT_EQ(manual.GetId(), 0xFFFFFFFFu);
  EXPECT_EQ(manual.GetSystemSetupId(), 0xFFFFFFFFu);
  EXPECT_EQ(manual.GetUtcTime(), INT64_MAX);
  EXPECT_EQ(manual.GetTimeOfDay(), 0);
  // The modify handle is the address of the object's own record, so it is valid only as long as
  // the object lives.
  EXPECT_EQ(manual.GetModifyHandle(), manual.GetRecord());
  // The constructor takes the system setup id first and the id second: this is event 8 of setup 3.
  CDMManualEvent cached(3, 8);
  cached.MutableRecord().userdata = 42;
  CDMModifyManualEvent copy(cached);
  EXPECT_EQ(copy.GetId(), 8u);
  EXPECT_EQ(copy.GetUserData(), 42);
  // The copy takes the values but has a record of its own, so changing it leaves the cached event
  // alone.
  EXPECT_NE(copy.GetModifyHandle(), cached.GetRecord());

  CDMModifyTwoWayMessage message;
  // A fresh 2-way message has id 0, unlike the manual event above, whose id starts as 0xFFFFFFFF.
  EXPECT_EQ(message.GetId(), 0u);
  EXPECT_EQ(message.GetSystemSetupId(), 0xFFFFFFFFu);
  EXPECT_EQ(message.GetLoopId(), 0xFFFFFFFFu);
  EXPECT_EQ(message.GetTimeToExpire(), 120);
  EXPECT_EQ(message.GetTransponderType(), 7u);
  EXPECT_EQ(message.GetModifyHandle(), message.GetRecord());
  CDMAuxEvent aux(1, 2);
  EXPECT_EQ(aux.GetDecoderId(), INT64_MAX);
}

// The CAN frame: the setter clamps id, request bit and length; a length
// nibble above 8 reads back as 8, so the data never run past the frame
// area.
TEST(TwoWayMessage, CanFrames) {
  CDMModifyTwoWayMessage m;
  const qbx_twowaymessage_t* r = m.GetRecord();
  const uint8_t one = 1;
  // The first byte holds the id's upper eight bits, the second its lower three, the request bit
  // and the length nibble. For 2043 (0x7FB) that is 0xFF, then 3 << 5 | 0 << 4 | 1 = 0x61,
  // followed by the data.
  m.SetCan(2043, 0, 1, &one);
  EXPECT_EQ(am_test::Hex(r->canframe, 3), "ff6101");
  // With id 160 the first byte is 160 >> 3 = 0x14 and the lower three bits are 0, leaving just the
  // request bit, 0x10. A null data pointer goes with length 0.
  m.SetCan(160, 1, 0, nullptr);
  EXPECT_EQ(am_test::Hex(r->canframe, 12), "141000000000000000000000");
  const uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Each argument is out of range. The id 0x900 keeps its low eleven bits, 0x100, which gives
  // 0x20; request 3 becomes 1 and length 12 becomes 8, which gives 0x18. The last two of the
  // twelve bytes stay zero.
  m.SetCan(0x900, 3, 12, twelve);
  EXPECT_EQ(am_test::Hex(r->canframe, 12),
            "2018"
            "0102030405060708"
            "0000");
  uint32_t id = 0, rtr = 0, length = 0;
  const uint8_t* data = nullptr;
  m.GetCan(id, rtr, length, data);
  EXPECT_EQ(id, 0x100u);
  EXPECT_EQ(rtr, 1u);
  EXPECT_EQ(length, 8u);
  // A received frame whose length nibble says 15.
  uint8_t raw[2] = {0x00, 0x2F};
  // SetFrame takes the raw bytes as they are, so the limit on the length has to be applied in
  // GetCan.
  m.SetFrame(raw, 2);
  m.GetCan(id, rtr, length, data);
  EXPECT_EQ(length, 8u);
  // The data pointer leads into the record itself, behind the two header bytes; it is no copy, and
  // a later change of the frame shows through it.
  EXPECT_EQ(data, r->canframe + 2);
}

// JSON: the 2-way reader always rewrites the frame from its four keys;
// the writer always puts "systemsetupid" and "loopid".
TEST(TwoWayMessage, JsonForms) {
  CDMModifyTwoWayMessage m;
  const uint8_t two[2] = {9, 9};
  // A frame is set beforehand so that leftovers of it would show after the read.
  m.SetCan(5, 0, 2, two);
  ASSERT_TRUE(FromJson(m,
                       "{\"transponderid\":\"77\",\"canid\":\"2043\",\"candatalength\":\"3\","
                       "\"candata\":\"0102030405060708090a\"}"));
  EXPECT_EQ(m.GetTransponderId(), 77u);
  EXPECT_EQ(m.GetCanId(), 2043u);
  EXPECT_EQ(m.GetCanDataLength(), 3u);
  // Ten bytes do not fit the eight: the data stay zero.
  EXPECT_EQ(am_test::Hex(m.GetRecord()->canframe, 12), "ff6300000000000000000000");
  // An odd number of digits is read as if a zero stood in front: "a1b" becomes 0a 1b. The missing
  // "canid" counts as 0, so the header is 00, then 0x10 | 2 = 0x12.
  ASSERT_TRUE(FromJson(m, "{\"canrtr\":\"1\",\"candatalength\":\"2\",\"candata\":\"a1b\"}"));
  EXPECT_EQ(am_test::Hex(m.GetRecord()->canframe, 4), "00120a1b");
  // None of the four frame keys is present, so the whole frame turns to zero, while the
  // transponder id from the first read stays.
  ASSERT_TRUE(FromJson(m, "{\"timetoexpire\":\"30\"}"));
  EXPECT_EQ(am_test::Hex(m.GetRecord()->canframe, 12), "000000000000000000000000");
  EXPECT_EQ(m.GetTimeToExpire(), 30);
  EXPECT_EQ(m.GetTransponderId(), 77u);

  EXPECT_EQ(dm_test::Python("print(sorted(json.loads(sys.stdin.read()).items()))", ToJson(m, 0)),
            "[('loopid', '4294967295'), ('systemsetupid', '4294967295')]");
  // Even with all sixteen low mask bits set, the frame keys the reader accepts are not written, so
  // a frame does not survive a trip through this JSON.
  EXPECT_EQ(dm_test::Python("print(sorted(json.loads(sys.stdin.read())))", ToJson(m, 0xFFFF)),
            "['id', 'loopid', 'requestid', 'systemsetupid', 'timetoexpire', 'transponderid', 'transpondershortid']");
}

TEST(ManualEvent, JsonForms) {
  CDMManualEvent e(2, 9);
  qbx_manualevent_t& r = e.MutableRecord();
  r.utctime = 1700000000000001;
  r.timeofday = -3;
  r.userdata = -9000000000;
  r.flags = 0x00FF0102;
  r.userflags = 0xFFFFFFFFu;
  // An empty mask gives an empty object here, where the 2-way message still writes two keys.
  EXPECT_EQ(ToJson(e, 0), "{}");
  std::string script = "for line in sys.stdin:\n    print(sorted(json.loads(line).items()))\n";
  // 0x7F selects all seven keys; 0x41 sets two bits and gives just "userdata" and "utctime".
  std::string all = ToJson(e, 0x7F), two = ToJson(e, 0x41);
  std::vector<std::string> lines = SplitLines(dm_test::Python(script, all + "\n" + two + "\n"));
  ASSERT_EQ(lines.size(), 2u);
  // Numbers travel as decimal strings. The flags are unsigned, 0x00FF0102 = 16711938, while the
  // times and user data keep their sign and the full 64 bits.
  EXPECT_EQ(lines[0],
            "[('flags', '16711938'), ('id', '9'), ('systemsetupid', '2'), ('timeofday', '-3'), "
            "('userdata', '-9000000000'), ('userflags', '4294967295'), ('utctime', '1700000000000001')]");
  EXPECT_EQ(lines[1], "[('userdata', '-9000000000'), ('utctime', '1700000000000001')]");

  // Only the keys present; "timeofday" is the binary reader's.
  CDMManualEvent back(1, 1);
  ASSERT_TRUE(FromJson(back, "{\"userdata\":\"5\"}"));
  EXPECT_EQ(back.GetUserData(), 5);
  EXPECT_EQ(back.GetUtcTime(), INT64_MAX);
  EXPECT_EQ(back.GetId(), 1u);
  ASSERT_TRUE(FromJson(back, all));
  // The comparison stops before timeofday because the JSON reader skips that key: the text holds
  // -3, yet the field stays 0.
  EXPECT_EQ(memcmp(back.GetRecord(), e.GetRecord(), offsetof(qbx_manualevent_t, timeofday)), 0);
  EXPECT_EQ(back.GetTimeOfDay(), 0);
  EXPECT_EQ(back.GetUserFlags(3), 0xFF);
  EXPECT_EQ(back.GetSystemSetupId(), 2u);
}

TEST(AuxEvent, JsonReadsAndWritesEveryKey) {
  CDMAuxEvent e(2, 9);
  qbx_auxevent_t& r = e.MutableRecord();
  r.decoderid = -5;
  r.utctime = 10;
  r.timeofday = 20;
  r.ioterminalid = 0xFFFFFFFFu;
  r.flags = 0x0102;
  std::string all = ToJson(e, 0x7F);
  EXPECT_EQ(dm_test::Python("print(sorted(json.loads(sys.stdin.read()).items()))", all),
            "[('decoderid', '-5'), ('flags', '258'), ('id', '9'), ('ioterminalid', '4294967295'), "
            "('systemsetupid', '2'), ('timeofday', '20'), ('utctime', '10')]");
  EXPECT_EQ(ToJson(e, CDMAuxEvent::kFieldId), "{\"id\":\"9\"}");
  CDMAuxEvent back(0, 0);
  ASSERT_TRUE(FromJson(back, all));
  // Unlike the manual event, this kind reads "timeofday" from JSON as well, so the whole record
  // can be compared.
  EXPECT_EQ(memcmp(back.GetRecord(), e.GetRecord(), sizeof(qbx_auxevent_t)), 0);
  // The text "(NULL)" counts as no value: the flags keep 0x0102 instead of becoming 0.
  ASSERT_TRUE(FromJson(back, "{\"flags\":\"(NULL)\"}"));
  EXPECT_EQ(back.GetRecord()->flags, 0x0102u);
}

}  // namespace
