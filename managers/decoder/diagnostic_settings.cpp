/*
 * Starts a settings block from a fixed table of defaults and moves it to and from a buffer, with
 * word 0 held equal to the key.
 */
#include "managers/decoder/diagnostic_settings.h"

#include <cstring>

#include "foundation/buffer.h"

namespace {

constexpr int32_t kDefaults[CDMDiagnosticSettings::kWordCount] = {
    0,   0,   60,  120, 150, 60,  59,     -60,    -65, -70, -69, 60, 300, 150,
    300, 210, 600, 140, 300, 280, 600000, 550000, 10,  -65, 0,   0,  0,   0,
};

}  // namespace

CDMDiagnosticSettings::CDMDiagnosticSettings(uint32_t key) : CRKObject(""), key_(key) {
  memcpy(words_, kDefaults, sizeof(words_));
  words_[0] = static_cast<int32_t>(key);
}

void CDMDiagnosticSettings::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(key_).WriteBytes(words_, sizeof(words_));
    return;
  }
  // A write puts the key first but a read does not expect it, so a caller must take those four
  // bytes off beforehand.
  int32_t words[kWordCount];
  buffer.ReadBytes(words, sizeof(words));
  if (buffer.HasFailed()) return;
  memcpy(words_, words, sizeof(words_));
  words_[0] = static_cast<int32_t>(key_);
}
