// Record texts and their code page through the public C interface against
// the fake appliance, with the page named by the locale environment of the
// test's own child process (support/locale_child.h): on the UTF-8 page
// texts of two-, three- and four-byte characters pass unchanged from the
// appliance to the records, to JSON that Python's json reads, and back to
// the appliance; on page 1252 (LC_CTYPE=en_US.CP1252) they are converted; a
// received text that is not UTF-8 is written to JSON with U+FFFD as
// Python's decoder reads its bytes; and every cut of a text to its field
// falls between characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "integration/decoder_session.h"
#include "support/locale_child.h"
#include "support/python.h"
#include "support/stderr_capture.h"

namespace {

using RecordTexts = dm_session::DecoderSession;

// A JSON string for the fake appliance, which takes \u0000 to \u00FF as
// the bytes of its texts: every byte above 0x7F is written so.
std::string FakeText(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x80 || c < 0x20 || c == '"' || c == '\\') {
      char escape[8];
      snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char two[3];
    snprintf(two, sizeof(two), "%02x", c);
    out += two;
  }
  return out;
}

// Transponder group 3 with these texts, as the fake's all-data list.
std::string GroupSetup(const std::string& name, const std::string& description) {
  return R"({"dm_setup": {"transpondergroup": [{"id": 3, "systemsetupid": 1, "name": )" + FakeText(name) +
         R"(, "description": )" + FakeText(description) + "}]}}";
}

std::string GroupJson(vkr_handle_t* client) {
  char text[512];
  EXPECT_TRUE(vkr_transpondergroup_to_json(client, 3, text, sizeof(text)));
  return text;
}

// The texts of the last update of transpondergroups the fake received.
std::string CommittedDescription(fake::FakeAppliance& appliance) {
  std::vector<fake::ReceivedFrame> frames = appliance.Frames(fake::FrameFilter::Id(0x30040));
  if (frames.empty()) return "none";
  return frames.back().decoded["objects"][0]["description"].AsString();
}

// "Gäste ★" and "Profis ★ 1234 𝄞 Café" in UTF-8, and Python's spelling.
const std::string kName = "G\xC3\xA4ste \xE2\x98\x85";
const std::string kDescription = "Profis \xE2\x98\x85 1234 \xF0\x9D\x84\x9E Caf\xC3\xA9";
const char kPythonTexts[] =
    "name = 'G\\u00e4ste \\u2605'\ndescription = 'Profis \\u2605 1234 \\U0001d11e Caf\\u00e9'\n";

TEST_F(RecordTexts, Utf8TextsPassUnchangedOnTheUtf8Page) {
  if (!InLocaleChild("C.UTF-8")) return;
  Start(10);
  ASSERT_TRUE(Configure(GroupSetup(kName, kDescription)));
  SubscribeAll();
  const qbx_transpondergroup_t* group = vkr_transpondergroup_find(client_, 3);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->name, kName);
  EXPECT_EQ(group->description, kDescription);

  // Python's json reads the same characters.
  const std::string text = GroupJson(client_);
  std::string out;
  ASSERT_TRUE(RunPython(std::string("import sys, json\n") + kPythonTexts +
                            "o = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                            "print(o['name'] == name and o['description'] == description)\n",
                        text, &out));
  EXPECT_EQ(out, "True\n") << text;

  // Back into a copy: the same bytes.
  qbx_transpondergroup_t* copy = vkr_transpondergroup_update(client_, 3);
  ASSERT_NE(copy, nullptr);
  memset(copy->name, 0, sizeof(copy->name));
  memset(copy->description, 0, sizeof(copy->description));
  ASSERT_TRUE(vkr_transpondergroup_from_json(client_, copy, text.data(), static_cast<uint32_t>(text.size())));
  EXPECT_EQ(copy->name, kName);
  EXPECT_EQ(copy->description, kDescription);

  // Python's JSON, escaped and raw, reaches the appliance as UTF-8.
  std::string python;
  ASSERT_TRUE(
      RunPython("import json\n"
                "t = 'Z\\u00fcrich \\u2713 \\U0001f3c1 \\u00e9t\\u00e9'\n"
                "print(json.dumps({'description': t}, ensure_ascii=True))\n"
                "print(json.dumps({'description': t}, ensure_ascii=False))\n"
                "print(t.encode('utf-8').hex())\n",
                "", &python));
  std::istringstream lines(python);
  std::string escaped, raw, expected;
  ASSERT_TRUE(std::getline(lines, escaped) && std::getline(lines, raw) && std::getline(lines, expected));
  for (const std::string& json : {escaped, raw}) {
    ASSERT_TRUE(vkr_transpondergroup_from_json(client_, copy, json.data(), static_cast<uint32_t>(json.size())));
    EXPECT_EQ(Hex(copy->description), expected) << json;
  }
  vkr_changes_commit(client_);
  ASSERT_TRUE(PumpUntil([&] { return !appliance_->Frames(fake::FrameFilter::Id(0x30040)).empty(); }));
  EXPECT_EQ(Hex(CommittedDescription(*appliance_)), expected);
}

// The same road with page 1252 named by the environment: the appliance's
// bytes are letters of 1252, JSON carries them as UTF-8.
TEST_F(RecordTexts, TextsOfPage1252WhenTheEnvironmentNamesIt) {
  if (!InLocaleChild("en_US.CP1252")) return;
  Start(10);
  ASSERT_TRUE(Configure(GroupSetup("Caf\xE9 \x80", "\x93quoted\x94 \xC4sa")));
  SubscribeAll();
  const std::string text = GroupJson(client_);
  std::string out;
  ASSERT_TRUE(
      RunPython("import sys, json\n"
                "o = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                "print(o['name'] == 'Caf\\u00e9 \\u20ac' and o['description'] == '\\u201cquoted\\u201d "
                "\\u00c4sa')\n",
                text, &out));
  EXPECT_EQ(out, "True\n") << text;
  qbx_transpondergroup_t* copy = vkr_transpondergroup_update(client_, 3);
  ASSERT_NE(copy, nullptr);
  memset(copy->name, 0, sizeof(copy->name));
  ASSERT_TRUE(vkr_transpondergroup_from_json(client_, copy, text.data(), static_cast<uint32_t>(text.size())));
  EXPECT_STREQ(copy->name, "Caf\xE9 \x80");
  // A character 1252 lacks becomes "?".
  const std::string star = "{\"description\":\"\xE2\x98\x85 \\u00e9\"}";
  ASSERT_TRUE(vkr_transpondergroup_from_json(client_, copy, star.data(), static_cast<uint32_t>(star.size())));
  EXPECT_STREQ(copy->description, "? \xE9");
  vkr_changes_commit(client_);
  ASSERT_TRUE(PumpUntil([&] { return !appliance_->Frames(fake::FrameFilter::Id(0x30040)).empty(); }));
  EXPECT_EQ(CommittedDescription(*appliance_), "? \xE9");
}

// Bytes from the appliance that are not UTF-8 on the UTF-8 page: the JSON
// text holds U+FFFD where Python's decoder puts it, one line names the
// group, and to_json succeeds.
TEST_F(RecordTexts, TextsThatAreNotUtf8AreWrittenWithReplacements) {
  if (!InLocaleChild("C.UTF-8")) return;
  Start(10);
  const std::string name = "Caf\xE9";
  const std::string description = "a\xE2\x82z \xC0\xAF \xF0\x9F\x8F\x81 \xED\xA0\x80";
  ASSERT_TRUE(Configure(GroupSetup(name, description)));
  SubscribeAll();
  EXPECT_EQ(vkr_transpondergroup_find(client_, 3)->name, name);  // the record keeps the bytes
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  std::string text;
  {
    StderrCapture trace;
    text = GroupJson(client_);
    EXPECT_EQ(trace.SdkLines(),
              (std::vector<std::string>{"[SDK] The transpondergroup 3 has texts that are not valid in "
                                        "code page 65001; U+FFFD stands in their place.\n"}));
  }
  qbx_sdk_redirect_to_stderr(sdk_, 0);
  std::string out;
  ASSERT_TRUE(
      RunPython("import sys, json\n"
                "o = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                "print(o['name'] == bytes.fromhex('" +
                    Hex(name) +
                    "').decode('utf-8', 'replace') and "
                    "o['description'] == bytes.fromhex('" +
                    Hex(description) + "').decode('utf-8', 'replace'))\n",
                text, &out));
  EXPECT_EQ(out, "True\n") << text;
}

// Every cut to a field falls between UTF-8 characters: received names that
// fill their 16 bytes without a terminator, and JSON texts longer than the
// field, each with a two-, three- or four-byte character across the cut.
TEST_F(RecordTexts, CutsToTheFieldFallBetweenCharacters) {
  if (!InLocaleChild("C.UTF-8")) return;
  Start(10);
  SubscribeAll();
  struct Case {
    uint32_t id;
    std::string name;  // 16 bytes
    std::string kept;
  } cases[] = {
      {3, "abcdefghijklmn\xC3\xA9", "abcdefghijklmn"},
      {4, "abcdefghijklm\xE2\x98\x85", "abcdefghijklm"},
      {5, "abcdefghijkl\xF0\x9D\x84\x9E", "abcdefghijkl"},
      {6,
       "abcdefghijk\xF0\x9D\x84\x9E"
       "z",
       "abcdefghijk\xF0\x9D\x84\x9E"},
  };
  std::string objects;
  for (const Case& c : cases) {
    if (!objects.empty()) objects += ",";
    objects += "{\"id\": " + std::to_string(c.id) + ", \"systemsetupid\": 1, \"name\": " + FakeText(c.name) + "}";
  }
  ASSERT_TRUE(Command("dm_setup_send", R"({"what":"list","kind":"transpondergroup","change":1,"objects":[)" + objects +
                                           R"(],"lie":{"unterminated":true}})"));
  ASSERT_TRUE(PumpUntil([&] { return vkr_transpondergroup_find(client_, 6) != nullptr; }));
  for (const Case& c : cases) {
    const qbx_transpondergroup_t* group = vkr_transpondergroup_find(client_, c.id);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(std::string(group->name), c.kept) << c.id;
    EXPECT_EQ(strnlen(group->description, sizeof(group->description)), sizeof(group->description) - 1);
  }
  qbx_transpondergroup_t* copy = vkr_transpondergroup_update(client_, 3);
  ASSERT_NE(copy, nullptr);
  for (const Case& c : cases) {
    const std::string json = "{\"name\":\"" + c.name + "\"}";
    ASSERT_TRUE(vkr_transpondergroup_from_json(client_, copy, json.data(), static_cast<uint32_t>(json.size())));
    EXPECT_EQ(std::string(copy->name), c.kept) << c.id;
  }
}

}  // namespace
