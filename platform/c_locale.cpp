#include "platform/c_locale.h"

#include <cstdlib>

namespace platform {

locale_t CLocale() {
  // Created once, never freed: it outlives every thread that may use it.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

double StrToDouble(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

}  // namespace platform
