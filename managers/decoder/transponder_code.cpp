#include "managers/decoder/transponder_code.h"

#include <cstddef>
#include <cstring>

namespace {

const char kAlphabet[] = "CFGHKLNPRSTVWXZ";
constexpr uint32_t kLetterBase = 0x6000000u;
constexpr uint32_t kSerials = 100000u;

// Index of c in the alphabet, -1 for anything else (the terminator too).
int LetterIndex(char c) {
  for (int i = 0; i < 15; ++i)
    if (kAlphabet[i] == c) return i;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// strtoll(text, NULL, 10) without the locale: the same result on every word
// size, where the platform's atol would be 32 bits wide on some and 64 on
// others.
int64_t ParseDecimal(const char* text) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The magnitude accumulates as a negative number, whose range is the wider;
  // beyond the range the result is held at its end, as strtoll does.
  int64_t value = 0;
  bool overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    if (overflow) continue;
    if (value < (INT64_MIN + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? INT64_MIN : INT64_MAX;
  if (negative) return value;
  return value == INT64_MIN ? INT64_MAX : -value;
}

uint32_t DecimalCode(const char* text) { return static_cast<uint32_t>(static_cast<uint64_t>(ParseDecimal(text))); }

// Copies text (length bytes) and its terminator into buffer when they fit;
// else an empty text. size 0 writes nothing.
char* Put(char* buffer, uint32_t size, const char* text, size_t length) {
  if (!buffer || size == 0) return buffer;
  if (length + 1 > size) {
    buffer[0] = 0;
    return buffer;
  }
  memcpy(buffer, text, length);
  buffer[length] = 0;
  return buffer;
}

size_t FormatUnsigned(char* out, uint32_t value) {
  char digits[10];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

}  // namespace

uint32_t StringToTransponder(const char* text, int32_t type) {
  if (!text) return 0;
  if (type != kLetterTransponderType) return DecimalCode(text);

  // The text without its dashes, cut to the 31 characters of the work buffer.
  char work[32];
  size_t length = 0;
  size_t text_length = 0;
  for (const char* p = text; *p != 0; ++p, ++text_length) {
    if (*p != '-' && length < sizeof(work) - 1) work[length++] = *p;
  }
  work[length] = 0;
  // A letter form whose leading "C" was left out.
  if (length == 7) {
    memmove(work + 1, work, length + 1);
    work[0] = 'C';
  }
  int l0 = LetterIndex(work[0]);
  int l1 = l0 < 0 ? -1 : LetterIndex(work[1]);
  int l2 = l1 < 0 ? -1 : LetterIndex(work[2]);
  if (l2 < 0 || text_length <= 3) return DecimalCode(text);
  uint32_t letters = static_cast<uint32_t>((l0 * 15 + l1) * 15 + l2);
  // The serial is not range-checked: "HFG-123456" reaches into the next
  // letter number, as the appliance's own parser does.
  return kLetterBase + letters * kSerials + DecimalCode(work + 3);
}

char* TransponderToString(char* buffer, uint32_t size, uint32_t code, int32_t type) {
  char text[16];
  if (type != kLetterTransponderType) return Put(buffer, size, text, FormatUnsigned(text, code));
  uint32_t v = code & 0x1FFFFFFFu;
  if (v < kLetterBase) return Put(buffer, size, text, FormatUnsigned(text, v));
  uint32_t r = v - kLetterBase;
  uint32_t n = r / kSerials;
  uint32_t serial = r % kSerials;
  text[0] = kAlphabet[(n / 225u) % 15u];
  text[1] = kAlphabet[(n / 15u) % 15u];
  text[2] = kAlphabet[n % 15u];
  text[3] = '-';
  for (size_t i = 5; i-- > 0;) {
    text[4 + i] = static_cast<char>('0' + serial % 10u);
    serial /= 10u;
  }
  // A leading "C" is left out of the text.
  if (text[0] == 'C') return Put(buffer, size, text + 1, 8);
  return Put(buffer, size, text, 9);
}

char* TransponderTypeToString(char* buffer, uint32_t size, int32_t type) {
  static const char* const kNames[] = {"N/A", "Orbin",  "Orbin-3", "KZ",        "Orbin-4",
                                       "QX7", "Kavdor", "Runlet",  "Stridecard"};
  const char* name =
      type >= 0 && type < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[type] : "Unknown";
  return Put(buffer, size, name, strlen(name));
}
