// The field table's JSON reading of numbers (beyond a field's range a field
// stays as it was) and of texts (cut on a character boundary of the ANSI
// code page), and the terminating of received texts.
#include "managers/record_fields.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "support/ansi_code_page.h"

namespace {

struct Record {
  uint8_t u8;
  uint8_t pad;
  uint16_t u16;
  uint32_t u32;
  int32_t i32;
  char text[8];
};

const CRecordField kFields[] = {
    {"u8", 0x1, offsetof(Record, u8), CRecordField::kU8},
    {"u16", 0x2, offsetof(Record, u16), CRecordField::kU16},
    {"u32", 0x4, offsetof(Record, u32), CRecordField::kU32},
    {"i32", 0x8, offsetof(Record, i32), CRecordField::kI32},
    {"text", 0x10, offsetof(Record, text), CRecordField::kText, CRecordField::kReadWrite, sizeof(Record::text)},
};

Record Kept() {
  Record r;
  memset(&r, 0, sizeof(r));
  r.u8 = 7;
  r.u16 = 7;
  r.u32 = 7;
  r.i32 = 7;
  strcpy(r.text, "kept");
  return r;
}

// One JSON member read into a record whose fields hold 7 and "kept".
Record Read(const std::string& member) {
  Record r = Kept();
  CParameters p;
  EXPECT_TRUE(p.FromJson("{" + member + "}")) << member;
  ReadRecordFields(p, &r, kFields);
  return r;
}

TEST(RecordFields, NumbersBeyondTheFieldsRangeLeaveItAsItWas) {
  struct Case {
    const char* value;  // the JSON value, for every number field
    int64_t u8, u16, u32, i32;
  } cases[] = {
      {"42", 42, 42, 42, 42},
      {"\"42\"", 42, 42, 42, 42},
      {"255", 255, 255, 255, 255},
      {"256", 7, 256, 256, 256},
      {"65536", 7, 7, 65536, 65536},
      {"2147483647", 7, 7, 2147483647, 2147483647},
      {"2147483648", 7, 7, 2147483648, 7},
      {"4294967295", 7, 7, 4294967295, 7},
      {"4294967296", 7, 7, 7, 7},
      {"99999999999", 7, 7, 7, 7},
      {"99999999999999999999999", 7, 7, 7, 7},
      {"-2147483648", 7, 7, 2147483648, INT32_MIN},
      {"-4294967296", 7, 7, 7, 7},
      // What the scanning getters read otherwise: the number at the start;
      // for an unsigned field a minus sign negates in 32 bits, as the
      // original platform's reading does ("-1" is all ones, "none").
      {"-1", 7, 7, 4294967295, -1},
      {"-2147483649", 7, 7, 2147483647, 7},
      {"9.5", 9, 9, 9, 9},
      {"1e3", 1, 1, 1, 1},
      {"\"0x10\"", 0, 0, 0, 0},
      {"\"abc\"", 7, 7, 7, 7},
      {"\"\"", 7, 7, 7, 7},
      {"null", 7, 7, 7, 7},
  };
  for (const Case& c : cases) {
    const std::string v = c.value;
    Record r = Read("\"u8\":" + v + ",\"u16\":" + v + ",\"u32\":" + v + ",\"i32\":" + v);
    EXPECT_EQ(r.u8, c.u8) << v;
    EXPECT_EQ(r.u16, c.u16) << v;
    EXPECT_EQ(r.u32, static_cast<uint32_t>(c.u32)) << v;
    EXPECT_EQ(r.i32, static_cast<int32_t>(c.i32)) << v;
  }
}

// A text longer than its field (8 bytes, 7 and the terminator) is cut on
// a character boundary of the page: never half of a two-, three- or
// four-byte UTF-8 character, nor of a Shift_JIS one; in 1252 anywhere.
TEST(RecordFields, TextsAreCutOnACharacterBoundary) {
  struct Case {
    uint32_t page;
    std::string json;  // the member's JSON string
    std::string stored;
  } cases[] = {
      {65001, "abcdefg", "abcdefg"},
      {65001, "abcdefgh", "abcdefg"},
      {65001, "abcde\\u00e9", "abcde\xC3\xA9"},  // fits exactly
      {65001, "abcdef\\u00e9", "abcdef"},        // 2 bytes across the cut
      {65001, "abcde\\u2605", "abcde"},          // 3 bytes, cut after 2
      {65001, "abcdef\\u2605", "abcdef"},        // cut after 1
      {65001, "abcd\\u2605", "abcd\xE2\x98\x85"},
      {65001, "abc\\ud834\\udd1e", "abc\xF0\x9D\x84\x9E"},  // 4 bytes fit exactly
      {65001, "abcd\\ud834\\udd1e", "abcd"},                // cut after 3
      {65001, "abcde\\ud834\\udd1e", "abcde"},              // after 2
      {65001, "abcdef\\ud834\\udd1e", "abcdef"},            // after 1
      {65001, "\\u00e9\\u00e9\\u00e9\\u00e9", "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {1252, "abcdef\\u00e9x", "abcdef\xE9"},
      {1252, "abcdefg\\u00e9", "abcdefg"},
      {932, "abcdef\\u65e5", "abcdef"},  // 日: two bytes
      {932, "abcde\\u65e5", "abcde\x93\xFA"},
  };
  for (const Case& c : cases) {
    ScopedAnsiCodePage page(c.page);
    CParameters p;
    const std::string json = "{\"text\":\"" + c.json + "\"}";
    ASSERT_TRUE(p.FromJson(json.data(), json.size(), 0)) << c.json;
    Record r = Kept();
    memset(r.text, '#', sizeof(r.text));
    ReadRecordFields(p, &r, kFields);
    EXPECT_EQ(std::string(r.text), c.stored) << c.page << " " << c.json;
    for (size_t i = c.stored.size(); i < sizeof(r.text); ++i) EXPECT_EQ(r.text[i], 0) << c.json << " at " << i;
  }
}

// A received text that fills its field ends inside it, cut on a character
// boundary; a terminated one keeps its text.
TEST(RecordFields, ReceivedTextsEndInsideTheirFields) {
  struct Case {
    uint32_t page;
    std::string field;  // 8 bytes as received
    std::string text;
  } cases[] = {
      {65001, "abcdefgh", "abcdefg"},
      {65001, "abcdef\xC3\xA9", "abcdef"},
      {65001, "abcde\xE2\x98\x85", "abcde"},
      {65001, "abcd\xF0\x9D\x84\x9E", "abcd"},
      {65001, "abcdefg\xC3", "abcdefg"},        // a lead byte at the end goes with the last byte
      {65001, "abcdef\xE9\xE9", "abcdef\xE9"},  // ill-formed bytes count one each
      {65001, std::string("ab\0\xC3\xA9\xC3\xA9\xC3", 8), "ab"},
      {1252, "abcdef\xC3\xA9", "abcdef\xC3"},
      {932, "abcdef\x93\xFA", "abcdef"},
  };
  for (const Case& c : cases) {
    ScopedAnsiCodePage page(c.page);
    Record r = Kept();
    memcpy(r.text, c.field.data(), sizeof(r.text));
    TerminateTexts(&r, kFields);
    EXPECT_EQ(std::string(r.text), c.text) << c.page << " " << c.field;
    if (c.field[2] != 0) {
      for (size_t i = c.text.size(); i < sizeof(r.text); ++i) EXPECT_EQ(r.text[i], 0) << c.field << " at " << i;
    }
    EXPECT_EQ(r.text[sizeof(r.text) - 1], 0);
  }
}

}  // namespace
