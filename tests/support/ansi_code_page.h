// Sets the library's ANSI code page for one scope, for unit tests whose texts
// are in a given page. Unit tests do not load the shared object, so nothing
// reads the locale environment for them: the page is UTF-8 (the default)
// unless a test sets it.
#pragma once

#include <cstdint>

#include "platform/code_page.h"

class ScopedAnsiCodePage {
 public:
  explicit ScopedAnsiCodePage(uint32_t page) : saved_(platform::GetAnsiCodePage()) { platform::SetAnsiCodePage(page); }
  ~ScopedAnsiCodePage() { platform::SetAnsiCodePage(saved_); }
  ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
  ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

 private:
  uint32_t saved_;
};
