// The host's wall clock and calendar: the system time, breaking seconds since
// 1970 down into UTC fields, reading fields back as local time, and strftime.
// On this platform the system time comes from CLOCK_REALTIME and the
// calendar from the C library (local time follows TZ). Any thread may call
// these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

// The system time in 100-nanosecond units since 1601-01-01 (UTC), the form
// the original platform's system clock has.
int64_t GetSystemTimeAsFileTime();

// UTC calendar fields of a second since 1970; 0, or the platform's error
// code (fields zeroed) when the second has no calendar date here.
int BreakDownUtc(int64_t seconds, struct tm* fields);

// Seconds since 1970 of the fields read as local time; -1 when they cannot
// be converted.
int64_t MakeLocalTime(const struct tm& fields);

// strftime of the fields with the pattern; the text always ends within the
// buffer (empty when the result does not fit). Returns the text length.
size_t FormatCalendar(char* buf, size_t size, const char* pattern, const struct tm& fields);

}  // namespace platform
