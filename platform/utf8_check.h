// CUtf8Check: strict UTF-8, as Unicode defines its well-formed byte
// sequences: no overlong forms (C0 AF), no encoded surrogates (ED A0 80),
// nothing past U+10FFFF (F4 90 80 80, F5 ...), no stray continuation bytes
// and no sequence cut short. Bytes may be fed in pieces; the check keeps its
// place between them. IsStrictUtf8 checks one whole text; the two length
// functions measure the sequence at one place of a text, for cutting texts
// and for replacing what is not UTF-8.
//
// Header only, no allocation; one object per text, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class CUtf8Check {
 public:
  // False once the bytes fed so far cannot begin well-formed UTF-8; the
  // object then stays failed until Reset.
  bool Feed(uint8_t byte) {
    if (failed_) return false;
    if (need_ == 0) {
      if (byte < 0x80) return true;
      // The lead byte fixes the number of continuation bytes and the range
      // of the first one, which is what rules out overlong forms,
      // surrogates and code points past U+10FFFF.
      low_ = 0x80;
      high_ = 0xBF;
      if (byte >= 0xC2 && byte <= 0xDF) {
        need_ = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        need_ = 2;
        if (byte == 0xE0) low_ = 0xA0;
        if (byte == 0xED) high_ = 0x9F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        need_ = 3;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;
      } else {
        failed_ = true;
      }
      return !failed_;
    }
    if (byte < low_ || byte > high_) {
      failed_ = true;
      return false;
    }
    --need_;
    low_ = 0x80;
    high_ = 0xBF;
    return true;
  }
  // Between two characters: no sequence is open and nothing failed.
  bool AtBoundary() const { return need_ == 0 && !failed_; }
  bool Failed() const { return failed_; }
  void Reset() { *this = CUtf8Check(); }

 private:
  uint8_t need_ = 0;  // continuation bytes still due
  uint8_t low_ = 0x80;
  uint8_t high_ = 0xBF;
  bool failed_ = false;
};

inline bool IsStrictUtf8(const char* text, size_t length) {
  CUtf8Check check;
  for (size_t i = 0; i < length; ++i)
    if (!check.Feed(static_cast<uint8_t>(text[i]))) return false;
  return check.AtBoundary();
}

// Bytes (1 to 4) of the well-formed sequence that begins at text, reading at
// most remaining bytes; 0 when none begins there.
inline size_t Utf8SequenceLength(const char* text, size_t remaining) {
  CUtf8Check check;
  for (size_t i = 0; i < remaining && i < 4; ++i) {
    if (!check.Feed(static_cast<uint8_t>(text[i]))) return 0;
    if (check.AtBoundary()) return i + 1;
  }
  return 0;
}

// Bytes of the ill-formed sequence at text that count as one character (one
// U+FFFD): the longest start of a well-formed sequence there, at least one
// byte. This is the "maximal subpart" that Unicode recommends and that
// common decoders (Python's "replace" among them) replace.
inline size_t Utf8IllFormedLength(const char* text, size_t remaining) {
  CUtf8Check check;
  size_t taken = 0;
  while (taken < remaining && taken < 4 && check.Feed(static_cast<uint8_t>(text[taken]))) ++taken;
  return taken > 0 ? taken : (remaining > 0 ? 1 : 0);
}

}  // namespace platform
