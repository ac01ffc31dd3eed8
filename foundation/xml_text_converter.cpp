/*
 * Converts a text from one named encoding to another and tells how much of a chunk's end must wait
 * for the next chunk. Convert turns both names into code pages and picks a branch by the pair:
 * those touching UTF-32 decode and encode here through the xml helpers, the others call the
 * platform, with UTF-16 as the middle form. FindChunkBoundary reads the same source without
 * converting. Each Convert call resets the loss flag and the output count, so read them before the
 * next one.
 */
#include "foundation/xml_text_converter.h"

#include <cstring>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_utf.h"
#include "platform/code_page.h"

namespace {

// Pages for which the original platform cannot report lost characters.
bool LostFlagUnavailable(int code_page) {
  switch (code_page) {
    case 65000:
    case 65001:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
    case 54936: return true;
    // Both ends of the range belong to it.
    default: return code_page >= 57002 && code_page <= 57011;
  }
}

// Pages whose characters may span several bytes at a chunk boundary.
bool IsMultiByteForBoundary(int code_page) {
  static const int kPages[] = {874,   932,   936,   949,   950,   1361,  10001, 10002, 10003, 10008, 10021, 20000,
                               20001, 20002, 20003, 20004, 20833, 20932, 20936, 20949, 50220, 50221, 50222, 50225,
                               50227, 50930, 50931, 50933, 50935, 50937, 50939, 51932, 51936, 51949, 52936, 54936};
  for (int p : kPages)
    if (p == code_page) return true;
  return false;
}

// A name's code page. The ANSI code page (the empty name, and an unknown
// one) counts as the page it stands for, so that a UTF-8 ANSI page takes
// the UTF-8 roads below, as the name "UTF-8" does.
int PageOf(const std::string& name) {
  int cp = CXmlDocument::GetCodePage(name.c_str());
  // GetCodePage gives 0 for the empty name and -1 for an unknown one, so this one test catches
  // both.
  return cp <= 0 ? static_cast<int>(platform::GetAnsiCodePage()) : cp;
}

uint32_t PlatformPage(int cp) { return static_cast<uint32_t>(cp); }

// Copies a finished result into out when it fits.
template <typename Unit>
size_t Deliver(const std::vector<Unit>& units, void* out, size_t capacity) {
  // Capacity and result are in target units, not bytes. A result that is too long writes nothing,
  // so no partial text is left in out.
  if (!out) return units.size();
  if (units.size() > capacity) return 0;
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!units.empty()) memcpy(out, units.data(), units.size() * sizeof(Unit));
  return units.size();
}

size_t WideToTarget(const char16_t* units, size_t n, int target, void* out, size_t capacity, bool* lost) {
  bool replaced = false;
  size_t produced =
      platform::WideCharToMultiByte(PlatformPage(target), units, n, static_cast<char*>(out), capacity, &replaced);
  // Only raises the flag; clearing it is left to Convert.
  if (replaced && !LostFlagUnavailable(static_cast<int>(PlatformPage(target)))) *lost = true;
  return produced;
}

}  // namespace

// The encoding name is copied but the source is not, so its buffer must outlive the converter. A
// null source counts as empty whatever length is passed.
CXmlTextConverter::CXmlTextConverter(const char* source_encoding, const void* source, size_t source_length)
    : source_encoding_(source_encoding ? source_encoding : ""),
      source_(source),
      source_length_(source ? source_length : 0) {}

size_t CXmlTextConverter::UnitSize(int code_page) {
  if (code_page == kUtf32CodePage) return 4;
  if (code_page == kUtf16CodePage) return 2;
  return 1;
}

size_t CXmlTextConverter::Convert(void* out, size_t capacity, const char* target) {
  // The target stays set, so a counting call can name it and the writing call after it can leave
  // it out.
  if (target) target_ = target;
  lost_ = false;
  output_count_ = 0;
  int from = PageOf(source_encoding_);
  int to = PageOf(target_);
  size_t n = source_length_;
  size_t produced = 0;
  if (n == 0) return 0;
  // A UTF-32 source has only these two targets; with any other, produced stays 0.
  if (from == kUtf32CodePage) {
    const uint32_t* points = static_cast<const uint32_t*>(source_);
    if (to == kUtf8CodePage) {
      std::vector<char> bytes;
      bytes.reserve(n);
      char buf[4];
      for (size_t i = 0; i < n; ++i) {
        // Sizes add up per point: 0x41, 0xE9, 0x20AC, 0x1F3C1 and 0x110000 give 1+2+3+4+1 = 11
        // bytes, the last being "?".
        size_t k = xml::EncodeUtf8(points[i], buf);
        bytes.insert(bytes.end(), buf, buf + k);
      }
      produced = Deliver(bytes, out, capacity);
    } else if (to == kUtf16CodePage) {
      std::vector<char16_t> units;
      units.reserve(n);
      for (size_t i = 0; i < n; ++i) xml::AppendUtf16(points[i], &units);
      produced = Deliver(units, out, capacity);
    }
  } else if (from == kUtf16CodePage) {
    const char16_t* units = static_cast<const char16_t*>(source_);
    if (to == kUtf32CodePage) {
      std::vector<uint32_t> points;
      points.reserve(n);
      // NextUtf16 advances i itself, by two for a surrogate pair and otherwise by one.
      for (size_t i = 0; i < n;) points.push_back(xml::NextUtf16(units, n, &i));
      produced = Deliver(points, out, capacity);
    } else {
      // UTF-8 is among these targets too, so the platform encodes it.
      produced = WideToTarget(units, n, to, out, capacity, &lost_);
    }
  } else if (to == kUtf32CodePage) {
    if (from == kUtf8CodePage) {
      const uint8_t* bytes = static_cast<const uint8_t*>(source_);
      std::vector<uint32_t> points;
      points.reserve(n);
      for (size_t i = 0; i < n;) {
        int32_t cp;
        // At least one byte is taken even when invalid, so the loop ends: "a" followed by a lone
        // 0xC3 gives "a" and "?".
        i += xml::DecodeUtf8(bytes + i, n - i, &cp);
        points.push_back(cp < 0 ? '?' : static_cast<uint32_t>(cp));
      }
      produced = Deliver(points, out, capacity);
    }
  } else {
    const char* bytes = static_cast<const char*>(source_);
    if (to == kUtf16CodePage) {
      produced = platform::MultiByteToWideChar(PlatformPage(from), bytes, n, static_cast<char16_t*>(out), capacity);
    } else {
      // Through UTF-16, sized by a counting call so nothing is cut.
      size_t units = platform::MultiByteToWideChar(PlatformPage(from), bytes, n, nullptr, 0);
      // At least one unit, so the second call gets a real buffer and not the null, zero-capacity
      // form that counts.
      std::vector<char16_t> wide(units ? units : 1);
      units = platform::MultiByteToWideChar(PlatformPage(from), bytes, n, wide.data(), wide.size());
      // lost_ reflects this second step only.
      produced = WideToTarget(wide.data(), units, to, out, capacity, &lost_);
    }
  }
  output_count_ = produced;
  return produced;
}

bool CXmlTextConverter::FindChunkBoundary(size_t* kept_back) const {
  *kept_back = 0;
  int from = PageOf(source_encoding_);
  size_t n = source_length_;
  if (n == 0) return true;
  if (from == kUtf16CodePage) {
    // Only a high surrogate at the very end waits for its low half.
    char16_t last = static_cast<const char16_t*>(source_)[n - 1];
    // For 'a', 0xD83C one unit is kept back; for 'a', 0xDC00 none.
    if (last >= 0xD800 && last <= 0xDBFF) *kept_back = 1;
    return true;
  }
  const char* bytes = static_cast<const char*>(source_);
  // "ab" followed by 0xE2 0x82 keeps back 2 bytes, as that lead byte needs two continuation bytes
  // and has one.
  if (from == kUtf8CodePage) {
    *kept_back = xml::IncompleteUtf8Tail(reinterpret_cast<const uint8_t*>(bytes), n);
    return true;
  }
  // Each unit is a whole code point, so nothing can be split.
  if (from == kUtf32CodePage) return true;
  int page = static_cast<int>(PlatformPage(from));
  if (!IsMultiByteForBoundary(page)) return true;
  size_t tail = platform::IncompleteTailLength(static_cast<uint32_t>(page), bytes, n);
  // On failure *kept_back is still 0, so the return value must be checked.
  if (tail > kMaxBoundarySearch) return false;
  *kept_back = tail;
  return true;
}
