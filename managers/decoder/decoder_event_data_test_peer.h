// CDMEventDataTestPeer: the containers of a decoder event data that only
// the tests reach directly (the library goes through the event data's own
// members).
//
// Test-only; application thread, like the event data.
#pragma once

#include "managers/decoder/decoder_event_data.h"

class CDMEventDataTestPeer {
 public:
  static CDecoderInfoContainer& GetDecoderInfoContainer(CDMEventData& e) { return e.decoder_info_; }
  static CHitGroupContainer& GetHitGroupContainer(CDMEventData& e) { return e.hit_groups_; }
  static CTransponderActivityContainer& GetTransponderActivityContainer(CDMEventData& e) {
    return e.transponder_activities_;
  }
};
