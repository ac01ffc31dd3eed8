// Exported client-handle functions: argument checks and forwarding only.
#include "sdk/exports/handles.h"
#include "sdk/handles/export_shapes.h"
#include "sdk/handles/library.h"

using namespace exports;

// The caller gets client->Handle(), an opaque handle, and not the object itself; the other
// functions turn it back with ClientOf. NULL comes back both when sdk gives no instance and when
// AllocClient gives no client.
QBX_API vkr_handle_t* QBX_CALL vkr_handle_alloc(qbx_sdk_t* sdk, void* context) {
  CKestroClientSDK* instance = SdkOf(sdk);
  if (!instance) return nullptr;
  CVKRClientObserver* client = AllocClient(instance, context);
  return client ? client->Handle() : nullptr;
}

// Both arguments must be usable, or the call does nothing. DeallocClient gets the raw handle
// together with its SDK instance, and the handle must not be used afterwards.
QBX_API void QBX_CALL vkr_handle_dealloc(qbx_sdk_t* sdk, vkr_handle_t* handle) {
  CKestroClientSDK* instance = SdkOf(sdk);
  if (!instance || !handle) return;
  DeallocClient(instance, handle);
}

// Uses a setter of the client, as the connect callback is not among the callback fields of
// CVKRClientObserver that SetNotify writes. Returning the handle marks success, and NULL means the
// handle gave no client.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_connect(vkr_handle_t* handle, vkr_notify_connect_t callback) {
  CVKRClientObserver* client = ClientOf(handle);
  if (!client) return nullptr;
  client->SetConnectCallback(callback);
  return handle;
}

// Follows the same pattern as vkr_notify_connect: setter on the client, handle back on success,
// NULL otherwise.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_connectionstate(vkr_handle_t* handle, vkr_notify_connectionstate_t callback) {
  CVKRClientObserver* client = ClientOf(handle);
  if (!client) return nullptr;
  client->SetConnectionStateCallback(callback);
  return handle;
}

// Only the handle is checked here; host, user and password go to Connect as they are. Any
// auto_switch value other than 0 counts as true, so 1 and 255 mean the same.
QBX_API bool QBX_CALL vkr_connect(vkr_handle_t* handle, const char* host, const char* user, const char* password,
                                  uint8_t auto_switch) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->Connect(host, user, password, auto_switch != 0);
}

// A handle without a client is ignored, and the void result gives the caller no sign of it.
QBX_API void QBX_CALL vkr_disconnect(vkr_handle_t* handle) {
  if (CVKRClientObserver* client = ClientOf(handle)) client->Disconnect();
}

QBX_API bool QBX_CALL vkr_is_connected(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  if (!client) return false;
  // The state is read once into a local so that both bounds below are tested against the same
  // value.
  uint32_t state = client->GetState();
  // This is a range test over the state constants, with both ends included. It depends on their
  // numeric order: a state added between the two bounds would count as connected, and reordering
  // them would change the answer.
  return state >= VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE && state <= VKR_CONNECTIONSTATE_STOPPED_STREAMING;
}

// Answers with the client's streaming test. It is a separate question from vkr_is_connected, which
// already says true while the login is still being tried.
QBX_API bool QBX_CALL vkr_is_authenticated(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->IsStreaming();
}

// 0 is also the answer for a handle without a client, so the number alone does not tell that case
// from a state with value 0.
QBX_API uint32_t QBX_CALL vkr_get_connectionstate(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetState() : 0;
}

// Hands on the client's own pointer without copying the text here, so it should not be kept past
// the life of the handle. NULL stands for no client.
QBX_API const char* QBX_CALL vkr_get_hostname(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetHost() : nullptr;
}

// The result is a pointer to raw bytes with no length beside it, so the caller has to know the
// layout of the login record.
QBX_API const uint8_t* QBX_CALL vkr_get_user(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetLoginRecord() : nullptr;
}

QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup_switched(vkr_handle_t* handle,
                                                               vkr_notify_systemsetup_switched_t callback) {
  // SetNotify gets a pointer to the member to fill, which lets one template serve all the fields.
  // The field and the callback must have matching types, so each kind of notification has its own
  // export.
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::systemsetup_switched, callback);
}

// The second argument of SwitchSystemSetup is fixed to true here and cannot be chosen through this
// interface.
QBX_API bool QBX_CALL vkr_systemsetup_switch(vkr_handle_t* handle, uint32_t systemsetup_id) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->SwitchSystemSetup(systemsetup_id, true);
}

// Subscribe and unsubscribe share one method and differ in its first argument. The request id is
// fixed to 0 in both, so a caller cannot tag the request.
QBX_API bool QBX_CALL vkr_objectdata_subscribe(vkr_handle_t* handle, uint32_t code) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->SubscribeObjectData(true, code, 0);
}

QBX_API bool QBX_CALL vkr_objectdata_unsubscribe(vkr_handle_t* handle, uint32_t code) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->SubscribeObjectData(false, code, 0);
}

// Asks about one operation on a kind of object data, whereas vkr_objectdata_is_available takes
// only the code. A false answer may also mean that the handle gave no client.
QBX_API bool QBX_CALL vkr_objectdata_is_allowed(vkr_handle_t* handle, uint32_t code, uint32_t operation) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->IsObjectDataAllowed(code, operation);
}

QBX_API bool QBX_CALL vkr_objectdata_is_available(vkr_handle_t* handle, uint32_t code) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->IsObjectDataAvailable(code);
}

// CommitAll returns a bool, but it is dropped here, so the caller does not learn the outcome from
// this call. It covers every comm of the handle, so edits of different managers cannot be
// committed separately through it.
QBX_API void QBX_CALL vkr_changes_commit(vkr_handle_t* handle) {
  if (CVKRClientObserver* client = ClientOf(handle)) client->CommitAll();
}

// Like the commit, this reaches every comm of the handle: edits of one kind cannot be rolled back
// while those of another are kept.
QBX_API void QBX_CALL vkr_changes_rollback(vkr_handle_t* handle) {
  if (CVKRClientObserver* client = ClientOf(handle)) client->RollbackAll();
}

// List callbacks go out through NotifyList, which skips a null field. With three setups the
// callback gets three record pointers and the count 3. An empty list still makes the call, with
// count 0 and an array pointer that may be null, so test the count before reading the array.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup(vkr_handle_t* handle, vkr_notify_systemsetup_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::systemsetup, callback);
}
// The picture reaches the observer as one object in OnSystemSetupPicture, not as a list like the
// setups.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetuppicture(vkr_handle_t* handle,
                                                             vkr_notify_systemsetuppicture_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::systemsetuppicture, callback);
}
// Sets the field for decoders only. Each kind has its own field with a single pointer, so a later
// registration on the same handle replaces the earlier one instead of adding to it.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_decoder(vkr_handle_t* handle, vkr_notify_decoder_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::decoder, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_ioterminal(vkr_handle_t* handle, vkr_notify_ioterminal_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::ioterminal, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_loop(vkr_handle_t* handle, vkr_notify_loop_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::loop, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_segment(vkr_handle_t* handle, vkr_notify_segment_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::segment, callback);
}
// This field is separate from the segment field, so registering for segments does not register for
// their diag settings.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_segmentdiagsettings(vkr_handle_t* handle,
                                                              vkr_notify_segmentdiagsettings_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::segmentdiagsettings, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_transponder(vkr_handle_t* handle, vkr_notify_transponder_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::transponder, callback);
}
// Groups have a field of their own next to the one for transponders; an application that wants
// both must register twice.
QBX_API vkr_handle_t* QBX_CALL vkr_notify_transpondergroup(vkr_handle_t* handle,
                                                           vkr_notify_transpondergroup_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::transpondergroup, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_beacondownloadconfig(vkr_handle_t* handle,
                                                               vkr_notify_beacondownloadconfig_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::beacondownloadconfig, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_tracksolution(vkr_handle_t* handle, vkr_notify_tracksolution_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::tracksolution, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_tracksolutiongroup(vkr_handle_t* handle,
                                                             vkr_notify_tracksolutiongroup_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::tracksolutiongroup, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sequence(vkr_handle_t* handle, vkr_notify_sequence_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::sequence, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sequencesegment(vkr_handle_t* handle, vkr_notify_sequencesegment_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::sequencesegment, callback);
}
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sector(vkr_handle_t* handle, vkr_notify_sector_t callback) {
  return SetNotify<ClientHandle>(handle, &CVKRClientObserver::sector, callback);
}

// False does not always mean a wrong clock: the test also fails while no time zone is there.
QBX_API bool QBX_CALL vkr_time_is_synced(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->IsTimeSynced();
}

// The 0 for a missing client is also a valid number for a time, so check the handle separately
// where the difference matters.
QBX_API int64_t QBX_CALL vkr_time_get_utc(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetUtcTime() : 0;
}

QBX_API uint32_t QBX_CALL vkr_time_get_utcsyncsource(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetTimeSource() : 0;
}

// Converts the moment given by the caller and does not read the clock itself. For the current
// local time, pass the result of vkr_time_get_utc.
QBX_API int64_t QBX_CALL vkr_time_get_local(vkr_handle_t* handle, int64_t utc_time) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetLocalTime(utc_time) : 0;
}

// The correction is asked for a given moment because a zone's offset can change during the year,
// as with daylight saving time. A result for one moment should not be reused for another.
QBX_API int64_t QBX_CALL vkr_time_get_timezone_correction(vkr_handle_t* handle, int64_t utc_time) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? client->GetTimezoneCorrection(utc_time) : 0;
}
