#include <gtest/gtest.h>

#include <sstream>

#include "foundation/parameters.h"
#include "support/python.h"

namespace {

using Bytes = CParameters::Bytes;

std::string Json(const CParameters& p) {
  std::string text;
  EXPECT_TRUE(p.ToJson(text));
  return text;
}

TEST(ParametersJson, WritesOneCompactObject) {
  CParameters empty;
  EXPECT_EQ(Json(empty), "{}");
  CParameters p;
  p.SetString("name", "abc");
  p.SetString("id", "5");
  p.SetBinary("data", new Bytes{1, 2, 3});
  p.SetBinary("nothing", new Bytes{});  // empty binary values are not written
  EXPECT_EQ(Json(p), "{\"id\":\"5\",\"name\":\"abc\",\"data\":\"AQID\"}");
  p.SetString("data", "text");  // both a text and a binary value: written twice, text first
  EXPECT_EQ(Json(p), "{\"data\":\"text\",\"id\":\"5\",\"name\":\"abc\",\"data\":\"AQID\"}");
  std::string text = "prefix";
  EXPECT_TRUE(empty.SerializeJson(text, false));  // appends
  EXPECT_TRUE(empty.ToJson(text));
  EXPECT_EQ(text, "prefix{}{}");
}

TEST(ParametersJson, StringEscapes) {
  CParameters p;
  p.SetString("s", std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9\0z", 15));
  EXPECT_EQ(Json(p), std::string("{\"s\":\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\x7f\xC3\xA9\\u0000z\"}"));
}

TEST(ParametersJson, ReadsObjectsAsTheCallbacksStoreThem) {
  CParameters p("name", 3);
  p.SetString("stale", "x");
  p.SetBinary("stale_bin", new Bytes{1});
  ASSERT_TRUE(p.FromJson(std::string(R"({"a":"1","n":1.50,"z":null,"t":true,"f":false,"e":"\u00e9\u0000x"})")));
  EXPECT_EQ(p.GetName(), "");
  EXPECT_EQ(p.GetFieldMask(), CParameters::kAllFields);
  EXPECT_FALSE(p.HasKey("stale"));
  EXPECT_EQ(p.GetBinary("stale_bin", false), nullptr);
  EXPECT_EQ(p.GetValue("a"), "1");
  EXPECT_EQ(p.GetValue("n"), "1.50");  // the number's text as written
  EXPECT_EQ(p.GetValue("z"), "(NULL)");
  uint32_t u = 8;
  EXPECT_FALSE(p.GetUInt("z", u));
  EXPECT_FALSE(p.HasKey("t"));  // booleans store nothing
  EXPECT_FALSE(p.HasKey("f"));
  EXPECT_EQ(p.GetValue("e"), std::string("\xC3\xA9\0x", 4));  // exact length
}

TEST(ParametersJson, NestedObjectsArraysAndRepeatedKeys) {
  CParameters p;
  ASSERT_TRUE(p.FromJson(std::string(R"({"first":"1","inner":{"x":"2","y":"3"},"after":"4"})")));
  EXPECT_FALSE(p.HasKey("first"));  // a nested object clears the set
  EXPECT_EQ(p.GetValue("x"), "2");
  EXPECT_EQ(p.GetValue("y"), "3");
  EXPECT_EQ(p.GetValue("after"), "4");
  ASSERT_TRUE(p.FromJson(std::string(R"({"list":[1,2,3],"k":"a","k":"b","empty":[],"bools":[true]})")));
  EXPECT_EQ(p.GetValue("list"), "3");  // the last element wins
  EXPECT_EQ(p.GetValue("k"), "b");
  EXPECT_FALSE(p.HasKey("empty"));
  EXPECT_FALSE(p.HasKey("bools"));
  ASSERT_TRUE(p.FromJson(std::string("/* block */ {\"a\": // line\n \"1\"}")));
  EXPECT_EQ(p.GetValue("a"), "1");
}

TEST(ParametersJson, Failures) {
  CParameters p;
  EXPECT_FALSE(p.FromJson(std::string("{\"a\":\"1\",\"b\":\"\xC3\"}")));  // invalid UTF-8
  EXPECT_EQ(p.GetValue("a"), "1");  // what came before the failure stays
  EXPECT_FALSE(p.FromJson(std::string("{\"a\":\"2\"")));  // ends early
  EXPECT_EQ(p.GetValue("a"), "2");
  EXPECT_FALSE(p.FromJson(std::string("{\"a\":}")));
  EXPECT_FALSE(p.FromJson(std::string("")));
  EXPECT_FALSE(p.FromJson(nullptr, 5));
  std::string text = "{\"a\":\"3\"}";
  EXPECT_TRUE(p.SerializeJson(text, true));
  EXPECT_EQ(p.GetValue("a"), "3");
  // No terminator needed: only the given bytes are read.
  const char bytes[] = {'{', '}', 'x'};
  EXPECT_TRUE(p.FromJson(bytes, 2));
}

TEST(ParametersJson, MemberNamesAreCutToTheKeyField) {
  CParameters p;
  std::string k31(31, 'k'), k40(40, 'm');
  ASSERT_TRUE(p.FromJson("{\"" + k31 + "\":\"1\",\"" + k40 + "\":\"2\"}"));
  EXPECT_EQ(p.GetValue(k31.c_str()), "1");  // 31 characters: whole
  EXPECT_EQ(p.GetValue(std::string(31, 'm').c_str()), "2");
  // A cut never splits a UTF-8 sequence: 30 bytes and a two-byte character.
  std::string utf8 = std::string(30, 'u') + "\xC3\xA9" + "tail";
  ASSERT_TRUE(p.FromJson("{\"" + utf8 + "\":\"3\"}"));
  EXPECT_EQ(p.GetValue(std::string(30, 'u').c_str()), "3");
  std::string again;
  EXPECT_TRUE(p.ToJson(again));
  CParameters q;
  EXPECT_TRUE(q.FromJson(again));
  // A name holding a zero byte ends there.
  ASSERT_TRUE(p.FromJson(std::string("{\"ab\\u0000cd\":\"4\"}")));
  EXPECT_EQ(p.GetValue("ab"), "4");
}

// JSON written by the set, read by Python's json module; JSON written by
// Python, read by the set.
TEST(ParametersJson, AgreesWithPythonJson) {
  CParameters p;
  p.SetString("plain", "abc");
  p.SetString("quote\"back\\slash", "tab\there\nnew");
  p.SetString("ctl", std::string("\x01\x02\x1f\0", 4));
  p.SetString("utf8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  p.SetString("solidus", "a/b");
  p.SetInt64("big", INT64_MIN);
  p.SetBinary("bin", new Bytes{0, 255, 128, 7});
  std::string written = Json(p);
  const char* to_python =
      "import sys, json, base64\n"
      "d = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
      "assert d['bin'] == base64.b64encode(bytes([0, 255, 128, 7])).decode()\n"
      "for k in sorted(d):\n"
      "    sys.stdout.buffer.write(k.encode('utf-8').hex().encode() + b' ' + d[k].encode('utf-8').hex().encode() + b'\\n')\n";
  std::string output;
  ASSERT_TRUE(RunPython(to_python, written, &output)) << written;
  std::ostringstream expected;
  auto hex = [](const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
      h += digits[c >> 4];
      h += digits[c & 15];
    }
    return h;
  };
  std::map<std::string, std::string> all(p.GetTextValues().begin(), p.GetTextValues().end());
  all["bin"] = "AP+ABw==";
  for (const auto& entry : all) expected << hex(entry.first) << " " << hex(entry.second) << "\n";
  EXPECT_EQ(output, expected.str());

  const char* from_python =
      "import sys, json\n"
      "d = {'plain': 'abc', 'esc': 'q\"b\\\\s/\\x00\\x1f\\u00e9\\u20ac\\U0001F600', 'num': 1.5e3,\n"
      "     'null': None, 'neg': -42, 'list': [1, 'two', 3.25]}\n"
      "sys.stdout.write(json.dumps(d, ensure_ascii=True) + '\\n' + json.dumps(d, ensure_ascii=False))\n";
  ASSERT_TRUE(RunPython(from_python, "", &output));
  size_t split = output.find('\n');
  ASSERT_NE(split, std::string::npos);
  for (const std::string& text : {output.substr(0, split), output.substr(split + 1)}) {
    CParameters q;
    ASSERT_TRUE(q.FromJson(text)) << text;
    EXPECT_EQ(q.GetValue("plain"), "abc");
    EXPECT_EQ(q.GetValue("esc"), std::string("q\"b\\s/\0\x1f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 17));
    EXPECT_EQ(q.GetValue("num"), "1500.0");
    EXPECT_EQ(q.GetValue("null"), "(NULL)");
    EXPECT_EQ(q.GetValue("neg"), "-42");
    EXPECT_EQ(q.GetValue("list"), "3.25");
  }
}

}  // namespace
