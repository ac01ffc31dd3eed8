// The parameter set's JSON reader over arbitrary text. Keys never pass their
// field, and a set that read successfully writes JSON that reads back to the
// same text values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CParameters p;
  bool ok = p.FromJson(reinterpret_cast<const char*>(data), size);
  for (const auto& e : p.GetTextValues())
    if (e.first.size() >= CParameters::kKeySize || e.first.find('\0') != std::string::npos) abort();
  if (!p.GetBinaryValues().empty()) abort();
  std::string text;
  if (!p.ToJson(text)) abort();
  if (!ok) return 0;
  CParameters q;
  if (!q.FromJson(text) || !q.Equals(p)) abort();
  // Base64 decoding of whatever arrived.
  for (const auto& e : p.GetTextValues()) q.GetBinary(e.first.c_str(), true);
  return 0;
}
