// The binary and parameter forms of the picture, the time zone, the log item
// and the appliance record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "managers/appliance/appliance_log.h"
#include "managers/appliance/appliance_test_support.h"
#include "managers/appliance/available_appliance.h"
#include "managers/appliance/system_setup_picture.h"
#include "managers/appliance/timezone.h"
#include "managers/appliance/timezone_test_peer.h"

namespace {

using am_test::Fill;
using am_test::Hex;
using am_test::Python;

// Compares the written form with an independent encoder, so an error made alike in the writer and
// reader cannot hide.
TEST(SystemSetupPicture, BinaryFormAgainstTheManagersEncoder) {
  CAMModifySystemSetupPicture edit;
  edit.MutableRecord().systemsetupid = 3;
  edit.SetFormat(2);
  const uint8_t bytes[] = {1, 2, 3};
  edit.SetData(bytes, 3);
  CRKBuffer b(0);
  WriteObject(b, static_cast<CAMSystemSetupPicture&>(edit));
  std::string expected = Python(
      "print((struct.pack('<I', 3) + am.picture_body({'systemsetupid': 3, 'format': 2, 'data': '010203'})).hex())\n");
  EXPECT_EQ(am_test::BodyHex(b), expected);

  // Read back after the leading u32, as the picture handler does.
  std::vector<uint8_t> body(b.GetData() + 4, b.GetData() + b.GetLength());
  CRKBuffer in(0);
  Fill(in, body, 0);
  // Starts with id 9 so that the 3 expected below can only come from the body.
  CAMSystemSetupPicture p(9);
  p.SerializeBinary(in, true);
  EXPECT_EQ(p.GetSystemSetupId(), 3u);
  EXPECT_EQ(p.GetFormat(), 2u);
  ASSERT_EQ(p.GetDataLength(), 3u);
  EXPECT_EQ(Hex(p.GetData(), 3), "010203");
  EXPECT_FALSE(p.IsValidAt(0));  // both ends open by default: valid only at the open end
  EXPECT_TRUE(p.IsValidAt(INT64_MAX));

  // A length beyond the body changes nothing and allocates nothing.
  uint32_t absurd = 0xFFFFFF00;
  // The body ends in a u32 length and the three data bytes, so the length starts 4 + 3 = 7 bytes
  // before the end.
  memcpy(&body[body.size() - 7], &absurd, 4);
  Fill(in, body, 0);
  CAMSystemSetupPicture q(9);
  q.SerializeBinary(in, true);
  EXPECT_TRUE(in.HasFailed());
  // Still the constructor's 9: the failed read stored none of the values that came ahead of the
  // bad length.
  EXPECT_EQ(q.GetSystemSetupId(), 9u);
  EXPECT_EQ(q.GetDataLength(), 0u);
  p.ClearData();
  EXPECT_EQ(p.GetDataLength(), 0u);
  EXPECT_EQ(p.GetFormat(), 0u);
}

TEST(SystemSetupPicture, ParameterForm) {
  CAMModifySystemSetupPicture edit;
  edit.MutableRecord().systemsetupid = 3;
  edit.SetFormat(2);
  const uint8_t bytes[] = {0xFF, 0, 0x10};
  edit.SetData(bytes, 3);
  // This mask is every bit except 0x8, the bit that governs the database id and the two times. The
  // output therefore lacks those three keys, and mask 0x8 alone yields exactly them.
  std::string json = am_test::ToJson(edit, 0xFFFFFFFFFFFFFFF7ull);
  EXPECT_EQ(Python("d = json.loads(sys.stdin.read())\n"
                   "print(sorted(d), d['systemsetupid'], d['format'], base64.b64decode(d['data']).hex())\n",
                   json),
            "['data', 'format', 'systemsetupid'] 3 2 ff0010");
  EXPECT_EQ(Python("print(sorted(json.loads(sys.stdin.read())))\n", am_test::ToJson(edit, 0x8)),
            "['databaseid', 'utcbegintime', 'utcendtime']");
  CAMModifySystemSetupPicture back;
  ASSERT_TRUE(am_test::FromJson(back, json));
  EXPECT_EQ(back.GetSystemSetupId(), 3u);
  EXPECT_EQ(back.GetFormat(), 2u);
  EXPECT_EQ(Hex(back.GetData(), back.GetDataLength()), "ff0010");
  CAMModifySystemSetupPicture empty;
  // An empty picture writes no key at all under 0x4, rather than an empty value.
  EXPECT_EQ(am_test::ToJson(empty, 0x4), "{}");
}

// Start 0 occurs twice in the input, with 3600 and then 1800. One entry per start is kept and the
// later value wins, so three pairs become two entries and the object writes back the shortened
// list.
TEST(Timezone, BinaryFormAndRepeatedStarts) {
  std::string hex = Python(
      "print(am.timezones_body([{'name': 'Europe/Amsterdam', 'entries': [[0, 3600], [100, 7200], [0, 1800]]}])[4:].hex())\n");
  CRKBuffer in(0);
  Fill(in, am_test::Unhex(hex), 0);
  CAMTimezone tz;
  tz.SerializeBinary(in, true);
  ASSERT_FALSE(in.HasFailed());
  EXPECT_STREQ(tz.GetName(), "Europe/Amsterdam");
  ASSERT_EQ(CAMTimezoneTestPeer::GetEntries(tz).size(), 2u);
  EXPECT_EQ(CAMTimezoneTestPeer::GetEntries(tz).at(0), 1800);  // the later of the repeated start
  CRKBuffer out(0);
  WriteObject(out, tz);
  EXPECT_EQ(
      am_test::BodyHex(out),
      Python(
          "print(am.timezones_body([{'name': 'Europe/Amsterdam', 'entries': [[0, 1800], [100, 7200]]}])[4:].hex())\n"));

  // Hostile: an absurd count, an unterminated name.
  std::vector<uint8_t> bad(76, 'Z');
  // The first four bytes are the count, 0x0FFFFFFF in little-endian order, far more entries than
  // the 8 bytes behind it can hold.
  const uint8_t tail[12] = {0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8};
  memcpy(&bad[64], tail, sizeof(tail));
  Fill(in, bad, 0);
  tz.SerializeBinary(in, true);
  EXPECT_TRUE(in.HasFailed());
  EXPECT_STREQ(tz.GetName(), "Europe/Amsterdam");
  // With the count lowered to 1 the same bytes are a complete body, so the read succeeds and the
  // name is cut to 63 characters plus its terminator.
  bad[64] = 1;
  bad[65] = bad[66] = bad[67] = 0;
  Fill(in, bad, 0);
  tz.SerializeBinary(in, true);
  EXPECT_FALSE(in.HasFailed());
  EXPECT_EQ(strlen(tz.GetName()), 63u);
  EXPECT_EQ(CAMTimezoneTestPeer::GetEntries(tz).size(), 1u);
}

// Entries are given in seconds, while times and corrections are in microseconds: the entry at 1000
// takes effect at 1000000000, and 3600 is returned as 3600000000. With no entries the correction
// is 0.
TEST(Timezone, CorrectionOfEachInterval) {
  CAMTimezone tz;
  EXPECT_EQ(tz.GetCorrection(0), 0);
  tz.SetEntry(0, 3600);
  tz.SetEntry(1000, 7200);
  struct Case {
    int64_t t;
    int64_t correction;
  };
  // Covers both sides of the boundary, where 999999999 still gets the first entry and 1000000000
  // the second. Times before the first entry use that entry's correction. The order jumps between
  // intervals, so an answer remembered from the previous call would show up if wrongly reused.
  const Case cases[] = {
      {999999999, 3600000000}, {1000000000, 7200000000}, {-1, 3600000000},        {INT64_MIN, 3600000000},
      {0, 3600000000},         {INT64_MAX, 7200000000},  {999999999, 3600000000},
  };
  for (const Case& c : cases) EXPECT_EQ(tz.GetCorrection(c.t), c.correction) << c.t;
  // Twice in a row (the answer from the cache) and after the entries change.
  EXPECT_EQ(tz.GetCorrection(5), 3600000000);
  EXPECT_EQ(tz.GetCorrection(5), 3600000000);
  // The smallest 32-bit start, written as a subtraction because 2147483648 does not fit an int
  // literal. It becomes the first entry, so -1 now falls under it instead of under the entry at 0.
  tz.SetEntry(-2147483647 - 1, -43200);
  EXPECT_EQ(tz.GetCorrection(-1), -43200000000);
  // One microsecond before that earliest start, which still gets the first entry's correction.
  EXPECT_EQ(tz.GetCorrection(-2147483648000001), -43200000000);
}

TEST(Log, BinaryAndParameterForms) {
  qbx_log_t record;
  // Filling with 'L' leaves no zero byte in the texts, so the lengths checked below come from the
  // forced termination alone.
  memset(&record, 'L', sizeof(record));
  record.utctime = 123;
  record.userfield = -4;
  // Both ids differ from the object's 4 and 3, to show that the read ignores those in the record.
  record.id = 555;
  record.systemsetupid = 666;
  record.moduleid = 7;
  record.level = 2;
  CRKBuffer in(0);
  Fill(in, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(&record + 1)), 0);
  CAMLog log(3, 4);
  log.SerializeBinary(in, true);
  EXPECT_EQ(log.GetId(), 4u);
  EXPECT_EQ(log.GetSystemSetupId(), 3u);
  EXPECT_EQ(log.GetUtcTime(), 123);
  EXPECT_EQ(log.GetModuleId(), 7);
  EXPECT_EQ(strlen(log.GetLabel()), 49u);
  EXPECT_EQ(strlen(log.GetMessage()), 254u);

  CRKBuffer out(0);
  WriteObject(out, log);
  // Two u32 ids come before the 336-byte record: the system-setup id 3, then the log id 4.
  ASSERT_EQ(out.GetLength(), 8u + 336);
  EXPECT_EQ(Hex(out.GetData(), 8), "0300000004000000");

  std::string all = am_test::ToJson(log, ~0ull);
  EXPECT_EQ(Python("d = json.loads(sys.stdin.read())\nprint(sorted(d), d['userfield'], len(d['label']))\n", all),
            "['id', 'label', 'level', 'message', 'moduleid', 'systemsetupid', 'userfield', 'utctime'] -4 49");
  EXPECT_EQ(all.find("moduleid") != std::string::npos, true);
  EXPECT_EQ(am_test::ToJson(log, 0).find("moduleid"), std::string::npos);
  CAMLog back(0, 0);
  // The numbers are given as strings and must still be parsed; the 80-character label must be cut
  // to 49.
  ASSERT_TRUE(am_test::FromJson(back, "{\"id\":\"9\",\"systemsetupid\":\"8\",\"label\":\"" + std::string(80, 'x') +
                                          "\",\"level\":\"1\",\"userfield\":\"-9\"}"));
  EXPECT_EQ(back.GetId(), 9u);
  EXPECT_EQ(back.GetSystemSetupId(), 0u);  // not read
  EXPECT_EQ(strlen(back.GetLabel()), 49u);
  EXPECT_EQ(back.GetLevel(), 1);
  EXPECT_EQ(back.GetUserField(), -9);
  // The text had no "utctime" key, so the constructor's open time remains.
  EXPECT_EQ(back.GetUtcTime(), INT64_MAX);
}

TEST(AvailableAppliance, RecordReadWithTextsForcedToEnd) {
  qbx_appliance_t record;
  memset(&record, 'n', sizeof(record));
  record.id = 0x0102030405060708;
  record.port = 30709;
  CRKBuffer in(0);
  Fill(in, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(&record + 1)), 0);
  CAMAvailableAppliance a;
  a.SerializeBinary(in, true);
  EXPECT_EQ(a.GetId(), 0x0102030405060708);
  EXPECT_EQ(a.GetPort(), 30709);
  EXPECT_EQ(strlen(a.GetName()), 63u);
  EXPECT_EQ(strlen(a.GetTim()), 63u);
  CRKBuffer out(0);
  WriteObject(out, a);
  EXPECT_EQ(out.GetLength(), 8u + 288);
  // The id appears twice in little-endian order, once as the leading i64 and once as the first
  // field of the record.
  EXPECT_EQ(Hex(out.GetData(), 16), "08070605040302010807060504030201");
  // Short: unchanged.
  Fill(in, std::vector<uint8_t>(100, 0), 0);
  CAMAvailableAppliance b;
  b.SerializeBinary(in, true);
  EXPECT_TRUE(in.HasFailed());
  EXPECT_EQ(b.GetId(), 0);
}

}  // namespace
