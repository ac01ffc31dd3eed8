// Encodings, entities and base64 of the XML document.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_entity_table.h"
#include "foundation/xml_text_converter.h"
#include "platform/code_page.h"
#include "support/run_command.h"

namespace {

class AnsiPage {
 public:
  explicit AnsiPage(uint32_t page) : saved_(platform::GetAnsiCodePage()) { platform::SetAnsiCodePage(page); }
  ~AnsiPage() { platform::SetAnsiCodePage(saved_); }

 private:
  uint32_t saved_;
};

TEST(XmlText, CodePageNames) {
  struct Case {
    const char* name;
    int page;
  } cases[] = {{"", 0},
               {"UTF-32BE", 65005},
               {"UTF-32", 65005},
               {"utf-32", 12000},
               {"utf-8", 65001},
               {"UTF-8", 65001},
               {"Utf-8", 65001},
               {"windows-1252", 1252},
               {"latin1", 28591},
               {"cp500", 500},
               {"ISO-8859-1", 28591},
               {"Shift_JIS", 932},
               {"shifft_jis", 932},
               {"_iso-2022-jp$sio", 50222},
               {"extended_unix_code_packed_format_for_japanese", 20932},
               {"UTF-16", 1200},
               {"no-such-page", -1}};
  for (const Case& c : cases) EXPECT_EQ(CXmlDocument::GetCodePage(c.name), c.page) << c.name;
  EXPECT_EQ(CXmlDocument::GetCodePage(std::string(100, 'a').c_str()), -1);
  EXPECT_EQ(CXmlDocument::GetCodePage(nullptr), 0);
}

TEST(XmlText, IsConversionNeeded) {
  AnsiPage western(1252);
  EXPECT_FALSE(CXmlDocument::IsConversionNeeded("", "windows-1252"));
  EXPECT_TRUE(CXmlDocument::IsConversionNeeded("", "UTF-8"));
  EXPECT_FALSE(CXmlDocument::IsConversionNeeded("unknown", "UTF-8"));
  EXPECT_FALSE(CXmlDocument::IsConversionNeeded("cp1252", "x-ansi"));
  AnsiPage cyrillic(1251);
  EXPECT_TRUE(CXmlDocument::IsConversionNeeded("", "windows-1252"));
  EXPECT_FALSE(CXmlDocument::IsConversionNeeded("windows-1251", ""));
  AnsiPage utf8(65001);
  EXPECT_FALSE(CXmlDocument::IsConversionNeeded("", "UTF-8"));
  EXPECT_TRUE(CXmlDocument::IsConversionNeeded("", "windows-1252"));
}

// The table holds exactly the names of Python's html.entities with their
// code points, plus apos.
TEST(XmlText, EntityTableAgreesWithPython) {
  CommandResult r =
      RunCommand("python3 -c 'import html.entities as h\nfor n, c in sorted(h.name2codepoint.items()): print(n, c)'");
  ASSERT_EQ(r.status, 0);
  std::istringstream lines(r.output);
  std::string name;
  int32_t cp;
  size_t count = 0;
  AnsiPage utf8(65001);
  while (lines >> name >> cp) {
    ++count;
    EXPECT_EQ(XmlEntityCodePoint(name.data(), name.size()), cp) << name;
    // Decoded into an ANSI page that holds every character.
    std::string expected =
        CXmlDocument::Utf8ToAnsi(CXmlDocument::AnsiToUtf8(("&#" + std::to_string(cp) + ";").c_str()).c_str());
    EXPECT_EQ(CXmlDocument::DecodeEntities(("&" + name + ";").c_str()), CXmlDocument::DecodeEntities(expected.c_str()))
        << name;
  }
  EXPECT_EQ(count, 252u);
  EXPECT_EQ(XmlEntityCount(), 253u);
  EXPECT_EQ(XmlEntityCodePoint("apos", 4), 39);
  EXPECT_EQ(XmlEntityCodePoint("Amp", 3), 0);  // exact case only
}

TEST(XmlText, DecodeEntities) {
  AnsiPage western(1252);
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"a&lt;b&#65;&#x42;&#X43;", "a<bABC"},
      {"&eacute;&Eacute;", "\xE9\xC9"},
      {"&unknown;", "&unknown;"},
      {"& x", "& x"},
      {"&#0;", "&#0;"},
      {"&abcdefghij;", "&abcdefghij;"},  // ten characters before the ";"
      {"&thetasym;", "&thetasym;"},      // a character 1252 lacks stays as written
      {"&euro;&apos;&quot;&amp;amp;", "\x80'\"&amp;"},
      {"&#x110000;&#xD800;&#1114111;", "&#x110000;&#xD800;&#1114111;"},
      {"&#65x;", "A"},
      {"&", "&"},
      {"a&#", "a&#"},
  };
  for (const Case& c : cases) EXPECT_EQ(CXmlDocument::DecodeEntities(c.text), c.decoded) << c.text;
  EXPECT_EQ(CXmlDocument::DecodeEntities("&lt;&gt;", 6), "<&g");
  AnsiPage utf8(65001);
  EXPECT_EQ(CXmlDocument::DecodeEntities("&thetasym;&#x1F3C1;"), "\xCF\x91\xF0\x9F\x8F\x81");
  EXPECT_EQ(CXmlDocument::DecodeEntities("&eacute;\xE2\x98\x85&amp;"), "\xC3\xA9\xE2\x98\x85&");
}

TEST(XmlText, EncodeEntities) {
  const std::string text = "\"<'& &amp;>";
  EXPECT_EQ(CXmlDocument::EncodeEntities(text), "\"&lt;'&amp; &amp;amp;&gt;");
  EXPECT_EQ(CXmlDocument::EncodeEntities(text, 0x100), "&quot;&lt;&apos;&amp; &amp;amp;&gt;");
  EXPECT_EQ(CXmlDocument::EncodeEntities(text, 0x8), "\"&lt;'&amp; &amp;&gt;");
  EXPECT_EQ(CXmlDocument::EncodeEntities("&#x41; &x-y.z; &1; &", 0x8), "&#x41; &x-y.z; &amp;1; &amp;");
  // A double-byte character whose trail byte is ">" in another page stays
  // whole.
  AnsiPage sjis(932);
  EXPECT_EQ(CXmlDocument::EncodeEntities("\x83\x3E>"), "\x83\x3E&gt;");
}

// On a UTF-8 ANSI page a character is a well-formed sequence: one stays
// whole, and a byte that begins none (a 1252 letter, a sequence cut short)
// takes no markup character in with it.
TEST(XmlText, EntitiesOnAUtf8Page) {
  AnsiPage utf8(65001);
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"\xE2\x98\x85<\xF0\x9D\x84\x9E>", "\xE2\x98\x85&lt;\xF0\x9D\x84\x9E&gt;"},
      {"\xE9<b>", "\xE9&lt;b&gt;"},
      {"\xE2\x82<", "\xE2\x82&lt;"},
      {"\xF0\x9F&amp;", "\xF0\x9F&amp;amp;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CXmlDocument::EncodeEntities(c.text), c.encoded) << c.text;
    EXPECT_EQ(CXmlDocument::DecodeEntities(c.encoded), c.text) << c.encoded;
  }
}

TEST(XmlText, EncodeBase64) {
  std::vector<uint8_t> bytes(51);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  CommandResult r =
      RunCommand("python3 -c 'import base64,sys; print(base64.b64encode(bytes(i*7%256 for i in range(51))).decode())'");
  ASSERT_EQ(r.status, 0);
  std::string full = r.output.substr(0, r.output.find('\n'));
  EXPECT_EQ(CXmlDocument::EncodeBase64(bytes.data(), 48), "\r\n" + full.substr(0, 64) + "\r\n");
  EXPECT_EQ(CXmlDocument::EncodeBase64(bytes.data(), 49).substr(68), "UA==\r\n");
  EXPECT_EQ(CXmlDocument::EncodeBase64(bytes.data(), 51), "\r\n" + full.substr(0, 64) + "\r\n" + full.substr(64));
  EXPECT_EQ(CXmlDocument::EncodeBase64(bytes.data(), 0), "\r\n");
  const uint8_t three[] = {1, 2, 3};
  EXPECT_EQ(CXmlDocument::EncodeBase64(three, 3), "\r\nAQID");
  EXPECT_EQ(CXmlDocument::EncodeBase64(three, 2), "\r\nAQI=\r\n");
}

TEST(XmlText, DecodeBase64) {
  uint8_t out[16];
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQID", out, 0), 6u);  // an upper bound
  EXPECT_EQ(CXmlDocument::DecodeBase64("\r\nAQ\r\nID", out, sizeof(out)), 3u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQI=", out, sizeof(out)), 2u);
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQ==", out, sizeof(out)), 1u);
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQIDBAU", out, sizeof(out)), 3u);  // a short last group is ignored
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQIDBAUG", out, 5), 0u);           // one byte too small
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQIDBAUG", out, 6), 6u);
  // Padding belongs only to the last group: later symbols make the text
  // invalid instead of losing bytes from every following group.
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQ==AQID", out, sizeof(out)), 0u);
  EXPECT_EQ(CXmlDocument::DecodeBase64("AQ==\r\n", out, sizeof(out)), 1u);
}

TEST(XmlText, Utf8AndUtf16) {
  // Stray continuation bytes are invalid, not lead bytes; a byte that is
  // no continuation where one is due is taken afresh.
  struct Case {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\xC3\xA9z", u"a\u00E9z"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x8F\x81", u"\U0001F3C1"},
      {"\x80\xBF"
       "a",
       u"??a"},
      {"\xC3"
       "a",
       u"?a"},
      {"\xE2\x82", u"?"},
      {"\xF8\x88\x80\x80\x80", u"?????"},
      {"\xC3\xC3\xA9", u"?\u00E9"},
  };
  for (const Case& c : cases) {
    size_t n = strlen(c.utf8);
    EXPECT_EQ(CXmlDocument::Utf8ToUtf16(nullptr, c.utf8, n, 0), c.utf16.size()) << c.utf8;
    std::u16string out(c.utf16.size() + 1, u'x');
    EXPECT_EQ(CXmlDocument::Utf8ToUtf16(&out[0], c.utf8, n, out.size()), n);
    EXPECT_EQ(out.substr(0, c.utf16.size()), c.utf16);
    EXPECT_EQ(out[c.utf16.size()], u'\0');
  }
  // The output capacity is never passed: a pair that does not fit whole is
  // left out, and the bytes consumed say where to go on.
  char16_t two[2] = {u'x', u'x'};
  EXPECT_EQ(CXmlDocument::Utf8ToUtf16(two, "a\xF0\x9F\x8F\x81", 5, 2), 1u);
  EXPECT_EQ(two[0], u'a');
  EXPECT_EQ(two[1], u'\0');
  EXPECT_EQ(CXmlDocument::Utf8ToUtf16(two, "ab\0c", 4, 2), 2u);

  // Only a high surrogate followed by a low one combines.
  std::u16string units = u"\U0001F3C1";
  units += static_cast<char16_t>(0xDC00);  // a low surrogate alone
  units += u"a";
  units += static_cast<char16_t>(0xD800);  // a high surrogate before "b"
  units += u"b";
  units += static_cast<char16_t>(0xDBFF);  // at the end
  char out[32];
  EXPECT_EQ(CXmlDocument::Utf16ToUtf8(nullptr, units.c_str(), 0), 9u);
  EXPECT_EQ(CXmlDocument::Utf16ToUtf8(out, units.c_str(), sizeof(out)), 9u);
  EXPECT_STREQ(out, "\xF0\x9F\x8F\x81?a?b?");
  EXPECT_EQ(CXmlDocument::Utf16ToUtf8(out, units.c_str(), 5), 5u);  // stops before a character that does not fit
  EXPECT_EQ(std::string(out, 5), "\xF0\x9F\x8F\x81?");

  size_t above;
  bool cut;
  EXPECT_TRUE(CXmlDocument::CheckUtf8("a\xC3\xA9\xE2\x82\xAC", 6, &above, &cut));
  EXPECT_EQ(above, 2u);
  EXPECT_FALSE(CXmlDocument::CheckUtf8("a\xE2\x82", 3, &above, &cut));
  EXPECT_TRUE(cut);
  EXPECT_FALSE(
      CXmlDocument::CheckUtf8("a\xE2"
                              "bb",
                              4, &above, &cut));
  EXPECT_FALSE(cut);
  EXPECT_TRUE(CXmlDocument::CheckUtf8("a\0\xFF", 3, &above, &cut));  // ends at the zero byte

  AnsiPage western(1252);
  EXPECT_EQ(CXmlDocument::AnsiToUtf8("gr\xFC\xDF"), "gr\xC3\xBC\xC3\x9F");
  bool lost = true;
  EXPECT_EQ(CXmlDocument::Utf8ToAnsi("gr\xC3\xBC\xC3\x9F", &lost), "gr\xFC\xDF");
  EXPECT_FALSE(lost);
  EXPECT_EQ(CXmlDocument::Utf8ToAnsi("\xE2\x82\xAC \xD0\x96", &lost), "\x80 ?");
  EXPECT_TRUE(lost);
  EXPECT_EQ(CXmlDocument::Utf8ToAnsi("", &lost), "");
  EXPECT_FALSE(lost);

  // A UTF-8 ANSI page keeps well-formed text and gives one U+FFFD for each
  // ill-formed sequence, as Python's decoder does.
  AnsiPage utf8(65001);
  EXPECT_EQ(CXmlDocument::Utf8ToAnsi("\xC3\xA9\xE2\x98\x85\xF0\x9D\x84\x9E", &lost),
            "\xC3\xA9\xE2\x98\x85\xF0\x9D\x84\x9E");
  EXPECT_FALSE(lost);
  CommandResult r = RunCommand(
      "python3 -c 'import sys; sys.stdout.write(bytes.fromhex(\"61e2827ac0afed9fbff4908080f09f\").decode(\"utf-8\", "
      "\"replace\").encode().hex())'");
  ASSERT_EQ(r.status, 0);
  std::string replaced = CXmlDocument::AnsiToUtf8("a\xE2\x82z\xC0\xAF\xED\x9F\xBF\xF4\x90\x80\x80\xF0\x9F");
  std::string hex;
  for (unsigned char c : replaced) {
    char two[3];
    snprintf(two, sizeof(two), "%02x", c);
    hex += two;
  }
  EXPECT_EQ(hex, r.output);
}

TEST(XmlText, Converter) {
  AnsiPage western(1252);
  const uint32_t points[] = {0x41, 0xE9, 0x20AC, 0x1F3C1, 0x110000};
  CXmlTextConverter to8("UTF-32", points, 5);
  EXPECT_EQ(to8.Convert(nullptr, 0, "UTF-8"), 11u);
  char bytes[16];
  EXPECT_EQ(to8.Convert(bytes, sizeof(bytes)), 11u);
  EXPECT_EQ(std::string(bytes, 11), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x81?");
  EXPECT_EQ(to8.Convert(bytes, 10), 0u);  // does not fit
  CXmlTextConverter to16("UTF-32", points, 4);
  char16_t units[8];
  EXPECT_EQ(to16.Convert(units, 8, "UTF-16"), 5u);
  EXPECT_EQ(units[3], 0xD83C);
  EXPECT_EQ(to16.Convert(nullptr, 0, "windows-1252"), 0u);  // UTF-32 only to UTF-8 and UTF-16

  // UTF-16 ending in a lone high surrogate gives "?" in UTF-32.
  const char16_t lone[] = {u'a', 0xD83C};
  CXmlTextConverter back("UTF-16", lone, 2);
  uint32_t out[4];
  EXPECT_EQ(back.Convert(out, 4, "UTF-32"), 2u);
  EXPECT_EQ(out[1], static_cast<uint32_t>('?'));
  CXmlTextConverter ansi("UTF-16", u"a\u20AC\u0416", 3);
  EXPECT_EQ(ansi.Convert(bytes, sizeof(bytes), ""), 3u);
  EXPECT_EQ(std::string(bytes, 3), "a\x80?");
  EXPECT_TRUE(ansi.lost());
  CXmlTextConverter utf7("UTF-16", u"\u0416", 1);
  utf7.Convert(bytes, sizeof(bytes), "UTF-8");
  EXPECT_FALSE(utf7.lost());
  CXmlTextConverter latin("UTF-8", "gr\xC3\xBC\xC3\x9F", 6);
  EXPECT_EQ(latin.Convert(bytes, sizeof(bytes), "ISO-8859-1"), 4u);
  EXPECT_EQ(std::string(bytes, 4), "gr\xFC\xDF");
  CXmlTextConverter points8("UTF-8", "a\xC3", 2);
  EXPECT_EQ(points8.Convert(out, 4, "UTF-32"), 2u);
  EXPECT_EQ(out[1], static_cast<uint32_t>('?'));

  // Chunk boundaries.
  size_t back_units = 9;
  const char16_t high_end[] = {u'a', 0xD83C};
  EXPECT_TRUE(CXmlTextConverter("UTF-16", high_end, 2).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 1u);
  const char16_t low_end[] = {u'a', 0xDC00};
  EXPECT_TRUE(CXmlTextConverter("UTF-16", low_end, 2).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 0u);  // only a high surrogate waits for its other half
  EXPECT_TRUE(CXmlTextConverter("UTF-8", "ab\xE2\x82", 4).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 2u);
  EXPECT_TRUE(CXmlTextConverter("UTF-8", "ab\xE2\x82\xAC", 5).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 0u);
  EXPECT_TRUE(CXmlTextConverter("Shift_JIS", "a\x93\xFA\x96", 4).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 1u);
  EXPECT_TRUE(CXmlTextConverter("windows-1252", "a\x93", 2).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 0u);

  // A UTF-8 ANSI page takes the roads of the name "UTF-8".
  AnsiPage utf8(65001);
  EXPECT_TRUE(CXmlTextConverter("", "ab\xE2\x82", 4).FindChunkBoundary(&back_units));
  EXPECT_EQ(back_units, 2u);
  CXmlTextConverter ansi8("", "a\xC3\xA9\xF0\x9F\x8F\x81", 7);
  EXPECT_EQ(ansi8.Convert(out, 4, "UTF-32"), 3u);
  EXPECT_EQ(out[1], 0xE9u);
  EXPECT_EQ(out[2], 0x1F3C1u);
}

TEST(XmlText, DeclaredEncoding) {
  struct Case {
    const char* text;
    const char* encoding;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "ISO-8859-1"},
      {"<?xml version='1.0'?><a/>", ""},
      {"<?xml-stylesheet href='x'?><html><meta http-equiv='content-type' content='text/html; charset=koi8-r'>",
       "koi8-r"},
      {"<!DOCTYPE html><HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"></HEAD>",
       "utf-8"},
      {"<html><head></head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'>", ""},
      {"<html><meta http-equiv='Refresh' content='charset=utf-8'>", ""},
      {"<a><meta http-equiv='Content-Type' content='text/html; charset=utf-8'></a>", ""},
      {" <?xml version='1.0' encoding='UTF-16'?>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CXmlDocument::GetDeclaredEncoding(c.text), c.encoding) << c.text;
}

}  // namespace
