/* What every header of QBX classes shares: the small helpers that the
 * inline accessors and setters use. C++ only: C programs use the records of
 * the per-area record headers directly.
 * Included by the per-area class headers. */
#ifndef KESTRO_SDK_CLASSES_H
#define KESTRO_SDK_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_classes.h holds C++ classes; a C program includes kestro_sdk.h or the record headers"
#endif

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace QBX {

/* Adds a UTC offset in seconds to a time in microseconds. The sum wraps
 * around (two's complement) instead of overflowing, so the largest time with
 * a positive offset gives the bytes the appliance's own arithmetic gives. */
inline int64_t AddUtcOffset(int64_t time, int32_t offset_seconds) {
  uint64_t sum = static_cast<uint64_t>(time) + static_cast<uint64_t>(static_cast<int64_t>(offset_seconds) * 1000000);
  if (sum <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(sum);
  return -static_cast<int64_t>(~sum) - 1;
}

namespace detail {

inline int32_t SignedByte(uint32_t byte) {
  byte &= 0xFFu;
  return static_cast<int32_t>(byte) - ((byte & 0x80u) ? 256 : 0);
}

inline int32_t SignedWord(uint32_t word) {
  word &= 0xFFFFu;
  return static_cast<int32_t>(word) - ((word & 0x8000u) ? 65536 : 0);
}

/* A UTC offset byte counts quarter hours. */
inline int32_t QuarterHoursToSeconds(uint32_t byte) { return SignedByte(byte) * 900; }

inline bool Bit(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

inline uint32_t WithBit(uint32_t word, unsigned bit, bool on) {
  return on ? (word | (1u << bit)) : (word & ~(1u << bit));
}

inline uint32_t WithBits(uint32_t word, unsigned shift, uint32_t mask, uint32_t value) {
  return (word & ~(mask << shift)) | ((value & mask) << shift);
}

/* Bytes (1 to 4) of the well-formed UTF-8 sequence that begins at text,
 * reading at most n bytes; 0 when none begins there (an overlong form, a
 * surrogate, a code point past U+10FFFF, a stray or missing continuation). */
inline size_t Utf8SequenceLength(const char* text, size_t n) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  if (n == 0) return 0;
  if (t[0] < 0x80) return 1;
  size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (t[0] >= 0xC2 && t[0] <= 0xDF) {
    need = 1;
  } else if (t[0] >= 0xE0 && t[0] <= 0xEF) {
    need = 2;
    if (t[0] == 0xE0) low = 0xA0;
    if (t[0] == 0xED) high = 0x9F;
  } else if (t[0] >= 0xF0 && t[0] <= 0xF4) {
    need = 3;
    if (t[0] == 0xF0) low = 0x90;
    if (t[0] == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n <= need) return 0;
  for (size_t i = 1; i <= need; ++i) {
    if (t[i] < low || t[i] > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return need + 1;
}

/* Where a text of length bytes is cut to at most limit bytes: limit, or the
 * start of the well-formed UTF-8 sequence that a cut there would split.
 * These classes cannot ask the library for its code page (the one the
 * process's locale names, UTF-8 by default), so they never split a UTF-8
 * character; in a single-byte page a run of bytes that happens to look like
 * one is left out whole. */
inline size_t TextCut(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  for (size_t back = 1; back <= 3 && back <= limit; ++back) {
    size_t start = limit - back;
    if (Utf8SequenceLength(text + start, length - start) > back) return start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  return limit;
}

/* Text setters: the field is zero-filled, then at most size - 1 bytes are
 * copied (TextCut), so the text always ends inside its field. NULL stores
 * "". */
inline void CopyText(char* field, size_t size, const char* text) {
  memset(field, 0, size);
  if (!text || size == 0) return;
  /* The bytes that fit, and the (up to) three after them that the last
   * character may take, read no further than the text's terminator. */
  char window[6] = {0, 0, 0, 0, 0, 0};
  size_t copied = 0, past = 0;
  for (size_t i = 0; i < size + 2 && text[i] != 0; ++i) {
    if (i + 1 < size)
      field[copied++] = text[i];
    else
      window[3 + past++] = text[i];
  }
  if (past == 0) return;
  /* The text goes on past the field: cut in the window of the last three
   * bytes copied and the three after them. */
  size_t tail = copied < 3 ? copied : 3;
  for (size_t i = 0; i < tail; ++i) window[3 - tail + i] = field[copied - tail + i];
  size_t kept = TextCut(window + 3 - tail, tail + past, tail);
  memset(field + copied - tail + kept, 0, tail - kept);
}

/* A text field whose bytes hold no terminator is cut before its last byte
 * (TextCut) and zero-filled from there, so a pointer to the field never
 * leads a reader past it. A field that is terminated already keeps every
 * byte. */
inline void TerminateText(char* field, size_t size) {
  if (size == 0 || memchr(field, 0, size)) return;
  size_t n = TextCut(field, size, size - 1);
  memset(field + n, 0, size - n);
}

}  // namespace detail
}  // namespace QBX

#endif /* KESTRO_SDK_CLASSES_H */
