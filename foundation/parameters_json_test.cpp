/*
 * Checks ToJson, FromJson and SerializeJson of CParameters in both directions. The fixed cases
 * compare exact output bytes, or read literal JSON and then query the set through its getters. The
 * larger cases pass text to a Python process and compare its json module and codecs with the
 * results here. Calls that name no code page work on UTF-8 texts; the later tests name a page, or
 * 0 while the ANSI page is UTF-8.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "foundation/parameters.h"
#include "platform/utf8_check.h"
#include "support/ansi_code_page.h"
#include "support/python.h"

namespace {

using Bytes = CParameters::Bytes;

// Two lowercase digits per byte, high half first, as Python's bytes.hex() prints them. The loop
// variable is unsigned so that 0xE9 gives the indexes 14 and 9; a negative char would index before
// the digits.
std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

// Uses EXPECT because a fatal ASSERT needs a function that returns void. If writing fails, the
// result stays empty.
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
  // The explicit count of 15 is needed because the text holds a zero byte before the z; a plain C
  // string would end there.
  p.SetString("s", std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f\xC3\xA9\0z", 15));
  EXPECT_EQ(Json(p), std::string("{\"s\":\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\x7f\xC3\xA9\\u0000z\"}"));
}

TEST(ParametersJson, ReadsObjectsAsTheCallbacksStoreThem) {
  // The name, the mask and both kinds of stale value are there to be wiped: the opening brace of
  // the JSON text runs OnJsonStartMap, which clears the set.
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
  // A null is stored as the text (NULL), which the typed getters refuse. Other text without digits
  // would make GetUInt return true.
  EXPECT_FALSE(p.GetUInt("z", u));
  EXPECT_FALSE(p.HasKey("t"));  // booleans store nothing
  EXPECT_FALSE(p.HasKey("f"));
  EXPECT_EQ(p.GetValue("e"), std::string("\xC3\xA9\0x", 4));  // exact length
}

TEST(ParametersJson, NestedObjectsArraysAndRepeatedKeys) {
  CParameters p;
  // Closing braces have no callback, so nothing restores the set after the inner object. x, y and
  // after end up side by side in one flat set.
  ASSERT_TRUE(p.FromJson(std::string(R"({"first":"1","inner":{"x":"2","y":"3"},"after":"4"})")));
  EXPECT_FALSE(p.HasKey("first"));  // a nested object clears the set
  EXPECT_EQ(p.GetValue("x"), "2");
  EXPECT_EQ(p.GetValue("y"), "3");
  EXPECT_EQ(p.GetValue("after"), "4");
  // Brackets have no callback either, and current_key_ stays "list" for each element, so 1, 2 and
  // 3 are stored under the same key in turn.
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
  // The byte C3 announces a two-byte character, but a quote follows. The callbacks store while the
  // parser runs and FromJson undoes nothing, so a is already in the set.
  EXPECT_FALSE(p.FromJson(std::string("{\"a\":\"1\",\"b\":\"\xC3\"}")));  // invalid UTF-8
  EXPECT_EQ(p.GetValue("a"), "1");                                        // what came before the failure stays
  EXPECT_FALSE(p.FromJson(std::string("{\"a\":\"2\"")));                  // ends early
  EXPECT_EQ(p.GetValue("a"), "2");
  EXPECT_FALSE(p.FromJson(std::string("{\"a\":}")));
  EXPECT_FALSE(p.FromJson(std::string("")));
  // A null pointer is read as zero bytes whatever the length says, so this gives the same result
  // as the empty text above.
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
  // The key field leaves room for 31 bytes before its terminator, so the 40 letters are found
  // again under the first 31.
  std::string k31(31, 'k'), k40(40, 'm');
  ASSERT_TRUE(p.FromJson("{\"" + k31 + "\":\"1\",\"" + k40 + "\":\"2\"}"));
  EXPECT_EQ(p.GetValue(k31.c_str()), "1");  // 31 characters: whole
  EXPECT_EQ(p.GetValue(std::string(31, 'm').c_str()), "2");
  // A cut never splits a UTF-8 sequence: 30 bytes and a two-byte character.
  std::string utf8 = std::string(30, 'u') + "\xC3\xA9" + "tail";
  // With the accented letter the name would need 32 bytes, one too many, so the letter goes as a
  // whole. Keeping just its C3 would make a key that the strict writer below refuses.
  ASSERT_TRUE(p.FromJson("{\"" + utf8 + "\":\"3\"}"));
  EXPECT_EQ(p.GetValue(std::string(30, 'u').c_str()), "3");
  std::string again;
  EXPECT_TRUE(p.ToJson(again));
  CParameters q;
  EXPECT_TRUE(q.FromJson(again));
  // A name holding a zero byte ends there.
  ASSERT_TRUE(p.FromJson(std::string("{\"ab\\u0000cd\":\"4\"}")));
  // OnJsonMapKey copies five bytes into current_key_, but the key counts only up to its first
  // zero.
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
  // The expected lines must come in the order of Python's sorted(d). std::map sorts these ASCII
  // keys the same way, and bin has to be added because the text values do not hold it.
  std::map<std::string, std::string> all(p.GetTextValues().begin(), p.GetTextValues().end());
  // 00 FF 80 gives the six-bit values 0, 15, 62, 0, so AP+A; the last byte 07 gives 1 and 48, so
  // Bw and two padding signs.
  all["bin"] = "AP+ABw==";
  for (const auto& entry : all) expected << Hex(entry.first) << " " << Hex(entry.second) << "\n";
  EXPECT_EQ(output, expected.str());

  const char* from_python =
      "import sys, json\n"
      "d = {'plain': 'abc', 'esc': 'q\"b\\\\s/\\x00\\x1f\\u00e9\\u20ac\\U0001F600', 'num': 1.5e3,\n"
      "     'null': None, 'neg': -42, 'list': [1, 'two', 3.25]}\n"
      "sys.stdout.write(json.dumps(d, ensure_ascii=True) + '\\n' + json.dumps(d, ensure_ascii=False))\n";
  ASSERT_TRUE(RunPython(from_python, "", &output));
  // json.dumps without an indent writes one line and escapes newlines inside strings, so the first
  // newline is the one between the two texts.
  size_t split = output.find('\n');
  ASSERT_NE(split, std::string::npos);
  // The first text spells the characters beyond ASCII as escapes, the emoji as a surrogate pair;
  // the second holds them as raw UTF-8. Both must give the same set.
  for (const std::string& text : {output.substr(0, split), output.substr(split + 1)}) {
    CParameters q;
    ASSERT_TRUE(q.FromJson(text)) << text;
    EXPECT_EQ(q.GetValue("plain"), "abc");
    EXPECT_EQ(q.GetValue("esc"), std::string("q\"b\\s/\0\x1f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 17));
    // Python writes the float 1.5e3 as 1500.0, and OnJsonNumber stores those characters without
    // converting them.
    EXPECT_EQ(q.GetValue("num"), "1500.0");
    EXPECT_EQ(q.GetValue("null"), "(NULL)");
    EXPECT_EQ(q.GetValue("neg"), "-42");
    EXPECT_EQ(q.GetValue("list"), "3.25");
  }
}

// The inverse of Hex: "e9" becomes the byte 233. An odd last digit is ignored, and std::stoi
// throws on a pair that does not begin with a number.
std::string Unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// Every one- and two-byte string, and three- and four-byte strings over
// every lead byte from 0xE0 with the bytes around the continuation range,
// inside a JSON string: the reader takes exactly what Python decodes as
// UTF-8 (strictly) and then reads as JSON.
TEST(ParametersJson, StringBytesAgreeWithPythonsStrictUtf8) {
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  // Values for the third byte, close to the limits 0x80 and 0xBF of the continuation range. The
  // second byte runs through all 256 values, because the leads E0, ED, F0 and F4 narrow its range.
  const int edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int a = 0xE0; a <= 0xFF; ++a)
    for (int b = 0; b < 256; ++b)
      for (int c : edges) {
        texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        if (a >= 0xF0)
          for (int d : {0x7F, 0x80, 0xBF, 0xC0})
            texts.push_back(
                std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
      }
  std::string input;
  // Hex lines carry zero bytes, newlines and broken UTF-8 unharmed. No text is empty, which
  // matters: split() in the script would skip an empty line and shift the verdicts after it.
  for (const std::string& t : texts) input += Hex(t) + "\n";
  // Two verdicts per text: strict UTF-8, and UTF-8 read as a JSON string.
  const char* verdicts =
      "import sys, json\n"
      "out = []\n"
      "for line in sys.stdin.read().split():\n"
      "    b = bytes.fromhex(line)\n"
      "    try:\n"
      "        u = b.decode('utf-8')\n"
      "    except ValueError:\n"
      "        out.append('00')\n"
      "        continue\n"
      "    try:\n"
      "        json.loads('[\"' + u + '\"]')\n"
      "        out.append('11')\n"
      "    except ValueError:\n"
      "        out.append('10')\n"
      "sys.stdout.write(''.join(out))\n";
  std::string python;
  ASSERT_TRUE(RunPython(verdicts, input, &python));
  // Text i has its verdicts at 2i and 2i + 1, so the size must be right before the loop indexes
  // them.
  ASSERT_EQ(python.size(), 2 * texts.size());
  size_t wrong = 0;
  // Stops after ten mismatches, so that one systematic error does not report thousands of texts.
  for (size_t i = 0; i < texts.size() && wrong < 10; ++i) {
    CParameters p;
    bool utf8 = platform::IsStrictUtf8(texts[i].data(), texts[i].size());
    // The array only carries the string. A lone quote shows why there are two verdicts: it is good
    // UTF-8, but it breaks the JSON around it, so Python answers 10.
    bool json = p.FromJson("[\"" + texts[i] + "\"]");
    if (utf8 != (python[2 * i] == '1') || json != (python[2 * i + 1] == '1')) {
      ++wrong;
      ADD_FAILURE() << "bytes " << Hex(texts[i]) << ": UTF-8 " << utf8 << ", JSON " << json << ", Python "
                    << python.substr(2 * i, 2);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(ParametersJson, WritesOnlyWellFormedUtf8FromUtf8Texts) {
  // In order: an overlong slash, the surrogate U+D800, a value above U+10FFFF, a lead byte without
  // its continuation, and a continuation byte without a lead.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\x80"}) {
    CParameters p;
    p.SetString("k", bad);
    // ToJson appends only once the whole object is generated, so a refused value must leave
    // earlier text alone.
    std::string text = "before";
    EXPECT_FALSE(p.ToJson(text)) << Hex(bad);
    EXPECT_EQ(text, "before");
  }
  CParameters key;
  key.SetString("\xFF", "v");
  std::string text;
  EXPECT_FALSE(key.ToJson(text));
}

// Texts of a code page against Python's codecs: written as UTF-8 that
// Python decodes to the same characters, read back to the same bytes, and
// Python's own JSON (escaped and raw) read into the page's bytes.
TEST(ParametersJson, ConvertsTextsOfACodePage) {
  // One code page under test: its number for the set, its codec name for Python, and a value and a
  // key in its bytes. The keys hold bytes above 0x7F, so member names are converted too.
  struct Page {
    uint32_t number;
    const char* python;
    std::string text;  // bytes of the page
    std::string key;
  };
  std::string cp1252;
  // Python's cp1252 has no character for 81, 8D, 8F, 90 and 9D, and decoding them would raise. The
  // counter is an int because a byte could not reach the bound 0x100.
  for (int b = 0x20; b < 0x100; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != '"' && b != '\\' && b != 0x7F)
      cp1252 += static_cast<char>(b);
  const Page pages[] = {
      {1252, "cp1252", cp1252, "k\xE9y"},
      {1251, "cp1251", "\xC0\xE1\xE2 \xA8\xB8 \x80\x88\xB9", "k\xE9y"},
      {932, "cp932", "\x93\xFA\x96\x7B \xB1\xB2 abc", "k\x93\xFAy"},
  };
  for (const Page& page : pages) {
    CParameters p;
    p.SetString("text", page.text);
    p.SetString(page.key.c_str(), "1");
    p.SetBinary("bin", new Bytes{0xE9, 0x80});
    std::string written;
    ASSERT_TRUE(p.ToJson(written, page.number)) << page.python;
    EXPECT_TRUE(platform::IsStrictUtf8(written.data(), written.size()));
    std::string script = std::string("import sys, json, base64\n") + "enc = '" + page.python +
                         "'\n"
                         "d = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                         "out = {k.encode(enc).hex(): v.encode(enc).hex() for k, v in d.items() if k != 'bin'}\n"
                         "assert base64.b64decode(d['bin']) == bytes([0xE9, 0x80])\n"
                         "for k in sorted(out): print(k, out[k])\n"
                         "t = bytes.fromhex('" +
                         Hex(page.text) +
                         "').decode(enc)\n"
                         "print(json.dumps({'t': t}, ensure_ascii=True))\n"
                         "print(json.dumps({'t': t}, ensure_ascii=False))\n";
    std::string output;
    ASSERT_TRUE(RunPython(script, written, &output)) << written;
    std::istringstream lines(output);
    std::string k, v;
    std::map<std::string, std::string> seen;
    // The script prints two key and value pairs in hex before the JSON lines. Hex holds no blanks,
    // so >> can split them.
    for (int i = 0; i < 2 && lines >> k >> v; ++i) seen[Unhex(k)] = Unhex(v);
    std::map<std::string, std::string> texts(p.GetTextValues().begin(), p.GetTextValues().end());
    EXPECT_EQ(seen, texts) << page.python;
    CParameters back;
    // Starts as true, so the check below also shows that FromJson writes the flag when nothing was
    // lost.
    bool lost = true;
    ASSERT_TRUE(back.FromJson(written.data(), written.size(), page.number, &lost));
    EXPECT_FALSE(lost);
    // Reading makes text of every JSON string, so the binary value returns as its base64 form: E9
    // 80 is 6YA=. It must go before the text maps can be compared.
    EXPECT_EQ(back.GetValue("bin"), "6YA=");
    back.RemoveKey("bin");
    EXPECT_EQ(back.GetTextValues(), p.GetTextValues());
    std::string line;
    // The last >> left its newline unread. This call takes that rest of the line, so the loop
    // below starts at the first JSON text.
    std::getline(lines, line);
    for (int i = 0; i < 2 && std::getline(lines, line); ++i) {
      CParameters q;
      ASSERT_TRUE(q.FromJson(line.data(), line.size(), page.number, nullptr)) << line;
      EXPECT_EQ(q.GetValue("t"), page.text) << page.python << ": " << line;
    }
  }
}

// On a UTF-8 ANSI page texts keep their bytes both ways; the writer writes
// each ill-formed sequence as U+FFFD and says so, where kUtf8Texts refuses.
TEST(ParametersJson, TextsOfAUtf8AnsiPage) {
  // Page 0 resolves through the ANSI page, so 65001 sends the calls below into the repairing UTF-8
  // branch of Generator::Text. kUtf8Texts takes the strict branch instead.
  ScopedAnsiCodePage utf8(65001);
  CParameters p;
  p.SetString("good", "G\xC3\xA4ste \xE2\x98\x85 \xF0\x9D\x84\x9E");
  std::string text;
  bool replaced = true;
  ASSERT_TRUE(p.ToJson(text, 0, &replaced));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(text, "{\"good\":\"G\xC3\xA4ste \xE2\x98\x85 \xF0\x9D\x84\x9E\"}");
  CParameters back;
  ASSERT_TRUE(back.FromJson(text.data(), text.size(), 0));
  EXPECT_EQ(back.GetTextValues(), p.GetTextValues());

  // E2 82 begins a three-byte character that z cuts short. The two bytes form one ill-formed
  // sequence and give one U+FFFD; the E9 at the end gives another.
  p.SetString("bad", "a\xE2\x82z\xE9");
  p.SetString("k\xFF", "v");
  text.clear();
  ASSERT_TRUE(p.ToJson(text, 0, &replaced));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(text,
            "{\"bad\":\"a\xEF\xBF\xBDz\xEF\xBF\xBD\",\"good\":\"G\xC3\xA4ste \xE2\x98\x85 \xF0\x9D\x84\x9E\","
            "\"k\xEF\xBF\xBD\":\"v\"}");
  std::string strict = "kept";
  EXPECT_FALSE(p.ToJson(strict, CParameters::kUtf8Texts));
  EXPECT_EQ(strict, "kept");
}

TEST(ParametersJson, CodePageEdges) {
  // A character the page lacks is read as "?", and said so.
  CParameters p;
  bool lost = false;
  // One character the page lacks, as raw UTF-8, and one it has, as an escape. Both reach Recode as
  // UTF-8, and only the first sets lost.
  const std::string lacking = "{\"a\":\"x\xE4\xB8\xAD\\u00e9\"}";
  ASSERT_TRUE(p.FromJson(lacking.data(), lacking.size(), 1252, &lost));
  EXPECT_TRUE(lost);
  EXPECT_EQ(p.GetValue("a"), "x?\xE9");
  // The bytes 1252 leaves undefined are written as U+FFFD.
  CParameters undefined;
  undefined.SetString("u", "\x81");
  std::string text;
  bool replaced = false;
  ASSERT_TRUE(undefined.ToJson(text, 1252, &replaced));
  EXPECT_EQ(text, "{\"u\":\"\xEF\xBF\xBD\"}");
  EXPECT_TRUE(replaced);
  // A member name is cut to the key field at a character of the page.
  std::string name = std::string(30, 'k') + "\xC3\xA9" + "x";
  CParameters cut;
  std::string json = "{\"" + name + "\":\"1\"}";
  // The name is converted before it is cut. In 1252 the accented letter is one byte, so 30 + 1
  // fills the 31 bytes and just the x is dropped; in UTF-8 the letter would not fit.
  ASSERT_TRUE(cut.FromJson(json.data(), json.size(), 1252, nullptr));
  EXPECT_EQ(cut.GetValue((std::string(30, 'k') + "\xE9").c_str()), "1");
  // A page that cannot convert fails both directions for texts that need
  // it, and not for plain ASCII.
  CParameters high;
  high.SetString("h", "\xE9");
  std::string none = "kept";
  // Page 12345 yields no UTF-16 units, so Recode fails and ToJson returns before it appends.
  EXPECT_FALSE(high.ToJson(none, 12345));
  EXPECT_EQ(none, "kept");
  CParameters ascii;
  ascii.SetString("a", "plain");
  // ASCII text is written before any page is consulted, so the unusable page does not matter here.
  EXPECT_TRUE(ascii.ToJson(none, 12345));
  CParameters reader;
  const std::string accented = "{\"a\":\"\xC3\xA9\"}";
  // The failed conversion makes OnJsonString return 0, which cancels the parse.
  EXPECT_FALSE(reader.FromJson(accented.data(), accented.size(), 12345, nullptr));
}

}  // namespace
