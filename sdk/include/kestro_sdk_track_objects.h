/* The exported functions of the track manager's object kinds on a client
 * handle: sectors, segments, segment diag settings, sequences, sequence
 * segments, track solutions and track-solution groups. Included by
 * kestro_sdk.h; the records are those of kestro_sdk_track.h.
 *
 * Subscribe a kind with vkr_objectdata_subscribe (VKR_OBJECTDATA_SECTOR and
 * its kin); its lists arrive through the kind's callback (vkr_notify_sector
 * and its kin, kestro_sdk_client.h) and are kept. A callback may unsubscribe
 * its own kind: the kind is cleared at once (a cleared list follows inside
 * the call) and the records of the list in hand must not be read after it.
 *
 * Walks and finds read what is cached, whatever the connection state: one
 * cursor per kind and handle, shared by every caller; NULL past the end.
 * Inserts, updates and deletes need the connection state streaming or
 * stopped streaming (else NULL or false, without a trace line), a
 * subscribed system setup, the user's right (insert and update below level
 * 90, delete below 50) and the kind's data (else NULL or false, with a trace
 * line beginning "[SDK] "). Inserts and updates give a modify handle: the
 * record of a pending copy, filled through the QBX editable classes
 * (kestro_sdk_track_classes.h) or vkr_*_from_json, and sent with
 * vkr_changes_commit; the handle lives until the next commit or rollback.
 * The user-data edits and vkr_*_from_json find the copy by its handle (they
 * need the system setup and the update right, not the connection state).
 * The inserts of sectors, sequences and sequence segments name the cached
 * track solution (a record from the track-solution walk) they belong to:
 * the copy's tracksolutionid is that record's id. An insert's record starts
 * with the id given, the client's system setup and every other field 0,
 * but for the defaults each insert names; its user data is empty.
 *
 * vkr_*_to_json writes every key of the kind but "databaseid",
 * "utcbegintime", "utcendtime" and "userdata"; vkr_*_from_json takes every
 * key its kind reads and leaves the others as they were: no reader takes
 * those four, the sector's reader neither "systemsetupid" nor "flags", the
 * segment's and the segment diag settings' readers not "id", the others'
 * not "systemsetupid". A segment's "bitmaskdata" carries its bitmask bytes
 * (base64). */
#ifndef KESTRO_SDK_TRACK_OBJECTS_H
#define KESTRO_SDK_TRACK_OBJECTS_H

#include "kestro_sdk_track.h"
#include "kestro_sdk_types.h"

/* ---- sectors ---- */

/* The first cached sector, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_sector_t* QBX_CALL vkr_sector_get_head(vkr_handle_t* handle);
/* The sector after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_sector_t* QBX_CALL vkr_sector_get_next(vkr_handle_t* handle);
/* The cached sector of an id; NULL when absent or for NULL. */
QBX_API const qbx_sector_t* QBX_CALL vkr_sector_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached sectors; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_sector_count(vkr_handle_t* handle);
/* The modify handle of a new pending sector of the track solution (a cached
 * record) with the id (all ones: the appliance assigns one); NULL when refused.
 * Defaults: order, entryloopid and exitloopid all ones. */
QBX_API qbx_sector_t* QBX_CALL vkr_sector_insert(vkr_handle_t* handle, const qbx_tracksolution_t* tracksolution,
                                                 uint32_t id);
/* The modify handle of an editable copy of a cached sector; NULL when refused. */
QBX_API qbx_sector_t* QBX_CALL vkr_sector_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached sector on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_sector_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_sector_add_userdata(vkr_handle_t* handle, qbx_sector_t* modify, const char* key,
                                              const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_sector_remove_userdata(vkr_handle_t* handle, qbx_sector_t* modify, const char* key);
/* The text of a user-data key of a cached sector into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_sector_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                              uint32_t size);
/* A cached sector as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_sector_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_sector_from_json(vkr_handle_t* handle, qbx_sector_t* modify, const char* text,
                                           uint32_t length);

/* ---- segments ---- */

/* The first cached segment, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_segment_t* QBX_CALL vkr_segment_get_head(vkr_handle_t* handle);
/* The segment after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_segment_t* QBX_CALL vkr_segment_get_next(vkr_handle_t* handle);
/* The cached segment of an id; NULL when absent or for NULL. */
QBX_API const qbx_segment_t* QBX_CALL vkr_segment_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached segments; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_segment_get_count(vkr_handle_t* handle);
/* The modify handle of a new pending segment with the id (all ones: the
 * appliance assigns one); NULL when refused. Defaults: loopid1 and loopid2
 * all ones, no bitmask (vkr_segment_bitmask_create gives one). */
QBX_API qbx_segment_t* QBX_CALL vkr_segment_insert(vkr_handle_t* handle, uint32_t id);
/* The modify handle of an editable copy of a cached segment; NULL when refused. */
QBX_API qbx_segment_t* QBX_CALL vkr_segment_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached segment on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_segment_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_segment_add_userdata(vkr_handle_t* handle, qbx_segment_t* modify, const char* key,
                                               const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_segment_remove_userdata(vkr_handle_t* handle, qbx_segment_t* modify, const char* key);
/* The text of a user-data key of a cached segment into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_segment_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                               uint32_t size);
/* A cached segment as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_segment_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_segment_from_json(vkr_handle_t* handle, qbx_segment_t* modify, const char* text,
                                            uint32_t length);

/* ---- segment diag settings ---- */

/* The first cached segment diag settings, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_get_head(vkr_handle_t* handle);
/* The segment diag settings after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_get_next(vkr_handle_t* handle);
/* The cached segment diag settings of an id; NULL when absent or for NULL. */
QBX_API const qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached segment diag settings; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_segmentdiagsettings_get_count(vkr_handle_t* handle);
/* The modify handle of a new pending segment diag settings with the id (all ones: the
 * appliance assigns one); NULL when refused. Defaults: none (every other
 * field 0). */
QBX_API qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_insert(vkr_handle_t* handle, uint32_t id);
/* The modify handle of an editable copy of a cached segment diag settings; NULL when refused. */
QBX_API qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached segment diag settings on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_segmentdiagsettings_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_segmentdiagsettings_add_userdata(vkr_handle_t* handle, qbx_segmentdiagsettings_t* modify,
                                                           const char* key, const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_segmentdiagsettings_remove_userdata(vkr_handle_t* handle, qbx_segmentdiagsettings_t* modify,
                                                              const char* key);
/* The text of a user-data key of a cached segment diag settings into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_segmentdiagsettings_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key,
                                                           char* buffer, uint32_t size);
/* A cached segment diag settings as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_segmentdiagsettings_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_segmentdiagsettings_from_json(vkr_handle_t* handle, qbx_segmentdiagsettings_t* modify,
                                                        const char* text, uint32_t length);

/* ---- sequences ---- */

/* The first cached sequence, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_sequence_t* QBX_CALL vkr_sequence_get_head(vkr_handle_t* handle);
/* The sequence after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_sequence_t* QBX_CALL vkr_sequence_get_next(vkr_handle_t* handle);
/* The cached sequence of an id; NULL when absent or for NULL. */
QBX_API const qbx_sequence_t* QBX_CALL vkr_sequence_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached sequences; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_sequence_count(vkr_handle_t* handle);
/* The modify handle of a new pending sequence of the track solution (a cached
 * record) with the id (all ones: the appliance assigns one); NULL when refused.
 * Defaults: weight all ones. */
QBX_API qbx_sequence_t* QBX_CALL vkr_sequence_insert(vkr_handle_t* handle, const qbx_tracksolution_t* tracksolution,
                                                     uint32_t id);
/* The modify handle of an editable copy of a cached sequence; NULL when refused. */
QBX_API qbx_sequence_t* QBX_CALL vkr_sequence_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached sequence on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_sequence_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_sequence_add_userdata(vkr_handle_t* handle, qbx_sequence_t* modify, const char* key,
                                                const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_sequence_remove_userdata(vkr_handle_t* handle, qbx_sequence_t* modify, const char* key);
/* The text of a user-data key of a cached sequence into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_sequence_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                uint32_t size);
/* A cached sequence as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_sequence_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_sequence_from_json(vkr_handle_t* handle, qbx_sequence_t* modify, const char* text,
                                             uint32_t length);

/* ---- sequence segments ---- */

/* The first cached sequence segment, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_get_head(vkr_handle_t* handle);
/* The sequence segment after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_get_next(vkr_handle_t* handle);
/* The cached sequence segment of an id; NULL when absent or for NULL. */
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached sequence segments; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_sequencesegment_count(vkr_handle_t* handle);
/* The modify handle of a new pending sequence segment of the track solution (a cached
 * record) with the id (all ones: the appliance assigns one); NULL when refused.
 * Defaults: sequenceid, segmentid, entryloopid and exitloopid all ones
 * (order and status 0). */
QBX_API qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_insert(vkr_handle_t* handle,
                                                                   const qbx_tracksolution_t* tracksolution,
                                                                   uint32_t id);
/* The modify handle of an editable copy of a cached sequence segment; NULL when refused. */
QBX_API qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached sequence segment on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_sequencesegment_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_sequencesegment_add_userdata(vkr_handle_t* handle, qbx_sequencesegment_t* modify,
                                                       const char* key, const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_sequencesegment_remove_userdata(vkr_handle_t* handle, qbx_sequencesegment_t* modify,
                                                          const char* key);
/* The text of a user-data key of a cached sequence segment into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_sequencesegment_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                       uint32_t size);
/* A cached sequence segment as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_sequencesegment_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_sequencesegment_from_json(vkr_handle_t* handle, qbx_sequencesegment_t* modify,
                                                    const char* text, uint32_t length);

/* ---- track solutions ---- */

/* The first cached track solution, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_tracksolution_t* QBX_CALL vkr_tracksolution_get_head(vkr_handle_t* handle);
/* The track solution after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_tracksolution_t* QBX_CALL vkr_tracksolution_get_next(vkr_handle_t* handle);
/* The cached track solution of an id; NULL when absent or for NULL. */
QBX_API const qbx_tracksolution_t* QBX_CALL vkr_tracksolution_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached track solutions; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_tracksolution_count(vkr_handle_t* handle);
/* The modify handle of a new pending track solution with the id (all ones: the
 * appliance assigns one); NULL when refused. Defaults: none (every other
 * field 0). */
QBX_API qbx_tracksolution_t* QBX_CALL vkr_tracksolution_insert(vkr_handle_t* handle, uint32_t id);
/* The modify handle of an editable copy of a cached track solution; NULL when refused. */
QBX_API qbx_tracksolution_t* QBX_CALL vkr_tracksolution_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached track solution on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_tracksolution_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_tracksolution_add_userdata(vkr_handle_t* handle, qbx_tracksolution_t* modify, const char* key,
                                                     const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_tracksolution_remove_userdata(vkr_handle_t* handle, qbx_tracksolution_t* modify,
                                                        const char* key);
/* The text of a user-data key of a cached track solution into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_tracksolution_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                     uint32_t size);
/* A cached track solution as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_tracksolution_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_tracksolution_from_json(vkr_handle_t* handle, qbx_tracksolution_t* modify, const char* text,
                                                  uint32_t length);

/* ---- track-solution groups ---- */

/* The first cached track-solution group, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_get_head(vkr_handle_t* handle);
/* The track-solution group after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_get_next(vkr_handle_t* handle);
/* The cached track-solution group of an id; NULL when absent or for NULL. */
QBX_API const qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached track-solution groups; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_tracksolutiongroup_count(vkr_handle_t* handle);
/* The modify handle of a new pending track-solution group with the id (all ones: the
 * appliance assigns one); NULL when refused. Defaults: none (every other
 * field 0). */
QBX_API qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_insert(vkr_handle_t* handle, uint32_t id);
/* The modify handle of an editable copy of a cached track-solution group; NULL when refused. */
QBX_API qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_update(vkr_handle_t* handle, uint32_t id);
/* Puts a cached track-solution group on the pending delete list; false when refused. */
QBX_API bool QBX_CALL vkr_tracksolutiongroup_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of a pending copy to a text value; false for NULL
 * arguments or when the copy is not found. */
QBX_API bool QBX_CALL vkr_tracksolutiongroup_add_userdata(vkr_handle_t* handle, qbx_tracksolutiongroup_t* modify,
                                                          const char* key, const char* value);
/* Removes a user-data key of a pending copy; false when it was absent. */
QBX_API bool QBX_CALL vkr_tracksolutiongroup_remove_userdata(vkr_handle_t* handle, qbx_tracksolutiongroup_t* modify,
                                                             const char* key);
/* The text of a user-data key of a cached track-solution group into buffer (at most size - 1
 * characters and a terminator); false when not cached or the key is absent. */
QBX_API bool QBX_CALL vkr_tracksolutiongroup_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key,
                                                          char* buffer, uint32_t size);
/* A cached track-solution group as JSON text into buffer (size bytes with the terminator);
 * false when not cached, for a NULL buffer or when the text does not fit. */
QBX_API bool QBX_CALL vkr_tracksolutiongroup_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* Reads length bytes of JSON text into a pending copy (the keys present);
 * false when the copy is not found or the text does not parse. */
QBX_API bool QBX_CALL vkr_tracksolutiongroup_from_json(vkr_handle_t* handle, qbx_tracksolutiongroup_t* modify,
                                                       const char* text, uint32_t length);

/* ---- segment bitmasks and points ----
 *
 * A segment's bitmask tells which points of its rectangle (bitmaskx,
 * bitmasky, bitmaskwidth, bitmaskheight of its record) belong to it: one bit
 * per point, rows of bitmaskwidth / 8 bytes, the leftmost point of a byte its
 * highest bit.
 *
 * Coordinates: the rectangle's corner (bitmaskx, bitmasky) and the point
 * functions' (x, y) are absolute, on the track's map; the bit functions'
 * (x, y) are relative to the rectangle, from (0, 0) at its top left corner
 * to (bitmaskwidth - 1, bitmaskheight - 1). The point (px, py) of the map is
 * the bit (px - bitmaskx, py - bitmasky). The bitmask functions need no connection state; the edits
 * find the pending copy by its modify handle (with the system setup and the
 * update right), and the library remembers the segment and the copy each
 * found last until the next segment notification, commit or rollback. The
 * point functions need the streaming states and the data of segments and
 * sequence segments: the segments are tried in their cached order, and the
 * first whose rectangle (both edges included) holds the point, whose bit
 * there is set and which a sequence segment of the track solution uses
 * gives that sequence segment. */

/* Gives the pending segment copy a new, zeroed bitmask over the rectangle
 * whose top left corner is (x, y) on the map, absolute (its bitmaskx and
 * bitmasky), width by height points (width rounded up to a multiple of 8;
 * rows height + 1); nothing happens when the copy is not found. */
QBX_API void QBX_CALL vkr_segment_bitmask_create(vkr_handle_t* handle, qbx_segment_t* modify, uint16_t x, uint16_t y,
                                                 uint16_t width, uint16_t height);
/* Sets the bit of the point (x, y) relative to the rectangle (0 to width - 1,
 * 0 to height - 1; not map coordinates) in the pending copy's bitmask;
 * false without a bitmask, outside it, or when the copy is not found. */
QBX_API bool QBX_CALL vkr_segment_bitmask_set_bit(vkr_handle_t* handle, qbx_segment_t* modify, uint16_t x, uint16_t y);
/* Whether the bit of the point (x, y) relative to a cached segment's
 * rectangle (0 to width - 1, 0 to height - 1; not map coordinates) is set;
 * false without a bitmask, outside it or past its bytes, or for an unknown id. */
QBX_API bool QBX_CALL vkr_segment_bitmask_bit_is_set(vkr_handle_t* handle, uint32_t id, uint16_t x, uint16_t y);
/* The sequence segment of the track solution (a cached record) at the point
 * (x, y) of the map, absolute (the coordinates of bitmaskx and bitmasky:
 * a segment holds it when bitmaskx <= x <= bitmaskx + bitmaskwidth, the same
 * for y, and its bit (x - bitmaskx, y - bitmasky) is set); NULL when none,
 * for a NULL record, or outside the streaming states. */
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_get_at_point(vkr_handle_t* handle,
                                                                               const qbx_tracksolution_t* tracksolution,
                                                                               uint16_t x, uint16_t y);
/* Sets the status of the sequence segment at the point (x, y) of the map,
 * absolute as for vkr_sequencesegment_get_at_point, in a new pending copy,
 * sent with vkr_changes_commit; false when there is none or the edit is refused. */
QBX_API bool QBX_CALL vkr_sequencesegment_set_state_at_point(vkr_handle_t* handle,
                                                             const qbx_tracksolution_t* tracksolution, uint16_t x,
                                                             uint16_t y, uint8_t state);

#endif /* KESTRO_SDK_TRACK_OBJECTS_H */
