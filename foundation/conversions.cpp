/*
 * Converts between values and their texts: versions, numbers, addresses, hex, Base64, XML
 * entities, tokens and times. Most formatters end in CutFormat, which writes into the caller's
 * buffer, cuts the text to its size and returns the same buffer, so calls can be nested. The hex
 * functions report a too small output through a flag, and the Base64 encoder hands over a block it
 * allocated. The number parsers give 0 for a null text and stop at the first character they cannot
 * use. The tables shared here are constant.
 */
#include "foundation/conversions.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/c_locale.h"
#include "platform/net_address.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// snprintf that cuts the text to the buffer and never fails the caller.
char* CutFormat(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* CutFormat(char* buf, size_t size, const char* format, ...) {
  // There is no room even for the terminator, so nothing is written and the pointer goes back as
  // it came.
  if (!buf || size == 0) return buf;
  // printf takes the decimal separator from the current locale, so this object has to live until
  // vsnprintf is done.
  platform::ScopedCLocale c_locale;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buf, size, format, args);
  va_end(args);
  // After a formatting error the content of the buffer is not dependable, so it becomes an empty
  // text.
  if (n < 0) buf[0] = 0;
  return buf;
}

}  // namespace

uint32_t PackVersion(uint8_t major, uint8_t minor, uint16_t build) {
  // The casts come before the shifts because a uint8_t is promoted to a signed int, and a major of
  // 128 or more would reach its sign bit. Version 1, 0, 10 gives 0x0100000A.
  return (static_cast<uint32_t>(major) << 24) | (static_cast<uint32_t>(minor) << 16) | build;
}

char* FormatVersion(char* buf, size_t size, uint32_t version, bool with_build) {
  unsigned major = version >> 24, minor = (version >> 16) & 0xFFu, build = version & 0xFFFFu;
  if (with_build) return CutFormat(buf, size, "%u.%u.%u", major, minor, build);
  return CutFormat(buf, size, "%u.%u", major, minor);
}

char* FormatDouble(char* buf, size_t size, double value) {
  // Holds the longest %g result: "1.79769e+308" has 12 characters, 13 with the minus sign. Values
  // within a millionth of zero, and NaN, which fails both comparisons, become "0".
  char work[16];
  if (value > 0.000001)
    CutFormat(work, sizeof(work), "%g", value);
  else if (value < -0.000001)
    CutFormat(work, sizeof(work), "%s%g", "-", -value);
  else
    CutFormat(work, sizeof(work), "0");
  return CutFormat(buf, size, "%s", work);
}

char* FormatDoubleShort(char* buf, size_t size, double value) {
  if (value > 0.0001) return CutFormat(buf, size, "%g", value);
  if (value < -0.0001) return CutFormat(buf, size, "%s%g", "-", -value);
  // Unlike FormatDouble, only a true zero prints as "0". A small remainder such as 0.00005 prints
  // as "--", and so does NaN.
  if (value == 0.0) return CutFormat(buf, size, "0");
  return CutFormat(buf, size, "--");
}

double ParseDouble(const char* text) {
  if (!text) return 0.0;
  return platform::StrToDouble(text, nullptr);
}

char* FormatInt64(char* buf, size_t size, int64_t value) {
  return CutFormat(buf, size, "%lld", static_cast<long long>(value));
}

int64_t ParseInt64(const char* text) {
  if (!text) return 0;
  return static_cast<int64_t>(strtoll(text, nullptr, 10));
}

char* FormatIpAddress(char* buf, size_t size, uint32_t address_network_order) {
  char text[16];
  if (!platform::FormatIPv4(address_network_order, text, sizeof(text))) text[0] = 0;
  return CutFormat(buf, size, "%s", text);
}

uint32_t ResolveHostAddress(const char* host) {
  uint32_t address = 0;
  if (!platform::ResolveIPv4(host, &address)) return 0;
  return address;
}

char* FormatMacAddress(char* buf, size_t size, uint32_t low, uint32_t high, bool dashes) {
  // The upper two bytes are the low half of high, and the other four are low from its top byte
  // down. With high 0x0011 and low 0x22334455 the dashed text is 00-11-22-33-44-55.
  unsigned b[6] = {(high >> 8) & 0xFFu, high & 0xFFu,       (low >> 24) & 0xFFu,
                   (low >> 16) & 0xFFu, (low >> 8) & 0xFFu, low & 0xFFu};
  if (dashes) return CutFormat(buf, size, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return CutFormat(buf, size, "%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') c -= 'a' - 'A';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 16 lies just past the largest digit, so callers test for a value above 15.
  return 16;
}

size_t ParseHex(const char* text, uint8_t* out, size_t out_size, bool* overflow) {
  *overflow = false;
  if (!text) return 0;
  size_t n = strlen(text);
  // An odd count needs one more byte, because its first digit stands alone.
  size_t bytes = n / 2 + n % 2;
  if (bytes > out_size) {
    *overflow = true;
    return 0;
  }
  // All digits are checked before the first byte is written, so a bad text leaves out untouched.
  // The 0 returned is the same as for an empty text, with overflow still false.
  for (size_t i = 0; i < n; ++i)
    if (HexDigitValue(static_cast<unsigned char>(text[i])) > 15) return 0;
  size_t in = 0, o = 0;
  // The lone leading digit becomes a whole byte, which leaves an even number for the loop: "ABC"
  // gives 0A BC.
  if (n % 2) out[o++] = static_cast<uint8_t>(HexDigitValue(static_cast<unsigned char>(text[in++])));
  while (in < n) {
    int hi = HexDigitValue(static_cast<unsigned char>(text[in]));
    int lo = HexDigitValue(static_cast<unsigned char>(text[in + 1]));
    out[o++] = static_cast<uint8_t>((hi << 4) | lo);
    in += 2;
  }
  return bytes;
}

size_t FormatHex(const uint8_t* bytes, size_t n, char* out, size_t out_size, bool* overflow) {
  *overflow = false;
  // The first test keeps 2 * n + 1 from wrapping around, so it must come before the second. The +
  // 1 is the terminator, which the returned count does not include.
  if (n > (SIZE_MAX - 1) / 2 || out_size < 2 * n + 1) {
    *overflow = true;
    return 2 * n;
  }
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 15];
  }
  out[2 * n] = 0;
  return 2 * n;
}

long EncodeBase64(const uint8_t* bytes, size_t n, char** out) {
  *out = nullptr;
  // Bounds n so that neither 4 * n nor the + 4 below can wrap around.
  if (n > (SIZE_MAX - 4) / 4) return -1;
  // Covers the padded last group and the terminator: one byte needs 5 and gets 1 + 4 = 5. The
  // block comes from malloc, so the caller releases it with free.
  size_t block = 4 * n / 3 + 4;
  char* text = static_cast<char*>(malloc(block));
  if (!text) return -1;
  size_t o = 0, i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (static_cast<uint32_t>(bytes[i]) << 16) | (static_cast<uint32_t>(bytes[i + 1]) << 8) | bytes[i + 2];
    text[o++] = kBase64Alphabet[(v >> 18) & 63];
    text[o++] = kBase64Alphabet[(v >> 12) & 63];
    text[o++] = kBase64Alphabet[(v >> 6) & 63];
    text[o++] = kBase64Alphabet[v & 63];
  }
  // One or two bytes are left over and are padded to a full group. The single byte 0x4D gives
  // "TQ==".
  if (i < n) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    text[o++] = kBase64Alphabet[(v >> 18) & 63];
    text[o++] = kBase64Alphabet[(v >> 12) & 63];
    text[o++] = i + 1 < n ? kBase64Alphabet[(v >> 6) & 63] : '=';
    text[o++] = '=';
  }
  text[o] = 0;
  *out = text;
  return static_cast<long>(o);
}

int Base64Index(int c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int32_t DecodeBase64Group(const char* text) {
  if (!text) return -1;
  uint32_t value = 0;
  int pads = 0;
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    // Stops at the terminator, so a text shorter than four characters is not read past its end.
    if (c == 0) return -1;
    if (c == '=') {
      ++pads;
      value <<= 6;
      continue;
    }
    // Padding may only be followed by more padding.
    if (pads > 0) return -1;
    int index = Base64Index(static_cast<unsigned char>(c));
    if (index < 0) return -1;
    value = (value << 6) | static_cast<uint32_t>(index);
  }
  if (pads > 2) return -1;
  // The pad count sits above the 24 data bits, so the caller can tell how many of the three bytes
  // count. "TQ==" gives 0x024D0000: two pads and the byte 0x4D. The result stays positive, which
  // keeps -1 free for errors.
  return static_cast<int32_t>((static_cast<uint32_t>(pads) << 24) | value);
}

namespace {
const char* XmlEntityFor(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    default: return nullptr;
  }
}
}  // namespace

char* EscapeXml(char* out, size_t out_size, const char* source, size_t max_chars) {
  if (!out || out_size == 0) return out;
  // Clears the whole output before the source is read, so the two must not overlap.
  memset(out, 0, out_size);
  if (!source) return out;
  size_t o = 0;
  for (size_t i = 0; i < max_chars && source[i]; ++i) {
    const char* entity = XmlEntityFor(source[i]);
    size_t len = entity ? strlen(entity) : 1;
    // Stops before an entity that does not fit whole, so the output never ends in half of one.
    // With a size of 5, "a<" gives just "a", since 1 + 4 + 1 is 6.
    if (o + len + 1 > out_size) break;
    if (entity)
      memcpy(out + o, entity, len);
    else
      out[o] = source[i];
    o += len;
  }
  out[o] = 0;
  return out;
}

char* UnescapeXml(char* out, size_t out_size, const char* source) {
  if (!out || out_size == 0) return out;
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
  size_t o = 0;
  const char* s = source ? source : "";
  while (*s && o + 1 < out_size) {
    char c = *s;
    size_t advance = 1;
    // An ampersand that starts none of the five entities is copied as it stands. Replaced text is
    // not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    if (c == '&') {
      for (const auto& e : kEntities) {
        size_t len = strlen(e.entity);
        if (strncmp(s, e.entity, len) == 0) {
          c = e.c;
          advance = len;
          break;
        }
      }
    }
    out[o++] = c;
    s += advance;
  }
  out[o] = 0;
  return out;
}

std::string NextToken(std::string& text, char delimiter, bool* last) {
  *last = false;
  // The last flag comes with an empty token, one call after the final real one: "a,b" gives "a",
  // "b" and then the end. After "a," the end follows directly, with no empty token for the part
  // behind the comma.
  if (text.empty()) {
    *last = true;
    return std::string();
  }
  size_t at = text.find(delimiter);
  if (at != std::string::npos) {
    std::string token = text.substr(0, at);
    text.erase(0, at + 1);
    return token;
  }
  std::string token;
  // The rest of the text is the final token, and the swap leaves text empty for the next call.
  // Only here are the first CR and the first LF removed, so a line end does not stick to the last
  // field.
  token.swap(text);
  size_t cr = token.find('\r');
  if (cr != std::string::npos) token.erase(cr, 1);
  size_t lf = token.find('\n');
  if (lf != std::string::npos) token.erase(lf, 1);
  return token;
}

int32_t ClampValue(int32_t minimum, int32_t maximum, int32_t value) {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

void SanitizeFileName(char* text, size_t length) {
  if (!text) return;
  for (size_t i = 0; i < length && text[i]; ++i) {
    // Replaces in place, one character for another, so the length of the text does not change.
    if (strchr("\"*/:<>?[]\\{}|", text[i])) text[i] = ' ';
  }
}

double ParseDecimal(const char* text) {
  // Exponents beyond this already end as infinity or zero for any mantissa
  // the text can carry in practice; bounding them keeps the loop short.
  const int kMaxExponent = 2000;
  if (!text) return 0.0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double value = 0.0;
  while (*p >= '0' && *p <= '9') value = value * 10.0 + (*p++ - '0');
  int exponent = 0;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') {
      // Fraction digits extend the same number and the exponent makes up for it: "-1.25e1"
      // collects 125 with exponent -2 + 1 = -1 and yields -12.5.
      value = value * 10.0 + (*p++ - '0');
      if (exponent > -kMaxExponent) --exponent;
    }
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool exp_negative = false;
    if (*p == '+' || *p == '-') exp_negative = *p++ == '-';
    int e = 0;
    while (*p >= '0' && *p <= '9') {
      // Stops taking digits once e has reached the bound, so e stays below 20000 and cannot
      // overflow, while the remaining digits are still skipped.
      if (e < kMaxExponent) e = e * 10 + (*p - '0');
      ++p;
    }
    if (e > kMaxExponent) e = kMaxExponent;
    exponent += exp_negative ? -e : e;
  }
  if (exponent > kMaxExponent) exponent = kMaxExponent;
  if (exponent < -kMaxExponent) exponent = -kMaxExponent;
  for (; exponent > 0; --exponent) value *= 10.0;
  for (; exponent < 0; ++exponent) value /= 10.0;
  return negative ? -value : value;
}

int64_t ParseSeconds(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t whole = 0;
  bool saturated = false;
  while (*p >= '0' && *p <= '9') {
    // The builtins store a wrapped value when they overflow, so whole is useless from then on and
    // the flag decides the result.
    if (!saturated && (__builtin_mul_overflow(whole, 10, &whole) || __builtin_add_overflow(whole, *p - '0', &whole)))
      saturated = true;
    ++p;
  }
  int64_t fraction = 0;
  if (*p == '.') {
    ++p;
    int digits = 0;
    for (; digits < 6 && *p >= '0' && *p <= '9'; ++digits) fraction = fraction * 10 + (*p++ - '0');
    // Pads the fraction to six digits, so that it counts microseconds: "1.5" gives 500000 here and
    // 1500000 in all. Digits after the sixth are dropped, not rounded.
    for (; digits < 6; ++digits) fraction *= 10;
  }
  int64_t us = 0;
  // Out of range values settle at the nearest end of int64_t instead of wrapping around.
  if (saturated || __builtin_mul_overflow(whole, int64_t{1000000}, &us) || __builtin_add_overflow(us, fraction, &us))
    return negative ? INT64_MIN : INT64_MAX;
  return negative ? -us : us;
}
