// The parameter set's binary reader over an arbitrary body, as it arrives
// inside a message. The reader must stay inside the body, allocate nothing
// beyond it, and what it read must write back and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > CRKBuffer::kMaxDeclaredLength) return 0;
  CRKBuffer buffer(0);
  // Exact-size block: the sanitizer sees any read past the body.
  uint8_t* body = buffer.Allocate(static_cast<uint32_t>(size), true);
  if (!body) return 0;
  if (size) memcpy(body, data, size);
  CParameters p("x", 1);
  p.SerializeBinary(buffer, true);
  if (buffer.GetPosition() > buffer.GetLength()) abort();
  // Every value takes at least eight bytes of the body.
  if (static_cast<size_t>(p.Count()) * 8 > size) abort();
  if (p.GetFieldMask() != CParameters::kAllFields || !p.GetName().empty()) abort();
  size_t held = 0;
  for (const auto& e : p.GetTextValues()) held += e.first.size() + e.second.size();
  for (const auto& e : p.GetBinaryValues()) held += e.first.size() + e.second->size();
  if (held > size) abort();

  CRKBuffer again(0);
  p.SerializeBinary(again, false);
  again.Rewind();
  CParameters q;
  q.SerializeBinary(again, true);
  if (again.HasFailed() || !q.Equals(p) || q.GetBinaryValues().size() != p.GetBinaryValues().size()) abort();
  // Keys from the network may hold zero bytes: compare the maps themselves.
  auto a = p.GetBinaryValues().begin();
  for (const auto& e : q.GetBinaryValues()) {
    if (e.first != a->first || *e.second != *a->second) abort();
    ++a;
  }
  // The typed getters on whatever text arrived.
  for (const auto& e : p.GetTextValues()) {
    uint32_t u;
    int32_t i;
    int64_t l;
    double d;
    p.GetUInt(e.first.c_str(), u);
    p.GetInt(e.first.c_str(), i);
    p.GetInt64(e.first.c_str(), l);
    p.GetDouble(e.first.c_str(), d);
    p.GetInt64Value(e.first.c_str());
  }
  return 0;
}
