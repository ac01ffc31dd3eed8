/*
 * Runs vsnprintf under the C locale and turns a cut result into an empty text.
 */
#include "platform/bounded_format.h"

#include <cstdio>

#include "platform/c_locale.h"

namespace platform {

int BoundedFormatV(char* buf, size_t size, const char* format, va_list args) {
  if (!buf || size == 0) return -1;
  ScopedCLocale c_locale;
  int n = vsnprintf(buf, size, format, args);
  // The length returned leaves out the terminator, so n equal to size was cut too.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    buf[0] = 0;
    return -1;
  }
  return n;
}

int BoundedFormat(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = BoundedFormatV(buf, size, format, args);
  va_end(args);
  return n;
}

}  // namespace platform
