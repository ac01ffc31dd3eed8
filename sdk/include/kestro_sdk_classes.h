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

/* Text setters: the field is zero-filled, then at most size - 1 characters
 * are copied, so the text always ends inside its field. NULL stores "". */
inline void CopyText(char* field, size_t size, const char* text) {
  memset(field, 0, size);
  if (!text) return;
  for (size_t i = 0; i + 1 < size && text[i] != 0; ++i) field[i] = text[i];
}

/* A text field whose bytes hold no terminator gets one in its last byte, so
 * a pointer to the field never leads a reader past it. A field that is
 * terminated already keeps every byte. */
inline void TerminateText(char* field, size_t size) {
  if (size != 0 && !memchr(field, 0, size)) field[size - 1] = 0;
}

}  // namespace detail
}  // namespace QBX

#endif /* KESTRO_SDK_CLASSES_H */
