// CDMDecoderTestPeer: what the tests read of a decoder object that the
// library itself reads only through its binary and JSON forms: the
// extended fields.
//
// Test-only; application thread, like the objects.
#pragma once

#include "managers/decoder/decoder.h"

class CDMDecoderTestPeer {
 public:
  static const CDMDecoder::Extended& GetExtended(const CDMDecoder& decoder) { return decoder.extended_; }
};
