/*
 * Drives the log writer through a recording subclass and checks the items that reach its sink,
 * then tests CLogItem directly in its binary, parameter and line forms. The writer's clock is a
 * fixed value, which makes the time stamps exact; only the profile test depends on real time and
 * therefore checks a range. The round-trip tests write an item, read it into a second one and
 * compare the fields.
 */
#include "foundation/log_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/buffer.h"
#include "foundation/log_writer_test_peer.h"
#include "foundation/parameters.h"
#include "foundation/time_text.h"
#include "support/locale.h"

namespace {

// A writer with a fixed clock that keeps copies of its items.
class RecordingWriter : public CRKLogWriter {
 public:
  bool IsTimeSynced() override { return true; }
  int64_t GetUtcTime() override { return utc; }
  int64_t GetTime() override { return utc; }
  uint32_t GetTimeSource() override { return 0; }
  int64_t TimeToUtc(int64_t time) override { return time; }
  int64_t UtcToTime(int64_t utc_time) override { return utc_time; }
  // Stores a copy, because the item passed in ends with the call.
  void OnLogItem(CLogItem& item) override { items.push_back(item); }
  int64_t utc = 1341146096789000;  // 2012-07-01 12:34:56.789
  std::vector<CLogItem> items;
};

TEST(LogWriter, FiltersByLevelAndCutsTheMessage) {
  RecordingWriter w;
  EXPECT_EQ(CRKLogWriterTestPeer::GetLogLevel(w), 2);
  w.Log("lbl", 3, 0, "%s", "too detailed");
  EXPECT_TRUE(w.items.empty());
  // Levels 0 to 2 pass the default limit of 2. The negative user field shows that its bits reach
  // the unsigned field unchanged.
  for (int level : {0, 1, 2}) w.Log("lbl", level, -5, "level %d", level);
  ASSERT_EQ(w.items.size(), 3u);
  const CLogItem& item = w.items[2];
  EXPECT_EQ(item.GetMessage(), "level 2");
  EXPECT_EQ(item.GetLabel(), "lbl");
  EXPECT_EQ(item.GetLevel(), 2u);
  EXPECT_EQ(item.GetUserField(), static_cast<uint64_t>(-5));
  EXPECT_EQ(item.GetUtcTime(), w.utc);
  EXPECT_EQ(item.GetId(), 0u);
  EXPECT_EQ(item.GetModuleId(), 0u);
  w.SetLogLevel(-1);
  w.Log("lbl", 0, 0, "x");  // signed comparison: an error is above level -1
  EXPECT_EQ(w.items.size(), 3u);
  w.SetLogLevel(3);
  std::string long_text(300, 'a');
  // Index 254 holds the 255th character, the last one kept, so a cut one character too early would
  // lose the "b".
  long_text[254] = 'b';
  w.Log("lbl", 3, 0, "%s", long_text.c_str());
  ASSERT_EQ(w.items.size(), 4u);
  EXPECT_EQ(w.items[3].GetMessage(), long_text.substr(0, 255));
  // Longer than the 4096-byte format buffer as well, so this text is cut twice, first by the
  // formatting and then to 255.
  std::string huge(5000, 'c');
  w.Log("lbl", 3, 0, "%s", huge.c_str());
  EXPECT_EQ(w.items[4].GetMessage(), std::string(255, 'c'));
}

TEST(LogWriter, NumbersIgnoreTheProcessLocale) {
  ScopedDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  RecordingWriter w;
  w.Log("lbl", 0, 0, "%.2f", 1.5);
  ASSERT_EQ(w.items.size(), 1u);
  EXPECT_EQ(w.items[0].GetMessage(), "1.50");
}

TEST(LogWriter, Profile) {
  RecordingWriter w;
  EXPECT_STREQ(w.Profile(nullptr, false), "");
  // No restart has happened yet, so the time shown here is arbitrary and only the layout is
  // checked. The restart then sets the start for the second call.
  std::string first = w.Profile("step", true);
  // Thirty characters: nine for "PROFILE: ", the name padded to twenty, and one blank.
  EXPECT_EQ(first.substr(0, 30), "PROFILE: step                 ");
  EXPECT_NE(first.find("[ELAP: "), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 4), " ms]");
  EXPECT_EQ(w.Profile(nullptr, false), first);  // a null name keeps the text
  std::string second = w.Profile("step", false);
  // Measured from the restart: a few milliseconds at most, not the clock's age.
  double ms = atof(second.c_str() + second.find("[ELAP: ") + 7);
  EXPECT_GE(ms, 0.0);
  EXPECT_LT(ms, 1000.0);
}

TEST(LogItem, BinaryFormRoundTrip) {
  // The user field has its highest and lowest bits set, so a loss at either end of the 64 bits
  // would show.
  CLogItem item(1341146096789000, "label", "message text", 4, 0x8000000000000001ull);
  CRKBuffer buffer(0);
  WriteObject(buffer, item);
  // id 4, module 2, time 8, two texts, level 1, user field 8.
  EXPECT_EQ(buffer.GetLength(), 4u + 2 + 8 + 4 + 5 + 4 + 12 + 1 + 8);
  buffer.Rewind();
  // Any value but 0 will do, so that the check proves the id was really read.
  uint32_t id = 99;
  // The id has to be taken out first: the item's reader starts at the module id, and four bytes
  // left over would shift every later field.
  buffer.ReadUInt32(id);
  EXPECT_EQ(id, 0u);
  CLogItem back(id);
  ReadObject(buffer, back);
  EXPECT_FALSE(buffer.HasFailed());
  // Nothing left over means the reader consumed exactly what the writer produced.
  EXPECT_EQ(buffer.GetRemaining(), 0u);
  EXPECT_EQ(back.GetId(), item.GetId());
  EXPECT_EQ(back.GetModuleId(), item.GetModuleId());
  EXPECT_EQ(back.GetUtcTime(), item.GetUtcTime());
  EXPECT_EQ(back.GetLabel(), item.GetLabel());
  EXPECT_EQ(back.GetMessage(), item.GetMessage());
  EXPECT_EQ(back.GetLevel(), item.GetLevel());
  EXPECT_EQ(back.GetUserField(), item.GetUserField());
  EXPECT_STREQ(back.GetTypeName(), "logitem");
}

TEST(LogItem, StartValuesAndLevelTexts) {
  CLogItem item(7);
  EXPECT_EQ(item.GetId(), 7u);
  EXPECT_EQ(item.GetUtcTime(), kNoTime);
  EXPECT_EQ(item.GetLevel(), 5u);
  EXPECT_EQ(item.GetLabel(), "");
  const char* texts[] = {"ERROR", "WARN ", "INFO ", "DBG-1", "DBG-2", "DBG-3", "-?\?\?-", "-?\?\?-"};
  // Levels 6 and 7 lie past the table and must give the unknown text.
  for (uint32_t level = 0; level < 8; ++level) EXPECT_STREQ(CLogItem::LevelText(level), texts[level]) << level;
  EXPECT_STREQ(CLogItem(0, "", "", 7, 0).GetLevelText(), "-?\?\?-");
}

TEST(LogItem, ParameterForm) {
  CLogItem item(1341146096789000, "label", "msg", 1, 42);
  CParameters without("", 0);
  WriteObjectParameters(without, item);
  EXPECT_FALSE(without.HasKey("moduleid"));
  // Six of the seven fields, since mask 0 leaves the module id out.
  EXPECT_EQ(without.Count(), 6u);
  EXPECT_EQ(without.GetValue("utctime"), "1341146096789000");
  EXPECT_EQ(without.GetValue("userfield"), "42");
  CParameters with("", 1);
  WriteObjectParameters(with, item);
  EXPECT_EQ(with.GetValue("moduleid"), "0");
  std::vector<std::string> keys;
  // An empty key ends the walk. The keys come out in alphabetical order, not in the order they
  // were written.
  for (std::string k = with.GetFirstKey(); !k.empty(); k = with.GetNextKey()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "level", "message", "moduleid", "userfield", "utctime"}));
  CLogItem back;
  // A new item's module id is already 0, so another value is needed to prove that the key is read.
  with.SetString("moduleid", "12");
  ReadObjectParameters(with, back);
  EXPECT_EQ(back.GetModuleId(), 12u);
  EXPECT_EQ(back.GetMessage(), "msg");
  EXPECT_EQ(back.GetLevel(), 1u);
  EXPECT_EQ(back.GetUtcTime(), item.GetUtcTime());
  EXPECT_EQ(back.GetUserField(), 42u);
  // Given an id that differs from the default, so that a reader which resets absent fields would
  // be noticed.
  CLogItem partial(3);
  CParameters only;
  only.SetString("label", "x");
  ReadObjectParameters(only, partial);  // absent keys leave the fields
  EXPECT_EQ(partial.GetId(), 3u);
  EXPECT_EQ(partial.GetLabel(), "x");
}

TEST(LogItem, FormatLine) {
  char line[256];
  // The user field is stored unsigned but printed signed, so it appears as -3.
  CLogItem item(1341146096789000, "lbl", "hello", 2, static_cast<uint64_t>(-3));
  EXPECT_STREQ(item.FormatLine(line, sizeof(line)), "12:34:56.789\t2012-07-01\tlbl\thello\t2\t-3\r\n");
  CLogItem timeless(kNoTime, "lbl", "hello", 0, 0);
  EXPECT_STREQ(timeless.FormatLine(line, sizeof(line)), "\t\tlbl\thello\t0\t0\r\n");
  // Far too short for the line. The result is an empty text and not a cut one, so a reader never
  // meets half a line.
  char small[8];
  EXPECT_STREQ(item.FormatLine(small, sizeof(small)), "");  // does not fit: empty
}

}  // namespace
