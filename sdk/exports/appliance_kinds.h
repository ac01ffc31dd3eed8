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

namespace exports {

struct ApplianceKind {
  using Handle = vkr_handle_t;
  static CVKRClientObserver* Owner(vkr_handle_t* handle) { return ClientOf(handle); }
  static CAMComm& Comm(CVKRClientObserver& client) { return *client.GetApplianceComm(); }
  static bool IsStreaming(CVKRClientObserver& client) { return client.IsStreaming(); }
};

// System setups: inserts and deletes need a streaming connection, updates
// do not; the comm's gates need no system setup.
struct SystemSetupKind : ApplianceKind {
  static constexpr bool kEditsNeedStreaming = true;
  static constexpr bool kUpdateNeedsStreaming = false;
  // Leaves out statusflags, the replayer times, masterconnectionstate and
  // the group databaseid, utcbegintime, utcendtime, masterpassword, userdata.
  static constexpr uint64_t kJsonMask = 0xFFFFFFFFFFFF58BFull;
  static CSystemSetupContainer& Container(CVKRClientObserver& c) { return Comm(c).GetContainer(); }
  static CAMModifySystemSetup* Insert(CVKRClientObserver& c, uint32_t id) { return Comm(c).InsertSystemSetup(id); }
  // The id is looked up first: a system setup that is not cached gives NULL
  // before any gate.
  static CAMModifySystemSetup* Update(CVKRClientObserver& c, uint32_t id) {
    return Comm(c).FindSystemSetup(id) ? Comm(c).UpdateSystemSetup(id) : nullptr;
  }
  static bool Delete(CVKRClientObserver& c, uint32_t id) { return Comm(c).DeleteSystemSetup(id); }
  static CAMModifySystemSetup* GetModify(CVKRClientObserver& c, const void* handle) {
    return Comm(c).GetModifySystemSetup(handle);
  }
  static void SetBytes(CAMModifySystemSetup& copy, const uint8_t* bytes, uint32_t length) {
    copy.SetThumbnailData(bytes, length);
  }
};

// The picture of the current system setup: one object, one editable copy.
struct SystemSetupPictureKind : ApplianceKind {
  // Leaves out the group databaseid, utcbegintime, utcendtime.
  static constexpr uint64_t kJsonMask = 0xFFFFFFFFFFFFFFF7ull;
  static CAMSystemSetupPicture* Object(CVKRClientObserver& c) { return Comm(c).GetSystemSetupPicture(); }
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
