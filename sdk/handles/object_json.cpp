#include "sdk/handles/object_json.h"

#include <cstring>
#include <string>

#include "foundation/parameters.h"
#include "foundation/rk_object.h"
#include "foundation/trace.h"

bool ObjectToJson(CRKObject& object, uint64_t mask, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return false;
  CParameters parameters("", mask);
  object.SerializeParameters(parameters, false);
  std::string text;
  if (!parameters.ToJson(text)) text.clear();
  if (text.size() >= size) {
    buffer[0] = '\0';
    LogSdk("[SDK] The JSON text of %zu bytes does not fit the buffer of %u bytes.\n", text.size() + 1, size);
    return false;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

bool ObjectFromJson(CRKObject& object, const char* text, size_t length) {
  if (!text) return false;
  // Parsed apart first: a text that fails leaves the object as it was.
  CParameters parameters;
  if (!parameters.FromJson(text, length)) return false;
  object.SerializeParameters(parameters, true);
  return true;
}
