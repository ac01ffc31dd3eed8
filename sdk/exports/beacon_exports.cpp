// Exported functions of the beacon manager's object data of a client
// handle: the configurations and the downloads. Argument checks and
// forwarding only.
#include "sdk/exports/beacon_kinds.h"
#include "sdk/handles/export_shapes.h"

using namespace exports;

using Configs = BeaconDownloadConfigKind;

// The configurations are walked like the other kinds: start here, go on with get_next, and do not
// start a second walk of them on this handle before the first is done.
QBX_API const qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_get_head(vkr_handle_t* handle) {
  return GetHead<Configs>(handle);
}
QBX_API const qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_get_next(vkr_handle_t* handle) {
  return GetNext<Configs>(handle);
}
QBX_API const qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_find(vkr_handle_t* handle, uint32_t id) {
  return Find<Configs>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_beacondownloadconfig_get_count(vkr_handle_t* handle) { return GetCount<Configs>(handle); }
QBX_API qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<Configs>(handle, id);
}
// Returns an editable record, in contrast to the const one from find; the id selects the
// configuration to edit.
QBX_API qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_update(vkr_handle_t* handle, uint32_t id) {
  return Update<Configs>(handle, id);
}
QBX_API bool QBX_CALL vkr_beacondownloadconfig_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<Configs>(handle, id);
}
// Command receives the member to run as a pointer, here CancelDownload, which forwards to the
// beacon comm. No id is passed, so the caller cannot choose a particular download or
// configuration.
QBX_API bool QBX_CALL vkr_beacondownload_cancel(vkr_handle_t* handle) {
  return Command<Configs>(handle, &Configs::CancelDownload);
}
// Both numbers travel through Command unchanged and in this order to StartManualBeaconDownload;
// nothing here checks their range.
QBX_API bool QBX_CALL vkr_beacondownload_manual(vkr_handle_t* handle, uint32_t first, int64_t second) {
  return Command<Configs>(handle, &Configs::ManualDownload, first, second);
}
