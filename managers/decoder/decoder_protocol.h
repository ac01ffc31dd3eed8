// The decoder manager's side of the wire: its service, the one protocol
// version the library speaks with it, and its message ids (service 3 in the
// upper 16 bits, the message number in the lower). A keyed container's base
// id B carries all data, B+1 inserted, B+2 updated and B+3 deleted objects.
#pragma once

#include <cstdint>

#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

constexpr uint16_t kDecoderManager = kServiceDecoderManager;
constexpr uint32_t kDecoderManagerVersion = 0x01000042u;  // 1.0.66

enum : uint32_t {
  kDmConnected = 0x30001,
  kDmDisconnected = 0x30002,
  kDmAddressChanged = 0x30003,
  kDmSystemSetupSubscribe = 0x30005,
  kDmTransponderActivities = 0x30006,
  kDmAuxEvents = 0x3000A,
  kDmAuxStatuses = 0x3000E,
  kDmDecoders = 0x30012,
  kDmDecoderStatuses = 0x30016,
  kDmDriverInfos = 0x3001A,
  kDmHitGroups = 0x3001E,  // +1: one hit group
  kDmHitGroup = 0x3001F,
  kDmIOTerminals = 0x30022,
  kDmLoops = 0x30026,
  kDmLoopTriggers = 0x3002A,
  kDmManualEvents = 0x3002E,
  kDmPassings = 0x30032,
  kDmTransponderGroups = 0x3003E,
  kDmTransponders = 0x30042,
  kDmTransponderStatuses = 0x30046,
  kDmTwoWayMessages = 0x3004A,
  kDmObjectList = 0x30054,
  kDmFirmwareUpdateInfo = 0x30055,
  kDmFPGAInfos = 0x30056,
  kDmGPSInfo = 0x30057,
  kDmLogInfo = 0x30058,
  kDmNTPInfo = 0x30059,
  kDmFirstContacts = 0x3005A,
  kDmPassingInfo = 0x3005B,
  kDmResendDataInfo = 0x3005C,
  kDmSystemInfo = 0x3005D,
  kDmCurrentDecoderStatuses = 0x3005E,
  kDmVersionInfo = 0x3005F,
  kDmCurrentTransponderStatuses = 0x30062,
  kDmCurrentAuxStatuses = 0x30063,
  kDmLoopStatuses = 0x30064,
  kDmCurrentLoopStatuses = 0x30068,
  kDmDiagnosticSettings = 0x30069,
};

// What the shared comm layers need of the decoder manager: its service and version, the
// ids it shares with every manager, how it is subscribed and told, and its
// connection log items.
inline constexpr CManagerRow kDecoderManagerRow = {kDecoderManager,
                                                   kDecoderManagerVersion,
                                                   0,
                                                   kDmConnected,
                                                   kDmDisconnected,
                                                   kDmAddressChanged,
                                                   kDmSystemSetupSubscribe,
                                                   false,
                                                   false,
                                                   true,
                                                   false,
                                                   0,
                                                   "dmcommnotconnected",
                                                   "%s is -not- connected to the decoder-manager",
                                                   "dmcommconnected",
                                                   "%s is connected to the decoder-manager"};
