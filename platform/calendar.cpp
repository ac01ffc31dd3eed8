#include "platform/calendar.h"

#include <cerrno>
#include <cstring>

namespace platform {

int64_t GetSystemTimeAsFileTime() {
  // 1601-01-01 to 1970-01-01 in 100-ns units.
  const int64_t kEpochDifference = 116444736000000000;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kEpochDifference;
}

int BreakDownUtc(int64_t seconds, struct tm* fields) {
  memset(fields, 0, sizeof(*fields));
  time_t t = static_cast<time_t>(seconds);
  if (static_cast<int64_t>(t) != seconds) return EOVERFLOW;
  errno = 0;
  if (!gmtime_r(&t, fields)) {
    int error = errno ? errno : EOVERFLOW;
    memset(fields, 0, sizeof(*fields));
    return error;
  }
  return 0;
}

int64_t MakeLocalTime(const struct tm& fields) {
  struct tm copy = fields;
  copy.tm_isdst = -1;
  errno = 0;
  time_t t = mktime(&copy);
  // -1 is also one second before 1970; mktime tells the two apart only by errno.
  if (t == static_cast<time_t>(-1) && errno != 0) return -1;
  return static_cast<int64_t>(t);
}

size_t FormatCalendar(char* buf, size_t size, const char* pattern, const struct tm& fields) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  if (!pattern || !*pattern) return 0;
  size_t n = strftime(buf, size, pattern, &fields);
  // strftime leaves the buffer's content open when the text does not fit.
  if (n == 0) buf[0] = 0;
  return n;
}

}  // namespace platform
