// The exported text conversions against Python's standard library and the
// documented examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/python.h"

namespace {

// Checks the exported text conversions in two ways: against fixed example texts, and against what
// Python prints for the same values. The Python tests write one value per line to a script's
// input, split its output with this helper and compare by position, so values must be checked in
// the order they were written. Conversions back from text are checked on the same values where the
// text allows it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(Conversions, TimeTextsMatchTheExamples) {
  char buf[64];
  // Times are in microseconds: 3723450000 is 3723.45 s, or 1 h 2 min 3.45 s. The short form leaves
  // out leading zero units. Decimals are cut, not rounded (.456789 gives .4567), and asking for 5
  // prints none at all. INT64_MAX gives an empty text.
  struct {
    int64_t time;
    bool short_form;
    int decimals;
    const char* text;
  } cases[] = {
      {3723450000ll, false, 2, "1:02:03.45"}, {59000000ll, true, 0, "59"},
      {-1500000ll, false, 1, "-0:00:01.5"},   {61000000ll, true, 3, "1:01.000"},
      {0, false, 4, "0:00:00.0000"},          {INT64_MAX, false, 2, ""},
      {3723456789ll, false, 5, "1:02:03"},    {3723456789ll, false, 4, "1:02:03.4567"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(qbx_get_time_as_string(buf, sizeof(buf), c.time, c.short_form, c.decimals), c.text) << c.time;
  EXPECT_STREQ(qbx_get_date_as_string(buf, sizeof(buf), 0), "1970-01-01");
  EXPECT_STREQ(qbx_get_date_as_string(buf, sizeof(buf), INT64_MAX), "");
  EXPECT_STREQ(qbx_version_to_string(buf, sizeof(buf), 0x01000042u, 0), "1.0");
  // The last argument adds the third part, here the low byte 0x42, which is 66.
  EXPECT_STREQ(qbx_version_to_string(buf, sizeof(buf), 0x01000042u, 1), "1.0.66");
  // The first number holds the four low bytes and the second the two high ones; the text starts
  // with the highest.
  EXPECT_STREQ(qbx_mac_to_string(buf, sizeof(buf), 0x44332211u, 0x6655u, 1), "66-55-44-33-22-11");
  // A text that does not fit comes out empty, never cut into another value.
  char small[4];
  // Five digits and the terminator need 6 bytes, and only 4 are there.
  EXPECT_STREQ(qbx_int64_to_string(small, sizeof(small), 12345), "");
  EXPECT_STREQ(qbx_double_to_string(small, sizeof(small), -2.5), "-2.");  // the double text is cut
  EXPECT_EQ(qbx_int64_to_string(nullptr, 8, 1), nullptr);
}

TEST(Conversions, TimesAndDatesAgainstPython) {
  // Covers both sides of midnight and of 1970, seconds beyond a signed 32-bit count, and the last
  // microsecond of year 9999, where Python's datetime ends.
  const int64_t instants[] = {0,
                              1,
                              -1,
                              86399999999ll,
                              -86400000000ll,
                              951782400000000ll /* 2000-02-29 */,
                              2147483647000000ll,
                              2147483648123456ll,
                              4102444800000000ll /* 2100-01-01 */,
                              -2208988800000000ll /* 1900-01-01 */,
                              1341100800000000ll,
                              253402300799999999ll};
  std::string input;
  for (int64_t t : instants) input += std::to_string(t) + "\n";
  std::string out;
  // Python's // rounds down, so -1 microsecond becomes second -1, which is 23:59:59 on 1969-12-31.
  // The library has to round the same way to match.
  ASSERT_TRUE(RunPython(R"PY(
import sys, time, datetime
for line in sys.stdin:
    us = int(line)
    s = us // 1000000
    d = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=us)
    print("%d-%02d-%02d|%s" % (d.year, d.month, d.day, time.strftime("%Y/%m/%d %H:%M:%S %j %a", time.gmtime(s))))
)PY",
                        input, &out));
  std::vector<std::string> expected = Lines(out);
  // The loop below runs to the size of expected but also indexes instants, so the counts must
  // agree first.
  ASSERT_EQ(expected.size(), sizeof(instants) / sizeof(instants[0]));
  for (size_t i = 0; i < expected.size(); ++i) {
    char date[32], strf[64];
    qbx_get_date_as_string(date, sizeof(date), instants[i]);
    qbx_get_time_as_strfstring(strf, sizeof(strf), instants[i], "%Y/%m/%d %H:%M:%S %j %a");
    EXPECT_EQ(std::string(date) + "|" + strf, expected[i]) << instants[i];
  }
}

TEST(Conversions, NumbersAndAddressesAgainstPython) {
  const double doubles[] = {2.5, -2.5, 1e20, 123456789.0, 0.1, -0.000123, 3.14159265, 1e-5, 7.0, 65536.5};
  // The first octet sits in the lowest byte: 0x0100007F is 127.0.0.1. The script packs with "<I"
  // for the same reason.
  const uint32_t addresses[] = {0x0100007Fu, 0x1401A8C0u, 0u, 0xFFFFFFFFu, 0x0A00000Au};
  const int64_t integers[] = {0, -1, INT64_MIN, INT64_MAX, 1234567890123ll};
  std::string input;
  for (double d : doubles) {
    char text[40];
    // Seventeen significant digits are enough for Python to read back exactly the same double.
    snprintf(text, sizeof(text), "%.17g", d);
    input += std::string("d ") + text + "\n";
  }
  for (uint32_t a : addresses) input += "a " + std::to_string(a) + "\n";
  for (int64_t v : integers) input += "i " + std::to_string(v) + "\n";
  std::string out;
  ASSERT_TRUE(RunPython(R"PY(
import sys, socket, struct
for line in sys.stdin:
    kind, value = line.split()
    if kind == "d":
        print("%g" % float(value))
    elif kind == "a":
        print(socket.inet_ntoa(struct.pack("<I", int(value))))
    else:
        print(int(value))
)PY",
                        input, &out));
  std::vector<std::string> expected = Lines(out);
  size_t n = 0;
  char buf[64];
  for (double d : doubles) {
    EXPECT_EQ(qbx_double_to_string(buf, sizeof(buf), d), expected[n++]) << d;
    // Compared with the printed text, not with d, because %g keeps six digits: 123456789 becomes
    // 1.23457e+08.
    EXPECT_DOUBLE_EQ(qbx_string_to_double(buf), std::stod(buf));
  }
  for (uint32_t a : addresses) {
    EXPECT_EQ(qbx_ipaddress_to_string(buf, sizeof(buf), a), expected[n]) << a;
    // Zero is also the result for a name that cannot be resolved, so converting it back would
    // prove nothing.
    if (a != 0 && a != 0xFFFFFFFFu) {
      EXPECT_EQ(qbx_string_to_ipaddress(expected[n].c_str()), a);
    }
    // Advanced only here because the entry is used twice above; n runs on through all three loops.
    ++n;
  }
  for (int64_t v : integers) {
    EXPECT_EQ(qbx_int64_to_string(buf, sizeof(buf), v), expected[n++]);
    EXPECT_EQ(qbx_string_to_int64(buf), v);
  }
  // Kept apart from the Python list because %g would print 5e-07 here, and nan for the next one.
  EXPECT_STREQ(qbx_double_to_string(buf, sizeof(buf), 0.0000005), "0");
  EXPECT_STREQ(qbx_double_to_string(buf, sizeof(buf), NAN), "0");
  EXPECT_EQ(qbx_string_to_ipaddress("localhost"), 0x0100007Fu);
  // The .invalid domain is reserved and never resolves.
  EXPECT_EQ(qbx_string_to_ipaddress("no-such-host.invalid"), 0u);
  EXPECT_EQ(qbx_string_to_ipaddress(nullptr), 0u);
}

}  // namespace
