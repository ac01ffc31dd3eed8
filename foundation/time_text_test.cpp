#include "foundation/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "support/python.h"

namespace {

std::string Duration(int64_t t, bool short_form, int decimals) {
  char buf[64];
  return FormatDuration(buf, sizeof(buf), t, short_form, decimals);
}

std::string Date(int64_t t) {
  char buf[64];
  return FormatDate(buf, sizeof(buf), t);
}

std::string Pattern(int64_t t, const char* pattern) {
  char buf[64];
  return FormatTimeWithPattern(buf, sizeof(buf), t, pattern);
}

TEST(TimeText, FormatDurationForms) {
  const int64_t kDay = 86400000000;
  struct Case {
    int64_t t;
    bool short_form;
    int decimals;
    const char* text;
  } cases[] = {
      {0, false, 3, "0:00:00.000"},
      {0, true, 0, "0"},
      {3723456789, false, 4, "1:02:03.4567"},
      {3723456789, true, 4, "1:02:03.4567"},
      {3723450000, false, 2, "1:02:03.45"},
      {63500000, true, 1, "1:03.5"},
      {59000000, true, 0, "59"},
      {-1500000, true, 1, "-1.5"},
      {-1500000, false, 1, "-0:00:01.5"},
      {50 * kDay, false, 0, "1200:00:00"},
      {51 * kDay, false, 0, "0:00:00"},  // a date-time: its time of day
      {51 * kDay + 3723456789, true, 3, "1:02:03.456"},
      {-51 * kDay, false, 0, "-1224:00:00"},  // negative values stay durations
      {1999999, false, 5, "0:00:01"},         // decimals 5, 0 and -1 add nothing
      {1999999, false, 0, "0:00:01"},
      {1999999, false, -1, "0:00:01"},
      {1999999, false, 1, "0:00:01.9"},  // truncated, not rounded
      {kNoTime, false, 3, ""},
      {INT64_MIN, false, 4, "-2562047788:00:54.7758"},  // no overflow of the sign
      {INT64_MIN + 1, true, 0, "-2562047788:00:54"},
  };
  for (const Case& c : cases) EXPECT_EQ(Duration(c.t, c.short_form, c.decimals), c.text) << c.t;
}

TEST(TimeText, FormatDurationStaysInItsBuffer) {
  char buf[9];
  memset(buf, 'x', sizeof(buf));
  EXPECT_STREQ(FormatDuration(buf, sizeof(buf), 3723456789, false, 4), "1:02:03");  // no room for the fraction
  EXPECT_STREQ(FormatDuration(buf, 5, 3723456789, false, 4), "");                   // nor for the time
  char one[1] = {'x'};
  EXPECT_STREQ(FormatDuration(one, 1, 0, false, 3), "");
}

TEST(TimeText, ParseDurationReadsAnyNumberOfDecimals) {
  struct Case {
    const char* text;
    int64_t us;
  } cases[] = {
      {"1:02:03.4567", 3723456700},
      {"3.5000", 3500000},
      {"1:02:03", 3723000000},
      {"1:03", 63000000},
      {"3.5", 3500000},
      {"12:34:56.789", 45296789000},
      {"0:00:00.000001", 1},
      {"0.1234567", 123456},  // past the sixth decimal digits are dropped
      {"59", 59000000},
      {"-0:00:01.5", -1500000},
      {"-1.5", -1500000},
      {" 2:00", 120000000},
      {"1:02:03:04", 3723000000},  // at most three fields
      {"1:", 1000000},
      {"", 0},
      {"abc", 0},
      {"99999999999999999999:00:00", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDuration(c.text), c.us) << c.text;
  EXPECT_EQ(ParseDuration(nullptr), 0);
  // What the formatter writes with four decimals reads back.
  for (int64_t t : {int64_t{0}, int64_t{3723456700}, int64_t{-1500000}, int64_t{86399999900}})
    EXPECT_EQ(ParseDuration(Duration(t, true, 4).c_str()), t);
}

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST(TimeText, ParseDateIsLocalMidnight) {
  {
    ScopedTimeZone utc("UTC0");
    EXPECT_EQ(ParseDate("2012-07-01"), 1341100800000000);
    EXPECT_EQ(ParseDate("1970-1-1"), 0);
    EXPECT_EQ(ParseDate("1969-12-31"), -86400000000);
    EXPECT_EQ(ParseDate("2000-02-30"), 951868800000000);  // normalised as the calendar does: 2000-03-01
  }
  {
    ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(ParseDate("2012-07-01"), 1341100800000000 - 7200000000);  // summer time
    EXPECT_EQ(ParseDate("2012-01-01"), 1325376000000000 - 3600000000);
  }
  EXPECT_EQ(ParseDate("2012-07"), 0);
  EXPECT_EQ(ParseDate("abc"), 0);
  EXPECT_EQ(ParseDate("99999999999-1-1"), 0);  // beyond the 32-bit fields
  EXPECT_EQ(ParseDate(nullptr), 0);
}

TEST(TimeText, SystemUtcTimeFollowsTheWallClock) {
  // time() reads a coarse clock that can lag a fine one by a tick, so the
  // bounds come from the fine one too.
  auto micros = [] {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  };
  int64_t before = micros();
  int64_t now = GetSystemUtcTime();
  int64_t after = micros();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

TEST(TimeText, BreakDownAndNoTime) {
  struct tm fields;
  EXPECT_EQ(BreakDownUtc(0, &fields), 0);
  EXPECT_EQ(fields.tm_year, 70);
  EXPECT_EQ(Date(kNoTime), "");
  EXPECT_EQ(Pattern(kNoTime, "%Y"), "");
  EXPECT_EQ(Pattern(0, ""), "");
  char small[4];
  EXPECT_STREQ(FormatTimeWithPattern(small, sizeof(small), 0, "%Y-%m-%d"), "");  // does not fit
  EXPECT_STREQ(FormatDate(small, sizeof(small), 0), "");
  ScopedTimeZone utc("UTC0");
  struct tm y2k = {};
  y2k.tm_year = 100;
  y2k.tm_mday = 1;
  EXPECT_EQ(MakeLocalTime(y2k), 946684800);
}

// Dates, times of day and strftime texts of a table of instants, against
// Python's datetime (computed when the test runs).
TEST(TimeText, InstantsAgreeWithPythonDatetime) {
  const std::vector<int64_t> instants = {
      0,
      -1,  // the last microsecond of 1969
      -1000001,
      -86400000000,
      -2203977600000000,   // 1900-03-01: 1900 is no leap year
      -11644473600000000,  // 1601-01-01
      -62135596800000000,  // 0001-01-01
      951782400000000,     // 2000-02-29
      951868799999999,     // its last microsecond
      1341146096789000,    // 2012-07-01 12:34:56.789
      2147483647000000,    // the last second of 32-bit time
      2147483648000000,    // and the first after it
      4107542399000000,    // 2100-02-28 23:59:59
      4107542400000000,    // 2100-03-01: no leap day
      13574563200000000,   // 2400-02-29
      253402300799999999,  // 9999-12-31 23:59:59.999999
  };
  std::ostringstream input;
  for (int64_t t : instants) input << t << "\n";
  const char* script =
      "import sys, datetime\n"
      "epoch = datetime.datetime(1970, 1, 1)\n"
      "for line in sys.stdin:\n"
      "    d = epoch + datetime.timedelta(microseconds=int(line))\n"
      "    print('%d-%02d-%02d|%d:%02d:%02d.%03d|%04d-%02d-%02d %02d:%02d:%02d' % (d.year, d.month, d.day,\n"
      "          d.hour, d.minute, d.second, d.microsecond // 1000,\n"
      "          d.year, d.month, d.day, d.hour, d.minute, d.second))\n";
  std::string output;
  ASSERT_TRUE(RunPython(script, input.str(), &output)) << "python3 is needed for this test";
  std::istringstream lines(output);
  const int64_t kDateTime = 51 * 86400000000;
  for (int64_t t : instants) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::string date = line.substr(0, line.find('|'));
    std::string rest = line.substr(line.find('|') + 1);
    std::string time_of_day = rest.substr(0, rest.find('|'));
    std::string pattern = rest.substr(rest.find('|') + 1);
    EXPECT_EQ(Date(t), date) << t;
    // Only instants of 51 days and more are shown as a time of day.
    if (t >= kDateTime) {
      EXPECT_EQ(Duration(t, false, 3), time_of_day) << t;
    }
    // The C library's %Y does not pad years below 1000.
    if (t >= -30610224000000000) {
      EXPECT_EQ(Pattern(t, "%Y-%m-%d %H:%M:%S"), pattern) << t;
    }
  }
}

}  // namespace
