// Objects to and from JSON text for the exported functions, written once:
// the object's parameter form under the kind's field mask, as one JSON
// object in the caller's buffer, and a JSON text read into an editable copy.
//
// Stateless; application thread (the objects belong to the containers).
#pragma once

#include <cstddef>
#include <cstdint>

class CRKObject;

// Writes the object's keys of the mask as JSON text into the buffer. False,
// with a trace line, when the text with its terminator does not fit (the
// buffer then holds an empty text when size is above 0); false for a NULL
// buffer or a size of 0.
bool ObjectToJson(CRKObject& object, uint64_t mask, char* buffer, uint32_t size);
// Reads the text into the object: every key present, whatever the mask.
// False, with the object untouched, for a NULL text or one that does not
// parse as a JSON object.
bool ObjectFromJson(CRKObject& object, const char* text, size_t length);
