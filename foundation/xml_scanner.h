// The markup scanner of the XML document: reads one token (character data,
// a tag, a comment, a processing instruction, a CDATA section, a document
// type declaration, or a syntax error) from a position of a text. It steps by
// whole characters of the ANSI code page, so the trail byte of a double-byte
// character is never taken for a delimiter, and it never reads past the
// length it is given. Also the attribute scanner of start tags and
// processing instructions, and name comparison.
//
// Stateless apart from the text it reads; any thread, one text at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xml {

// Token types are the node types of the document.
enum TokenType : int {
  kTokenEnd = 0,
  kTokenElement = 1,  // a start tag
  kTokenText = 2,
  kTokenWhiteSpace = 4,
  kTokenCdata = 8,
  kTokenProcessingInstruction = 16,
  kTokenComment = 32,
  kTokenDoctype = 64,
  kTokenEndTag = 128,
  kTokenError = 0x8000,
};

struct Token {
  int type = kTokenEnd;
  size_t start = 0;
  size_t end = 0;  // one past the last byte
  size_t name_start = 0;
  size_t name_length = 0;
  bool empty = false;  // a start tag closed by "/>"
  // A start tag that holds something other than its name, attributes
  // (name="value" or name='value') and its end: the offset of the first
  // byte that does not fit; 0 when everything does.
  size_t stray = 0;
  const char* error = nullptr;       // result keyword of a syntax error
  const char* error_type = nullptr;  // "type" of an unterminated token
};

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Scanner {
 public:
  Scanner(const char* text, size_t length);
  // The token that starts at pos.
  void Next(size_t pos, Token* token) const;
  // Bytes of the character at pos (at least 1 while pos < length).
  size_t Step(size_t pos) const;
  const char* text() const { return text_; }
  size_t length() const { return length_; }

 private:
  // Offset of the first character at or after pos that is c, or length_.
  size_t Find(size_t pos, char c) const;
  // One past the end of terminator (ending in ">") searched from pos, or 0.
  size_t FindTerminator(size_t pos, const char* terminator, size_t n) const;
  size_t ScanStartTag(size_t name_end, bool* empty, bool* complete) const;
  // The stray offset of a complete start tag [pos, end) (see Token).
  size_t FindStray(size_t pos, size_t name_end, size_t end) const;
  // One past the name that starts at pos (pos when none starts there).
  size_t NameEnd(size_t pos, size_t end) const;
  void Doctype(size_t pos, Token* token) const;
  void Error(size_t pos, size_t from, const char* keyword, Token* token) const;
  void Unterminated(size_t pos, const char* type, Token* token) const;

  const char* text_;
  size_t length_;
  // Every byte below 0x80 is a character of its own, so markup can be
  // found byte by byte: single-byte pages and UTF-8 (whose ASCII bytes are
  // never part of another character), not double-byte pages.
  bool single_byte_;
};

// Compares two names: bytes, or with ignore_case ASCII letters regardless of
// case up to the first matching byte above 0x7F, after which the rest must be
// equal.
bool NamesEqual(const char* a, size_t a_length, const char* b, size_t b_length, bool ignore_case);

// Length of a tag name (as read from a tag) starting at text: up to the next
// of white space, "<", ">", "=", "\", "/", "?", "!", quotes or ";".
size_t TagNameLength(const Scanner& scanner, size_t pos, size_t end);

// Attributes of one start tag or processing instruction.
struct Attribute {
  size_t name_start = 0, name_length = 0;
  bool has_value = false;
  size_t value_start = 0, value_length = 0;  // without quotes
  size_t token_start = 0, token_end = 0;     // the value as written, quotes included
  size_t previous_end = 0;                   // end of the token before the name
};

class AttributeScanner {
 public:
  // Scans [begin, end): begin is the byte after "<" (or after "<?").
  AttributeScanner(const Scanner& scanner, size_t begin, size_t end);
  // The next attribute; false past the last.
  bool Next(Attribute* attribute);
  // End of the last attribute (or of the tag name) seen.
  size_t last_end() const { return last_end_; }

 private:
  struct Item {
    size_t start, end;  // token bytes (without quotes when quoted)
    size_t outer_start, outer_end;
    bool quoted;
  };
  bool Read(bool after_equals, Item* item);
  const Scanner& scanner_;
  size_t pos_, end_;
  size_t last_end_;
  bool started_ = false;
  bool done_ = false;
  bool have_pending_ = false;
  Item pending_{};
};

// Finds an attribute by name in [begin, end) (see AttributeScanner).
bool FindAttribute(const Scanner& scanner, size_t begin, size_t end, const char* name, size_t name_length,
                   bool ignore_case, Attribute* found);

}  // namespace xml
