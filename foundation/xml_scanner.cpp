/*
 * Splits markup into tokens without copying it: results are byte offsets into the text.
 * Scanner::Next looks at the first characters after a position, picks the kind of token and leaves
 * the search for its end to helpers. Bad or unfinished markup becomes an error token that still
 * has an end, so a caller can go on from token.end. AttributeScanner walks the inside of one tag,
 * with Read cutting it into items and Next pairing names with values; FindAttribute runs it until
 * a name matches.
 */
#include "foundation/xml_scanner.h"

#include <cstring>

#include "platform/code_page.h"

namespace xml {

namespace {

bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x61;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Characters that may follow the first one of a name.
bool IsNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '.' || c == '-' || u >= 0x80;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Scanner::Scanner(const char* text, size_t length)
    : text_(text),
      length_(text ? length : 0),
      single_byte_(platform::IsAnsiSingleByte() || platform::GetAnsiCodePage() == platform::kUtf8CodePage) {}

// UTF-8 steps by one byte here too: the bytes of its longer characters are all 0x80 or above and
// so match no ASCII delimiter. On double-byte pages CharLength decides.
size_t Scanner::Step(size_t pos) const {
  if (single_byte_ || static_cast<unsigned char>(text_[pos]) < 0x80) return 1;
  return platform::CharLength(text_ + pos, length_ - pos);
}

size_t Scanner::Find(size_t pos, char c) const {
  if (pos >= length_) return length_;
  if (single_byte_) {
    const void* hit = memchr(text_ + pos, c, length_ - pos);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_) : length_;
  }
  while (pos < length_ && text_[pos] != c) pos += Step(pos);
  return pos;
}

size_t Scanner::FindTerminator(size_t pos, const char* terminator, size_t n) const {
  size_t from = pos;
  for (;;) {
    size_t gt = Find(pos, '>');
    if (gt >= length_) return 0;
    // The whole terminator must lie at or after the start of the search. For a comment at 0 that
    // start is 4, so a ">" at 4 gives 5 < 7 and cannot close it with the dashes of the opening;
    // after two more dashes the ">" is at 6 and 7 is returned.
    if (gt + 1 >= from + n && memcmp(text_ + gt + 1 - n, terminator, n) == 0) return gt + 1;
    pos = gt + 1;
  }
}

void Scanner::Error(size_t pos, size_t from, const char* keyword, Token* token) const {
  // A syntax error runs to the next ">" or stops before the next "<".
  size_t i = from;
  while (i < length_ && text_[i] != '>' && text_[i] != '<') i += Step(i);
  if (i < length_ && text_[i] == '>') ++i;
  // Keeps the token at least one byte long, so that continuing from token.end moves forward.
  if (i <= pos) i = pos + 1 <= length_ ? pos + 1 : length_;
  token->type = kTokenError;
  token->start = pos;
  token->end = i;
  token->error = keyword;
}

// The token takes all the text left. Streamed reading relies on that end to see that more input
// may complete the tag.
void Scanner::Unterminated(size_t pos, const char* type, Token* token) const {
  token->type = kTokenError;
  token->start = pos;
  token->end = length_;
  token->error = "unterminated_tag_syntax";
  token->error_type = type;
}

// A state machine finds the ">" that ends the tag. One inside a quoted value is passed over; one
// in an unquoted value, or straight after "=", ends it. Quotes open a value only after "=". When
// the text runs out first, *complete is false and *empty is not set.
size_t Scanner::ScanStartTag(size_t name_end, bool* empty, bool* complete) const {
  enum { kNormal, kAfterEquals, kQuoted, kUnquoted } state = kNormal;
  char quote = 0;
  char previous = 0;
  bool slash_in_value = false;
  size_t i = name_end;
  while (i < length_) {
    char c = text_[i];
    switch (state) {
      case kNormal:
        if (c == '>') goto done;
        if (c == '=' && previous != '=') state = kAfterEquals;
        break;
      case kAfterEquals:
        if (c == '>') goto done;
        if (IsQuote(c)) {
          state = kQuoted;
          quote = c;
        } else if (!IsSpace(c)) {
          state = kUnquoted;
        }
        break;
      case kQuoted:
        if (c == quote) state = kNormal;
        break;
      case kUnquoted:
        if (c == '>') goto done;
        if (IsSpace(c)) state = kNormal;
        break;
    }
    if (c == '/') slash_in_value = state == kUnquoted;
    previous = c;
    i += Step(i);
  }
  *complete = false;
  return length_;
done:
  *complete = true;
  // "/>" closes an empty element unless the slash belongs to an unquoted
  // value; a slash after white space or a quote, or right after the name,
  // always does.
  *empty = false;
  if (i > name_end && text_[i - 1] == '/') {
    size_t slash = i - 1;
    // With b=c/ the slash is part of the value and the tag is not empty. With b= / it also begins
    // a value, but the space before it decides and the tag is empty.
    char before = slash > 0 ? text_[slash - 1] : 0;
    *empty = slash == name_end || IsSpace(before) || IsQuote(before) || !slash_in_value;
  }
  return i + 1;
}

size_t Scanner::NameEnd(size_t pos, size_t end) const {
  if (pos >= end || !IsNameStart(text_[pos])) return pos;
  size_t i = pos + Step(pos);
  while (i < end && IsNameChar(text_[i])) i += Step(i);
  return i;
}

size_t Scanner::FindStray(size_t pos, size_t name_end, size_t end) const {
  // The name itself: "<x=\"1\" a>" has no name, only an attribute.
  size_t i = pos + 1 + Step(pos + 1);
  while (i < name_end && IsNameChar(text_[i])) i += Step(i);
  if (i < name_end) return i;
  // The tag is complete, so gt holds its ">". It serves as a sentinel: skip_space stops there at
  // the latest, and the byte is neither "=" nor a quote, so the reads of text_[i] after it need no
  // bounds check.
  const size_t gt = end - 1;
  auto skip_space = [&](size_t j) {
    while (j < gt && IsSpace(text_[j])) ++j;
    return j;
  };
  for (;;) {
    // After the name or a value: the end, or white space and more.
    if (i == gt) return 0;
    if (text_[i] == '/') return i + 1 == gt ? 0 : i;
    // A name or value must be followed by white space: in b="1"c the offset of c is returned.
    if (!IsSpace(text_[i])) return i;
    i = skip_space(i);
    if (i == gt) return 0;
    if (text_[i] == '/') return i + 1 == gt ? 0 : i;
    // name S? "=" S? quoted value
    size_t name = i;
    size_t after_name = NameEnd(i, gt);
    if (after_name == i) return i;
    i = skip_space(after_name);
    // A name without a value is a stray word.
    if (text_[i] != '=') return name;
    i = skip_space(i + 1);
    if (!IsQuote(text_[i])) return i;
    char quote = text_[i];
    i += 1;
    while (i < gt && text_[i] != quote) i += Step(i);
    if (i >= gt) return i;
    ++i;
  }
}

// Ends at the first ">" that belongs to no nested markup. Brackets are not counted: each "<" of
// the internal subset is followed to its own ">" and passed whole, which leaves the ">" after "]"
// to close the token. Errors inside the subset are reported as one token from pos.
void Scanner::Doctype(size_t pos, Token* token) const {
  size_t i = pos + 3;
  while (i < length_) {
    char c = text_[i];
    if (c == '>') {
      token->type = kTokenDoctype;
      token->start = pos;
      token->end = i + 1;
      return;
    }
    if (c != '<') {
      i += Step(i);
      continue;
    }
    // Nested markup of the internal subset.
    if (i + 1 >= length_) return Unterminated(pos, "document_type", token);
    char c1 = text_[i + 1];
    if (c1 == '!') {
      if (i + 2 >= length_) return Unterminated(pos, "document_type", token);
      char c2 = text_[i + 2];
      if (c2 == '-') {
        if (i + 3 >= length_) return Unterminated(pos, "document_type", token);
        if (text_[i + 3] != '-') return Error(pos, i + 1, "doctype_tag_syntax", token);
        size_t end = FindTerminator(i + 4, "-->", 3);
        if (!end) return Unterminated(pos, "document_type", token);
        i = end;
        continue;
      }
      if (c2 != 'E' && c2 != 'A' && c2 != 'N') return Error(pos, i + 1, "doctype_tag_syntax", token);
      // A markup declaration: quotes have force inside it.
      size_t j = i + 2;
      while (j < length_ && text_[j] != '>') {
        if (IsQuote(text_[j])) {
          // A ">" in a quoted value, such as "a>b", must not end the declaration, so the search
          // jumps behind the closing quote.
          size_t close = Find(j + 1, text_[j]);
          if (close >= length_) return Unterminated(pos, "document_type", token);
          j = close + 1;
          continue;
        }
        j += Step(j);
      }
      if (j >= length_) return Unterminated(pos, "document_type", token);
      i = j + 1;
      continue;
    }
    if (c1 == '?') {
      size_t end = FindTerminator(i + 2, "?>", 2);
      if (!end) return Unterminated(pos, "document_type", token);
      i = end;
      continue;
    }
    if (IsNameStart(c1)) {
      size_t end = Find(i + 1, '>');
      if (end >= length_) return Unterminated(pos, "document_type", token);
      i = end + 1;
      continue;
    }
    return Error(pos, i + 1, "doctype_tag_syntax", token);
  }
  Unterminated(pos, "document_type", token);
}

// Nothing is kept between calls: to walk a text, pass token.end as the next pos. At or past the
// end the type stays kTokenEnd, with both offsets at length_.
void Scanner::Next(size_t pos, Token* token) const {
  *token = Token();
  if (pos >= length_) {
    token->start = token->end = length_;
    return;
  }
  token->start = pos;
  if (text_[pos] != '<') {
    bool white = true;
    size_t i = pos;
    while (i < length_) {
      char c = text_[i];
      if (c == '<') break;
      if (white && !IsSpace(c)) {
        white = false;
        if (single_byte_) {
          // The rest of a text token: up to "<" or through ">".
          size_t stop = i == pos ? i + 1 : i;
          while (stop < length_ && text_[stop] != '<' && text_[stop] != '>') ++stop;
          if (stop < length_ && text_[stop] == '>') ++stop;
          i = stop;
          break;
        }
      }
      if (c == '>' && i != pos) {
        ++i;
        break;
      }
      i += Step(i);
    }
    token->type = white ? kTokenWhiteSpace : kTokenText;
    token->end = i;
    return;
  }
  if (pos + 1 >= length_) return Unterminated(pos, "tag", token);
  char c1 = text_[pos + 1];
  if (IsNameStart(c1)) {
    // The name runs up to white space, "/" or ">", so in x="1" it takes in the "=" and the value;
    // FindStray reports that case.
    size_t name_end = pos + 1;
    while (name_end < length_) {
      char c = text_[name_end];
      if (IsSpace(c) || c == '/' || c == '>') break;
      name_end += Step(name_end);
    }
    bool empty = false, complete = false;
    size_t end = ScanStartTag(name_end, &empty, &complete);
    if (!complete) return Unterminated(pos, "start_tag", token);
    token->type = kTokenElement;
    token->end = end;
    token->name_start = pos + 1;
    token->name_length = name_end - pos - 1;
    token->empty = empty;
    token->stray = FindStray(pos, name_end, end);
    return;
  }
  if (c1 == '/') {
    size_t name_end = pos + 2;
    while (name_end < length_) {
      char c = text_[name_end];
      if (IsSpace(c) || c == '/' || c == '>') break;
      name_end += Step(name_end);
    }
    size_t gt = Find(name_end, '>');
    if (gt >= length_) return Unterminated(pos, "end_tag", token);
    token->type = kTokenEndTag;
    token->end = gt + 1;
    token->name_start = pos + 2;
    token->name_length = name_end - pos - 2;
    return;
  }
  if (c1 == '?') {
    size_t name_end = pos + 2;
    while (name_end < length_) {
      char c = text_[name_end];
      if (IsSpace(c) || c == '/' || c == '>' || c == '?') break;
      name_end += Step(name_end);
    }
    size_t end = FindTerminator(pos + 2, "?>", 2);
    if (!end) return Unterminated(pos, "processing_instruction", token);
    token->type = kTokenProcessingInstruction;
    token->end = end;
    token->name_start = pos + 2;
    token->name_length = name_end - pos - 2;
    return;
  }
  if (c1 == '!') {
    if (pos + 2 >= length_) return Unterminated(pos, "tag", token);
    char c2 = text_[pos + 2];
    if (c2 == '-') {
      if (pos + 3 >= length_) return Unterminated(pos, "tag", token);
      if (text_[pos + 3] != '-') return Error(pos, pos + 1, "comment_tag_syntax", token);
      size_t end = FindTerminator(pos + 4, "-->", 3);
      if (!end) return Unterminated(pos, "comment", token);
      token->type = kTokenComment;
      token->end = end;
      return;
    }
    if (c2 == '[') {
      if (pos + 3 >= length_) return Unterminated(pos, "tag", token);
      if (text_[pos + 3] != 'C') return Error(pos, pos + 1, "cdata_section_syntax", token);
      size_t end = FindTerminator(pos + 4, "]]>", 3);
      if (!end) return Unterminated(pos, "cdata_section", token);
      token->type = kTokenCdata;
      token->end = end;
      return;
    }
    if (c2 == 'D') return Doctype(pos, token);
    return Error(pos, pos + 1, "exclamation_tag_syntax", token);
  }
  Error(pos, pos + 1, "first_tag_syntax", token);
}

bool NamesEqual(const char* a, size_t a_length, const char* b, size_t b_length, bool ignore_case) {
  if (a_length != b_length) return false;
  if (!ignore_case) return memcmp(a, b, a_length) == 0;
  for (size_t i = 0; i < a_length; ++i) {
    // Once a byte above 0x7F matches, case is no longer folded: 41 E9 42 and 61 E9 62 agree on the
    // first letter and on E9, but then 42 and 62 are compared as bytes and differ.
    if (static_cast<unsigned char>(a[i]) > 0x7F && a[i] == b[i]) return memcmp(a + i, b + i, a_length - i) == 0;
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

size_t TagNameLength(const Scanner& scanner, size_t pos, size_t end) {
  const char* t = scanner.text();
  size_t i = pos;
  while (i < end) {
    char c = t[i];
    if (IsSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!' || IsQuote(c) ||
        c == ';')
      break;
    i += scanner.Step(i);
  }
  return (i > end ? end : i) - pos;
}

AttributeScanner::AttributeScanner(const Scanner& scanner, size_t begin, size_t end)
    : scanner_(scanner), pos_(begin), end_(end < scanner.length() ? end : scanner.length()), last_end_(begin) {}

// Takes the next item: a quoted string, a run of other characters, or one delimiter by itself, and
// moves pos_ past it. False means that only white space was left.
bool AttributeScanner::Read(bool after_equals, Item* item) {
  const char* t = scanner_.text();
  while (pos_ < end_ && IsSpace(t[pos_])) ++pos_;
  if (pos_ >= end_) return false;
  size_t start = pos_;
  char c = t[pos_];
  if (IsQuote(c)) {
    size_t i = pos_ + 1;
    while (i < end_ && t[i] != c) i += scanner_.Step(i);
    size_t close = i < end_ ? i : end_;
    *item = {start + 1, close, start, i < end_ ? i + 1 : end_, true};
    pos_ = item->outer_end;
    return true;
  }
  size_t i = pos_;
  while (i < end_) {
    char d = t[i];
    if (IsSpace(d) || d == '>') break;
    // These end a name, but within an unquoted value they are plain characters: b=x/y=z gives the
    // single value x/y=z.
    if (!after_equals && (d == '=' || d == '/' || d == '?')) break;
    i += scanner_.Step(i);
  }
  if (i > end_) i = end_;
  // A delimiter stopped the loop before it moved. It becomes an item of its own, or pos_ would
  // stand still.
  if (i == pos_) i = pos_ + scanner_.Step(pos_);  // the single character at hand
  if (i > end_) i = end_;
  *item = {start, i, start, i, false};
  pos_ = i;
  return true;
}

// One item of lookahead decides whether a name has a value. In b c="1" the item after b is c and
// not "=", so it is kept in pending_, b is returned without a value, and the next call starts with
// c. The first call also consumes the tag name; after one false, later calls return false too.
bool AttributeScanner::Next(Attribute* attribute) {
  const char* t = scanner_.text();
  if (done_) return false;
  Item item;
  if (!started_) {
    started_ = true;
    // The tag or target name.
    if (!Read(false, &item)) {
      done_ = true;
      return false;
    }
    last_end_ = item.outer_end;
  }
  for (;;) {
    if (have_pending_) {
      item = pending_;
      have_pending_ = false;
    } else if (!Read(false, &item)) {
      done_ = true;
      return false;
    }
    if (item.quoted) {
      last_end_ = item.outer_end;
      continue;  // a quoted token that is no value
    }
    size_t n = item.end - item.start;
    char c = t[item.start];
    // An unquoted "/", ">" or "?" standing alone ends the list for good, even when more text
    // follows before end_.
    if (n == 1 && (c == '/' || c == '>' || c == '?')) {
      done_ = true;
      return false;
    }
    if (n == 1 && c == '=') continue;
    // An attribute name; an "=" makes the next token its value.
    *attribute = Attribute();
    attribute->previous_end = last_end_;
    attribute->name_start = item.start;
    attribute->name_length = n;
    last_end_ = item.end;
    size_t save = pos_;
    Item eq;
    if (Read(false, &eq)) {
      if (!eq.quoted && eq.end - eq.start == 1 && t[eq.start] == '=') {
        Item value;
        attribute->has_value = true;
        if (Read(true, &value)) {
          attribute->value_start = value.start;
          attribute->value_length = value.end - value.start;
          attribute->token_start = value.outer_start;
          attribute->token_end = value.outer_end;
        } else {
          attribute->value_start = attribute->token_start = attribute->token_end = end_;
          attribute->value_length = 0;
        }
        last_end_ = attribute->token_end;
      } else {
        pending_ = eq;
        have_pending_ = true;
        (void)save;
      }
    }
    if (!attribute->has_value) {
      // A bare name serves as its own value: checked yields the value "checked", with has_value
      // false and the token offsets left at 0.
      attribute->value_start = attribute->name_start;
      attribute->value_length = attribute->name_length;
    }
    return true;
  }
}

bool FindAttribute(const Scanner& scanner, size_t begin, size_t end, const char* name, size_t name_length,
                   bool ignore_case, Attribute* found) {
  AttributeScanner attributes(scanner, begin, end);
  Attribute a;
  // The first match wins when a name is repeated; *found is untouched when there is none.
  while (attributes.Next(&a)) {
    if (NamesEqual(scanner.text() + a.name_start, a.name_length, name, name_length, ignore_case)) {
      *found = a;
      return true;
    }
  }
  return false;
}

}  // namespace xml
