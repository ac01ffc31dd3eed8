// Exported functions of the appliance manager's objects (system setups, the
// picture, time zones): argument checks and forwarding only.
#include "sdk/exports/appliance_kinds.h"
#include "sdk/handles/export_shapes.h"

using namespace exports;

// ---- system setups ----------------------------------------------------------

QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_get_head(vkr_handle_t* handle) {
  // A walk starts here and goes on with vkr_systemsetup_get_next. No cursor is handed out, so the
  // position of the walk is kept on the SDK's side, not by the caller.
  return GetHead<SystemSetupKind>(handle);
}
// Takes only the handle, not the record last returned. Calling vkr_systemsetup_get_head inside a
// loop over the setups therefore restarts that loop, and a nested walk of the same kind on the
// same handle disturbs the outer one.
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_get_next(vkr_handle_t* handle) {
  return GetNext<SystemSetupKind>(handle);
}
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_find(vkr_handle_t* handle, uint32_t id) {
  return Find<SystemSetupKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_systemsetup_get_count(vkr_handle_t* handle) { return GetCount<SystemSetupKind>(handle); }
// Asks the appliance comm directly instead of using a shape, because the current setup is picked
// by the comm's own state and not by an id. ClientOf is tested first since ApplianceKind::Comm
// needs a real client to dereference.
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_in_use(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? RecordOf(ApplianceKind::Comm(*client).GetCurrentSystemSetup()) : nullptr;
}
// The result is not const, unlike that of find or the walk: it is the editable record that the
// functions with a modify parameter take.
QBX_API qbx_systemsetup_t* QBX_CALL vkr_systemsetup_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<SystemSetupKind>(handle, id);
}
// SystemSetupKind replaces the common Update with one that calls FindSystemSetup before
// Comm.Update. With setups 1 and 2 cached, asking for 7 ends at the lookup and returns NULL, and
// the comm's Update is not reached.
QBX_API qbx_systemsetup_t* QBX_CALL vkr_systemsetup_update(vkr_handle_t* handle, uint32_t id) {
  return Update<SystemSetupKind>(handle, id);
}
// Works by id, so no editable record has to be obtained first.
QBX_API bool QBX_CALL vkr_systemsetup_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<SystemSetupKind>(handle, id);
}
// The modify argument says which edit receives the pair. It has to be a record that insert or
// update returned for this same handle, not the const record of a find.
QBX_API bool QBX_CALL vkr_systemsetup_add_userdata(vkr_handle_t* handle, qbx_systemsetup_t* modify, const char* key,
                                                   const char* value) {
  return AddUserData<SystemSetupKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_systemsetup_remove_userdata(vkr_handle_t* handle, qbx_systemsetup_t* modify,
                                                      const char* key) {
  return RemoveUserData<SystemSetupKind>(handle, modify, key);
}
// Reading names the setup by id, while the add and remove functions name it by the editable
// record.
QBX_API bool QBX_CALL vkr_systemsetup_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                   uint32_t size) {
  return GetUserData<SystemSetupKind>(handle, id, key, buffer, size);
}
QBX_API const uint8_t* QBX_CALL vkr_systemsetup_get_thumbnail_data(vkr_handle_t* handle, uint32_t id) {
  // The lookup and the null test come before the access, so an id that is not found gives NULL
  // here and 0 from the length function. The pointer is passed on as it is, with no copy made in
  // this function.
  const CAMSystemSetup* setup = FindObject<SystemSetupKind>(handle, id);
  return setup ? setup->GetThumbnailData() : nullptr;
}
// Looks the setup up again on its own. Bytes and length belong together only if both calls use the
// same id with no change to the setup in between.
QBX_API uint32_t QBX_CALL vkr_systemsetup_get_thumbnail_data_length(vkr_handle_t* handle, uint32_t id) {
  const CAMSystemSetup* setup = FindObject<SystemSetupKind>(handle, id);
  return setup ? setup->GetThumbnailDataLength() : 0;
}
QBX_API bool QBX_CALL vkr_systemsetup_set_thumbnail_data(vkr_handle_t* handle, qbx_systemsetup_t* modify,
                                                         const uint8_t* bytes, uint32_t length) {
  // The shape ends in SystemSetupKind::SetBytes, which calls SetThumbnailData on the editable
  // copy. The picture uses the same shape, but its own SetBytes leads to SetData.
  return SetModifyBytes<SystemSetupKind>(handle, modify, bytes, length);
}
QBX_API bool QBX_CALL vkr_systemsetup_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<SystemSetupKind>(handle, id, buffer, size);
}
QBX_API bool QBX_CALL vkr_systemsetup_from_json(vkr_handle_t* handle, qbx_systemsetup_t* modify, const char* text,
                                                uint32_t length) {
  // The JSON goes into the editable record given by modify, so an insert or update has to come
  // before this call.
  return FromJson<SystemSetupKind>(handle, modify, text, length);
}

// ---- the picture of the current system setup -------------------------------

QBX_API const qbx_systemsetuppicture_t* QBX_CALL vkr_systemsetuppicture_get(vkr_handle_t* handle) {
  // No id is needed: SystemSetupPictureKind::Object takes the one picture held by the appliance
  // comm's container.
  return RecordOf(Single<SystemSetupPictureKind>(handle));
}
QBX_API const uint8_t* QBX_CALL vkr_systemsetuppicture_get_data(vkr_handle_t* handle) {
  // The picture may be absent, so it is tested before its data is read; the length function
  // answers 0 in the same case.
  const CAMSystemSetupPicture* picture = Single<SystemSetupPictureKind>(handle);
  return picture ? picture->GetData() : nullptr;
}
QBX_API uint32_t QBX_CALL vkr_systemsetuppicture_get_data_length(vkr_handle_t* handle) {
  const CAMSystemSetupPicture* picture = Single<SystemSetupPictureKind>(handle);
  return picture ? picture->GetDataLength() : 0;
}
// Goes to the comm directly, as there is no id to pass to the Update shape. ModifyHandleOf turns
// the editable copy into the public pointer, which GetModifySystemSetupPicture later maps back to
// the copy for set_data and from_json.
QBX_API qbx_systemsetuppicture_t* QBX_CALL vkr_systemsetuppicture_update(vkr_handle_t* handle) {
  CVKRClientObserver* client = ClientOf(handle);
  return client ? ModifyHandleOf(ApplianceKind::Comm(*client).UpdateSystemSetupPicture()) : nullptr;
}
QBX_API void QBX_CALL vkr_systemsetuppicture_set_data(vkr_handle_t* handle, qbx_systemsetuppicture_t* modify,
                                                      const uint8_t* bytes, uint32_t length) {
  // The outcome of SetModifyBytes is dropped because this function returns void; the thumbnail
  // setter above hands it to the caller.
  SetModifyBytes<SystemSetupPictureKind>(handle, modify, bytes, length);
}
QBX_API bool QBX_CALL vkr_systemsetuppicture_to_json(vkr_handle_t* handle, char* buffer, uint32_t size) {
  return SingleToJson<SystemSetupPictureKind>(handle, buffer, size);
}
QBX_API bool QBX_CALL vkr_systemsetuppicture_from_json(vkr_handle_t* handle, qbx_systemsetuppicture_t* modify,
                                                       const char* text, uint32_t length) {
  return FromJson<SystemSetupPictureKind>(handle, modify, text, length);
}

// ---- time zones -------------------------------------------------------------

QBX_API const qbx_timezone_t* QBX_CALL vkr_timezone_get_head(vkr_handle_t* handle) {
  // TimezoneKind::Container builds a new Zones object on request, and Zones holds nothing but a
  // reference to the container. The walk position can therefore not live in Zones; it survives
  // between calls only because the container's GetTimezoneHead and GetTimezoneNext work without a
  // cursor argument.
  return GetHead<TimezoneKind>(handle);
}
QBX_API const qbx_timezone_t* QBX_CALL vkr_timezone_get_next(vkr_handle_t* handle) {
  return GetNext<TimezoneKind>(handle);
}
// Time zones are keyed by name, so this find takes a string where the setups take a number. The
// kind has no edit functions, and its records are handed out as const only.
QBX_API const qbx_timezone_t* QBX_CALL vkr_timezone_find(vkr_handle_t* handle, const char* name) {
  return Find<TimezoneKind>(handle, name);
}
QBX_API uint32_t QBX_CALL vkr_timezone_get_count(vkr_handle_t* handle) { return GetCount<TimezoneKind>(handle); }
