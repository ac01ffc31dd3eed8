// ObjectToJson and ObjectFromJson over a system setup: buffer sizes, the
// refusals and their lines, texts of the ANSI code page both ways (UTF-8 and
// 1252), and received texts that are not valid in the page.
#include "sdk/handles/object_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "managers/appliance/system_setup.h"
#include "platform/code_page.h"
#include "support/ansi_code_page.h"
#include "support/python.h"
#include "support/trace_capture.h"

namespace {

constexpr uint64_t kMask = 0xFFFFFFFFFFFF58BFull;
constexpr int64_t kId = 7;

std::string Written(CRKObject& object) {
  char buffer[2048];
  EXPECT_TRUE(ObjectToJson(object, kId, kMask, buffer, sizeof(buffer)));
  return buffer;
}

TEST(ObjectJson, BufferSizes) {
  CAMModifySystemSetup setup;
  const std::string text = Written(setup);
  const uint32_t fit = static_cast<uint32_t>(text.size() + 1);
  char buffer[1024];
  TraceCapture trace;

  memset(buffer, '#', sizeof(buffer));
  EXPECT_FALSE(ObjectToJson(setup, kId, kMask, buffer, 0));
  EXPECT_FALSE(ObjectToJson(setup, kId, kMask, nullptr, fit));
  EXPECT_EQ(buffer[0], '#');  // nothing written
  EXPECT_TRUE(trace.Lines().empty());

  // Cleared over its whole size, the text and its terminator.
  ASSERT_TRUE(ObjectToJson(setup, kId, kMask, buffer, sizeof(buffer)));
  EXPECT_EQ(std::string(buffer), text);
  for (size_t i = text.size(); i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], 0) << i;
  memset(buffer, '#', sizeof(buffer));
  ASSERT_TRUE(ObjectToJson(setup, kId, kMask, buffer, fit));
  EXPECT_EQ(std::string(buffer), text);
  EXPECT_EQ(buffer[fit], '#');

  // One byte short, or only room for the terminator: false, an empty text
  // and a line; the bytes past the size are not touched.
  for (uint32_t size : {fit - 1, 1u}) {
    memset(buffer, '#', sizeof(buffer));
    trace.Clear();
    EXPECT_FALSE(ObjectToJson(setup, kId, kMask, buffer, size)) << size;
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[size], '#');
    EXPECT_EQ(trace.Count("[SDK] The JSON text of " + std::to_string(fit) + " bytes does not fit the buffer of " +
                          std::to_string(size) + " bytes.\n"),
              1u);
  }
}

TEST(ObjectJson, TextsOfTheAnsiCodePage1252BothWays) {
  ScopedAnsiCodePage page(1252);
  CAMModifySystemSetup setup;
  setup.SetDescription("Caf\xE9 \x80 \x93quoted\x94");
  const std::string text = Written(setup);
  EXPECT_NE(text.find("\"description\":\"Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D\""), std::string::npos)
      << text;
  CAMModifySystemSetup back;
  ASSERT_TRUE(ObjectFromJson(back, text.data(), text.size()));
  EXPECT_STREQ(back.GetDescription(), "Caf\xE9 \x80 \x93quoted\x94");

  // A character 1252 lacks is read as "?", with a line.
  TraceCapture trace;
  const std::string lacking = "{\"description\":\"\xE4\xB8\xAD\\u00fc\"}";
  ASSERT_TRUE(ObjectFromJson(back, lacking.data(), lacking.size()));
  EXPECT_STREQ(back.GetDescription(), "?\xFC");
  EXPECT_EQ(trace.Count("[SDK] Characters of the JSON text that the ANSI code page lacks were read as '?'.\n"), 1u);
}

// On the UTF-8 page texts keep their bytes both ways: two-, three- and
// four-byte characters.
TEST(ObjectJson, TextsOfAUtf8PageAsTheyAre) {
  ScopedAnsiCodePage page(platform::kUtf8CodePage);
  const std::string texts = "G\xC3\xA4ste \xE2\x98\x85 \xF0\x9D\x84\x9E";  // "Gäste ★ 𝄞"
  CAMModifySystemSetup setup;
  setup.SetDescription(texts.c_str());
  TraceCapture trace;
  const std::string text = Written(setup);
  EXPECT_NE(text.find("\"description\":\"" + texts + "\""), std::string::npos) << text;
  CAMModifySystemSetup back;
  ASSERT_TRUE(ObjectFromJson(back, text.data(), text.size()));
  EXPECT_EQ(back.GetDescription(), texts);
  const std::string escaped = "{\"description\":\"\\u00e4\\u2605\\ud834\\udd1e\"}";
  ASSERT_TRUE(ObjectFromJson(back, escaped.data(), escaped.size()));
  EXPECT_STREQ(back.GetDescription(), "\xC3\xA4\xE2\x98\x85\xF0\x9D\x84\x9E");
  EXPECT_TRUE(trace.Lines().empty());
}

// A received text that is not UTF-8 on the UTF-8 page: written with one
// U+FFFD per ill-formed sequence, as Python's decoder reads the same bytes,
// and one line naming the object; the call still succeeds.
TEST(ObjectJson, TextsThatAreNotUtf8AreWrittenWithReplacements) {
  ScopedAnsiCodePage page(platform::kUtf8CodePage);
  const std::string bad[] = {
      "Caf\xE9",                                 // a 1252 letter
      "a\xE2\x82z",                              // a three-byte character cut short
      "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",  // overlong, surrogate, past U+10FFFF
      "\xF0\x9F\x98",                            // cut short at the end
      "ok \xC3\xA9 \x80\xBF",                    // stray continuation bytes beside a good one
  };
  std::string input;
  for (const std::string& description : bad) {
    for (unsigned char c : description) {
      char hex[3];
      snprintf(hex, sizeof(hex), "%02x", c);
      input += hex;
    }
    input += "\n";
  }
  std::string python;
  ASSERT_TRUE(
      RunPython("import sys, json\n"
                "for line in sys.stdin.read().split():\n"
                "    print(json.dumps(bytes.fromhex(line).decode('utf-8', 'replace'), ensure_ascii=False))\n",
                input, &python));
  std::istringstream expected(python);
  for (const std::string& description : bad) {
    std::string json;
    ASSERT_TRUE(std::getline(expected, json));
    CAMModifySystemSetup setup;
    setup.SetDescription(description.c_str());
    TraceCapture trace;
    char buffer[2048];
    ASSERT_TRUE(ObjectToJson(setup, 12, kMask, buffer, sizeof(buffer))) << json;
    EXPECT_NE(std::string(buffer).find("\"description\":" + json), std::string::npos) << buffer;
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] The systemsetup 12 has texts that are not valid in code "
                                                      "page 65001; U+FFFD stands in their place.\n"})
        << json;
  }
}

TEST(ObjectJson, ABadTextLeavesTheObjectAsItWas) {
  CAMModifySystemSetup setup;
  setup.SetDescription("kept");
  TraceCapture trace;
  const char* bad[] = {"{\"description\":\"changed\",", "{\"description\":\"\xC0\xAF\"}",
                       "{\"description\":\"\\uD800\"}", "{\"description\":\"x\"} {}"};
  for (const char* text : bad) {
    trace.Clear();
    EXPECT_FALSE(ObjectFromJson(setup, text, strlen(text))) << text;
    EXPECT_STREQ(setup.GetDescription(), "kept") << text;
    EXPECT_EQ(trace.Count("[SDK] The JSON text of " + std::to_string(strlen(text)) + " bytes could not be read.\n"),
              1u);
  }
  EXPECT_FALSE(ObjectFromJson(setup, nullptr, 3));
  // Only the bytes given are read: no terminator needed.
  const char text[] = "{\"description\":\"cut\"}garbage";
  EXPECT_TRUE(ObjectFromJson(setup, text, strlen(text) - strlen("garbage")));
  EXPECT_STREQ(setup.GetDescription(), "cut");
  EXPECT_TRUE(ObjectFromJson(setup, "{}", 2));
  EXPECT_STREQ(setup.GetDescription(), "cut");
}

TEST(ObjectJson, TextsThatDoNotConvertAreNotWritten) {
  CAMModifySystemSetup setup;
  setup.SetDescription("\xE9");
  ASSERT_FALSE(platform::SetAnsiCodePage(12345));  // iconv has no such page
  char buffer[1024];
  memset(buffer, '#', sizeof(buffer));
  TraceCapture trace;
  EXPECT_FALSE(ObjectToJson(setup, kId, kMask, buffer, sizeof(buffer)));
  platform::SetAnsiCodePage(0);
  EXPECT_EQ(platform::GetAnsiCodePage(), platform::kUtf8CodePage);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(trace.Count("[SDK] The systemsetup could not be written as JSON text.\n"), 1u);
}

}  // namespace
