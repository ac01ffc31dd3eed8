/*
 * Checks the shared conversions against fixed inputs and expected results, each group in a test of
 * its own. Most of the weight lies on the edges: the smallest value that still prints, buffers one
 * byte too short, texts that are not numbers, and results past the 64-bit range. Output parameters
 * are often set to the wrong answer before a call, so a function that leaves them alone fails the
 * check. The tests share no state, and only the locale test changes the surroundings it runs in.
 */
#include "foundation/conversions.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/locale.h"

namespace {

// Returns a string, so the text outlives the local buffer and the cases can be compared by value.
std::string Double(double v) {
  char buf[32];
  return FormatDouble(buf, sizeof(buf), v);
}

TEST(Conversions, Versions) {
  // The major version fills the top byte, the minor the next and the build the low 16 bits: 66 is
  // 0x42, hence 0x01000042.
  EXPECT_EQ(PackVersion(1, 0, 66), 0x01000042u);
  EXPECT_EQ(PackVersion(1, 0, 10), 0x0100000Au);
  char buf[32];
  EXPECT_STREQ(FormatVersion(buf, sizeof(buf), 0x01000042u, false), "1.0");
  EXPECT_STREQ(FormatVersion(buf, sizeof(buf), 0x01000042u, true), "1.0.66");
  EXPECT_STREQ(FormatVersion(buf, sizeof(buf), 0xFFFFFFFFu, true), "255.255.65535");
  EXPECT_STREQ(FormatVersion(buf, 4, 0x01000042u, true), "1.0");  // cut to the buffer
}

TEST(Conversions, Doubles) {
  // Magnitudes up to and including 0.000001 print as "0" without a sign, and so does NaN; -1e-5
  // lies above that limit and keeps its sign. Other values get six significant digits, so
  // 123456789 is rounded to 1.23457e+08.
  struct {
    double v;
    const char* text;
  } cases[] = {{0.0000005, "0"},
               {-0.0000005, "0"},
               {0.000001, "0"},
               {-2.5, "-2.5"},
               {1e20, "1e+20"},
               {3.0, "3"},
               {123456789.0, "1.23457e+08"},
               {NAN, "0"},
               {-1e-5, "-1e-05"}};
  for (const auto& c : cases) EXPECT_EQ(Double(c.v), c.text) << c.v;
  char small[4];
  // Four bytes hold three characters and the terminator, so "-2.5" loses its last digit.
  EXPECT_STREQ(FormatDouble(small, sizeof(small), -2.5), "-2.");
  char buf[32];
  EXPECT_STREQ(FormatDoubleShort(buf, sizeof(buf), 0.0), "0");
  // The short form separates an exact zero, "0", from a value too small to show, "--".
  EXPECT_STREQ(FormatDoubleShort(buf, sizeof(buf), 0.00005), "--");
  EXPECT_STREQ(FormatDoubleShort(buf, sizeof(buf), -0.5), "-0.5");
  EXPECT_STREQ(FormatDoubleShort(buf, sizeof(buf), NAN), "--");
  EXPECT_EQ(ParseDouble("2.5e3"), 2500.0);
  EXPECT_EQ(ParseDouble("abc"), 0.0);
  EXPECT_EQ(ParseDouble(nullptr), 0.0);
}

TEST(Conversions, NumbersIgnoreTheProcessLocale) {
  ScopedDecimalCommaLocale comma;
  // Without such a locale the checks would pass but prove nothing, so the test is skipped.
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(Double(-2.5), "-2.5");
  EXPECT_EQ(ParseDouble("2.5"), 2.5);
  EXPECT_EQ(ParseDecimal("2.5"), 2.5);
}

TEST(Conversions, Int64) {
  char buf[32];
  EXPECT_STREQ(FormatInt64(buf, sizeof(buf), INT64_MIN), "-9223372036854775808");
  EXPECT_STREQ(FormatInt64(buf, sizeof(buf), 42), "42");
  EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
  // Leading blanks are passed over and parsing ends at the first character that is no digit.
  EXPECT_EQ(ParseInt64("  17xyz"), 17);
  EXPECT_EQ(ParseInt64("xyz"), 0);
  // A number beyond the range ends at the nearest limit and does not wrap.
  EXPECT_EQ(ParseInt64("99999999999999999999"), INT64_MAX);
}

TEST(Conversions, Addresses) {
  char buf[32];
  // inet_addr gives network byte order, which is the order the formatter expects.
  EXPECT_STREQ(FormatIpAddress(buf, sizeof(buf), inet_addr("192.168.1.20")), "192.168.1.20");
  EXPECT_EQ(ResolveHostAddress("10.0.0.7"), inet_addr("10.0.0.7"));
  EXPECT_EQ(ResolveHostAddress("localhost"), inet_addr("127.0.0.1"));
  // The top-level name "invalid" is reserved and never resolves, so this needs no particular
  // network.
  EXPECT_EQ(ResolveHostAddress("no-such-host.invalid"), 0u);
  EXPECT_EQ(ResolveHostAddress(""), 0u);
  // The low 16 bits of the high word come first, 66-55, then the low word from its top byte down,
  // 44-33-22-11.
  EXPECT_STREQ(FormatMacAddress(buf, sizeof(buf), 0x44332211u, 0x00006655u, true), "66-55-44-33-22-11");
  EXPECT_STREQ(FormatMacAddress(buf, sizeof(buf), 0x44332211u, 0x00006655u, false), "665544332211");
}

TEST(Conversions, Hex) {
  uint8_t out[4] = {0, 0, 0, 0};
  // Starts as true so that the check below proves a successful call clears it.
  bool overflow = true;
  // With three digits the first stands alone: "A" gives 0x0A and "BC" gives 0xBC.
  EXPECT_EQ(ParseHex("ABC", out, 2, &overflow), 2u);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xBC);
  EXPECT_EQ(ParseHex("ABC", out, 1, &overflow), 0u);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(ParseHex("a1", out, 4, &overflow), 1u);
  EXPECT_EQ(out[0], 0xA1);
  EXPECT_EQ(ParseHex("G1", out, 4, &overflow), 0u);  // not hexadecimal: refused
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('g'), 16);
  const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
  char text[7];
  EXPECT_EQ(FormatHex(bytes, 3, text, sizeof(text), &overflow), 6u);
  EXPECT_FALSE(overflow);
  EXPECT_STREQ(text, "01ABFF");
  char shorter[6] = "keep";
  // Six digits and the terminator need seven bytes. With six, the length is still returned, but
  // the old text stays, so callers must look at the flag and not at the length.
  EXPECT_EQ(FormatHex(bytes, 3, shorter, sizeof(shorter), &overflow), 6u);
  EXPECT_TRUE(overflow);
  EXPECT_STREQ(shorter, "keep");
}

TEST(Conversions, Base64MatchesTheRfcVectors) {
  // RFC 4648, section 10.
  const char* vectors[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    char* text = nullptr;
    size_t n = strlen(v[0]);
    long len = EncodeBase64(reinterpret_cast<const uint8_t*>(v[0]), n, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(len, static_cast<long>(strlen(v[1])));
    EXPECT_STREQ(text, v[1]);
    // The length plus terminator must fit the promised block. The bound is exact for one byte, 4 /
    // 3 + 4 = 5 for "Zg==", and for four bytes, 16 / 3 + 4 = 9.
    EXPECT_LE(static_cast<size_t>(len) + 1, 4 * n / 3 + 4);
    free(text);
  }
  EXPECT_EQ(DecodeBase64Group("Zm9v"), 0x666F6F);
  // The two decoded bytes stay at the top of the 24-bit value, hence the shift by 8; the one "="
  // is counted in bit 24.
  EXPECT_EQ(DecodeBase64Group("Zm8="), (1 << 24) | (0x666F << 8));
  EXPECT_EQ(DecodeBase64Group("Zg=="), (2 << 24) | (0x66 << 16));
  EXPECT_EQ(DecodeBase64Group("Z==="), -1);
  EXPECT_EQ(DecodeBase64Group("Z=g="), -1);
  EXPECT_EQ(DecodeBase64Group("Zm9"), -1);
  EXPECT_EQ(DecodeBase64Group("Zm*v"), -1);
  EXPECT_EQ(Base64Index('/'), 63);
  EXPECT_EQ(Base64Index('='), -1);
}

TEST(Conversions, XmlEscaping) {
  char out[32];
  EXPECT_STREQ(EscapeXml(out, sizeof(out), "a<b", 100), "a&lt;b");
  EXPECT_STREQ(EscapeXml(out, sizeof(out), "&'\"", 100), "&amp;&apos;&quot;");
  EXPECT_STREQ(EscapeXml(out, sizeof(out), "abcdef", 3), "abc");
  // Seven bytes would be needed. An entity is never split, and output ends there even though "cd"
  // alone would still have fitted.
  EXPECT_STREQ(EscapeXml(out, 6, "ab<cd", 100), "ab");  // "&lt;" and the terminator do not fit
  EXPECT_STREQ(UnescapeXml(out, sizeof(out), "a&lt;b&amp;c&unknown;"), "a<b&c&unknown;");
  EXPECT_STREQ(UnescapeXml(out, 4, "&quot;abc"), "\"ab");
}

TEST(Conversions, TextUtilities) {
  std::string text = "a,b\r\n";
  bool last = true;
  EXPECT_EQ(NextToken(text, ',', &last), "a");
  EXPECT_FALSE(last);
  // "b\r\n" holds no comma, so it is returned whole without its line end. Although text is now
  // empty, last stays false until the next call finds nothing.
  EXPECT_EQ(NextToken(text, ',', &last), "b");
  EXPECT_FALSE(last);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(NextToken(text, ',', &last), "");
  EXPECT_TRUE(last);
  EXPECT_EQ(ClampValue(0, 10, -3), 0);
  EXPECT_EQ(ClampValue(0, 10, 30), 10);
  EXPECT_EQ(ClampValue(0, 10, 5), 5);
  char name[] = "a:b*c?d|e";
  // The length limits the work to "a:b*c"; the "?" at index 5 and the "|" after it are left alone.
  SanitizeFileName(name, 5);
  EXPECT_STREQ(name, "a b c?d|e");
}

TEST(Conversions, ParseDecimal) {
  struct {
    const char* text;
    double value;
  } cases[] = {{"  -12.5", -12.5}, {"3e2", 300.0}, {"+1.5E-1", 0.15}, {"7", 7.0}, {"", 0.0}, {"abc", 0.0}};
  // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, which scaling by a
  // power of ten may cause.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDecimal(c.text), c.value) << c.text;
  // Absurd exponents end at once.
  EXPECT_TRUE(std::isinf(ParseDecimal("1e999999999999")));
  EXPECT_EQ(ParseDecimal("1e-999999999999"), 0.0);
}

TEST(Conversions, ParseSeconds) {
  EXPECT_EQ(ParseSeconds("1.5"), 1500000);
  EXPECT_EQ(ParseSeconds("12.000034"), 12000034);
  EXPECT_EQ(ParseSeconds("3"), 3000000);
  // The seventh digit is dropped, not rounded: 123456 and not 123457.
  EXPECT_EQ(ParseSeconds("0.1234567"), 123456);
  // The sign covers the fraction too: -(2000000 + 250000).
  EXPECT_EQ(ParseSeconds("-2.25"), -2250000);
  EXPECT_EQ(ParseSeconds("99999999999999999999"), INT64_MAX);
}

}  // namespace
