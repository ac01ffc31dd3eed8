/*
 * Exercises CParameters apart from its JSON form: typed access, binary values, key iteration,
 * copying, swapping and the binary form in a CRKBuffer, together with the base64 functions. Number
 * setters store text and the getters scan it again, so many cases store a string directly and
 * check the return value and the output separately. Text and binary values are kept apart, even
 * under one key, and Count adds both. GetBinary with decoding moves a value from the first kind to
 * the second.
 */
#include "foundation/parameters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "foundation/buffer.h"
#include "foundation/conversions.h"
#include "support/locale.h"
#include "support/python.h"

namespace {

using Bytes = CParameters::Bytes;

TEST(Parameters, SettersStoreDecimalText) {
  CParameters p("n", 5);
  EXPECT_EQ(p.GetName(), "n");
  EXPECT_EQ(p.GetFieldMask(), 5u);
  p.SetUInt("u", 4294967295u);
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no plain
  // literal of that type.
  p.SetInt("i", -2147483647 - 1);
  p.SetUInt8("u8", 255);
  p.SetUInt16("u16", 65535);
  p.SetInt16("i16", -1);
  p.SetBool("b", true);
  p.SetInt64("i64", INT64_MIN);
  p.SetDouble("d", 1.5);
  p.SetString("s", "text");
  // A null text stores nothing at all, not an empty value, and neither does a null format below.
  p.SetString("null", static_cast<const char*>(nullptr));
  p.SetFormatted("f", "%s-%d", "x", 7);
  p.SetFormatted("nf", nullptr);
  std::string long_text(100, 'y');
  p.SetFormatted("long", "%s", long_text.c_str());
  EXPECT_EQ(p.GetValue("u"), "4294967295");
  EXPECT_EQ(p.GetValue("i"), "-2147483648");
  EXPECT_EQ(p.GetValue("u8"), "255");
  EXPECT_EQ(p.GetValue("u16"), "65535");
  EXPECT_EQ(p.GetValue("i16"), "-1");
  EXPECT_EQ(p.GetValue("b"), "1");
  EXPECT_EQ(p.GetValue("i64"), "-9223372036854775808");
  // Doubles are stored with six decimals, whatever the value needs.
  EXPECT_EQ(p.GetValue("d"), "1.500000");
  EXPECT_EQ(p.GetValue("s"), "text");
  EXPECT_FALSE(p.HasKey("null"));
  EXPECT_EQ(p.GetValue("f"), "x-7");
  EXPECT_FALSE(p.HasKey("nf"));
  EXPECT_EQ(p.GetValue("long"), std::string(63, 'y'));  // cut to 63 characters
  p.SetDouble("huge", 1e308);
  // 1e308 has 309 digits before the point; the point and six decimals make 316. The 63-character
  // limit of SetFormatted does not apply to SetDouble.
  EXPECT_EQ(p.GetValue("huge").size(), 316u);
}

// Typed getters: a table of stored texts and what each getter makes of them.
TEST(Parameters, TypedGettersFollowTheScanRules) {
  CParameters p;
  struct Case {
    // ok is the expected return value, changed tells whether the output is written, and u is the
    // number if it is. Leading blanks and trailing letters do not stop a scan. Text without a
    // number still returns true, while blank text, (NULL) and numbers out of range return false;
    // in these cases the output keeps its old value.
    const char* text;
    bool ok;
    bool changed;
    uint32_t u;
  } uint_cases[] = {
      {"42", true, true, 42},
      {"  42abc", true, true, 42},
      {"+7", true, true, 7},
      {"abc", true, false, 0},  // true, output unchanged
      {"-", true, false, 0},
      {"", false, false, 0},
      {"   ", false, false, 0},
      {"(NULL)", false, false, 0},
      {"4294967295", true, true, 4294967295u},
      {"4294967296", false, false, 0},  // out of range: false, unchanged
      {"99999999999999999999999", false, false, 0},
      {"-1", true, true, 4294967295u},  // negated in 32 bits, as the original platform
  };
  for (const Case& c : uint_cases) {
    p.SetString("k", c.text);
    // 12345 is no result in the table, so an output left alone can be told from one that was
    // written.
    uint32_t v = 12345;
    EXPECT_EQ(p.GetUInt("k", v), c.ok) << c.text;
    EXPECT_EQ(v, c.changed ? c.u : 12345u) << c.text;
  }
  struct IntCase {
    // The same outcomes for the signed getter, with the limits of int32_t: each end of the range
    // is read, and one step beyond it is refused.
    const char* text;
    bool ok;
    bool changed;
    int32_t i;
  } int_cases[] = {
      {"-2147483648", true, true, INT32_MIN},
      {"2147483647", true, true, INT32_MAX},
      {"2147483648", false, false, 0},
      {"-2147483649", false, false, 0},
      {" -12x", true, true, -12},
      {"x", true, false, 0},
      {"\t", false, false, 0},
  };
  for (const IntCase& c : int_cases) {
    p.SetString("k", c.text);
    int32_t v = 777;
    EXPECT_EQ(p.GetInt("k", v), c.ok) << c.text;
    EXPECT_EQ(v, c.changed ? c.i : 777) << c.text;
  }
  uint32_t untouched = 9;
  EXPECT_FALSE(p.GetUInt("absent", untouched));
  EXPECT_EQ(untouched, 9u);
}

TEST(Parameters, NarrowGettersKeepTheLowBits) {
  CParameters p;
  p.SetString("k", "300");
  uint8_t u8 = 1;
  EXPECT_TRUE(p.GetUInt8("k", u8));
  // 300 is 256 + 44, and eight bits keep the 44. In the same way 65537 is 65536 + 1 and leaves 1
  // in sixteen bits.
  EXPECT_EQ(u8, 44);
  uint16_t u16 = 1;
  p.SetString("k", "65537");
  EXPECT_TRUE(p.GetUInt16("k", u16));
  EXPECT_EQ(u16, 1);
  int16_t i16 = 0;
  p.SetString("k", "-1");
  EXPECT_TRUE(p.GetInt16("k", i16));
  EXPECT_EQ(i16, -1);
  bool b = false;
  EXPECT_TRUE(p.GetBool("k", b));
  // GetBool takes any number but zero as true, here the -1 stored above.
  EXPECT_TRUE(b);
  p.SetString("k", "0");
  EXPECT_TRUE(p.GetBool("k", b));
  EXPECT_FALSE(b);
  p.SetString("k", "abc");  // true, outputs unchanged
  u8 = 5;
  b = true;
  EXPECT_TRUE(p.GetUInt8("k", u8));
  EXPECT_TRUE(p.GetBool("k", b));
  EXPECT_EQ(u8, 5);
  EXPECT_TRUE(b);
  p.SetString("k", "");
  EXPECT_FALSE(p.GetUInt16("k", u16));
  p.SetString("k", "4294967296");  // out of range for the 32-bit getter too
  // The low eight bits of 4294967296 are zero, so cutting alone would give 0. The 32-bit range
  // check comes first, and u8 keeps its 5.
  EXPECT_FALSE(p.GetUInt8("k", u8));
  EXPECT_EQ(u8, 5);
}

TEST(Parameters, Int64GettersAndNull) {
  CParameters p;
  int64_t v = 5;
  p.SetString("k", "abc");
  EXPECT_TRUE(p.GetInt64("k", v));
  // Here GetInt64 differs from the 32-bit getters: for text without a number it returns true as
  // they do, but it writes 0 over the old value.
  EXPECT_EQ(v, 0);
  p.SetString("k", " -9223372036854775808");
  EXPECT_TRUE(p.GetInt64("k", v));
  EXPECT_EQ(v, INT64_MIN);
  p.SetString("k", "9223372036854775808");
  v = 5;
  EXPECT_FALSE(p.GetInt64("k", v));  // out of range: false, unchanged
  EXPECT_EQ(v, 5);
  // GetInt64Value returns no status. A number above the range and an absent key both give
  // INT64_MAX, while (NULL) gives 0 below, so the caller cannot tell these from stored numbers.
  EXPECT_EQ(p.GetInt64Value("k"), INT64_MAX);
  EXPECT_EQ(p.GetInt64Value("absent"), INT64_MAX);
  p.SetString("k", "(NULL)");
  EXPECT_TRUE(p.HasKey("k"));
  // HasKey asks whether the text exists, HasValue whether it is something other than (NULL).
  // GetValue still returns the marker itself.
  EXPECT_FALSE(p.HasValue("k"));
  EXPECT_EQ(p.GetValue("k"), "(NULL)");
  EXPECT_EQ(p.GetInt64Value("k"), 0);
  std::string s = "kept";
  uint32_t u = 3;
  EXPECT_FALSE(p.GetInt64("k", v));
  EXPECT_FALSE(p.GetUInt("k", u));
  EXPECT_FALSE(p.GetString("k", s));
  EXPECT_EQ(s, "kept");
  // For an absent key the double getter gives 0.0, not a largest value as GetInt64Value does.
  EXPECT_EQ(p.GetDoubleValue("absent"), 0.0);
  p.SetString("k", "2.25x");
  EXPECT_EQ(p.GetDoubleValue("k"), 2.25);
}

TEST(Parameters, DoublesIgnoreTheProcessLocale) {
  // Under a locale with a decimal comma, the C library's own formatting would give 1,500000 and
  // its parsing would stop at a point. The stored text must not depend on that, as it may be read
  // under another locale.
  ScopedDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma is installed";
  CParameters p;
  p.SetDouble("d", 1.5);
  EXPECT_EQ(p.GetValue("d"), "1.500000");
  p.SetDouble("n", -0.25);
  EXPECT_EQ(p.GetValue("n"), "-0.250000");
  double d = 0;
  p.SetString("k", "2.75");
  EXPECT_TRUE(p.GetDouble("k", d));
  EXPECT_EQ(d, 2.75);
  p.SetString("k", "3,5");  // a comma is no decimal separator here
  EXPECT_TRUE(p.GetDouble("k", d));
  // The scan ends at the comma, so "3,5" is 3.
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(p.GetDoubleValue("k"), 3.0);
  p.SetString("k", "x");
  EXPECT_TRUE(p.GetDouble("k", d));
  // Text without a number returns true and leaves d at the 3.0 of the earlier call.
  EXPECT_EQ(d, 3.0);
  p.SetString("k", " ");
  EXPECT_FALSE(p.GetDouble("k", d));
  int32_t i = 0;
  p.SetString("k", "-17");
  EXPECT_TRUE(p.GetInt("k", i));
  EXPECT_EQ(i, -17);
}

TEST(Parameters, TextAndBinaryValuesAreIndependent) {
  CParameters p;
  p.SetString("k", "text");
  p.SetBinary("k", new Bytes{1, 2});
  p.SetBinary("only", new Bytes{'h', 'i'});
  p.SetBinary("empty", new Bytes{});
  p.SetBinary("k", nullptr);  // stores nothing
  // One text and three binary values; k counts twice because it has both kinds.
  EXPECT_EQ(p.Count(), 4u);
  std::string s;
  // The text is preferred when a key has both kinds. The binary bytes serve only when there is no
  // text, as for "only" below.
  EXPECT_TRUE(p.GetString("k", s));
  EXPECT_EQ(s, "text");
  EXPECT_TRUE(p.GetString("only", s));  // the bytes as text
  EXPECT_EQ(s, "hi");
  // An empty binary value gives no text, although the value exists and counts.
  EXPECT_FALSE(p.GetString("empty", s));
  // HasValue looks at both kinds, HasKey at texts alone.
  EXPECT_TRUE(p.HasValue("only"));
  EXPECT_FALSE(p.HasKey("only"));
  EXPECT_TRUE(p.RemoveKey("k"));  // removes only the text
  EXPECT_FALSE(p.RemoveKey("k"));
  ASSERT_NE(p.GetBinary("k", false), nullptr);
  EXPECT_EQ(*p.GetBinary("k", false), (Bytes{1, 2}));
  // The text of k is gone, which leaves the binary values k, only and empty.
  EXPECT_EQ(p.Count(), 3u);
  p.SetBinary("k", new Bytes{3});  // replaces (and frees) the old vector
  EXPECT_EQ(*p.GetBinary("k", false), (Bytes{3}));
  ASSERT_NE(p.GetBinary("empty", true), nullptr);  // an empty vector is still a value
}

TEST(Parameters, GetBinaryDecodesBase64Text) {
  CParameters p;
  p.SetString("data", "AQID");
  EXPECT_EQ(p.GetBinary("data", false), nullptr);  // without decode: none
  // Decoding stores the bytes in the set and drops the text. The set owns the vector, so a second
  // call returns the same pointer and the caller must not delete it.
  Bytes* bytes = p.GetBinary("data", true);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, (Bytes{1, 2, 3}));
  EXPECT_FALSE(p.HasKey("data"));  // the text became the binary value
  EXPECT_EQ(p.GetBinary("data", true), bytes);
  p.SetString("bad", "AQ!D");
  // A failed decode changes nothing: the text must stay, or the value would be lost.
  EXPECT_EQ(p.GetBinary("bad", true), nullptr);
  EXPECT_EQ(p.GetValue("bad"), "AQ!D");  // kept
  EXPECT_EQ(p.GetBinary("absent", true), nullptr);
}

TEST(Parameters, DecodeBase64Rules) {
  struct Case {
    // ok is the expected return value. The bytes are compared only for rows that succeed, so the
    // contents of the output after a failure are left open.
    const char* text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"Zg==", true, "f"},
      {"Zm8=", true, "fo"},
      {"Zm9v", true, "foo"},
      {"Zg==Zg==", true, "ff"},     // a group may follow a padded one
      {"Zm9v\nZm9v", true, "foo"},  // a group that does not start like one ends the text
      {"Zm9", false, ""},           // short group
      {"Zm=v", false, ""},          // a character after "="
      {"Z===", false, ""},          // three "="
      {"====", false, ""},
      {"Zm!v", false, ""},  // outside the alphabet inside a group
  };
  for (const Case& c : cases) {
    // A fresh vector for each row keeps one result from running into the next.
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeBase64(c.text, strlen(c.text), &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
    }
  }
}

// RFC 4648, section 10, both directions.
TEST(Parameters, Base64AgainstRfc4648Vectors) {
  const char* vectors[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    char* text = nullptr;
    // The encoder returns the length, negative on failure, and hands over a terminated string that
    // the caller must release with free. For the empty input that is still a real empty string,
    // since EXPECT_STREQ tells null from "".
    long n = EncodeBase64(reinterpret_cast<const uint8_t*>(v[0]), strlen(v[0]), &text);
    ASSERT_GE(n, 0);
    EXPECT_STREQ(text, v[1]);
    free(text);
    std::vector<uint8_t> out;
    EXPECT_TRUE(DecodeBase64(v[1], strlen(v[1]), &out));
    EXPECT_EQ(std::string(out.begin(), out.end()), v[0]);
  }
}

TEST(Parameters, KeyOrderAndIteration) {
  CParameters p;
  for (const char* key : {"b", "\xC3\xA9", "a", "ab", "B", ""}) p.SetString(key, "v");
  std::vector<std::string> keys;
  // The empty string is a key here and also the sign for the end, so the loop cannot stop on it.
  // It stops when it has as many keys as there are text values, and the limit of 10 ends a walk
  // that would go round forever.
  for (std::string k = p.GetFirstKey(); keys.size() < 10; k = p.GetNextKey()) {
    keys.push_back(k);
    if (keys.size() == p.GetTextValues().size()) break;
  }
  // Unsigned bytes: the shorter key first, bytes of 128 and above last.
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "\xC3\xA9"}));
  EXPECT_EQ(p.GetNextKey(), "");  // the end
  EXPECT_EQ(p.GetNextKey(), "");

  CParameters q;
  EXPECT_EQ(q.GetNextKey(), "");  // no iteration started
  q.SetString("a", "1");
  q.SetString("c", "3");
  EXPECT_EQ(q.GetFirstKey(), "a");
  q.SetString("b", "2");          // adding does not disturb the walk
  EXPECT_TRUE(q.RemoveKey("a"));  // nor does removing the current key
  // The walk stood on a, which is gone, and b came in after the walk began. The next key is found
  // from where a was, so neither change breaks the iteration.
  EXPECT_EQ(q.GetNextKey(), "b");
  q.Clear();
  EXPECT_EQ(q.GetNextKey(), "");
  q.SetBinary("x", new Bytes{1});
  q.SetBinary("y", new Bytes{2});
  q.SetString("w", "text");
  // Texts and binary values are walked separately: w does not appear among the binary keys, nor x
  // and y among the texts.
  EXPECT_EQ(q.GetFirstBinaryKey(), "x");
  EXPECT_EQ(q.GetNextBinaryKey(), "y");
  EXPECT_EQ(q.GetNextBinaryKey(), "");
  EXPECT_EQ(q.GetFirstKey(), "w");
}

TEST(Parameters, AssignmentCopyAndEquals) {
  CParameters a("first", 3);
  a.SetString("k", "v");
  a.SetBinary("bin", new Bytes{1, 2, 3});
  CParameters& same = a;
  // The reference makes source and target one object. Clearing the target before copying would
  // lose both values.
  a = same;  // itself: nothing changes
  EXPECT_EQ(a.Count(), 2u);
  CParameters b("other", 9);
  b.SetString("gone", "x");
  b = a;
  EXPECT_EQ(b.GetName(), "first");
  EXPECT_EQ(b.GetFieldMask(), 3u);
  // Assignment replaces the whole content, name and mask included; it does not merge the two sets.
  EXPECT_FALSE(b.HasKey("gone"));
  ASSERT_NE(b.GetBinary("bin", false), nullptr);
  EXPECT_NE(b.GetBinary("bin", false), a.GetBinary("bin", false));  // a copy of the vector
  EXPECT_EQ(*b.GetBinary("bin", false), (Bytes{1, 2, 3}));
  CParameters c(a);
  EXPECT_TRUE(c.Equals(a));
  // Equal text values and counts, different binary bytes: equal.
  c.SetBinary("bin", new Bytes{9});
  EXPECT_TRUE(c.Equals(a));
  c.SetString("k", "w");
  EXPECT_FALSE(c.Equals(a));
  c.SetString("k", "v");
  c.SetString("more", "1");
  EXPECT_FALSE(c.Equals(a));
  CParameters d;
  d.CopyTextValues(a);
  EXPECT_EQ(d.GetValue("k"), "v");
  // CopyTextValues leaves the binary value behind, so just k is counted.
  EXPECT_EQ(d.Count(), 1u);
}

// Holds the cases a careless form would lose: a text with a zero byte inside, which needs its
// length of 3, and an empty binary value.
CParameters Sample() {
  CParameters p("sample", 7);
  p.SetString("id", "5");
  p.SetString("name", std::string("a\0b", 3));
  p.SetBinary("data", new Bytes{1, 2, 3});
  p.SetBinary("none", new Bytes{});
  return p;
}

TEST(Parameters, BinaryFormRoundTrip) {
  CParameters p = Sample();
  CRKBuffer buffer(0);
  // Counts and lengths are four bytes, low byte first. Each key and value follows its own length
  // without a terminator. The parts take 4 + 11 + 15 bytes for the texts and 4 + 15 + 12 for the
  // binary values, 61 together. Unlike the JSON form, this one keeps empty binary values.
  WriteParameters(buffer, p);
  // u32 2, "data"... in key order: id, name; then data, none.
  const uint8_t expected[] = {2,   0,   0, 0, 2, 0, 0,   0, 'i', 'd', 1, 0,   0,   0,   '5', 4, 0, 0,   0,   'n', 'a',
                              'm', 'e', 3, 0, 0, 0, 'a', 0, 'b', 2,   0, 0,   0,   4,   0,   0, 0, 'd', 'a', 't', 'a',
                              3,   0,   0, 0, 1, 2, 3,   4, 0,   0,   0, 'n', 'o', 'n', 'e', 0, 0, 0,   0};
  ASSERT_EQ(buffer.GetLength(), sizeof(expected));
  EXPECT_EQ(memcmp(buffer.GetData(), expected, sizeof(expected)), 0);
  // Writing leaves the position at the end, so reading has to go back to the start first.
  buffer.Rewind();
  CParameters q("old", 1);
  q.SetString("stale", "x");
  ReadParameters(buffer, q);
  EXPECT_FALSE(buffer.HasFailed());
  // The form carries neither name nor mask, so reading resets both to their defaults.
  EXPECT_EQ(q.GetName(), "");
  EXPECT_EQ(q.GetFieldMask(), CParameters::kAllFields);
  EXPECT_FALSE(q.HasKey("stale"));
  EXPECT_TRUE(q.Equals(p));
  EXPECT_EQ(q.GetValue("name"), std::string("a\0b", 3));
  EXPECT_EQ(*q.GetBinary("data", false), (Bytes{1, 2, 3}));
  ASSERT_NE(q.GetBinary("none", false), nullptr);

  CParameters nested;
  // Stores the binary form of the inner set as one binary value, byte for byte what
  // WriteParameters gave above.
  nested.SetParameters("user", p);
  Bytes* form = nested.GetBinary("user", false);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), sizeof(expected));
  EXPECT_EQ(memcmp(form->data(), expected, sizeof(expected)), 0);
}

TEST(Parameters, BinaryReaderStopsAtTheEndOfTheBody) {
  // Counts from the network that the bytes left cannot hold.
  struct Case {
    std::vector<uint8_t> body;
    // How many pairs were complete before the bytes ran out. In the third body k and v are stored
    // before the second pair is found missing, so partial results stay in the set.
    size_t texts;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0},                               // four billion text values, no bytes
      {{1, 0, 0, 0, 1, 0, 0, 0, 'k', 0xFF, 0xFF, 0xFF, 0x7F}, 0},  // a value longer than the body
      {{2, 0, 0, 0, 1, 0, 0, 0, 'k', 1, 0, 0, 0, 'v'}, 1},         // the second pair is missing
      {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'b'}, 0},  // binary count beyond the bytes
      {{0, 0, 0}, 0},                                              // not even a count
  };
  for (const Case& c : cases) {
    CRKBuffer buffer(0);
    uint8_t* body = buffer.Allocate(static_cast<uint32_t>(c.body.size()), true);
    memcpy(body, c.body.data(), c.body.size());
    CParameters p;
    p.SerializeBinary(buffer, true);
    EXPECT_TRUE(buffer.HasFailed());
    // A failed read moves the position to the end, so a later read finds no leftover bytes to take
    // for data.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    EXPECT_EQ(p.GetTextValues().size(), c.texts);
    EXPECT_TRUE(p.GetBinaryValues().empty());
  }
  // A key that occurs twice keeps its last value.
  CRKBuffer buffer(0);
  // Follows the layout of the form: two text pairs, then a binary count of zero. Without that last
  // count the read would fail.
  buffer.WriteUInt32(2).WriteCString("k").WriteCString("1").WriteCString("k").WriteCString("2").WriteUInt32(0);
  buffer.Rewind();
  CParameters p;
  ReadParameters(buffer, p);
  EXPECT_FALSE(buffer.HasFailed());
  EXPECT_EQ(p.GetValue("k"), "2");
}

}  // namespace

TEST(Parameters, SwapExchangesEverythingWithoutCopying) {
  CParameters a("first", 0x3);
  a.SetString("x", "1");
  a.SetBinary("b", new CParameters::Bytes{1, 2});
  // Remembers the address of the vector, so the check after the swap can tell a move from an equal
  // copy.
  const CParameters::Bytes* bytes = a.GetBinaryValues().at("b").get();
  CParameters b;
  b.SetString("y", "2");
  // Puts b in the middle of a walk over values it is about to give away.
  EXPECT_EQ(b.GetFirstKey(), "y");
  b.Swap(a);
  EXPECT_EQ(b.GetName(), "first");
  EXPECT_EQ(b.GetFieldMask(), 0x3u);
  EXPECT_EQ(b.GetValue("x"), "1");
  EXPECT_FALSE(b.HasKey("y"));
  EXPECT_EQ(b.GetBinaryValues().at("b").get(), bytes);  // the same bytes, not a copy
  // The other half of the exchange: a now has the empty name, the full mask and the single text of
  // the default-built b.
  EXPECT_EQ(a.GetName(), "");
  EXPECT_EQ(a.GetFieldMask(), CParameters::kAllFields);
  EXPECT_EQ(a.GetValue("y"), "2");
  EXPECT_EQ(a.Count(), 1u);
  EXPECT_EQ(b.GetFirstKey(), "x");  // the iteration starts again
  // Swapping a set with itself must lose nothing: the text x and the binary value b are still
  // counted.
  b.Swap(b);
  EXPECT_EQ(b.Count(), 2u);
}
