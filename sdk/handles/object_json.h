// Objects to and from JSON text for the exported functions, written once:
// the object's parameter form under the kind's field mask, as one JSON
// object in the caller's buffer, and a JSON text read into an editable copy.
//
// The objects' texts are in the ANSI code page (platform/code_page.h), the
// JSON text is always UTF-8: on a UTF-8 page texts pass as they are, on any
// other page text bytes above 0x7F are converted when written and when
// read, so that what ObjectToJson writes reads back through ObjectFromJson
// and through any JSON reader. Bytes of a received text that are no
// character of the page (ill-formed UTF-8 on a UTF-8 page) are written as
// U+FFFD. The reader refuses what is not JSON with comments (parameters.h,
// yajl_v1.h).
//
// Stateless; application thread (the objects belong to the containers).
#pragma once

#include <cstddef>
#include <cstdint>

class CRKObject;

// Writes the object's keys of the mask as JSON text into the buffer, which is
// cleared over its size first. False, with a trace line, when the text with
// its terminator does not fit (the buffer then holds an empty text) or the
// object's texts do not convert (the buffer is then untouched); false for a
// NULL buffer or a size of 0. A text written with U+FFFD in place of bytes
// that are no character of the page gives one trace line naming the
// object's kind and its id, and the result stays true.
bool ObjectToJson(CRKObject& object, int64_t id, uint64_t mask, char* buffer, uint32_t size);
// Reads the text (length bytes, no terminator needed) into the object: every
// key present, whatever the mask. False, with a trace line and the object
// untouched, for a text that does not parse; false for a NULL text. A
// character the ANSI code page lacks becomes "?" (with a trace line).
bool ObjectFromJson(CRKObject& object, const char* text, size_t length);
