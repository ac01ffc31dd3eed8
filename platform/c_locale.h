// Number texts of the library never depend on the process's locale: the
// application may set a locale with a decimal comma, but JSON, trace lines
// and the conversions always use the "C" forms. ScopedCLocale switches the
// calling thread to the "C" locale for its lifetime (uselocale is per thread).
#pragma once

#include <locale.h>

namespace platform {

locale_t CLocale();

class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

// strtod in the "C" locale.
double StrToDouble(const char* text, char** end);

}  // namespace platform
