// The traits rows of the appliance manager's object kinds that the exported
// functions reach through a client handle (see export_shapes.h): the owner
// is the client-handle object, whose appliance-manager comm holds the
// system setups, the picture and the time zones.
//
// Application thread only, like every export.
#pragma once

#include <cstdint>

#include "managers/appliance/appliance_comm.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/comm_kind.h"

namespace exports {

// How a client handle reaches its appliance comm.
struct ApplianceAccess : ClientHandleAccess {
  static CAMComm& CommOf(CVKRClientObserver& client) { return *client.GetApplianceComm(); }
};

struct ApplianceKind {
  using Handle = vkr_handle_t;
  static CVKRClientObserver* Owner(vkr_handle_t* handle) { return ClientOf(handle); }
  static CAMComm& Comm(CVKRClientObserver& client) { return *client.GetApplianceComm(); }
  static bool IsStreaming(CVKRClientObserver& client) { return client.IsStreaming(); }
};

struct SystemSetupKind : CommKind<CAMSystemSetupKind, ApplianceAccess> {
  static constexpr bool kUpdateNeedsStreaming = false;
  // The id is looked up first: a system setup that is not cached gives NULL
  // before any gate.
  static CAMModifySystemSetup* Update(CVKRClientObserver& c, uint32_t id) {
    return Comm(c).FindSystemSetup(id) ? Comm(c).Update<CAMSystemSetupKind>(id) : nullptr;
  }
  static void SetBytes(CAMModifySystemSetup& copy, const uint8_t* bytes, uint32_t length) {
    copy.SetThumbnailData(bytes, length);
  }
};

struct SystemSetupPictureKind : ApplianceKind {
  static constexpr uint64_t kJsonMask = CAMPictureKind::kJsonMask;
  static CAMSystemSetupPicture* Object(CVKRClientObserver& c) { return Comm(c).GetContainer().GetPicture(); }
  static CAMModifySystemSetupPicture* GetModify(CVKRClientObserver& c, const void* handle) {
    return Comm(c).GetModifySystemSetupPicture(handle);
  }
  static void SetBytes(CAMModifySystemSetupPicture& copy, const uint8_t* bytes, uint32_t length) {
    copy.SetData(bytes, length);
  }
};

// Time zones: read only, found by name.
struct TimezoneKind : ApplianceKind {
  // The walk, count and find of the container's time zones, under the names
  // the shapes use.
  struct Zones {
    CSystemSetupContainer& container;
    CAMTimezone* GetHead() { return container.GetTimezoneHead(); }
    CAMTimezone* GetNext() { return container.GetTimezoneNext(); }
    uint32_t GetCount() const { return container.GetTimezoneCount(); }
    CAMTimezone* Find(const char* name) const { return container.FindTimezone(name); }
  };
  static Zones Container(CVKRClientObserver& c) { return Zones{Comm(c).GetContainer()}; }
};

}  // namespace exports
