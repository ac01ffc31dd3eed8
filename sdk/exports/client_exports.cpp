// Exported client-handle functions: argument checks and forwarding only.
#include "sdk/handles/client_observer.h"
#include "sdk/include/kestro_sdk.h"
#include "sdk/kestro_client_sdk.h"
#include "sdk/handles/library.h"

namespace {

CKestroClientSDK* Sdk(qbx_sdk_t* sdk) { return reinterpret_cast<CKestroClientSDK*>(sdk); }
CVKRClientObserver* Client(vkr_handle_t* handle) {
  return static_cast<CVKRClientObserver*>(reinterpret_cast<CApplianceClient*>(handle));
}

// Stores a callback field and returns the handle (NULL for NULL).
template <typename Callback>
vkr_handle_t* Store(vkr_handle_t* handle, Callback CVKRClientObserver::*field, Callback callback) {
  if (!handle) return nullptr;
  Client(handle)->*field = callback;
  return handle;
}

}  // namespace

QBX_API vkr_handle_t* QBX_CALL vkr_handle_alloc(qbx_sdk_t* sdk, void* context) {
  if (!sdk) return nullptr;
  CVKRClientObserver* client = AllocClient(Sdk(sdk), context);
  return client ? client->Handle() : nullptr;
}

QBX_API void QBX_CALL vkr_handle_dealloc(qbx_sdk_t* sdk, vkr_handle_t* handle) {
  if (!sdk || !handle) return;
  DeallocClient(Sdk(sdk), handle);
}

QBX_API vkr_handle_t* QBX_CALL vkr_notify_connect(vkr_handle_t* handle, vkr_notify_connect_t callback) {
  if (!handle) return nullptr;
  Client(handle)->SetConnectCallback(callback);
  return handle;
}

QBX_API vkr_handle_t* QBX_CALL vkr_notify_connectionstate(vkr_handle_t* handle, vkr_notify_connectionstate_t callback) {
  if (!handle) return nullptr;
  Client(handle)->SetConnectionStateCallback(callback);
  return handle;
}

QBX_API bool QBX_CALL vkr_connect(vkr_handle_t* handle, const char* host, const char* user, const char* password,
                                  uint8_t auto_switch) {
  if (!handle) return false;
  return Client(handle)->Connect(host, user, password, auto_switch != 0);
}

QBX_API void QBX_CALL vkr_disconnect(vkr_handle_t* handle) {
  if (handle) Client(handle)->Disconnect();
}

QBX_API bool QBX_CALL vkr_is_connected(vkr_handle_t* handle) {
  if (!handle) return false;
  uint32_t state = Client(handle)->GetState();
  return state >= 3 && state <= 6;
}

QBX_API bool QBX_CALL vkr_is_authenticated(vkr_handle_t* handle) {
  if (!handle) return false;
  uint32_t state = Client(handle)->GetState();
  return state == 5 || state == 6;
}

QBX_API uint32_t QBX_CALL vkr_get_connectionstate(vkr_handle_t* handle) {
  return handle ? Client(handle)->GetState() : 0;
}

QBX_API const char* QBX_CALL vkr_get_hostname(vkr_handle_t* handle) {
  return handle ? Client(handle)->GetHost() : nullptr;
}

QBX_API const uint8_t* QBX_CALL vkr_get_user(vkr_handle_t* handle) {
  return handle ? Client(handle)->GetLoginRecord() : nullptr;
}

QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup_switched(vkr_handle_t* handle,
                                                               vkr_notify_systemsetup_switched_t callback) {
  return Store(handle, &CVKRClientObserver::systemsetup_switched, callback);
}

QBX_API bool QBX_CALL vkr_systemsetup_switch(vkr_handle_t* handle, uint32_t systemsetup_id) {
  return handle && Client(handle)->SwitchSystemSetup(systemsetup_id, true);
}

QBX_API bool QBX_CALL vkr_objectdata_subscribe(vkr_handle_t* handle, uint32_t code) {
  return handle && Client(handle)->SubscribeObjectData(true, code, 0);
}

QBX_API bool QBX_CALL vkr_objectdata_unsubscribe(vkr_handle_t* handle, uint32_t code) {
  return handle && Client(handle)->SubscribeObjectData(false, code, 0);
}

QBX_API bool QBX_CALL vkr_objectdata_is_allowed(vkr_handle_t* handle, uint32_t code, uint32_t operation) {
  return handle && Client(handle)->IsObjectDataAllowed(code, operation);
}

QBX_API bool QBX_CALL vkr_objectdata_is_available(vkr_handle_t* handle, uint32_t code) {
  return handle && Client(handle)->IsObjectDataAvailable(code);
}

QBX_API void QBX_CALL vkr_changes_commit(vkr_handle_t* handle) {
  if (handle) Client(handle)->CommitAll();
}

QBX_API void QBX_CALL vkr_changes_rollback(vkr_handle_t* handle) {
  if (handle) Client(handle)->RollbackAll();
}

#define KESTRO_NOTIFY_SETTER(name)                                                                    \
  QBX_API vkr_handle_t* QBX_CALL vkr_notify_##name(vkr_handle_t* handle, vkr_notify_##name##_t callback) { \
    return Store(handle, &CVKRClientObserver::name, callback);                                        \
  }
KESTRO_NOTIFY_SETTER(systemsetup)
KESTRO_NOTIFY_SETTER(systemsetuppicture)
KESTRO_NOTIFY_SETTER(decoder)
KESTRO_NOTIFY_SETTER(ioterminal)
KESTRO_NOTIFY_SETTER(loop)
KESTRO_NOTIFY_SETTER(segment)
KESTRO_NOTIFY_SETTER(segmentdiagsettings)
KESTRO_NOTIFY_SETTER(transponder)
KESTRO_NOTIFY_SETTER(transpondergroup)
KESTRO_NOTIFY_SETTER(beacondownloadconfig)
KESTRO_NOTIFY_SETTER(tracksolution)
KESTRO_NOTIFY_SETTER(tracksolutiongroup)
KESTRO_NOTIFY_SETTER(sequence)
KESTRO_NOTIFY_SETTER(sequencesegment)
KESTRO_NOTIFY_SETTER(sector)
#undef KESTRO_NOTIFY_SETTER

QBX_API bool QBX_CALL vkr_time_is_synced(vkr_handle_t* handle) { return handle && Client(handle)->IsTimeSynced(); }

QBX_API int64_t QBX_CALL vkr_time_get_utc(vkr_handle_t* handle) { return handle ? Client(handle)->GetUtcTime() : 0; }

QBX_API uint32_t QBX_CALL vkr_time_get_utcsyncsource(vkr_handle_t* handle) {
  return handle ? Client(handle)->GetTimeSource() : 0;
}

QBX_API int64_t QBX_CALL vkr_time_get_local(vkr_handle_t* handle, int64_t utc_time) {
  return handle ? Client(handle)->GetLocalTime(utc_time) : 0;
}

QBX_API int64_t QBX_CALL vkr_time_get_timezone_correction(vkr_handle_t* handle, int64_t utc_time) {
  return handle ? Client(handle)->GetTimezoneCorrection(utc_time) : 0;
}
