// Exported text conversions: argument checks and forwarding only.
#include "managers/decoder/transponder_code.h"
#include "sdk/include/kestro_sdk.h"

QBX_API uint32_t QBX_CALL qbx_string_to_transponder(const char* text, uint32_t type) {
  if (!text) return 0;
  return StringToTransponder(text, static_cast<int32_t>(type));
}

QBX_API char* QBX_CALL qbx_transponder_to_string(char* buffer, uint32_t size, uint32_t code, uint32_t type) {
  if (!buffer) return nullptr;
  return TransponderToString(buffer, size, code, static_cast<int32_t>(type));
}

QBX_API char* QBX_CALL qbx_transponder_type_to_string(char* buffer, uint32_t size, uint32_t type) {
  if (!buffer) return nullptr;
  return TransponderTypeToString(buffer, size, static_cast<int32_t>(type));
}
