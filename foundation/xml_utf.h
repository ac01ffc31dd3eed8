// UTF-8, UTF-16 and code-point helpers of the XML document's conversions.
// Decoding never reads past the length given; what does not decode is
// reported as invalid (the callers write "?"). Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xml {

// Decodes the character at p (n > 0 bytes available). Returns the bytes it
// takes (at least 1); *cp is -1 for an invalid sequence. A lead byte takes
// continuation bytes (10xxxxxx); a continuation byte where a lead is due, a
// byte from 0xF8, or a sequence cut short is invalid, and a byte that is no
// continuation where one is due is not consumed. Overlong forms and
// surrogate code points are not checked.
inline size_t DecodeUtf8(const uint8_t* p, size_t n, int32_t* cp) {
  uint8_t b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  size_t need;
  int32_t v;
  if (b < 0xC0) {
    *cp = -1;  // a stray continuation byte
    return 1;
  } else if (b < 0xE0) {
    need = 1;
    v = b & 0x1F;
  } else if (b < 0xF0) {
    need = 2;
    v = b & 0x0F;
  } else if (b < 0xF8) {
    need = 3;
    v = b & 0x07;
  } else {
    *cp = -1;
    return 1;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (k >= n || (p[k] & 0xC0) != 0x80) {
      *cp = -1;
      return k;
    }
    v = (v << 6) | (p[k] & 0x3F);
  }
  *cp = v;
  return need + 1;
}

// Bytes of the UTF-8 form of cp into out (room for 4); code points beyond
// U+10FFFF have no form and come out as "?".
inline size_t EncodeUtf8(uint32_t cp, char* out) {
  if (cp <= 0x7F) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp <= 0x7FF) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp <= 0x10FFFF) {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }
  out[0] = '?';
  return 1;
}

// Units of the UTF-16 form of cp (1 or 2); beyond U+10FFFF "?".
inline size_t Utf16Units(uint32_t cp, char16_t* out) {
  if (cp > 0x10FFFF) {
    out[0] = u'?';
    return 1;
  }
  if (cp <= 0xFFFF) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

inline void AppendUtf16(uint32_t cp, std::vector<char16_t>* out) {
  char16_t u[2];
  size_t k = Utf16Units(cp, u);
  out->insert(out->end(), u, u + k);
}

// The code point at units[*i], advancing *i. Only a high surrogate followed
// by a low one combines; any other surrogate is "?".
inline uint32_t NextUtf16(const char16_t* units, size_t n, size_t* i) {
  char16_t u = units[*i];
  ++*i;
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && *i < n && units[*i] >= 0xDC00 && units[*i] <= 0xDFFF) {
    uint32_t cp = ((static_cast<uint32_t>(u) & 0x3FF) << 10) + (units[*i] & 0x3FF) + 0x10000;
    ++*i;
    return cp;
  }
  return '?';
}

// Bytes at the end of UTF-8 data that begin a sequence the data does not
// complete.
inline size_t IncompleteUtf8Tail(const uint8_t* p, size_t n) {
  size_t back = 0;
  while (back < 3 && back < n && (p[n - 1 - back] & 0xC0) == 0x80) ++back;
  if (back == n) return 0;
  uint8_t lead = p[n - 1 - back];
  size_t need = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC0 && lead < 0xE0 ? 1 : 0;
  return need > back ? back + 1 : 0;
}

}  // namespace xml
