// CXmlTextConverter: one conversion of a text between two encodings, named as
// the XML document names them ("UTF-8", "UTF-16", "windows-1252", the empty
// name for the ANSI code page). Sources are counted in their own units:
// bytes, 16-bit units, or 32-bit code points for "UTF-32" (this system's own
// code page 65005). UTF-8, UTF-16 and UTF-32 among themselves are coded
// here; everything else goes through the platform's code-page conversions.
//
// The converter reads only the source it was given and never writes past
// the capacity it is handed. One thread at a time; it owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CXmlTextConverter {
 public:
  static constexpr int kUtf32CodePage = 65005;
  static constexpr int kUtf16CodePage = 1200;
  static constexpr int kUtf8CodePage = 65001;
  // The longest run of trailing bytes the chunk-boundary search looks at.
  static constexpr size_t kMaxBoundarySearch = 40;

  CXmlTextConverter(const char* source_encoding, const void* source, size_t source_length);

  // Converts into out, at most capacity target units; out NULL counts the
  // units needed. target NULL keeps the target set before ("" = ANSI).
  // Returns the units produced or needed; 0 when the result does not fit.
  size_t Convert(void* out, size_t capacity, const char* target = nullptr);

  // Trailing source units that begin a character the source does not
  // complete (they belong to the next chunk). False when no character
  // boundary lies within the last kMaxBoundarySearch bytes.
  bool FindChunkBoundary(size_t* kept_back) const;

  bool lost() const { return lost_; }
  size_t output_count() const { return output_count_; }
  static size_t UnitSize(int code_page);

 private:
  std::string target_;
  std::string source_encoding_;
  const void* source_;
  size_t source_length_;
  size_t output_count_ = 0;
  bool lost_ = false;
};
