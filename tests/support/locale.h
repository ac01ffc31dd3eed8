// Switches the process to a locale with a decimal comma for one scope, to
// show that the library's number texts ignore it. ok() is false when no such
// locale is installed (the project's install script generates de_DE.UTF-8).
#pragma once

#include <clocale>
#include <string>

class ScopedDecimalCommaLocale {
 public:
  ScopedDecimalCommaLocale() : saved_(setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (setlocale(LC_ALL, name)) {
        ok_ = localeconv()->decimal_point[0] == ',';
        if (ok_) return;
      }
    }
    setlocale(LC_ALL, saved_.c_str());
  }
  ~ScopedDecimalCommaLocale() { setlocale(LC_ALL, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};
