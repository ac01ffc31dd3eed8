// Small helpers for the fixed text fields of the appliance-manager records,
// shared by their binary and parameter forms. Stateless.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/parameters.h"
#include "foundation/text_field.h"

namespace am_text {

// The text of a field, up to its first zero byte and never past the field.
inline std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Writes the field's text under the key.
inline void Put(CParameters& parameters, const char* key, const char* field, size_t size) {
  parameters.SetString(key, Field(field, size));
}

// Reads the key's text, when it has one, into the field: zero-filled, cut
// on a character boundary to at most size - 1 bytes, up to its first zero.
inline void Take(const CParameters& parameters, const char* key, char* field, size_t size) {
  std::string text;
  if (parameters.GetString(key, text)) CopyTextToField(field, size, text.c_str());
}

}  // namespace am_text
