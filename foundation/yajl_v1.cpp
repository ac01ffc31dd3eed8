#include "foundation/yajl_v1.h"

#include <cstdint>
#include <new>

#include "platform/utf8_check.h"

namespace yajl1 {

namespace {

// Follows the text byte by byte as JSON's lexer sees it (outside strings,
// inside strings and their escapes, inside comments, the nesting of arrays
// and objects) and finds what yajl 2 lets through (see the header). What
// yajl refuses anyway (a bad escape letter, a lone "/", a stray "]") may be
// taken either way here; a well-formed text is never refused.
class StrictText {
 public:
  explicit StrictText(bool check_strings) : check_strings_(check_strings) {}

  // The number of bytes taken before the first fault: length when none.
  size_t Feed(const unsigned char* text, size_t length) {
    if (failed_) return 0;
    size_t i = 0;
    while (i < length && !failed_) {
      // Plain bytes of a string need no look.
      if (state_ == kString && utf8_.AtBoundary()) {
        while (i < length && text[i] < 0x80 && text[i] != '"' && text[i] != '\\') ++i;
        if (i == length) break;
      }
      Step(text[i++]);
    }
    return failed_ ? i - 1 : length;
  }
  bool Failed() const { return failed_; }
  // The text may end here: not inside a string, a block comment or a "/"
  // that would begin one (yajl 2 takes those at the end).
  bool MayEnd() const { return !failed_ && (state_ == kBetween || state_ == kLineComment); }

 private:
  enum State : uint8_t {
    kBetween,  // between tokens, or inside a number or a literal
    kSlash,    // a "/" between tokens: a comment may start
    kLineComment,
    kBlockComment,
    kBlockStar,  // a "*" inside a block comment
    kString,
    kEscape,         // after a backslash in a string
    kHex,            // the four digits of a \u escape
    kWantBackslash,  // after the escape of a high surrogate
    kWantU,
  };

  static bool IsHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  static unsigned HexValue(unsigned char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
  }

  void Step(unsigned char c) {
    switch (state_) {
      case kBetween:
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
          EndScalar();
        } else if (c == '/') {
          EndScalar();
          state_ = kSlash;
        } else if (complete_ || c == '\v' || c == '\f') {
          failed_ = true;  // text after the value, or whitespace JSON lacks
        } else if (c == '"') {
          state_ = kString;
        } else if (c == '[' || c == '{') {
          ++depth_;
        } else if (c == ']' || c == '}') {
          if (depth_ == 0) {
            failed_ = true;
          } else if (--depth_ == 0) {
            complete_ = true;
          }
        } else if (depth_ == 0) {
          top_scalar_ = true;  // a number or a literal as the whole text
        }
        return;
      case kSlash:
        if (c == '/') {
          state_ = kLineComment;
        } else if (c == '*') {
          state_ = kBlockComment;
        } else {
          state_ = kBetween;
          Step(c);
        }
        return;
      case kLineComment:
        if (c == '\n') state_ = kBetween;
        return;
      case kBlockComment:
        if (c == '*') state_ = kBlockStar;
        return;
      case kBlockStar:
        if (c == '/') {
          state_ = kBetween;
        } else if (c != '*') {
          state_ = kBlockComment;
        }
        return;
      case kString:
        if (check_strings_ && (c >= 0x80 || !utf8_.AtBoundary())) {
          if (!utf8_.Feed(c)) failed_ = true;
        } else if (c == '"') {
          state_ = kBetween;
          if (depth_ == 0) complete_ = true;
        } else if (c == '\\') {
          state_ = kEscape;
        }
        return;
      case kEscape:
        if (c == 'u') {
          StartHex();
        } else {
          state_ = kString;
        }
        return;
      case kHex:
        if (!IsHex(c)) {
          failed_ = true;
          return;
        }
        unit_ = (unit_ << 4) | HexValue(c);
        if (++digits_ < 4) return;
        EndEscape();
        return;
      case kWantBackslash:
        if (c == '\\') {
          state_ = kWantU;
        } else {
          failed_ = true;
        }
        return;
      case kWantU:
        if (c == 'u') {
          StartHex();
        } else {
          failed_ = true;
        }
        return;
    }
  }

  void StartHex() {
    state_ = kHex;
    digits_ = 0;
    unit_ = 0;
  }

  // A number or literal that is the whole text ends at whitespace or a
  // comment.
  void EndScalar() {
    if (top_scalar_) complete_ = true;
    top_scalar_ = false;
  }

  void EndEscape() {
    state_ = kString;
    if (!check_strings_) return;
    bool high = unit_ >= 0xD800 && unit_ <= 0xDBFF;
    bool low = unit_ >= 0xDC00 && unit_ <= 0xDFFF;
    if (high_pending_) {
      high_pending_ = false;
      if (!low) failed_ = true;
    } else if (high) {
      high_pending_ = true;
      state_ = kWantBackslash;
    } else if (low) {
      failed_ = true;
    }
  }

  bool check_strings_;
  State state_ = kBetween;
  size_t depth_ = 0;         // open arrays and objects
  bool top_scalar_ = false;  // inside a number or literal at the top
  bool complete_ = false;    // the one value of the text has ended
  bool failed_ = false;
  bool high_pending_ = false;
  uint8_t digits_ = 0;
  unsigned unit_ = 0;
  platform::CUtf8Check utf8_;
};

}  // namespace

struct Parser {
  Parser(yajl_handle h, bool check_strings) : handle(h), strict(check_strings) {}
  yajl_handle handle;
  StrictText strict;
};

Parser* Alloc(const yajl_callbacks* callbacks, const ParserConfig* config, void* context) {
  yajl_handle handle = yajl_alloc(callbacks, nullptr, context);
  if (!handle) return nullptr;
  unsigned int comments = config ? config->allow_comments : 0;
  unsigned int check = config ? config->check_utf8 : 1;
  // Version 2 validates strings unless told not to.
  if (!yajl_config(handle, yajl_allow_comments, comments ? 1 : 0) ||
      !yajl_config(handle, yajl_dont_validate_strings, check ? 0 : 1)) {
    yajl_free(handle);
    return nullptr;
  }
  Parser* parser = new (std::nothrow) Parser(handle, check != 0);
  if (!parser) yajl_free(handle);
  return parser;
}

yajl_status Parse(Parser* parser, const unsigned char* text, size_t length) {
  size_t good = parser->strict.Feed(text, length);
  // What comes before a fault is parsed as yajl would, so that values read
  // before it stay as they would after any other error.
  yajl_status status = good > 0 ? yajl_parse(parser->handle, text, good) : yajl_status_ok;
  return good < length || parser->strict.Failed() ? yajl_status_error : status;
}

yajl_status ParseComplete(Parser* parser) {
  if (!parser->strict.MayEnd()) return yajl_status_error;
  return yajl_complete_parse(parser->handle);
}

void Free(Parser* parser) {
  if (!parser) return;
  yajl_free(parser->handle);
  delete parser;
}

yajl_gen GenAlloc(const GenConfig* config) {
  yajl_gen generator = yajl_gen_alloc(nullptr);
  if (!generator) return nullptr;
  bool beautify = config && config->beautify;
  bool ok = yajl_gen_config(generator, yajl_gen_beautify, beautify ? 1 : 0) != 0;
  if (ok && beautify && config->indent_string)
    ok = yajl_gen_config(generator, yajl_gen_indent_string, config->indent_string) != 0;
  if (!ok) {
    yajl_gen_free(generator);
    return nullptr;
  }
  return generator;
}

yajl_gen_status GenMapOpen(yajl_gen generator) { return yajl_gen_map_open(generator); }
yajl_gen_status GenMapClose(yajl_gen generator) { return yajl_gen_map_close(generator); }

yajl_gen_status GenString(yajl_gen generator, const unsigned char* text, size_t length) {
  return yajl_gen_string(generator, text, length);
}

yajl_gen_status GenGetBuf(yajl_gen generator, const unsigned char** buffer, size_t* length) {
  return yajl_gen_get_buf(generator, buffer, length);
}

void GenFree(yajl_gen generator) {
  if (generator) yajl_gen_free(generator);
}

}  // namespace yajl1
