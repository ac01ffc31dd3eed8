// The parser's checks beyond yajl 2's own: well-formed UTF-8 in strings,
// paired surrogate escapes, JSON's whitespace; the same verdict whether the
// text comes whole or byte by byte.
#include "foundation/yajl_v1.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_check.h"

namespace {

// Runs JSON texts through the yajl1 parser and looks only at the statuses, so the callback table
// is empty: yajl skips null callbacks and reports no values. A helper takes one text through
// Alloc, Parse, ParseComplete and Free, and a table of cases goes through it twice. Two further
// tests drive a parser by hand, for the state a fault leaves behind and for string checking
// switched off. The last exercises the UTF-8 checker on which the parser's string check rests.
const yajl_callbacks kNoCallbacks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr};

// The text parsed in one piece, or one byte at a time.
bool Parse(const std::string& text, bool bytewise) {
  const yajl1::ParserConfig config = {1, 1};
  yajl1::Parser* parser = yajl1::Alloc(&kNoCallbacks, &config, nullptr);
  EXPECT_NE(parser, nullptr);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool ok = true;
  if (bytewise) {
    // Stops calling Parse at the first error, so this loop does not show that a fault sticks; the
    // test with a later piece does.
    for (size_t i = 0; i < text.size(); ++i) ok = ok && yajl1::Parse(parser, bytes + i, 1) == yajl_status_ok;
  } else {
    ok = yajl1::Parse(parser, bytes, text.size()) == yajl_status_ok;
  }
  // Some faults show only here: "[1]/" parses without error, but MayEnd refuses a text that stops
  // after the slash.
  ok = ok && yajl1::ParseComplete(parser) == yajl_status_ok;
  yajl1::Free(parser);
  return ok;
}

struct Case {
  const char* what;
  std::string text;
  bool accepted;
};

TEST(YajlV1, HoldsTheTextToJsonWhereYajlIsLenient) {
  const Case cases[] = {
      {"plain", R"(["a\u00e9\uD83D\uDE00"])", true},
      {"last pair", R"(["\uDBFF\uDFFF"])", true},
      {"around the surrogates", R"(["\uD7FF\uE000\uFFFF"])", true},
      {"lone high, string ends", R"(["\uD800"])", false},
      {"lone high, text follows", R"(["\uD800x"])", false},
      {"lone high, other escape", R"(["\uD800\n"])", false},
      {"high, then a letter escape", R"(["\uD888\u1234"])", false},
      {"two highs", R"(["\uD800\uD800"])", false},
      {"lone low", R"(["\uDC00"])", false},
      {"inverted pair", R"(["\uDD1E\uD834"])", false},
      {"lone low in a member name", R"({"\uDFAA":0})", false},
      {"overlong slash", "[\"\xC0\xAF\"]", false},
      {"overlong three bytes", "[\"\xE0\x80\xAF\"]", false},
      {"encoded surrogate", "[\"\xED\xA0\x80\"]", false},
      {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
      {"lead F5", "[\"\xF5\x80\x80\x80\"]", false},
      {"stray continuation", "[\"\x80\"]", false},
      {"cut short by the quote", "[\"\xE2\x82\"]", false},
      {"invalid in a member name", "{\"\xC1\xBF\":1}", false},
      {"longest forms", "[\"\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xF0\x90\x80\x80\"]", true},
      {"form feed between tokens", "[\f1]", false},
      {"vertical tab between tokens", "[1\v]", false},
      {"JSON's whitespace", " [\t1,\r\n2 ] ", true},
      {"form feed escaped in a string", R"(["\f"])", true},
      {"anything inside comments", "/* \xC0\xAF \f \\uD800 */ [1] // \xFF \v\n", true},
      {"a star before the end of a block comment", "[1 /* ** */]", true},
      {"a quote inside a comment", "[1 /* \" */]", true},
      {"a line comment at the end", "{}// end", true},
      {"a cut-short string after the value", "[\"\"]\"]", false},
      {"a cut-short literal after the value", "{}tru", false},
      {"a number after the value", "[1] 2", false},
      {"two numbers", "1 2", false},
      {"a number alone", " -1.5e3 ", true},
      {"a string alone, then a comment", "\"a\"/**/", true},
      {"ends inside a block comment", "[1]/* open", false},
      {"ends on a slash", "[1]/", false},
      {"a stray close", "]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.text, false), c.accepted) << c.what;
    EXPECT_EQ(Parse(c.text, true), c.accepted) << c.what << " (byte by byte)";
  }
}

TEST(YajlV1, AFaultFailsEveryLaterPieceAndTheCompletion) {
  const yajl1::ParserConfig config = {1, 1};
  yajl1::Parser* parser = yajl1::Alloc(&kNoCallbacks, &config, nullptr);
  // The fault lies inside the string, so yajl gets only the bytes before it; the rest would close
  // the array if the fault were forgotten.
  const std::string first = "[\"\xC0\xAF\"", rest = "]";
  EXPECT_EQ(yajl1::Parse(parser, reinterpret_cast<const unsigned char*>(first.data()), first.size()),
            yajl_status_error);
  EXPECT_EQ(yajl1::Parse(parser, reinterpret_cast<const unsigned char*>(rest.data()), rest.size()), yajl_status_error);
  // With no bytes, zero taken equals zero given, so only the parser's remembered failure can make
  // this an error.
  EXPECT_EQ(yajl1::Parse(parser, nullptr, 0), yajl_status_error);
  EXPECT_EQ(yajl1::ParseComplete(parser), yajl_status_error);
  yajl1::Free(parser);
}

TEST(YajlV1, WithoutUtf8CheckingStringsAreTakenAsTheyAre) {
  const yajl1::ParserConfig config = {1, 0};
  yajl1::Parser* parser = yajl1::Alloc(&kNoCallbacks, &config, nullptr);
  // Overlong bytes and a lone high surrogate, both refused when check_utf8 is 1. The escape's four
  // digits must still be hexadecimal.
  const std::string text = "[\"\xC0\xAF\\uD800\"]";
  EXPECT_EQ(yajl1::Parse(parser, reinterpret_cast<const unsigned char*>(text.data()), text.size()), yajl_status_ok);
  EXPECT_EQ(yajl1::ParseComplete(parser), yajl_status_ok);
  yajl1::Free(parser);
}

TEST(Utf8Check, PiecesAndBoundaries) {
  platform::CUtf8Check check;
  // E2 82 AC is one three-byte character, U+20AC, so the boundary returns only after the third
  // byte.
  EXPECT_TRUE(check.Feed(0xE2));
  EXPECT_FALSE(check.AtBoundary());
  EXPECT_TRUE(check.Feed(0x82));
  EXPECT_TRUE(check.Feed(0xAC));
  EXPECT_TRUE(check.AtBoundary());
  EXPECT_FALSE(check.Feed(0xFF));
  EXPECT_TRUE(check.Failed());
  EXPECT_FALSE(check.Feed('a'));  // stays failed
  check.Reset();
  EXPECT_TRUE(check.Feed('a'));
  EXPECT_TRUE(platform::IsStrictUtf8("", 0));
  // C3 opens a two-byte sequence, so a text ending there is incomplete.
  EXPECT_FALSE(platform::IsStrictUtf8("\xC3", 1));
}

}  // namespace
