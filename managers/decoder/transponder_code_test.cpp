/*
 * Checks the conversion between 32-bit transponder codes and their text in both directions, first
 * on worked examples and edge cases, then in bulk against a Python reference. A type-6 code from
 * 0x6000000 up reads as letters and a five-digit serial: the part above 0x6000000 is a letter
 * number times 100000 plus the serial, and the letters are that number in base 15 with the digits
 * CFGHKLNPRSTVWXZ. The bulk tests gather their whole input, run the script once and match answers
 * by position, so questions and checks must keep the same order.
 */
#include "managers/decoder/transponder_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/python_reference.h"

namespace {

// The returned pointer leads into the local buffer; the std::string return type copies the text
// before that buffer goes away.
std::string Text(uint32_t code, int32_t type) {
  char buffer[32];
  return TransponderToString(buffer, sizeof(buffer), code, type);
}

// Hex lets texts with spaces, tabs or no characters travel in the line-based input of the
// reference. The unsigned char keeps bytes from 0x80 up from giving a negative index.
std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += kDigits[c >> 4];
    h += kDigits[c & 15];
  }
  return h;
}

// For "FG-12345", F is 1 and G is 2, so the letter number is 1 * 15 + 2 = 17 and the code
// 0x6000000 + 1712345 = 102375641. H (3) in front adds 3 * 225, giving 692. A leading C is the
// digit 0, so "CCC" and "CC" name one code and the shorter form comes back.
TEST(TransponderCode, Examples) {
  struct {
    const char* text;
    int32_t type;
    uint32_t code;
    const char* back;  // the text of the code
  } cases[] = {
      {"FG-12345", 6, 102375641u, "FG-12345"},
      {"HFG-12345", 6, 169875641u, "HFG-12345"},
      {"HFC-00001", 6, 169663297u, "HFC-00001"},
      {"CC-00000", 6, 0x6000000u, "CC-00000"},
      {"CCC-00000", 6, 0x6000000u, "CC-00000"},
      {"ZZZ-99999", 6, 438163295u, "ZZZ-99999"},
      {"FG12345", 6, 102375641u, "FG-12345"},                                 // dashes are optional
      {"HFG-123456", 6, 0x6000000u + 692u * 100000u + 123456u, "HFH-23456"},  // into the next letter number
      {"1234567", 6, 1234567u, "1234567"},  // "C1234567": the second character is no letter
      {"FGH", 6, 0, "0"},                   // three characters are never a letter form
      {"C-F-", 6, 0, "0"},                  // fewer than three letters
      {"12345", 1, 12345u, "12345"},
      {"2147495993", 1, 0x80000000u + 12345u, "2147495993"},
      {"4294967295", 0, 0xFFFFFFFFu, "4294967295"},
      {"-1", 1, 0xFFFFFFFFu, "4294967295"},
      {"  +42abc", 3, 42u, "42"},
      {"4294967296", 1, 0, "0"},                               // wraps to 32 bits
      {"99999999999999999999", 1, 0xFFFFFFFFu, "4294967295"},  // held at the 64-bit range first
      {"", 6, 0, "0"},
      {"fg-12345", 6, 0, "0"},  // letters are upper case
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToTransponder(c.text, c.type), c.code) << c.text;
    EXPECT_EQ(Text(c.code, c.type), c.back) << c.code;
  }
  EXPECT_EQ(StringToTransponder(nullptr, 6), 0u);
  EXPECT_EQ(Text(12345, 6), "12345");
  EXPECT_EQ(Text(0x80000000u + 12345u, 6), "12345") << "top bits are not part of a type-6 code";
  EXPECT_EQ(Text(0x80000000u + 12345u, 1), "2147495993");
  EXPECT_EQ(Text(0xE0000000u + 102375641u, 6), "FG-12345");
  // Beyond "ZZZ-99999" only the three lowest base-15 digits of the letter
  // number show: 3375 is "CCC" again.
  EXPECT_EQ(Text(0x6000000u + 3375u * 100000u + 7u, 6), "CC-00007");
  // 0x1FFFFFFF is the largest 29-bit code: 436207615 above 0x6000000, so letter number 4362 and
  // serial 7615. 4362 % 3375 = 987 gives the same three letters.
  EXPECT_EQ(Text(0x1FFFFFFFu, 6), Text(0x6000000u + (4362u % 3375u) * 100000u + 7615u, 6));
}

TEST(TransponderCode, TypeNames) {
  const char* names[] = {"N/A", "Orbin", "Orbin-3", "KZ", "Orbin-4", "QX7", "Kavdor", "Runlet", "Stridecard"};
  char buffer[16];
  for (int32_t t = 0; t < 9; ++t) EXPECT_STREQ(TransponderTypeToString(buffer, sizeof(buffer), t), names[t]);
  for (int32_t t : {9, 99, -1, INT32_MIN}) EXPECT_STREQ(TransponderTypeToString(buffer, sizeof(buffer), t), "Unknown");
  EXPECT_STREQ(TransponderTypeToString(buffer, 11, 8), "Stridecard");
  EXPECT_STREQ(TransponderTypeToString(buffer, 10, 8), "") << "a name that does not fit comes out empty";
}

TEST(TransponderCode, BuffersThatAreTooSmall) {
  char buffer[16];
  EXPECT_STREQ(TransponderToString(buffer, 9, 102375641u, 6), "FG-12345");
  EXPECT_STREQ(TransponderToString(buffer, 8, 102375641u, 6), "");
  EXPECT_STREQ(TransponderToString(buffer, 11, 4294967295u, 1), "4294967295");
  EXPECT_STREQ(TransponderToString(buffer, 10, 4294967295u, 1), "") << "never a cut, which would be another code";
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(TransponderToString(buffer, 0, 1, 1), buffer);
  EXPECT_EQ(buffer[0], 'x') << "size 0 writes nothing";
  EXPECT_EQ(TransponderToString(nullptr, 16, 1, 1), nullptr);
  EXPECT_EQ(TransponderTypeToString(nullptr, 16, 1), nullptr);
}

TEST(TransponderCode, LongTextsStayInTheWorkBuffer) {
  // The dash-free text is cut to 31 characters; the rest is not read into it.
  std::string dashes(1000, '-');
  EXPECT_EQ(StringToTransponder((dashes + "FG12345" + dashes).c_str(), 6), 102375641u);
  std::string long_serial = "HFG" + std::string(40, '0') + "12345";
  // "HFG" and 28 of the zeros fill the 31 characters, so the closing 12345 is lost and the serial
  // is 0.
  EXPECT_EQ(StringToTransponder(long_serial.c_str(), 6), 0x6000000u + 692u * 100000u);
  std::string digits(5000, '7');
  EXPECT_EQ(StringToTransponder(digits.c_str(), 6), 0xFFFFFFFFu);
}

// Every code of several ranges of each type against the reference, and back.
TEST(TransponderCode, RoundTripsAgainstTheReference) {
  // The fixed seed gives the same codes on every run, so a failure can be repeated.
  std::mt19937 g(3375);
  struct Case {
    uint32_t code;
    int32_t type;
  };
  std::vector<Case> cases;
  // 3375 is 15 * 15 * 15, so this covers every letter number, each with its lowest, its highest
  // and one random serial.
  for (uint32_t n = 0; n < 3375; ++n)
    for (uint32_t serial : {0u, 99999u, static_cast<uint32_t>(g() % 100000)})
      cases.push_back({0x6000000u + n * 100000u + serial, 6});
  // Starts 500 codes below 0x6000000 to cross the change from plain decimal to letters.
  for (uint32_t c = 0x6000000u - 500u; c < 0x6000000u + 30000u; ++c) cases.push_back({c, 6});
  for (uint32_t c = 438163295u - 100u; c < 438163296u + 100u; ++c) cases.push_back({c, 6});
  for (uint32_t c = 0x1FFFFFFFu - 500u; c <= 0x1FFFFFFFu; ++c) cases.push_back({c, 6});
  for (int i = 0; i < 2000; ++i) cases.push_back({static_cast<uint32_t>(g()), 6});
  for (int32_t type : {0, 1, 2, 3, 4, 5, 7, 8, 9, -1}) {
    for (uint32_t c = 0; c < 2000; ++c) cases.push_back({c, type});
    for (uint32_t c = 0x7FFFFFFFu - 500u; c != 0x80000000u + 500u; ++c) cases.push_back({c, type});
    // The loop ends when c wraps to 0; a test of c <= 0xFFFFFFFF would hold for every uint32_t and
    // never end.
    for (uint32_t c = 0xFFFFFFFFu - 500u; c != 0; ++c) cases.push_back({c, type});
    cases.push_back({0xFFFFFFFFu, type});
  }
  std::string input;
  std::vector<std::string> texts;
  texts.reserve(cases.size());
  for (const Case& c : cases) {
    texts.push_back(Text(c.code, c.type));
    // Each case adds two lines, so its answers are at 2 * i (text) and 2 * i + 1 (code). The type
    // goes out unsigned: -1 is sent as 4294967295.
    input += "text " + std::to_string(c.code) + " " + std::to_string(static_cast<uint32_t>(c.type)) + "\n";
    input += "code " + std::to_string(static_cast<uint32_t>(c.type)) + " " + Hex(texts.back()) + "\n";
  }
  std::vector<std::string> answers = SplitLines(RunPythonReference("transponder_codes.py", input));
  // Must stop the test here, since the loop below indexes the answers without a check of its own.
  ASSERT_EQ(answers.size(), 2 * cases.size());
  int failures = 0;
  for (size_t i = 0; i < cases.size() && failures < 10; ++i) {
    const Case& c = cases[i];
    uint32_t back = StringToTransponder(texts[i].c_str(), c.type);
    // Only these codes must survive the round trip. Other type-6 codes share their text with a
    // lower one: 438163296 has letter number 3375, reads "CC-00000" and comes back as 0x6000000.
    // For those, agreeing with the reference is enough.
    bool letter = c.type == 6 && c.code >= 0x6000000u && c.code <= 438163295u;
    bool decimal = c.type != 6 || c.code < 0x6000000u;
    bool ok = answers[2 * i] == texts[i] && answers[2 * i + 1] == std::to_string(back) &&
              (!(letter || decimal) || back == c.code);
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "code " << c.code << " type " << c.type << ": text " << texts[i] << " (reference "
                    << answers[2 * i] << "), back " << back << " (reference " << answers[2 * i + 1] << ")";
    }
  }
}

// Texts that are mostly no code at all, read as the reference reads them.
TEST(TransponderCode, ArbitraryTextsAgainstTheReference) {
  std::mt19937 g(15);
  // The fifteen code letters, then A, B and a lower-case c, which are not among them, then digits
  // and the characters a number parser may skip or take as a sign.
  const char kAlphabet[] = "CFGHKLNPRSTVWXZABc0123456789- +\t";
  std::vector<std::string> texts = {
      "",       "-",     "--",       "C",       "CF",         "CFG",       "CFG-",
      "FGH-",   "-FGH",  "F-G-H-1",  "ZZZ-",    "  FG-12345", "+FG-12345", "FG-+123",
      "FG- 42", "FG--1", "1234567-", "C123456", "CCCCCCC",    "CCCCCCCC",  "FG-1234567890123456789012345678"};
  for (int i = 0; i < 10000; ++i) {
    std::string t;
    size_t n = g() % 41;
    // The - 1 leaves out the terminating NUL, which would end the C string early while Hex still
    // sent the whole text.
    for (size_t k = 0; k < n; ++k) t += kAlphabet[g() % (sizeof(kAlphabet) - 1)];
    texts.push_back(t);
  }
  std::string input;
  std::vector<uint32_t> codes;
  for (const std::string& t : texts) {
    // Type 6 comes first, then type 1; the failure message relies on this when it takes i / 2 as
    // the text and i % 2 as the type.
    for (int32_t type : {6, 1}) {
      input += "code " + std::to_string(type) + " " + Hex(t) + "\n";
      codes.push_back(StringToTransponder(t.c_str(), type));
    }
  }
  std::vector<std::string> answers = SplitLines(RunPythonReference("transponder_codes.py", input));
  ASSERT_EQ(answers.size(), codes.size());
  int failures = 0;
  for (size_t i = 0; i < codes.size() && failures < 10; ++i) {
    if (answers[i] == std::to_string(codes[i])) continue;
    ++failures;
    ADD_FAILURE() << "text \"" << texts[i / 2] << "\" type " << (i % 2 ? 1 : 6) << ": " << codes[i] << ", reference "
                  << answers[i];
  }
}

}  // namespace
