// CRKBuffer::Decompress over an arbitrary compressed body (declared length,
// raw deflate data). It either fails with the body unchanged or yields
// exactly the declared length, never above the cap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CRKBuffer b(0);
  uint8_t* dest = b.Allocate(static_cast<uint32_t>(size), true);
  if (!dest) return 0;
  if (size) memcpy(dest, data, size);
  b.SetCompressed(true);
  uint32_t declared = 0;
  if (size >= 4) memcpy(&declared, data, 4);
  if (b.Decompress()) {
    if (b.IsCompressed() || b.GetLength() != declared || declared > CRKBuffer::kMaxDeclaredLength) abort();
    // Every byte of the result was written by the inflater.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < b.GetLength(); ++i) sum = static_cast<uint8_t>(sum + b.GetData()[i]);
  } else {
    if (!b.IsCompressed() || b.GetLength() != size || (size && memcmp(b.GetData(), data, size) != 0)) abort();
  }
  return 0;
}
