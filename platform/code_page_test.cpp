#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_command.h"

namespace {

// Restores the ANSI code page a test changed.
class AnsiPage {
 public:
  explicit AnsiPage(uint32_t page) : saved_(platform::GetAnsiCodePage()) { platform::SetAnsiCodePage(page); }
  ~AnsiPage() { platform::SetAnsiCodePage(saved_); }

 private:
  uint32_t saved_;
};

std::u16string Decode(uint32_t page, const std::string& bytes) {
  size_t n = platform::MultiByteToWideChar(page, bytes.data(), bytes.size(), nullptr, 0);
  std::u16string out(n, u'\0');
  size_t m = platform::MultiByteToWideChar(page, bytes.data(), bytes.size(), &out[0], out.size());
  EXPECT_EQ(n, m);
  return out;
}

std::string Encode(uint32_t page, const std::u16string& units, bool* lost) {
  size_t n = platform::WideCharToMultiByte(page, units.data(), units.size(), nullptr, 0, lost);
  std::string out(n, '\0');
  size_t m = platform::WideCharToMultiByte(page, units.data(), units.size(), &out[0], out.size(), lost);
  EXPECT_EQ(n, m);
  return out;
}

std::string Hex(const std::u16string& s) {
  std::string out;
  char buf[8];
  for (char16_t u : s) {
    snprintf(buf, sizeof(buf), "%04x", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (char c : s) {
    snprintf(buf, sizeof(buf), "%02x", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

struct Page {
  uint32_t number;
  const char* python;
};
const Page kSingleBytePages[] = {{1250, "cp1250"},     {1251, "cp1251"},     {1252, "cp1252"},      {1253, "cp1253"},
                                 {1257, "cp1257"},     {437, "cp437"},       {850, "cp850"},        {866, "cp866"},
                                 {28591, "iso8859_1"}, {28592, "iso8859_2"}, {28605, "iso8859_15"}, {20866, "koi8_r"},
                                 {21866, "koi8_u"},    {20127, "ascii"}};

// Each page's 256 bytes decoded, and a range of characters encoded, as
// Python's codecs give them (errors="replace": U+FFFD and "?").
TEST(CodePage, SingleBytePagesAgreeWithPythonCodecs) {
  std::string script =
      "import sys\n"
      "for name in sys.argv[1:]:\n"
      "  print(''.join('%04x' % ord(bytes([b]).decode(name, 'replace')) for b in range(256)))\n"
      "  print(''.join(chr(c).encode(name, 'replace').hex() for c in range(0x20, 0x600)))\n";
  std::string command = "python3 -";
  for (const Page& p : kSingleBytePages) command += std::string(" ") + p.python;
  CommandResult r = RunCommand(command, script);
  ASSERT_EQ(r.status, 0) << r.output;
  std::istringstream lines(r.output);
  for (const Page& p : kSingleBytePages) {
    std::string decoded, encoded;
    std::getline(lines, decoded);
    std::getline(lines, encoded);
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
    std::u16string mine;
    for (int b = 0; b < 256; ++b) mine += Decode(p.number, all.substr(static_cast<size_t>(b), 1));
    EXPECT_EQ(Hex(mine), decoded) << p.python;
    std::string mine_encoded;
    for (char16_t c = 0x20; c < 0x600; ++c) {
      bool lost = false;
      std::string one = Encode(p.number, std::u16string(1, c), &lost);
      EXPECT_EQ(lost, one == "?" && c != u'?') << p.python << " " << static_cast<unsigned>(c);
      mine_encoded += one;
    }
    EXPECT_EQ(Hex(mine_encoded), encoded) << p.python;
  }
}

TEST(CodePage, MultiBytePagesAgreeWithPythonCodecs) {
  const std::u16string japanese = u"Zeit 12:34,5 \u65E5\u672C\u8A9E \u30C6\u30AD\u30B9\u30C8";
  const std::u16string chinese = u"Zeit 12:34,5 \u4E2D\u6587\u5B57";
  const std::u16string traditional = u"Zeit 12:34,5 \u4E2D\u6587\u6E2C\u8A66";
  const std::u16string korean = u"Zeit 12:34,5 \uD55C\uAD6D\uC5B4";
  const std::u16string all = japanese + korean + chinese + u"\U0001F3C1";
  struct Case {
    uint32_t page;
    const char* python;
    const std::u16string& text;
  } cases[] = {{932, "cp932", japanese},  {936, "gbk", chinese},   {949, "cp949", korean}, {950, "cp950", traditional},
               {51949, "euc_kr", korean}, {54936, "gb18030", all}, {65001, "utf-8", all}};
  std::string script =
      "import sys\n"
      "text = bytes.fromhex(sys.argv[1]).decode('utf-16-le')\n"
      "print(text.encode(sys.argv[2], 'replace').hex())\n";
  for (const Case& c : cases) {
    std::string utf16(reinterpret_cast<const char*>(c.text.data()), c.text.size() * 2);
    CommandResult r = RunCommand("python3 - " + Hex(utf16) + " " + c.python, script);
    ASSERT_EQ(r.status, 0) << r.output;
    std::string expected = r.output.substr(0, r.output.find('\n'));
    bool lost = true;
    std::string bytes = Encode(c.page, c.text, &lost);
    EXPECT_EQ(Hex(bytes), expected) << c.python;
    EXPECT_FALSE(lost) << c.python;
    EXPECT_EQ(Decode(c.page, bytes), c.text) << c.python;
    // A cut in the middle of a character keeps its first bytes back.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      size_t tail = platform::IncompleteTailLength(c.page, bytes.data(), cut);
      std::u16string head = Decode(c.page, bytes.substr(0, cut - tail));
      EXPECT_EQ(head, c.text.substr(0, head.size())) << c.python << " cut " << cut;
      EXPECT_LE(tail, 3u);
    }
  }
  // Characters a page lacks set the lost flag.
  bool lost = false;
  EXPECT_EQ(Encode(932, korean, &lost), "Zeit 12:34,5 ???");
  EXPECT_TRUE(lost);
}

TEST(CodePage, CountingCapacityAndUnknownPages) {
  const std::string text = "gr\xFC\xDF";  // "grüß" in 1252
  EXPECT_EQ(platform::MultiByteToWideChar(1252, text.data(), text.size(), nullptr, 0), 4u);
  char16_t small[3];
  EXPECT_EQ(platform::MultiByteToWideChar(1252, text.data(), text.size(), small, 3), 0u);  // does not fit
  std::u16string wide = Decode(1252, text);
  EXPECT_EQ(Hex(wide), "0067007200fc00df");
  bool lost = true;
  EXPECT_EQ(Encode(65001, wide, &lost), "gr\xC3\xBC\xC3\x9F");
  char out[5];
  EXPECT_EQ(platform::WideCharToMultiByte(65001, wide.data(), wide.size(), out, 5, &lost), 0u);
  // A lone surrogate is a character the target lacks.
  std::u16string lone = u"a";
  lone += static_cast<char16_t>(0xD800);
  lone += u"b";
  EXPECT_EQ(Encode(1252, lone, &lost), "a?b");
  EXPECT_TRUE(lost);
  // Pages iconv lacks convert to nothing.
  EXPECT_FALSE(platform::IsCodePageAvailable(99999));
  EXPECT_EQ(platform::MultiByteToWideChar(99999, text.data(), text.size(), nullptr, 0), 0u);
  EXPECT_EQ(platform::WideCharToMultiByte(99999, wide.data(), wide.size(), nullptr, 0, &lost), 0u);
  EXPECT_EQ(platform::IncompleteTailLength(99999, text.data(), text.size()), 0u);
}

TEST(CodePage, AnsiPageAndCharacterLengths) {
  EXPECT_EQ(platform::GetAnsiCodePage(), platform::kDefaultAnsiCodePage);
  EXPECT_EQ(platform::kDefaultAnsiCodePage, 65001u);
  EXPECT_FALSE(platform::IsAnsiSingleByte());
  const char sjis[] =
      "\x93\xFA"
      "a";                                       // a double-byte character, then "a"
  EXPECT_EQ(platform::CharLength(sjis, 3), 1u);  // in UTF-8 a stray continuation byte
  {
    AnsiPage page(1252);
    EXPECT_TRUE(platform::IsAnsiSingleByte());
    EXPECT_EQ(platform::CharLength("\xE2\x82\xAC", 3), 1u);
  }
  {
    AnsiPage page(932);
    EXPECT_EQ(platform::GetAnsiCodePage(), 932u);
    EXPECT_FALSE(platform::IsAnsiSingleByte());
    EXPECT_EQ(platform::CharLength(sjis, 3), 2u);
    EXPECT_EQ(platform::CharLength(sjis, 1), 1u);  // never past the text
    EXPECT_EQ(platform::CharLength(sjis + 2, 1), 1u);
    EXPECT_EQ(platform::CharLength(sjis, 0), 0u);
    EXPECT_EQ(Hex(Decode(0, sjis)), "65e50061");
  }
  EXPECT_EQ(platform::CodePageCharLength(54936, "\x81\x30\x81\x30", 4), 4u);
  EXPECT_EQ(platform::CodePageCharLength(54936, "\x81\x40", 2), 2u);
  // UTF-8: a well-formed sequence is one character; a byte that begins none
  // is one of its own and takes nothing after it in.
  struct Utf8Case {
    const char* text;
    size_t length;
  } utf8_cases[] = {{"\xE2\x82\xAC", 3}, {"\xC3\xA9", 2},     {"\xF0\x9D\x84\x9E", 4}, {"\xE2<b", 1}, {"\xE2\x82", 1},
                    {"\xC0\xAF", 1},     {"\xED\xA0\x80", 1}, {"\xF4\x90\x80\x80", 1}, {"\xFF", 1},   {"\x80", 1}};
  for (const Utf8Case& c : utf8_cases) {
    EXPECT_EQ(platform::CodePageCharLength(65001, c.text, strlen(c.text)), c.length) << Hex(std::string(c.text));
    EXPECT_EQ(platform::CharLength(c.text, strlen(c.text)), c.length) << Hex(std::string(c.text));
  }
  EXPECT_FALSE(platform::SetAnsiCodePage(99999));
  EXPECT_EQ(platform::GetAnsiCodePage(), 99999u);
  platform::SetAnsiCodePage(0);
  EXPECT_EQ(platform::GetAnsiCodePage(), platform::kDefaultAnsiCodePage);
}

// A cut to fit a field never splits a character of the page: UTF-8 at
// two-, three- and four-byte characters (ill-formed bytes count one each),
// double-byte pages walked from the start, single-byte pages anywhere.
TEST(CodePage, CutsFallOnCharacterBoundaries) {
  struct Case {
    uint32_t page;
    std::string text;
    size_t limit;
    size_t cut;
  } cases[] = {
      {65001, "ab", 5, 2},          // fits: all of it
      {65001, "ab\xC3\xA9", 3, 2},  // é across the cut
      {65001, "ab\xC3\xA9", 4, 4},
      {65001, "a\xE2\x98\x85", 2, 1},  // ★ after its first byte
      {65001, "a\xE2\x98\x85", 3, 1},  // and after its second
      {65001, "a\xE2\x98\x85z", 4, 4},
      {65001, "a\xF0\x9D\x84\x9E", 2, 1},  // 𝄞 after one, two, three bytes
      {65001, "a\xF0\x9D\x84\x9E", 3, 1},
      {65001, "a\xF0\x9D\x84\x9E", 4, 1},
      {65001, "\xF0\x9D\x84\x9E", 3, 0},
      {65001, "a\xF0\x9D\x84\x9Ez", 5, 5},
      {65001, "\xC3\xA9\xC3\xA9", 3, 2},
      {65001, "a\xE9\xE9\xE9", 2, 2},      // 1252 letters: ill-formed, cut anywhere
      {65001, "a\xE2\x98z", 2, 2},         // a sequence cut short is no character
      {65001, "a\xC0\xAF", 2, 2},          // overlong
      {65001, "a\xED\xA0\x80", 2, 2},      // surrogate
      {65001, "a\x80\x80\x80\x80", 3, 3},  // stray continuations
      {1252, "ab\xC3\xA9", 3, 3},
      {932, "a\x93\xFA\x96\x7B", 2, 1},  // 日本 in Shift_JIS
      {932, "a\x93\xFA\x96\x7B", 3, 3},
      {932, "\x93\xFA\x41\x96\x7B", 4, 3},
      {54936, "a\x81\x30\x81\x30", 4, 1},  // a four-byte GB18030 character
      {0, "a\xC3\xA9", 2, 1},              // the ANSI page (UTF-8 here)
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::CutAtCharacter(c.page, c.text.data(), c.text.size(), c.limit), c.cut)
        << c.page << " " << Hex(c.text) << " " << c.limit;
  AnsiPage page(1252);
  EXPECT_EQ(platform::CutAtCharacter(0, "a\xC3\xA9", 3, 2), 2u);
}

// From UTF-8, each ill-formed sequence is one U+FFFD, as Python's decoder
// replaces them (its maximal subpart), and the replacement is told.
TEST(CodePage, IllFormedUtf8BecomesOneReplacementPerSequence) {
  const std::string bad[] = {"a\xE2\x82z",   "\xC0\xAF",  "\xED\xA0\x80x",    "\xF4\x90\x80\x80",
                             "\xF0\x9F\x98", "\xE9t\xE9", "\x80\xBF\xC3\xA9", "\xF8\x88\x80\x80\x80",
                             "\xE0\x80\x80"};
  std::string input;
  for (const std::string& b : bad) input += Hex(b) + "\n";
  CommandResult r = RunCommand(
      "python3 -c 'import sys\nfor l in sys.stdin.read().split(): print(bytes.fromhex(l).decode(\"utf-8\", "
      "\"replace\").encode(\"utf-16-be\").hex())'",
      input);
  ASSERT_EQ(r.status, 0);
  std::istringstream lines(r.output);
  for (const std::string& b : bad) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    bool replaced = false;
    std::u16string wide(b.size(), u'\0');
    size_t n = platform::MultiByteToWideChar(65001, b.data(), b.size(), &wide[0], wide.size(), &replaced);
    wide.resize(n);
    EXPECT_EQ(Hex(wide), expected) << Hex(b);
    EXPECT_TRUE(replaced) << Hex(b);
  }
  bool replaced = true;
  char16_t out[8];
  EXPECT_EQ(platform::MultiByteToWideChar(65001, "\xC3\xA9", 2, out, 8, &replaced), 1u);
  EXPECT_FALSE(replaced);
}

// Each thread keeps its conversion descriptors: conversions over more pages
// than it keeps, in turn and after errors that leave a descriptor mid-way,
// give the same results every time, also in threads that end.
TEST(CodePage, KeptDescriptorsStartEveryConversionAfresh) {
  const uint32_t pages[] = {1252, 1251, 932, 936, 949, 950, 1250, 1253, 28591, 65001, 50220};
  const std::string text = "plain ASCII";
  auto round = [&] {
    for (int pass = 0; pass < 3; ++pass)
      for (uint32_t page : pages) {
        EXPECT_EQ(Decode(page, text), u"plain ASCII") << page;
        // Too small for the result: fails (a stateful page mid-shift), and
        // the next use starts in the initial state.
        char out[4];
        EXPECT_EQ(platform::WideCharToMultiByte(page, u"\u65e5\u65e5\u65e5\u65e5\u65e5", 5, out, sizeof(out), nullptr),
                  0u)
            << page;
        EXPECT_EQ(platform::WideCharToMultiByte(page, u"A", 1, out, sizeof(out), nullptr), 1u) << page;
        EXPECT_EQ(out[0], 'A') << page;
      }
  };
  round();
  std::thread other(round);
  other.join();
}

}  // namespace
