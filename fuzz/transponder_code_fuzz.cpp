// Transponder texts of any content: the parser must read nothing past the
// text's terminator and never overrun its work buffer; the formatter must
// stay inside every buffer size. The text is copied into a block of exactly
// its length and a terminator, so the sanitizer sees any read past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "managers/decoder/transponder_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* text = static_cast<char*>(malloc(size + 1));
  if (!text) return 0;
  if (size) memcpy(text, data, size);
  text[size] = 0;
  for (int32_t type : {6, 0, 1, 8, -1}) {
    uint32_t code = StringToTransponder(text, type);
    // Every code prints into 11 bytes; any smaller buffer gets a terminated
    // text or nothing at all.
    for (uint32_t buffer_size : {0u, 1u, 8u, 9u, 10u, 11u}) {
      std::vector<char> buffer(buffer_size ? buffer_size : 1, 'x');
      char* out = TransponderToString(buffer.data(), buffer_size, code, type);
      if (out != buffer.data()) abort();
      if (buffer_size == 0) {
        if (buffer[0] != 'x') abort();
      } else if (!memchr(buffer.data(), 0, buffer_size)) {
        abort();
      }
      if (buffer_size == 11 && buffer[0] == 0) abort();
    }
    // The letter form reads back to its own code.
    if (type == 6) {
      char form[11];
      TransponderToString(form, sizeof(form), code, 6);
      uint32_t v = code & 0x1FFFFFFFu;
      if (v >= 0x6000000u && v <= 438163295u && StringToTransponder(form, 6) != v) abort();
    }
  }
  free(text);
  return 0;
}
