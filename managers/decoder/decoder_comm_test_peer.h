// CDMCommTestPeer: what the tests read of the decoder-manager comm that the
// library itself does not: the diagnostic settings kept, and whether a
// decoder counts as online.
//
// Test-only; application thread, like the comm.
#pragma once

#include <cstdint>

#include "managers/decoder/decoder_comm.h"

class CDMCommTestPeer {
 public:
  static const CDMDiagnosticSettings& GetDiagnosticSettings(const CDMComm& comm) { return comm.diagnostic_settings_; }
  static bool IsDecoderOnline(const CDMComm& comm, int64_t id) { return comm.online_decoders_.count(id) != 0; }
};
