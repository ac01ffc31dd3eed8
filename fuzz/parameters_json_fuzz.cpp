// The parameter set's JSON reader over arbitrary text. Keys never pass their
// field, and a set that read successfully writes JSON that reads back to the
// same text values, with its texts kept as UTF-8, in the ANSI code page
// (UTF-8 by default) and in a code page (1252), converted both ways.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/parameters.h"
#include "platform/utf8_check.h"

namespace {

void RoundTrip(const uint8_t* data, size_t size, uint32_t code_page) {
  CParameters p;
  bool ok = p.FromJson(reinterpret_cast<const char*>(data), size, code_page);
  for (const auto& e : p.GetTextValues())
    if (e.first.size() >= CParameters::kKeySize || e.first.find('\0') != std::string::npos) abort();
  if (!p.GetBinaryValues().empty()) abort();
  std::string text;
  if (!p.ToJson(text, code_page)) abort();
  if (!platform::IsStrictUtf8(text.data(), text.size())) abort();
  if (!ok) return;
  CParameters q;
  if (!q.FromJson(text.data(), text.size(), code_page) || !q.Equals(p)) abort();
  // Base64 decoding of whatever arrived.
  for (const auto& e : p.GetTextValues()) q.GetBinary(e.first.c_str(), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RoundTrip(data, size, CParameters::kUtf8Texts);
  RoundTrip(data, size, 0);
  RoundTrip(data, size, 1252);
  return 0;
}
