// The track manager's side of the wire: its service, the one protocol
// version the library speaks with it, and its message ids (service 19 in the
// upper 16 bits, the message number in the lower). A container's base id B
// carries all data, B+1 inserted, B+2 updated and B+3 deleted objects.
#pragma once

#include <cstdint>

#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

constexpr uint16_t kTrackManager = kServiceTrackManager;
constexpr uint32_t kTrackManagerVersion = 0x01000008u;  // 1.0.8

enum : uint32_t {
  kTmConnected = 0x130001,
  kTmDisconnected = 0x130002,
  kTmAddressChanged = 0x130003,
  kTmSystemSetupSubscribe = 0x130004,
  kTmTrackSolutions = 0x130006,
  kTmSequences = 0x13000A,
  kTmSequenceSegments = 0x13000E,
  kTmSectors = 0x130012,
  kTmTrackSolutionGroups = 0x130016,
  kTmSegments = 0x13001A,
  kTmSegmentDiagSettings = 0x13001E,
};

// What the shared comm layers need of the track manager: its service and version, the
// ids it shares with every manager, how it is subscribed and told, and its
// connection log items.
inline constexpr CManagerRow kTrackManagerRow = {kTrackManager,
                                                 kTrackManagerVersion,
                                                 kNoId,
                                                 kTmConnected,
                                                 kTmDisconnected,
                                                 kTmAddressChanged,
                                                 kTmSystemSetupSubscribe,
                                                 false,
                                                 true,
                                                 true,
                                                 false,
                                                 0,
                                                 "tmcommnotconnected",
                                                 "%s is -not- connected to the track-manager",
                                                 "tmcommconnected",
                                                 "%s is connected to the track-manager"};
