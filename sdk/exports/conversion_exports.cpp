// Exported text conversions: argument checks and forwarding only.
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/time_text.h"
#include "kestro_sdk.h"
#include "managers/decoder/transponder_code.h"

namespace {

// Hands a text made in a work area to the caller's buffer whole, or leaves
// the buffer empty when it does not fit.
char* Whole(char* buffer, uint32_t size, const char* text) {
  // The null test comes before the size test: a null buffer returns NULL, while a size of 0
  // returns the buffer untouched, as there is no room even for the terminator.
  if (!buffer) return nullptr;
  if (size == 0) return buffer;
  size_t n = strlen(text);
  // The terminator needs one byte more than the text, hence >= and not >. For "12:34", n is 5:
  // size 5 gives an empty string, and size 6 copies all five characters and puts the terminator at
  // index 5.
  if (n >= size) n = 0;
  memcpy(buffer, text, n);
  buffer[n] = 0;
  return buffer;
}

}  // namespace

QBX_API char* QBX_CALL qbx_get_time_as_string(char* buffer, uint32_t size, int64_t time, uint8_t short_form,
                                              int32_t decimals) {
  // The work area lives on this function's stack. That is enough because Whole copies the text out
  // before the function returns.
  char text[64];
  return Whole(buffer, size, FormatDuration(text, sizeof(text), time, short_form != 0, decimals));
}

QBX_API char* QBX_CALL qbx_get_time_as_strfstring(char* buffer, uint32_t size, int64_t utc_time, const char* format) {
  // FormatTimeWithPattern writes straight into the caller's buffer without passing through Whole,
  // so the null buffer has to be caught here.
  if (!buffer) return nullptr;
  // A missing format gives an empty string; Whole also covers size 0 in this case.
  if (!format) return Whole(buffer, size, "");
  return FormatTimeWithPattern(buffer, size, utc_time, format);
}

QBX_API char* QBX_CALL qbx_get_date_as_string(char* buffer, uint32_t size, int64_t utc_time) {
  char text[32];
  return Whole(buffer, size, FormatDate(text, sizeof(text), utc_time));
}

QBX_API char* QBX_CALL qbx_double_to_string(char* buffer, uint32_t size, double value) {
  if (!buffer) return nullptr;
  return FormatDouble(buffer, size, value);
}

QBX_API double QBX_CALL qbx_string_to_double(const char* text) { return ParseDouble(text); }

QBX_API char* QBX_CALL qbx_ipaddress_to_string(char* buffer, uint32_t size, uint32_t address) {
  char text[16];
  return Whole(buffer, size, FormatIpAddress(text, sizeof(text), address));
}

QBX_API uint32_t QBX_CALL qbx_string_to_ipaddress(const char* text) { return text ? ResolveHostAddress(text) : 0; }

// A MAC address has 48 bits, more than one uint32_t can hold, so it comes in two parts.
QBX_API char* QBX_CALL qbx_mac_to_string(char* buffer, uint32_t size, uint32_t low, uint32_t high, uint8_t dashes) {
  char text[32];
  return Whole(buffer, size, FormatMacAddress(text, sizeof(text), low, high, dashes != 0));
}

QBX_API char* QBX_CALL qbx_int64_to_string(char* buffer, uint32_t size, int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 32 bytes are
  // enough.
  char text[32];
  return Whole(buffer, size, FormatInt64(text, sizeof(text), value));
}

QBX_API int64_t QBX_CALL qbx_string_to_int64(const char* text) { return ParseInt64(text); }

QBX_API char* QBX_CALL qbx_version_to_string(char* buffer, uint32_t size, uint32_t version, uint8_t with_build) {
  char text[32];
  return Whole(buffer, size, FormatVersion(text, sizeof(text), version, with_build != 0));
}

// A null text gives 0. The type is unsigned in the public interface and signed inside, so it is
// cast; values up to 2147483647 keep their meaning.
QBX_API uint32_t QBX_CALL qbx_string_to_transponder(const char* text, uint32_t type) {
  if (!text) return 0;
  return StringToTransponder(text, static_cast<int32_t>(type));
}

// Writes directly into the caller's buffer, so the behaviour on a short buffer is that of
// TransponderToString and not the all-or-nothing rule of Whole.
QBX_API char* QBX_CALL qbx_transponder_to_string(char* buffer, uint32_t size, uint32_t code, uint32_t type) {
  if (!buffer) return nullptr;
  return TransponderToString(buffer, size, code, static_cast<int32_t>(type));
}

QBX_API char* QBX_CALL qbx_transponder_type_to_string(char* buffer, uint32_t size, uint32_t type) {
  if (!buffer) return nullptr;
  return TransponderTypeToString(buffer, size, static_cast<int32_t>(type));
}
