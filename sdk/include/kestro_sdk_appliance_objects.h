/* The appliance manager's objects through a client handle: system setups,
 * the picture of the current system setup and the time zones. Included by
 * kestro_sdk.h.
 *
 * Reading (walks, finds, counts, user data, thumbnails, the picture, JSON
 * text) works on what the client holds, in any connection state, also while
 * it reconnects. A walk has one cursor per kind and client: get_head sets it
 * to the first object, get_next moves it on and gives NULL at the end, and
 * again on every later call until the next get_head.
 *
 * Editing: insert and update give a modify handle, the record of an editable
 * copy that the application fills in (directly, or through the QBX classes
 * and the functions below); delete lists a cached object for deletion.
 * vkr_changes_commit sends every pending copy and vkr_changes_rollback drops
 * them; a modify handle is valid until then. The appliance answers a commit
 * with its changed lists, which reach vkr_notify_systemsetup. Inserts and
 * deletes need a streaming connection (VKR_CONNECTIONSTATE_STREAMING or
 * ..._STOPPED_STREAMING); updates and the edits of a copy do not. A refused
 * edit returns NULL or false; a missing right, system setup or data, an id
 * already in use or unknown, and a modify handle not found write a trace
 * line ("[SDK] The user is not allowed to insert a system-setup.\n", "[SDK]
 * The system-setup ID '7' is already in use.\n", ...). An id of all ones
 * (0xFFFFFFFF) inserts a system setup the appliance gives an id, without
 * the checks of data and id.
 *
 * JSON text: one object whose members are the fields as strings (binary
 * fields base64), UTF-8. Record texts are in the ANSI code page and are
 * converted (a character the page lacks is read as "?"). The to_json
 * functions write a terminated text into the caller's buffer and return
 * false, with an empty text, when it does not fit; the from_json functions
 * read length bytes into an editable copy, keys that are absent leave their
 * fields, and a text that is not JSON (comments are allowed) is refused with
 * the copy unchanged. The master password, status flags, replayer times,
 * master connection state, database id, validity window and user data are
 * not written. */
#ifndef KESTRO_SDK_APPLIANCE_OBJECTS_H
#define KESTRO_SDK_APPLIANCE_OBJECTS_H

#include "kestro_sdk_appliance.h"
#include "kestro_sdk_types.h"

/* ---- system setups ---- */

/* The first cached system setup, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_get_head(vkr_handle_t* handle);
/* The system setup after the cursor; NULL at the end, before a get_head, and for NULL. */
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_get_next(vkr_handle_t* handle);
/* The cached system setup of an id; NULL when absent or for NULL. */
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached system setups; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_systemsetup_get_count(vkr_handle_t* handle);
/* The client's current system setup (the one the appliance manager is
 * subscribed to for this client); NULL when none or for NULL. */
QBX_API const qbx_systemsetup_t* QBX_CALL vkr_systemsetup_in_use(vkr_handle_t* handle);
/* A new system setup with the defaults and the id (all ones: the appliance
 * gives one), as its modify handle; NULL when refused or not streaming.
 * Defaults: description "Default", timezoneid "Europe/Amsterdam",
 * syncpulseinput 2, replayerutcstarttime INT64_MAX, replayerutcbegintime
 * and replayerutcendtime all ones, every other field 0 (flags 0: not in
 * use, master texts empty); no user data. */
QBX_API qbx_systemsetup_t* QBX_CALL vkr_systemsetup_insert(vkr_handle_t* handle, uint32_t id);
/* An editable copy of a cached system setup, as its modify handle; NULL when
 * it is not cached or the edit is refused. No connection state is needed. */
QBX_API qbx_systemsetup_t* QBX_CALL vkr_systemsetup_update(vkr_handle_t* handle, uint32_t id);
/* Lists a cached system setup for deletion; false when refused or not streaming. */
QBX_API bool QBX_CALL vkr_systemsetup_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of an editable copy to the value; false for a NULL
 * argument or a copy not found. */
QBX_API bool QBX_CALL vkr_systemsetup_add_userdata(vkr_handle_t* handle, qbx_systemsetup_t* modify, const char* key,
                                                   const char* value);
/* Removes a user-data key of an editable copy; false for a NULL argument, a
 * copy not found or a key it lacks. */
QBX_API bool QBX_CALL vkr_systemsetup_remove_userdata(vkr_handle_t* handle, qbx_systemsetup_t* modify, const char* key);
/* The value of a user-data key of a cached system setup as a terminated text
 * in the buffer (cut to size - 1 bytes); false for a NULL key or buffer, a
 * size of 0, a system setup not cached or a key it lacks. */
QBX_API bool QBX_CALL vkr_systemsetup_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                   uint32_t size);
/* The thumbnail bytes of a cached system setup; NULL when it has none or is
 * not cached. They live as long as the record. */
QBX_API const uint8_t* QBX_CALL vkr_systemsetup_get_thumbnail_data(vkr_handle_t* handle, uint32_t id);
/* The number of thumbnail bytes of a cached system setup; 0 when none. */
QBX_API uint32_t QBX_CALL vkr_systemsetup_get_thumbnail_data_length(vkr_handle_t* handle, uint32_t id);
/* Replaces the thumbnail of an editable copy with a copy of length bytes
 * (length 0: no thumbnail); false for a NULL modify handle, NULL bytes with
 * a length above 0, or a copy not found. */
QBX_API bool QBX_CALL vkr_systemsetup_set_thumbnail_data(vkr_handle_t* handle, qbx_systemsetup_t* modify,
                                                         const uint8_t* bytes, uint32_t length);
/* A cached system setup as JSON text in the buffer: syncpulseinput, id,
 * description, kestroguid, timezoneid, flags, mode, masterhostname,
 * masterusername and, when it has one, thumbnail; false when not cached, for
 * a NULL buffer or a size of 0, and when the text does not fit. */
QBX_API bool QBX_CALL vkr_systemsetup_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into an editable copy; false for a NULL
 * argument, a copy not found or a text that does not parse. */
QBX_API bool QBX_CALL vkr_systemsetup_from_json(vkr_handle_t* handle, qbx_systemsetup_t* modify, const char* text,
                                                uint32_t length);

/* ---- the picture of the current system setup ---- */

/* The received picture (subscribe VKR_OBJECTDATA_SYSTEMSETUPPICTURE); NULL
 * when none or for NULL. */
QBX_API const qbx_systemsetuppicture_t* QBX_CALL vkr_systemsetuppicture_get(vkr_handle_t* handle);
/* The picture's bytes; NULL without picture or bytes. */
QBX_API const uint8_t* QBX_CALL vkr_systemsetuppicture_get_data(vkr_handle_t* handle);
/* The number of the picture's bytes; 0 without picture. */
QBX_API uint32_t QBX_CALL vkr_systemsetuppicture_get_data_length(vkr_handle_t* handle);
/* The one editable copy of the received picture, made on the first call, as
 * its modify handle; NULL without a picture, without a current system setup
 * or without the right. */
QBX_API qbx_systemsetuppicture_t* QBX_CALL vkr_systemsetuppicture_update(vkr_handle_t* handle);
/* Replaces the bytes of the editable picture with a copy of length bytes
 * (length 0: none); does nothing for a NULL modify handle, NULL bytes with a
 * length above 0, or a copy not found. */
QBX_API void QBX_CALL vkr_systemsetuppicture_set_data(vkr_handle_t* handle, qbx_systemsetuppicture_t* modify,
                                                      const uint8_t* bytes, uint32_t length);
/* The received picture as JSON text in the buffer: systemsetupid, format and,
 * when it has bytes, data; false without picture, for a NULL buffer or a
 * size of 0, and when the text does not fit. */
QBX_API bool QBX_CALL vkr_systemsetuppicture_to_json(vkr_handle_t* handle, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into the editable picture; false for a
 * NULL argument, a copy not found or a text that does not parse. */
QBX_API bool QBX_CALL vkr_systemsetuppicture_from_json(vkr_handle_t* handle, qbx_systemsetuppicture_t* modify,
                                                       const char* text, uint32_t length);

/* ---- time zones (read only, in ascending name order) ---- */

/* The first time zone, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_timezone_t* QBX_CALL vkr_timezone_get_head(vkr_handle_t* handle);
/* The time zone after the cursor; NULL at the end, before a get_head, and for NULL. */
QBX_API const qbx_timezone_t* QBX_CALL vkr_timezone_get_next(vkr_handle_t* handle);
/* The time zone of a name (exact, case-sensitive); NULL when absent or for a NULL name. */
QBX_API const qbx_timezone_t* QBX_CALL vkr_timezone_find(vkr_handle_t* handle, const char* name);
/* The number of time zones; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_timezone_get_count(vkr_handle_t* handle);

#endif /* KESTRO_SDK_APPLIANCE_OBJECTS_H */
