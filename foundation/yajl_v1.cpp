#include "foundation/yajl_v1.h"

namespace yajl1 {

yajl_handle Alloc(const yajl_callbacks* callbacks, const ParserConfig* config, void* context) {
  yajl_handle parser = yajl_alloc(callbacks, nullptr, context);
  if (!parser) return nullptr;
  unsigned int comments = config ? config->allow_comments : 0;
  unsigned int check = config ? config->check_utf8 : 1;
  // Version 2 validates strings unless told not to.
  if (!yajl_config(parser, yajl_allow_comments, comments ? 1 : 0) ||
      !yajl_config(parser, yajl_dont_validate_strings, check ? 0 : 1)) {
    yajl_free(parser);
    return nullptr;
  }
  return parser;
}

yajl_status Parse(yajl_handle parser, const unsigned char* text, size_t length) {
  return yajl_parse(parser, text, length);
}

yajl_status ParseComplete(yajl_handle parser) { return yajl_complete_parse(parser); }

void Free(yajl_handle parser) {
  if (parser) yajl_free(parser);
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
