// CDMDiagnosticSettingsTestPeer: the words of the decoder manager's
// diagnostic settings, which only the tests read.
//
// Test-only; application thread, like the settings.
#pragma once

#include <cstdint>

#include "managers/decoder/diagnostic_settings.h"

class CDMDiagnosticSettingsTestPeer {
 public:
  // Word i of the block; 0 past the last.
  static int32_t GetWord(const CDMDiagnosticSettings& settings, uint32_t i) {
    return i < CDMDiagnosticSettings::kWordCount ? settings.words_[i] : 0;
  }
};
