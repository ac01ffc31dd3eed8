/*
 * Converts library objects to JSON text in a caller's buffer and back, with a CParameters set as
 * the step between. Writing fills the set from the object and prints it; reading parses the text
 * into a set and then copies that into the object. Refused conversions and replaced characters are
 * reported through the SDK trace.
 */
#include "sdk/handles/object_json.h"

#include <cstring>
#include <string>

#include "foundation/parameters.h"
#include "foundation/rk_object.h"
#include "foundation/trace.h"
#include "platform/code_page.h"

namespace {
// The objects' texts are in the ANSI code page.
constexpr uint32_t kObjectTexts = 0;
}  // namespace

bool ObjectToJson(CRKObject& object, int64_t id, uint64_t mask, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return false;
  CParameters parameters(object.GetTypeName(), mask);
  WriteObjectParameters(parameters, object);
  std::string text;
  bool replaced = false;
  if (!parameters.ToJson(text, kObjectTexts, &replaced)) {
    LogSdk("[SDK] The %s could not be written as JSON text.\n", object.GetTypeName());
    return false;
  }
  // Clearing waits until the conversion has succeeded, and the zeros supply the terminator that
  // the copy below leaves out.
  memset(buffer, 0, size);
  // Equal sizes are refused as well, because the terminator needs a byte: a text of 10 bytes needs
  // a size of at least 11.
  if (text.size() >= size) {
    LogSdk("[SDK] The JSON text of %zu bytes does not fit the buffer of %u bytes.\n", text.size() + 1, size);
    return false;
  }
  memcpy(buffer, text.data(), text.size());
  if (replaced)
    LogSdk("[SDK] The %s %lld has texts that are not valid in code page %u; U+FFFD stands in their place.\n",
           object.GetTypeName(), static_cast<long long>(id), platform::GetAnsiCodePage());
  return true;
}

bool ObjectFromJson(CRKObject& object, const char* text, size_t length) {
  if (!text) return false;
  // Parsed apart first: a text that fails leaves the object as it was.
  CParameters parameters;
  bool lost = false;
  if (!parameters.FromJson(text, length, kObjectTexts, &lost)) {
    LogSdk("[SDK] The JSON text of %zu bytes could not be read.\n", length);
    return false;
  }
  if (lost) LogSdk("[SDK] Characters of the JSON text that the ANSI code page lacks were read as '?'.\n");
  ReadObjectParameters(parameters, object);
  return true;
}
