// Time and date texts. Times are signed 64-bit microseconds: durations, or
// UTC instants counted from 1970-01-01 00:00:00; the largest 64-bit value
// (kNoTime) means no time and gives an empty text. Buffer-writing functions
// stay within the caller's size and return the buffer.
// Stateless; any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr int64_t kNoTime = INT64_MAX;

// "h:mm:ss" (long form, or any value with hours), "m:ss" or "s" (short
// form), with a sign for negative values and 1 to 4 truncated decimals. A
// value of 51 days or more is taken as a date-time: only its time of day is
// shown.
char* FormatDuration(char* buf, size_t size, int64_t time, bool short_form, int32_t decimals);

// The whole seconds of a UTC time broken down as UTC and formatted with the
// strftime pattern; empty for kNoTime or a time without a calendar date.
char* FormatTimeWithPattern(char* buf, size_t size, int64_t utc_time, const char* pattern);

// "%d-%02d-%02d" of the UTC date; empty for kNoTime.
char* FormatDate(char* buf, size_t size, int64_t utc_time);

// "year-month-day" read as midnight of that date in local time, in
// microseconds since 1970; 0 when the text does not give three numbers or the
// date cannot be converted.
int64_t ParseDate(const char* text);

// Microseconds of "[-]h:mm:ss[.f]", "[-]m:ss[.f]" or "[-]s[.f]", with any
// number of decimals (digits past the sixth are dropped). 0 for a text
// without a number; values beyond the 64-bit range saturate.
int64_t ParseDuration(const char* text);

// The system clock's UTC time in microseconds since 1970.
int64_t GetSystemUtcTime();

// UTC calendar fields of a second since 1970; 0 or the platform's error code.
int BreakDownUtc(int64_t seconds, struct tm* fields);

// Seconds since 1970 of the fields read as local time; -1 when they cannot be
// converted.
int64_t MakeLocalTime(const struct tm& fields);
