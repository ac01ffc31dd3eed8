/* Client handles: one appliance connection each. Included by kestro_sdk.h.
 *
 * A client handle is created on a library instance (vkr_handle_alloc),
 * connected with host, user and password (vkr_connect), and reports its
 * connection state and the appliance's object data through callbacks, all
 * called on the application's thread inside qbx_sdk_messagequeue_process.
 *
 * Connection states: 0 initial, 1 trying to connect, 2 connect failed,
 * 3 trying to authenticate, 4 authentication failed, 5 streaming,
 * 6 -stopped- streaming, 7 auto-reconnect, 8 disconnect forced,
 * 9 disconnect forced by server.
 *
 * List callbacks: (handle, kind of change, array of record pointers, count,
 * context); kinds 0 all data, 1 inserted, 2 updated, 3 deleted, 4 cleared.
 * The array lives for the one call; the records until a notification
 * deletes, replaces or clears them. */
#ifndef KESTRO_SDK_CLIENT_H
#define KESTRO_SDK_CLIENT_H

#include "kestro_sdk_appliance.h"
#include "kestro_sdk_decoder.h"
#include "kestro_sdk_types.h"

/* Records of the track and beacon managers, whose object data this library
 * does not follow yet; their callbacks can be set and are kept. */
typedef struct qbx_segment_s qbx_segment_t;
typedef struct qbx_segmentdiagsettings_s qbx_segmentdiagsettings_t;
typedef struct qbx_beacondownloadconfig_s qbx_beacondownloadconfig_t;
typedef struct qbx_tracksolution_s qbx_tracksolution_t;
typedef struct qbx_tracksolutiongroup_s qbx_tracksolutiongroup_t;
typedef struct qbx_sequence_s qbx_sequence_t;
typedef struct qbx_sequencesegment_s qbx_sequencesegment_t;
typedef struct qbx_sector_s qbx_sector_t;

typedef void(QBX_CALL* vkr_notify_connect_t)(vkr_handle_t* handle, bool connected, void* context);
typedef void(QBX_CALL* vkr_notify_connectionstate_t)(vkr_handle_t* handle, uint32_t state, void* context);
typedef void(QBX_CALL* vkr_notify_systemsetup_switched_t)(vkr_handle_t* handle, uint32_t systemsetup_id, void* context);
/* kind 0 new, 2 updated, 4 removed (record then NULL is never passed). */
typedef void(QBX_CALL* vkr_notify_systemsetuppicture_t)(vkr_handle_t* handle, uint32_t kind,
                                                         const qbx_systemsetuppicture_t* record, void* context);

#define KESTRO_SDK_LIST_CALLBACK(name, record)                                                                   \
  typedef void(QBX_CALL* vkr_notify_##name##_t)(vkr_handle_t * handle, uint32_t kind, const record* const* records, \
                                                 uint32_t count, void* context)
KESTRO_SDK_LIST_CALLBACK(systemsetup, qbx_systemsetup_t);
KESTRO_SDK_LIST_CALLBACK(decoder, qbx_decoder_t);
KESTRO_SDK_LIST_CALLBACK(ioterminal, qbx_ioterminal_t);
KESTRO_SDK_LIST_CALLBACK(loop, qbx_loop_t);
KESTRO_SDK_LIST_CALLBACK(segment, qbx_segment_t);
KESTRO_SDK_LIST_CALLBACK(segmentdiagsettings, qbx_segmentdiagsettings_t);
KESTRO_SDK_LIST_CALLBACK(transponder, qbx_transponder_t);
KESTRO_SDK_LIST_CALLBACK(transpondergroup, qbx_transpondergroup_t);
KESTRO_SDK_LIST_CALLBACK(beacondownloadconfig, qbx_beacondownloadconfig_t);
KESTRO_SDK_LIST_CALLBACK(tracksolution, qbx_tracksolution_t);
KESTRO_SDK_LIST_CALLBACK(tracksolutiongroup, qbx_tracksolutiongroup_t);
KESTRO_SDK_LIST_CALLBACK(sequence, qbx_sequence_t);
KESTRO_SDK_LIST_CALLBACK(sequencesegment, qbx_sequencesegment_t);
KESTRO_SDK_LIST_CALLBACK(sector, qbx_sector_t);
#undef KESTRO_SDK_LIST_CALLBACK

/* A new client handle on the library instance; NULL for a NULL instance or
 * when it cannot be made. State 0, no callbacks, no system setup. */
QBX_API vkr_handle_t* QBX_CALL vkr_handle_alloc(qbx_sdk_t* sdk, void* context);
/* Removes and frees the handle (neither disconnecting it nor freeing its
 * event-data handles: call vkr_disconnect and vkr_eventdata_handle_dealloc
 * first). A handle that is not one of the instance's is left alone. From
 * inside a notification it writes a trace line and aborts the process. */
QBX_API void QBX_CALL vkr_handle_dealloc(qbx_sdk_t* sdk, vkr_handle_t* handle);

/* Callback setters: store the function (NULL clears it) and return the
 * handle, so that setters chain. */
QBX_API vkr_handle_t* QBX_CALL vkr_notify_connect(vkr_handle_t* handle, vkr_notify_connect_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_connectionstate(vkr_handle_t* handle, vkr_notify_connectionstate_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup_switched(vkr_handle_t* handle,
                                                               vkr_notify_systemsetup_switched_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetuppicture(vkr_handle_t* handle,
                                                             vkr_notify_systemsetuppicture_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_systemsetup(vkr_handle_t* handle, vkr_notify_systemsetup_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_decoder(vkr_handle_t* handle, vkr_notify_decoder_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_ioterminal(vkr_handle_t* handle, vkr_notify_ioterminal_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_loop(vkr_handle_t* handle, vkr_notify_loop_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_segment(vkr_handle_t* handle, vkr_notify_segment_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_segmentdiagsettings(vkr_handle_t* handle,
                                                              vkr_notify_segmentdiagsettings_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_transponder(vkr_handle_t* handle, vkr_notify_transponder_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_transpondergroup(vkr_handle_t* handle,
                                                           vkr_notify_transpondergroup_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_beacondownloadconfig(vkr_handle_t* handle,
                                                               vkr_notify_beacondownloadconfig_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_tracksolution(vkr_handle_t* handle, vkr_notify_tracksolution_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_tracksolutiongroup(vkr_handle_t* handle,
                                                             vkr_notify_tracksolutiongroup_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sequence(vkr_handle_t* handle, vkr_notify_sequence_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sequencesegment(vkr_handle_t* handle, vkr_notify_sequencesegment_t callback);
QBX_API vkr_handle_t* QBX_CALL vkr_notify_sector(vkr_handle_t* handle, vkr_notify_sector_t callback);

/* Connects to the appliance at host (anything up to "://" dropped; port
 * 30709) with user and password; auto_switch follows the system setup the
 * appliance runs. False for a NULL text, or when the connection is refused
 * (a host and port another handle of this instance has open, a host longer
 * than 63 characters). The outcome arrives through the state callback. */
QBX_API bool QBX_CALL vkr_connect(vkr_handle_t* handle, const char* host, const char* user, const char* password,
                                  uint8_t auto_switch);
QBX_API void QBX_CALL vkr_disconnect(vkr_handle_t* handle);
/* States 3 to 6. */
QBX_API bool QBX_CALL vkr_is_connected(vkr_handle_t* handle);
/* States 5 and 6. */
QBX_API bool QBX_CALL vkr_is_authenticated(vkr_handle_t* handle);
QBX_API uint32_t QBX_CALL vkr_get_connectionstate(vkr_handle_t* handle);
/* The host given to the last vkr_connect (empty before). */
QBX_API const char* QBX_CALL vkr_get_hostname(vkr_handle_t* handle);
/* The 1360-byte login record of the last login, NULL before. */
QBX_API const uint8_t* QBX_CALL vkr_get_user(vkr_handle_t* handle);

/* Switches to a cached system setup other than the current one (and stops
 * following the appliance's); false otherwise. */
QBX_API bool QBX_CALL vkr_systemsetup_switch(vkr_handle_t* handle, uint32_t systemsetup_id);

/* Object data, by code: 0 decoders, 1 I/O terminals, 2 loops, 3 segments,
 * 4 segment diag settings, 5 system-setup picture, 6 transponders,
 * 7 transponder groups, 8 beacon-download configurations, 9 sectors,
 * 10 sequences, 11 sequence segments, 12 track solutions, 13 track-solution
 * groups. Codes whose manager this library does not follow give false.
 * Operations of is_allowed: 0 read, 1 insert, 2 update, 3 delete. */
QBX_API bool QBX_CALL vkr_objectdata_subscribe(vkr_handle_t* handle, uint32_t code);
QBX_API bool QBX_CALL vkr_objectdata_unsubscribe(vkr_handle_t* handle, uint32_t code);
QBX_API bool QBX_CALL vkr_objectdata_is_allowed(vkr_handle_t* handle, uint32_t code, uint32_t operation);
QBX_API bool QBX_CALL vkr_objectdata_is_available(vkr_handle_t* handle, uint32_t code);

/* Sends, or drops, every pending insert, update and delete of the handle. */
QBX_API void QBX_CALL vkr_changes_commit(vkr_handle_t* handle);
QBX_API void QBX_CALL vkr_changes_rollback(vkr_handle_t* handle);

/* The appliance's clock as this handle follows it (microseconds). */
QBX_API bool QBX_CALL vkr_time_is_synced(vkr_handle_t* handle);
QBX_API int64_t QBX_CALL vkr_time_get_utc(vkr_handle_t* handle);
QBX_API uint32_t QBX_CALL vkr_time_get_utcsyncsource(vkr_handle_t* handle);
/* UTC time plus the time-zone correction of the current system setup. */
QBX_API int64_t QBX_CALL vkr_time_get_local(vkr_handle_t* handle, int64_t utc_time);
QBX_API int64_t QBX_CALL vkr_time_get_timezone_correction(vkr_handle_t* handle, int64_t utc_time);

#endif /* KESTRO_SDK_CLIENT_H */
