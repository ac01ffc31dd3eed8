/* The beacon manager's object data of a client handle: beacon-download
 * configurations (walks, finds, counts and edits of the cached copy) and the
 * beacon downloads. Included by kestro_sdk.h.
 *
 * The configurations of the client's current system setup arrive once
 * subscribed (vkr_objectdata_subscribe with
 * VKR_OBJECTDATA_BEACONDOWNLOADCONFIG) through the list callback
 * vkr_notify_beacondownloadconfig. Reading works on whatever is cached, also
 * while disconnected. Edits, cancels and manual downloads need a logged-in
 * connection (VKR_CONNECTIONSTATE_STREAMING or
 * VKR_CONNECTIONSTATE_STOPPED_STREAMING; without one they return NULL or
 * false and write nothing) and a subscribed system setup; an edit also the
 * user's right (insert and update below level 90, delete below 50), each
 * refusal with a trace line. An edit makes a pending copy that the
 * application fills through its modify handle
 * (QBX::CModifyBeaconDownloadConfig in C++) and vkr_changes_commit sends; the
 * cache changes when the appliance answers. */
#ifndef KESTRO_SDK_BEACON_OBJECTS_H
#define KESTRO_SDK_BEACON_OBJECTS_H

#include "kestro_sdk_beacon.h"
#include "kestro_sdk_types.h"

/* The first cached configuration, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_get_head(vkr_handle_t* handle);
/* The configuration after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_get_next(vkr_handle_t* handle);
/* The cached configuration of an id; NULL when absent or for NULL. */
QBX_API const qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached configurations; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_beacondownloadconfig_get_count(vkr_handle_t* handle);
/* The modify handle of a new pending configuration with the id (all ones:
 * the appliance assigns one; any other id must be free and the data
 * available); NULL when refused. The record: the id, the client's system
 * setup; loopid, ioterminalid, transponderid, transpondershortid,
 * resolution, timeout, offset and duration all ones, type and input 255. */
QBX_API qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_insert(vkr_handle_t* handle, uint32_t id);
/* The modify handle of an editable copy of a cached configuration; NULL when refused. */
QBX_API qbx_beacondownloadconfig_t* QBX_CALL vkr_beacondownloadconfig_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached configuration on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_beacondownloadconfig_delete(vkr_handle_t* handle, uint32_t id);
/* Asks the appliance to cancel the beacon download; false when refused. */
QBX_API bool QBX_CALL vkr_beacondownload_cancel(vkr_handle_t* handle);
/* Asks the appliance for a manual beacon download; both values go to the
 * appliance unchanged; false when refused. */
QBX_API bool QBX_CALL vkr_beacondownload_manual(vkr_handle_t* handle, uint32_t first, int64_t second);

#endif /* KESTRO_SDK_BEACON_OBJECTS_H */
