// The calls of yajl's version 1 interface that the parameter set's JSON form
// is written against, over the installed yajl 2: the callback parser
// (allocated with its configuration: comments allowed, UTF-8 checking of
// strings) and the generator (allocated with its configuration: no
// beautification, no indent text). The callback table is yajl's own; lengths
// are size_t as in version 2.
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

// Null when the parser cannot be made.
yajl_handle Alloc(const yajl_callbacks* callbacks, const ParserConfig* config, void* context);
yajl_status Parse(yajl_handle parser, const unsigned char* text, size_t length);
yajl_status ParseComplete(yajl_handle parser);
void Free(yajl_handle parser);

// Null when the generator cannot be made.
yajl_gen GenAlloc(const GenConfig* config);
yajl_gen_status GenMapOpen(yajl_gen generator);
yajl_gen_status GenMapClose(yajl_gen generator);
yajl_gen_status GenString(yajl_gen generator, const unsigned char* text, size_t length);
yajl_gen_status GenGetBuf(yajl_gen generator, const unsigned char** buffer, size_t* length);
void GenFree(yajl_gen generator);

}  // namespace yajl1
