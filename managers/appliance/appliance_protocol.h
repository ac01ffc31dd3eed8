// The appliance manager's side of the wire: its service, the one protocol
// version the library speaks with it, and its message ids (service 16 in the
// upper 16 bits, the message number in the lower).
#pragma once

#include <cstdint>

#include "managers/manager_row.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

constexpr uint16_t kApplianceManager = kServiceApplianceManager;
constexpr uint32_t kApplianceManagerVersion = 0x0100000Au;  // 1.0.10
// The system setup's legacy layout is chosen by this version word.
constexpr uint32_t kSystemSetupLegacyVersion = 0x0100002Cu;  // 1.0.44
// A buffer without a protocol of its own (a scratch buffer) reads and writes
// the current layout.
constexpr uint32_t kAnyVersion = 0xFFFFFFFFu;

enum : uint32_t {
  kAmConnected = 0x100001,
  kAmDisconnected = 0x100002,
  kAmAddressChanged = 0x100003,
  kAmTimezones = 0x100004,
  kAmPictureSubscribe = 0x100005,  // out: subscribe; in: the picture
  kAmPicture = 0x100006,           // out: the edited picture; in: the picture
  kAmSystemSetupSubscribe = 0x100007,
  kAmSystemSetups = 0x100009,  // base id: all, +1 inserted, +2 updated, +3 deleted
  kAmLogItems = 0x10000D,      // base id: all, +1 inserted
  kAmManagerValues = 0x100017,
};

// What the shared comm layers need of the appliance manager: its service and version, the
// ids it shares with every manager, how it is subscribed and told, and its
// connection log items.
inline constexpr CManagerRow kApplianceManagerRow = {kApplianceManager,
                                                     kApplianceManagerVersion,
                                                     kNoId,
                                                     kAmConnected,
                                                     kAmDisconnected,
                                                     kAmAddressChanged,
                                                     kAmSystemSetupSubscribe,
                                                     true,
                                                     true,
                                                     true,
                                                     false,
                                                     1,
                                                     "amcommnotconnected",
                                                     "%s is -not- connected to the appliance-manager",
                                                     "amcommconnected",
                                                     "%s is connected to the appliance-manager"};
