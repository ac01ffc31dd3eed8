// The handle conversions of the exported functions, in one place: a handle
// the application passes becomes the library object behind it, or null for
// a NULL handle and for one the library does not hold (freed already, of
// the other kind, or never given out), which is never read through.
//
// Application thread only, like every export.
#pragma once

#include "kestro_sdk.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/event_data_observer.h"
#include "sdk/handles/live_handles.h"
#include "sdk/kestro_client_sdk.h"

namespace exports {

inline CKestroClientSDK* SdkOf(qbx_sdk_t* sdk) {
  if (!IsLiveHandle(sdk, CHandleKind::kInstance)) return nullptr;
  return reinterpret_cast<CKestroClientSDK*>(sdk);
}
inline CVKRClientObserver* ClientOf(vkr_handle_t* handle) {
  if (!IsLiveHandle(handle, CHandleKind::kClient)) return nullptr;
  return static_cast<CVKRClientObserver*>(reinterpret_cast<CApplianceClient*>(handle));
}
inline CVKREventDataObserver* EventsOf(vkr_eventdata_t* events) {
  if (!IsLiveHandle(events, CHandleKind::kEventData)) return nullptr;
  return reinterpret_cast<CVKREventDataObserver*>(events);
}
inline CDMEventData* DecoderEventsOf(vkr_eventdata_t* events) {
  CVKREventDataObserver* handle = EventsOf(events);
  return handle ? handle->GetDecoderEventData() : nullptr;
}
inline CBMEventData* BeaconEventsOf(vkr_eventdata_t* events) {
  CVKREventDataObserver* handle = EventsOf(events);
  return handle ? handle->GetBeaconEventData() : nullptr;
}

// How the rows of a client handle's kinds (comm_kind.h) reach the handle
// object; each manager's row adds its comm.
struct ClientHandleAccess {
  using Handle = vkr_handle_t;
  using OwnerType = CVKRClientObserver;
  static CVKRClientObserver* Owner(vkr_handle_t* handle) { return ClientOf(handle); }
  static bool IsStreaming(CVKRClientObserver& client) { return client.IsStreaming(); }
};

// The rows of the callback setters: the handle object itself.
struct ClientHandle {
  using Handle = vkr_handle_t;
  static CVKRClientObserver* Owner(vkr_handle_t* handle) { return ClientOf(handle); }
};
struct EventDataHandle {
  using Handle = vkr_eventdata_t;
  static CVKREventDataObserver* Owner(vkr_eventdata_t* events) { return EventsOf(events); }
};

}  // namespace exports
