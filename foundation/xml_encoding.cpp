// Encodings of the XML document: encoding names to code pages (through the
// alias table, platform/encoding_names.h), the UTF-8 and UTF-16 conversions,
// and the encoding a text declares.
#include <cstring>
#include <vector>

#include "foundation/xml_document.h"
#include "foundation/xml_scanner.h"
#include "foundation/xml_text_converter.h"
#include "foundation/xml_utf.h"
#include "platform/code_page.h"
#include "platform/encoding_names.h"

int CXmlDocument::GetCodePage(const char* name) {
  // Code 0 stands for "no name given"; IsConversionNeeded replaces it with the ANSI code page.
  if (!name || !*name) return 0;
  // Only the first six characters count, in exact case, so "UTF-32LE" and "UTF-32BE" land here as
  // well.
  if (strncmp(name, "UTF-32", 6) == 0) return CXmlTextConverter::kUtf32CodePage;
  return platform::CodePageOfEncodingName(name);
}

bool CXmlDocument::IsConversionNeeded(const char* from, const char* to) {
  int a = GetCodePage(from);
  int b = GetCodePage(to);
  // A negative code on either side means no conversion, and has to be sorted out before the zero
  // tests below.
  if (a < 0 || b < 0) return false;
  if (a != 0 && b != 0) return a != b;
  int ansi = static_cast<int>(platform::GetAnsiCodePage());
  // With an ANSI code page of 1252, an empty name against one that maps to 1252 compares equal, so
  // nothing needs converting.
  return (a ? a : ansi) != (b ? b : ansi);
}

std::string CXmlDocument::Utf8ToAnsi(const char* text, bool* lost) {
  if (lost) *lost = false;
  if (!text || !*text) return std::string();
  CXmlTextConverter converter("UTF-8", text, strlen(text));
  // The call without a buffer only measures; the second one writes, and the string is then cut to
  // what that call reports.
  size_t n = converter.Convert(nullptr, 0, "");
  std::string out(n, '\0');
  n = converter.Convert(n ? &out[0] : nullptr, n, "");
  out.resize(n);
  // Read after the writing pass, so that it covers the finished conversion.
  if (lost) *lost = converter.lost();
  return out;
}

std::string CXmlDocument::AnsiToUtf8(const char* text) {
  if (!text || !*text) return std::string();
  CXmlTextConverter converter("", text, strlen(text));
  // Same measure, fill and trim sequence as in Utf8ToAnsi, but without a report of lost
  // characters.
  size_t n = converter.Convert(nullptr, 0, "UTF-8");
  std::string out(n, '\0');
  n = converter.Convert(n ? &out[0] : nullptr, n, "UTF-8");
  out.resize(n);
  return out;
}

size_t CXmlDocument::Utf16ToUtf8(char* out, const char16_t* text, size_t size) {
  if (!text) {
    if (out && size) out[0] = 0;
    return 0;
  }
  size_t n = 0;
  while (text[n]) ++n;
  size_t written = 0;
  for (size_t i = 0; i < n;) {
    char bytes[4];
    // NextUtf16 moves i past the units it takes, which is why the loop has no increment of its
    // own.
    size_t k = xml::EncodeUtf8(xml::NextUtf16(text, n, &i), bytes);
    if (out) {
      // A sequence goes in whole or not at all: with 3 of 4 bytes used, a two-byte character ends
      // the loop.
      if (written + k > size) break;
      memcpy(out + written, bytes, k);
    }
    written += k;
  }
  // The terminator is written only if a byte is left, and is not part of the result. Without a
  // buffer the result is the full length needed, again without the terminator.
  if (out && written < size) out[written] = 0;
  return written;
}

size_t CXmlDocument::Utf8ToUtf16(char16_t* out, const char* bytes, size_t length, size_t capacity) {
  if (!bytes) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
  size_t units = 0;
  size_t i = 0;
  // A zero byte ends the input even before length is reached.
  while (i < length && p[i]) {
    int32_t cp;
    size_t k = xml::DecodeUtf8(p + i, length - i, &cp);
    char16_t u[2];
    // A malformed sequence becomes one "?" and the loop goes on after the k bytes it took up.
    size_t m = xml::Utf16Units(cp < 0 ? '?' : static_cast<uint32_t>(cp), u);
    if (out) {
      // Checking m units at once keeps a surrogate pair from being split at the end of the buffer.
      if (units + m > capacity) break;  // never past the buffer
      for (size_t j = 0; j < m; ++j) out[units + j] = u[j];
    }
    units += m;
    i += k;
  }
  // The result changes meaning with out: units needed when it is null, otherwise bytes consumed,
  // from which a caller can continue. For the two bytes C3 A9 that is 1 without a buffer and 2
  // with one.
  if (!out) return units;
  if (units < capacity) out[units] = 0;
  return i;
}

bool CXmlDocument::CheckUtf8(const char* bytes, size_t length, size_t* above_7f, bool* cut_short) {
  if (above_7f) *above_7f = 0;
  if (cut_short) *cut_short = false;
  if (!bytes) return true;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length && p[i];) {
    int32_t cp;
    size_t k = xml::DecodeUtf8(p + i, length - i, &cp);
    if (cp < 0) {
      // Cut short: every byte to the end belonged to the sequence and it
      // asked for more.
      if (cut_short && i + k >= length && p[i] >= 0xC0 && p[i] < 0xF8) *cut_short = true;
      return false;
    }
    // Counts characters, not bytes. When the check fails, the count covers the characters before
    // the bad sequence.
    if (cp > 0x7F && above_7f) ++*above_7f;
    i += k;
  }
  return true;
}

namespace {

bool TokenNameIs(const xml::Scanner& s, const xml::Token& t, const char* name) {
  return xml::NamesEqual(s.text() + t.name_start, t.name_length, name, strlen(name), true);
}

std::string AttributeValue(const xml::Scanner& s, size_t begin, size_t end, const char* name, bool* found) {
  xml::Attribute a;
  *found = xml::FindAttribute(s, begin, end, name, strlen(name), true, &a);
  // An absent attribute and an empty one both give an empty string; found tells them apart.
  return *found ? std::string(s.text() + a.value_start, a.value_length) : std::string();
}

bool IsCharsetDelimiter(char c) {
  return xml::IsSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!' ||
         c == '"' || c == '\'' || c == ';';
}

// The charset named in a Content-Type value.
std::string CharsetOf(const std::string& content) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < content.size();) {
    if (xml::IsSpace(content[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    // A delimiter becomes a token of its own. "text/html; charset=utf-8" splits into text, /,
    // html, ;, charset, = and utf-8, and the last is returned. Spaces separate tokens but are
    // dropped, so "charset = utf-8" works too.
    if (IsCharsetDelimiter(content[i])) {
      j = i + 1;
    } else {
      while (j < content.size() && !IsCharsetDelimiter(content[j])) ++j;
    }
    tokens.push_back(content.substr(i, j - i));
    i = j;
  }
  // Written as k + 2 because size() - 2 would wrap around with fewer than two tokens.
  for (size_t k = 0; k + 2 < tokens.size(); ++k) {
    if (xml::NamesEqual(tokens[k].data(), tokens[k].size(), "charset", 7, true) && tokens[k + 1] == "=")
      return tokens[k + 2];
  }
  return std::string();
}

}  // namespace

std::string CXmlDocument::GetDeclaredEncoding(const std::string& text) {
  xml::Scanner s(text.data(), text.size());
  xml::Token t;
  bool in_html = false;
  for (size_t pos = 0;;) {
    s.Next(pos, &t);
    if (t.type == xml::kTokenEnd || t.type == xml::kTokenError) return std::string();
    // A token that does not move the position forward would keep this loop running forever.
    if (t.end <= pos) return std::string();
    pos = t.end;
    if (t.type == xml::kTokenProcessingInstruction) {
      // An xml declaration counts only at offset 0. Its answer is final: without an encoding
      // attribute the result is empty and no meta element is looked at.
      if (t.start == 0 && TokenNameIs(s, t, "xml")) {
        bool found;
        // The offsets strip "<?" and "?>" from the searched range.
        return AttributeValue(s, t.start + 2, t.end - 2, "encoding", &found);
      }
      continue;
    }
    if (t.type == xml::kTokenEndTag) {
      // Meta elements count only up to the end of the head.
      if (in_html && TokenNameIs(s, t, "head")) return std::string();
      continue;
    }
    if (t.type != xml::kTokenElement) continue;
    if (!in_html) {
      // If the first element is not html, the search is over, so other documents are not scanned
      // to their end.
      if (!TokenNameIs(s, t, "html")) return std::string();
      in_html = true;
      continue;
    }
    if (!TokenNameIs(s, t, "meta")) continue;
    bool has_equiv, has_content;
    std::string equiv = AttributeValue(s, t.start + 1, t.end - 1, "http-equiv", &has_equiv);
    std::string content = AttributeValue(s, t.start + 1, t.end - 1, "content", &has_content);
    if (has_equiv && has_content && xml::NamesEqual(equiv.data(), equiv.size(), "Content-Type", 12, true)) {
      std::string charset = CharsetOf(content);
      // A Content-Type without a charset does not end the search; a later meta element may still
      // name one.
      if (!charset.empty()) return charset;
    }
  }
}
