// The calls of yajl's version 1 interface that the parameter set's JSON form
// is written against, over the installed yajl 2: the callback parser
// (allocated with its configuration: comments allowed, UTF-8 checking of
// strings) and the generator (allocated with its configuration: no
// beautification, no indent text). The callback table is yajl's own; lengths
// are size_t as in version 2.
//
// The parser holds the text to JSON where yajl 2 is lenient, while the text
// streams past (pieces may be parsed one after the other):
//   - with UTF-8 checking, strings (member names too) must be well-formed
//     UTF-8: yajl 2's own check lets overlong forms, encoded surrogates and
//     code points past U+10FFFF through; and a \u escape of a surrogate must
//     be a high one directly followed by the escape of a low one (yajl 2
//     makes a lone high surrogate "?", a lone low one the bytes of an
//     encoded surrogate, and a high one followed by any other escape a
//     wrong character);
//   - whitespace between tokens is JSON's four (space, tab, line feed,
//     carriage return): yajl 2 also takes vertical tab and form feed;
//   - nothing but whitespace and comments follows the text's one value, and
//     the text does not end inside a string or a block comment: yajl 2
//     takes a trailing string that the text's end cuts short ([1]"x) and a
//     block comment left open at the end.
// Comments, when allowed, may hold any bytes.
//
// Differences from version 1 that callers see: Parse never reports
// insufficient data (an incomplete text fails in ParseComplete instead), and
// text after the first complete value is an error.
//
// A parser or generator belongs to one thread at a time.
#pragma once

#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

#include <cstddef>

namespace yajl1 {

struct ParserConfig {
  unsigned int allow_comments;
  unsigned int check_utf8;
};

struct GenConfig {
  unsigned int beautify;
  const char* indent_string;
};

// A yajl parser with the checks above.
struct Parser;

// Null when the parser cannot be made.
Parser* Alloc(const yajl_callbacks* callbacks, const ParserConfig* config, void* context);
// yajl_status_error also for a fault of the checks above (and for every
// later piece and the completion): what comes before the fault is parsed,
// the rest is not.
yajl_status Parse(Parser* parser, const unsigned char* text, size_t length);
yajl_status ParseComplete(Parser* parser);
void Free(Parser* parser);

// Null when the generator cannot be made.
yajl_gen GenAlloc(const GenConfig* config);
yajl_gen_status GenMapOpen(yajl_gen generator);
yajl_gen_status GenMapClose(yajl_gen generator);
yajl_gen_status GenString(yajl_gen generator, const unsigned char* text, size_t length);
yajl_gen_status GenGetBuf(yajl_gen generator, const unsigned char** buffer, size_t* length);
void GenFree(yajl_gen generator);

}  // namespace yajl1
