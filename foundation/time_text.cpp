/*
 * Turns 64-bit microsecond times into text and text back into times. The formatters empty the
 * caller's buffer first, so kNoTime or an instant the calendar cannot break down leaves an empty
 * text, and they return that same buffer. Instants are rounded down to whole seconds before the
 * platform's calendar sees them, while durations are split by plain division. The parsers stop at
 * the first character they cannot use, ignore the rest and answer 0 when they find no value.
 */
#include "foundation/time_text.h"

#include <cctype>
#include <cstring>

#include "platform/bounded_format.h"
#include "platform/calendar.h"

namespace {

const int64_t kMicrosecondsPerSecond = 1000000;
const int64_t kMicrosecondsPerDay = 86400 * kMicrosecondsPerSecond;
// Days from which a value is a date-time rather than a duration.
const int64_t kDateTimeDays = 51;

// Whole seconds of an instant, rounded down: an instant before 1970 that is
// not a whole second lies in the second before, not the one after.
int64_t FloorSeconds(int64_t time) {
  // Division truncates towards zero: for -1 it gives 0 with remainder -1, so the result is lowered
  // to second -1. For -1000000 the remainder is 0 and -1 stands.
  int64_t seconds = time / kMicrosecondsPerSecond;
  if (time % kMicrosecondsPerSecond < 0) --seconds;
  return seconds;
}

bool BreakDownInstant(int64_t utc_time, struct tm* fields) {
  if (utc_time == kNoTime) return false;
  return platform::BreakDownUtc(FloorSeconds(utc_time), fields) == 0;
}

// Leading blanks, an optional sign, decimal digits; false without digits or
// beyond the 32-bit range.
bool ScanInt(const char*& p, int32_t* value) {
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  // Checking after each digit keeps v far from 64-bit overflow however long the text is. The limit
  // lets 2147483648 through because it is valid with a minus sign; the range check below refuses
  // it without one.
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

char* FormatDuration(char* buf, size_t size, int64_t time, bool short_form, int32_t decimals) {
  if (!buf || size == 0) return buf;
  memset(buf, 0, size);
  if (time == kNoTime) return buf;
  int64_t days = time / kMicrosecondsPerDay;
  // From 51 days on only the time of day is kept: 51 days and one hour gives "1:00:00", while 50
  // days still gives "1200:00:00". Negative values are never reduced.
  if (days >= kDateTimeDays) time -= days * kMicrosecondsPerDay;
  const char* sign = time < 0 ? "-" : "";
  // The magnitude in unsigned arithmetic: the smallest 64-bit value has no
  // positive counterpart.
  uint64_t magnitude = time < 0 ? 0 - static_cast<uint64_t>(time) : static_cast<uint64_t>(time);
  unsigned fraction = static_cast<unsigned>(magnitude % 1000000u);
  unsigned seconds = static_cast<unsigned>((magnitude / 1000000u) % 60u);
  unsigned minutes = static_cast<unsigned>((magnitude / 60000000u) % 60u);
  unsigned long long hours = magnitude / 3600000000ull;
  // The short form drops leading zero fields: 65 seconds gives "1:05" and 5 seconds "5", against
  // "0:01:05" and "0:00:05" in the long form.
  if (!short_form || hours != 0)
    platform::BoundedFormat(buf, size, "%s%llu:%02u:%02u", sign, hours, minutes, seconds);
  else if (minutes != 0)
    platform::BoundedFormat(buf, size, "%s%u:%02u", sign, minutes, seconds);
  else
    platform::BoundedFormat(buf, size, "%s%u", sign, seconds);
  size_t length = strlen(buf);
  char* tail = buf + length;
  size_t room = size - length;
  // The fraction is cut, not rounded: 1.999999 seconds with one decimal ends in ".9". A count
  // outside 1 to 4 adds nothing.
  switch (decimals) {
    case 1: platform::BoundedFormat(tail, room, ".%u", fraction / 100000u); break;
    case 2: platform::BoundedFormat(tail, room, ".%02u", fraction / 10000u); break;
    case 3: platform::BoundedFormat(tail, room, ".%03u", fraction / 1000u); break;
    case 4: platform::BoundedFormat(tail, room, ".%04u", fraction / 100u); break;
    default: break;
  }
  return buf;
}

char* FormatTimeWithPattern(char* buf, size_t size, int64_t utc_time, const char* pattern) {
  if (!buf || size == 0) return buf;
  buf[0] = 0;
  struct tm fields;
  if (!BreakDownInstant(utc_time, &fields)) return buf;
  platform::FormatCalendar(buf, size, pattern, fields);
  return buf;
}

char* FormatDate(char* buf, size_t size, int64_t utc_time) {
  if (!buf || size == 0) return buf;
  buf[0] = 0;
  struct tm fields;
  if (!BreakDownInstant(utc_time, &fields)) return buf;
  // The year is widened before 1900 is added, so the sum cannot overflow an int.
  platform::BoundedFormat(buf, size, "%lld-%02d-%02d", static_cast<long long>(fields.tm_year) + 1900, fields.tm_mon + 1,
                          fields.tm_mday);
  return buf;
}

// The date is taken as local time at 00:00:00. A result of 0 means failure but is also the value
// of the epoch itself, so callers cannot tell the two apart.
int64_t ParseDate(const char* text) {
  if (!text) return 0;
  const char* p = text;
  int32_t year, month, day;
  // Each dash is stepped over before the next scan, which would otherwise take it for a minus
  // sign.
  if (!ScanInt(p, &year) || *p++ != '-' || !ScanInt(p, &month) || *p++ != '-' || !ScanInt(p, &day)) return 0;
  // Keeps the subtraction of 1900 below within 32 bits.
  if (year < INT32_MIN + 1900) return 0;
  struct tm fields;
  memset(&fields, 0, sizeof(fields));
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  int64_t seconds = platform::MakeLocalTime(fields);
  int64_t us;
  if (seconds == -1 || __builtin_mul_overflow(seconds, kMicrosecondsPerSecond, &us)) return 0;
  return us;
}

int64_t ParseDuration(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Up to three colon-separated fields: seconds, minutes:seconds or
  // hours:minutes:seconds.
  int64_t fields[3] = {0, 0, 0};
  int count = 0;
  bool saturated = false;
  while (count < 3 && *p >= '0' && *p <= '9') {
    int64_t v = 0;
    // After an overflow the remaining digits are still consumed; the flag alone decides the
    // result, which becomes the largest or smallest 64-bit value.
    for (; *p >= '0' && *p <= '9'; ++p)
      if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, *p - '0', &v)) saturated = true;
    fields[count++] = v;
    // A colon counts only when a digit follows, so "5:" is five seconds and not five minutes.
    if (*p != ':' || count == 3 || p[1] < '0' || p[1] > '9') break;
    ++p;
  }
  if (count == 0) return 0;
  int64_t fraction = 0;
  if (*p == '.') {
    ++p;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
      if (digits < 6) fraction = fraction * 10 + (*p - '0');
    // Pads to microseconds: ".5" becomes 500000. Digits after the sixth were skipped without
    // rounding.
    for (; digits < 6; ++digits) fraction *= 10;
  }
  int64_t hours = count == 3 ? fields[0] : 0;
  int64_t minutes = count == 3 ? fields[1] : count == 2 ? fields[0] : 0;
  // The last field is the seconds, whatever the count: "1:30" gives 90000000. Fields may exceed
  // 59, so "90:00" is 5400 seconds.
  int64_t seconds = fields[count - 1];
  int64_t total = 0;
  if (saturated || __builtin_mul_overflow(hours, 60, &total) || __builtin_add_overflow(total, minutes, &total) ||
      __builtin_mul_overflow(total, 60, &total) || __builtin_add_overflow(total, seconds, &total) ||
      __builtin_mul_overflow(total, kMicrosecondsPerSecond, &total) || __builtin_add_overflow(total, fraction, &total))
    return negative ? INT64_MIN : INT64_MAX;
  return negative ? -total : total;
}

int64_t GetSystemUtcTime() {
  // 1601-01-01 to 1970-01-01 in microseconds.
  const int64_t kEpochDifference = 11644473600000000;
  // The file time counts steps of 100 nanoseconds from 1601, so dividing by 10 gives microseconds
  // before the epoch is shifted.
  return platform::GetSystemTimeAsFileTime() / 10 - kEpochDifference;
}

int BreakDownUtc(int64_t seconds, struct tm* fields) { return platform::BreakDownUtc(seconds, fields); }

int64_t MakeLocalTime(const struct tm& fields) { return platform::MakeLocalTime(fields); }
