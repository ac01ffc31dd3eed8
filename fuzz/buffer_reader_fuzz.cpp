// The buffer's typed readers over an arbitrary body. The first byte says how
// many of the following bytes are a script of reads; the rest is the body.
// Reads must stay inside the body and yield zeros once past it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t script = std::min<size_t>(data[0] % 64, size - 1);
  const uint8_t* ops = data + 1;
  const uint8_t* body = data + 1 + script;
  size_t body_size = size - 1 - script;
  CRKBuffer b(0);
  // Exact-size block: the sanitizer sees any read past the body.
  uint8_t* dest = b.Allocate(static_cast<uint32_t>(body_size), true);
  if (!dest) return 0;
  if (body_size) memcpy(dest, body, body_size);
  static const size_t kWidth[] = {1, 1, 2, 4, 8};
  for (size_t i = 0; i < script; ++i) {
    uint32_t remaining = b.GetRemaining();
    uint64_t value = 0;
    int op = ops[i] % 10;
    switch (op) {
      case 0: {
        bool v;
        b.ReadBool(v);
        value = v;
        break;
      }
      case 1: {
        uint8_t v;
        b.ReadUInt8(v);
        value = v;
        break;
      }
      case 2: {
        uint16_t v;
        b.ReadUInt16(v);
        value = v;
        break;
      }
      case 3: {
        uint32_t v;
        b.ReadUInt32(v);
        value = v;
        break;
      }
      case 4: {
        uint64_t v;
        b.ReadUInt64(v);
        value = v;
        break;
      }
      case 5: {
        std::string s;
        b.ReadString(s);
        if (s.size() > body_size) abort();
        break;
      }
      case 6: {
        std::vector<uint8_t> v;
        b.ReadVector(v);
        if (v.size() > body_size) abort();
        break;
      }
      case 7: {
        uint8_t raw[16];
        b.ReadBytes(raw, ops[i] % 17);
        break;
      }
      case 8: {
        char field[8];
        b.ReadTextField(field, sizeof(field));
        if (field[7] != 0) abort();
        break;
      }
      case 9: {
        b.SetPosition(ops[i]);
        break;
      }
    }
    // A value that does not fit the bytes left reads as zero and marks failure.
    if (op <= 4 && remaining < kWidth[op] && (value != 0 || !b.HasFailed())) abort();
    if (op != 9 && b.GetPosition() > b.GetLength() && remaining > 0) abort();
  }
  return 0;
}
