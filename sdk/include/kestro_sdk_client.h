/* Client handles: one appliance connection each. Included by kestro_sdk.h.
 *
 * A client handle is created on a library instance (vkr_handle_alloc),
 * connected with host, user and password (vkr_connect), and reports its
 * connection state and the appliance's object data through callbacks, all
 * called on the application's thread inside qbx_sdk_messagequeue_process.
 *
 * List callbacks: (handle, kind of change VKR_KIND_*, array of record
 * pointers, count, context). The array lives for the one call; the records
 * until a notification deletes, replaces or clears them. */
#ifndef KESTRO_SDK_CLIENT_H
#define KESTRO_SDK_CLIENT_H

#include "kestro_sdk_appliance.h"
#include "kestro_sdk_beacon.h"
#include "kestro_sdk_connectionstate.h"
#include "kestro_sdk_decoder.h"
#include "kestro_sdk_track.h"
#include "kestro_sdk_types.h"

/* Connection states, VKR_CONNECTIONSTATE_*: in kestro_sdk_connectionstate.h. */

/* Object-data codes: the code argument of vkr_objectdata_*. */
#define VKR_OBJECTDATA_DECODER 0u
#define VKR_OBJECTDATA_IOTERMINAL 1u
#define VKR_OBJECTDATA_LOOP 2u
#define VKR_OBJECTDATA_SEGMENT 3u
#define VKR_OBJECTDATA_SEGMENTDIAGSETTINGS 4u
#define VKR_OBJECTDATA_SYSTEMSETUPPICTURE 5u
#define VKR_OBJECTDATA_TRANSPONDER 6u
#define VKR_OBJECTDATA_TRANSPONDERGROUP 7u
#define VKR_OBJECTDATA_BEACONDOWNLOADCONFIG 8u
#define VKR_OBJECTDATA_SECTOR 9u
#define VKR_OBJECTDATA_SEQUENCE 10u
#define VKR_OBJECTDATA_SEQUENCESEGMENT 11u
#define VKR_OBJECTDATA_TRACKSOLUTION 12u
#define VKR_OBJECTDATA_TRACKSOLUTIONGROUP 13u

/* Callback types. */

/* The connected flag changed: true on reaching VKR_CONNECTIONSTATE_STREAMING
 * (5), false on VKR_CONNECTIONSTATE_CONNECT_FAILED (2),
 * VKR_CONNECTIONSTATE_AUTO_RECONNECT (7), VKR_CONNECTIONSTATE_DISCONNECT_FORCED
 * (8) or VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER (9). */
typedef void(QBX_CALL* vkr_notify_connect_t)(vkr_handle_t* handle, bool connected, void* context);
/* The connection state changed; state is one of VKR_CONNECTIONSTATE_*. */
typedef void(QBX_CALL* vkr_notify_connectionstate_t)(vkr_handle_t* handle, uint32_t state, void* context);
/* The decoder manager confirmed the subscription of a new system setup. */
typedef void(QBX_CALL* vkr_notify_systemsetup_switched_t)(vkr_handle_t* handle, uint32_t systemsetup_id, void* context);
/* The picture of the current system setup: kind VKR_KIND_ALLDATA (new),
 * VKR_KIND_UPDATED or VKR_KIND_CLEARED (removed); the record is never NULL. */
typedef void(QBX_CALL* vkr_notify_systemsetuppicture_t)(vkr_handle_t* handle, uint32_t kind,
                                                        const qbx_systemsetuppicture_t* record, void* context);
/* A list of system setups of the appliance manager. */
typedef void(QBX_CALL* vkr_notify_systemsetup_t)(vkr_handle_t* handle, uint32_t kind,
                                                 const qbx_systemsetup_t* const* records, uint32_t count,
                                                 void* context);
/* A list of decoders. */
typedef void(QBX_CALL* vkr_notify_decoder_t)(vkr_handle_t* handle, uint32_t kind, const qbx_decoder_t* const* records,
                                             uint32_t count, void* context);
/* A list of I/O terminals. */
typedef void(QBX_CALL* vkr_notify_ioterminal_t)(vkr_handle_t* handle, uint32_t kind,
                                                const qbx_ioterminal_t* const* records, uint32_t count, void* context);
/* A list of loops. */
typedef void(QBX_CALL* vkr_notify_loop_t)(vkr_handle_t* handle, uint32_t kind, const qbx_loop_t* const* records,
                                          uint32_t count, void* context);
/* A list of segments (track manager). */
typedef void(QBX_CALL* vkr_notify_segment_t)(vkr_handle_t* handle, uint32_t kind, const qbx_segment_t* const* records,
                                             uint32_t count, void* context);
/* A list of segment diag settings (track manager). */
typedef void(QBX_CALL* vkr_notify_segmentdiagsettings_t)(vkr_handle_t* handle, uint32_t kind,
                                                         const qbx_segmentdiagsettings_t* const* records,
                                                         uint32_t count, void* context);
/* A list of transponders. */
typedef void(QBX_CALL* vkr_notify_transponder_t)(vkr_handle_t* handle, uint32_t kind,
                                                 const qbx_transponder_t* const* records, uint32_t count,
                                                 void* context);
/* A list of transponder groups. */
typedef void(QBX_CALL* vkr_notify_transpondergroup_t)(vkr_handle_t* handle, uint32_t kind,
                                                      const qbx_transpondergroup_t* const* records, uint32_t count,
                                                      void* context);
/* A list of beacon-download configurations of the beacon manager. */
typedef void(QBX_CALL* vkr_notify_beacondownloadconfig_t)(vkr_handle_t* handle, uint32_t kind,
                                                          const qbx_beacondownloadconfig_t* const* records,
                                                          uint32_t count, void* context);
/* A list of track solutions (track manager). */
typedef void(QBX_CALL* vkr_notify_tracksolution_t)(vkr_handle_t* handle, uint32_t kind,
                                                   const qbx_tracksolution_t* const* records, uint32_t count,
                                                   void* context);
/* A list of track-solution groups (track manager). */
typedef void(QBX_CALL* vkr_notify_tracksolutiongroup_t)(vkr_handle_t* handle, uint32_t kind,
                                                        const qbx_tracksolutiongroup_t* const* records, uint32_t count,
                                                        void* context);
/* A list of sequences (track manager). */
typedef void(QBX_CALL* vkr_notify_sequence_t)(vkr_handle_t* handle, uint32_t kind, const qbx_sequence_t* const* records,
                                              uint32_t count, void* context);
/* A list of sequence segments (track manager). */
typedef void(QBX_CALL* vkr_notify_sequencesegment_t)(vkr_handle_t* handle, uint32_t kind,
                                                     const qbx_sequencesegment_t* const* records, uint32_t count,
                                                     void* context);
/* A list of sectors (track manager). When a sector, segment, sequence or
 * sequence segment of a track solution changes, the library computes that
 * track solution's sectors again and reports them as updated, before the
 * change that caused it. */
typedef void(QBX_CALL* vkr_notify_sector_t)(vkr_handle_t* handle, uint32_t kind, const qbx_sector_t* const* records,
                                            uint32_t count, void* context);

/* Handles. */

/* A new client handle on the library instance: VKR_CONNECTIONSTATE_INITIAL,
 * no callbacks, no system setup; NULL for a NULL instance or when it cannot
 * be made. */
QBX_API vkr_handle_t* QBX_CALL vkr_handle_alloc(qbx_sdk_t* sdk, void* context);

/* Removes and frees the handle, neither disconnecting it nor freeing its
 * event-data handles (call vkr_disconnect and vkr_eventdata_handle_dealloc
 * first); does nothing for NULL or for a handle that is not the instance's.
 * From inside a notification it writes a trace line and aborts the process. */
QBX_API void QBX_CALL vkr_handle_dealloc(qbx_sdk_t* sdk, vkr_handle_t* handle);

/* Callback setters: each stores the function (NULL clears it) and returns the
 * handle, so that setters chain; NULL for a NULL handle. */

/* Sets the connected-flag callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_connect(vkr_handle_t* handle, vkr_notify_connect_t callback);
/* Sets the connection-state callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_connectionstate(vkr_handle_t* handle, vkr_notify_connectionstate_t callback);
/* Sets the system-setup-switched callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup_switched(vkr_handle_t* handle,
                                                               vkr_notify_systemsetup_switched_t callback);
/* Sets the system-setup-picture callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetuppicture(vkr_handle_t* handle,
                                                             vkr_notify_systemsetuppicture_t callback);
/* Sets the system-setup list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup(vkr_handle_t* handle, vkr_notify_systemsetup_t callback);
/* Sets the decoder list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_decoder(vkr_handle_t* handle, vkr_notify_decoder_t callback);
/* Sets the I/O-terminal list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_ioterminal(vkr_handle_t* handle, vkr_notify_ioterminal_t callback);
/* Sets the loop list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_loop(vkr_handle_t* handle, vkr_notify_loop_t callback);
/* Sets the segment list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_segment(vkr_handle_t* handle, vkr_notify_segment_t callback);
/* Sets the segment-diag-settings list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_segmentdiagsettings(vkr_handle_t* handle,
                                                              vkr_notify_segmentdiagsettings_t callback);
/* Sets the transponder list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_transponder(vkr_handle_t* handle, vkr_notify_transponder_t callback);
/* Sets the transponder-group list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_transpondergroup(vkr_handle_t* handle,
                                                           vkr_notify_transpondergroup_t callback);
/* Sets the beacon-download-configuration list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_beacondownloadconfig(vkr_handle_t* handle,
                                                               vkr_notify_beacondownloadconfig_t callback);
/* Sets the track-solution list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_tracksolution(vkr_handle_t* handle, vkr_notify_tracksolution_t callback);
/* Sets the track-solution-group list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_tracksolutiongroup(vkr_handle_t* handle,
                                                             vkr_notify_tracksolutiongroup_t callback);
/* Sets the sequence list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sequence(vkr_handle_t* handle, vkr_notify_sequence_t callback);
/* Sets the sequence-segment list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sequencesegment(vkr_handle_t* handle, vkr_notify_sequencesegment_t callback);
/* Sets the sector list callback; returns the handle. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sector(vkr_handle_t* handle, vkr_notify_sector_t callback);

/* Connection. */

/* Connects to the appliance at host (anything up to "://" dropped; port
 * 30709) with user and password; auto_switch follows the system setup the
 * appliance runs. The outcome arrives through the state callback. False for
 * a NULL handle or text, or when the connection is refused (a host and port
 * another handle of this instance has open, a host longer than 63
 * characters). */
QBX_API bool QBX_CALL vkr_connect(vkr_handle_t* handle, const char* host, const char* user, const char* password,
                                  uint8_t auto_switch);
/* Closes the handle's connection (the states follow through the callback);
 * does nothing for NULL or a handle that never connected. */
QBX_API void QBX_CALL vkr_disconnect(vkr_handle_t* handle);
/* True from VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE to
 * VKR_CONNECTIONSTATE_STOPPED_STREAMING (3 to 6: connected, logged in or
 * not); false for NULL. */
QBX_API bool QBX_CALL vkr_is_connected(vkr_handle_t* handle);
/* True in VKR_CONNECTIONSTATE_STREAMING and
 * VKR_CONNECTIONSTATE_STOPPED_STREAMING (5 and 6: logged in); false for
 * NULL. */
QBX_API bool QBX_CALL vkr_is_authenticated(vkr_handle_t* handle);
/* The connection state, one of VKR_CONNECTIONSTATE_*;
 * VKR_CONNECTIONSTATE_INITIAL for NULL. */
QBX_API uint32_t QBX_CALL vkr_get_connectionstate(vkr_handle_t* handle);
/* The host given to the last vkr_connect (empty before); NULL for NULL. */
QBX_API const char* QBX_CALL vkr_get_hostname(vkr_handle_t* handle);
/* The 1360-byte login record of the last login; NULL before it and for NULL. */
QBX_API const uint8_t* QBX_CALL vkr_get_user(vkr_handle_t* handle);

/* System setup. */

/* Switches to a cached system setup other than the current one and stops
 * following the appliance's; false for NULL, an unknown or the current id. */
QBX_API bool QBX_CALL vkr_systemsetup_switch(vkr_handle_t* handle, uint32_t systemsetup_id);

/* Object data, by code VKR_OBJECTDATA_*. */

/* Subscribes the object data of a code; false for NULL, an unknown code or one
 * whose manager this library does not follow. */
QBX_API bool QBX_CALL vkr_objectdata_subscribe(vkr_handle_t* handle, uint32_t code);
/* Withdraws the subscription of a code; false as for vkr_objectdata_subscribe. */
QBX_API bool QBX_CALL vkr_objectdata_unsubscribe(vkr_handle_t* handle, uint32_t code);
/* Whether the logged-in user may do operation (VKR_OPERATION_*) on the kind of
 * a code; false for NULL, before the first login and for unfollowed codes. */
QBX_API bool QBX_CALL vkr_objectdata_is_allowed(vkr_handle_t* handle, uint32_t code, uint32_t operation);
/* Whether all data of a code has arrived since the last reset; false for NULL
 * and for codes whose data this library does not keep. */
QBX_API bool QBX_CALL vkr_objectdata_is_available(vkr_handle_t* handle, uint32_t code);

/* Pending changes. */

/* Sends every pending insert, update and delete of the handle's managers; NULL
 * does nothing. */
QBX_API void QBX_CALL vkr_changes_commit(vkr_handle_t* handle);
/* Drops every pending insert, update and delete of the handle; NULL does
 * nothing. */
QBX_API void QBX_CALL vkr_changes_rollback(vkr_handle_t* handle);

/* The appliance's clock as this handle follows it (microseconds). */

/* True once a time zone has arrived and the last clock synchronisation
 * succeeded; false for NULL. */
QBX_API bool QBX_CALL vkr_time_is_synced(vkr_handle_t* handle);
/* The appliance's current UTC time; 0 for NULL. */
QBX_API int64_t QBX_CALL vkr_time_get_utc(vkr_handle_t* handle);
/* The source word of the last clock synchronisation; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_time_get_utcsyncsource(vkr_handle_t* handle);
/* UTC time plus the time-zone correction of the current system setup at that
 * time; 0 for NULL. */
QBX_API int64_t QBX_CALL vkr_time_get_local(vkr_handle_t* handle, int64_t utc_time);
/* The time-zone correction alone at a UTC time (0 when unknown); 0 for NULL. */
QBX_API int64_t QBX_CALL vkr_time_get_timezone_correction(vkr_handle_t* handle, int64_t utc_time);

#endif /* KESTRO_SDK_CLIENT_H */
