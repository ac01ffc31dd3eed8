/* Event-data handles: passings, manual events, 2-way messages, aux events,
 * current statuses and driver information of one time range of a client
 * handle (live, live with resend from a begin time, or a closed window).
 * Included by kestro_sdk.h.
 *
 * Subscribe codes: 0 aux events, 1 current aux statuses, 2 current decoder
 * statuses, 3 current loop statuses, 4 passings, 5 passing first contacts,
 * 6 current transponder statuses, 7 2-way messages, 9 beacon-download
 * statuses, 10 beacon-download triggers, 12 driver information, 13 manual
 * events; other codes are refused. With resend non-zero the handle caches
 * what arrives (walks, finds and counts then see it), else the objects live
 * for their one notification.
 *
 * List callbacks: (handle, kind, array of record pointers, count, context);
 * single-record callbacks: (handle, kind, record or NULL, context). Kinds:
 * 0 all data, 1 inserted or new, 2 updated, 3 deleted, 4 cleared. Arrays
 * live for one call; a cached record until a notification deletes, replaces
 * or clears it. */
#ifndef KESTRO_SDK_EVENTDATA_H
#define KESTRO_SDK_EVENTDATA_H

#include "kestro_sdk_decoder.h"
#include "kestro_sdk_types.h"

/* Records of the beacon manager, which this library does not follow yet:
 * its callbacks can be set and are kept, its walks find nothing. */
typedef struct qbx_beacondownloadstatus_s qbx_beacondownloadstatus_t;
typedef struct qbx_beacondownloadtrigger_s qbx_beacondownloadtrigger_t;
typedef struct qbx_beaconlog_s qbx_beaconlog_t;
typedef struct qbx_beacondata_s qbx_beacondata_t;

#define KESTRO_SDK_EVENT_LIST(name, record)                                                                        \
  typedef void(QBX_CALL* vkr_notify_##name##_t)(vkr_eventdata_t * events, uint32_t kind, const record* const* records, \
                                                 uint32_t count, void* context)
#define KESTRO_SDK_EVENT_ONE(name, record) \
  typedef void(QBX_CALL* vkr_notify_##name##_t)(vkr_eventdata_t * events, uint32_t kind, const record* record_, void* context)
KESTRO_SDK_EVENT_LIST(auxevent, qbx_auxevent_t);
KESTRO_SDK_EVENT_ONE(auxstatus, qbx_auxstatus_t);
KESTRO_SDK_EVENT_ONE(decoderstatus, qbx_decoderstatus_t);
KESTRO_SDK_EVENT_LIST(driverinfo, qbx_driverinfo_t);
KESTRO_SDK_EVENT_ONE(loopstatus, qbx_loopstatus_t);
KESTRO_SDK_EVENT_LIST(manualevent, qbx_manualevent_t);
KESTRO_SDK_EVENT_LIST(passing, qbx_passing_t);
KESTRO_SDK_EVENT_ONE(passingfirstcontact, qbx_passingfirstcontact_t);
KESTRO_SDK_EVENT_ONE(transponderstatus, qbx_transponderstatus_t);
KESTRO_SDK_EVENT_LIST(twowaymessage, qbx_twowaymessage_t);
KESTRO_SDK_EVENT_LIST(beacondownloadstatus, qbx_beacondownloadstatus_t);
KESTRO_SDK_EVENT_LIST(beacondownloadtrigger, qbx_beacondownloadtrigger_t);
#undef KESTRO_SDK_EVENT_LIST
#undef KESTRO_SDK_EVENT_ONE
typedef void(QBX_CALL* vkr_notify_beaconlog_t)(vkr_eventdata_t* events, uint32_t kind, const qbx_beaconlog_t* log,
                                                const qbx_beacondata_t* const* data, uint32_t count, void* context);

/* Handles. A second allocation for the same time range returns the same
 * handle (and keeps its first context). INT64_MAX means now (begin) or open
 * (end). */
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live(vkr_handle_t* client, void* context);
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live_with_resend(vkr_handle_t* client, int64_t begin,
                                                                              void* context);
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_resend(vkr_handle_t* client, int64_t begin, int64_t end,
                                                                    void* context);
/* False for a NULL client, a NULL handle or one that is not the client's.
 * From inside one of the handle's own notifications it writes a trace line
 * and aborts the process. */
QBX_API bool QBX_CALL vkr_eventdata_handle_dealloc(vkr_handle_t* client, vkr_eventdata_t* events);
QBX_API bool QBX_CALL vkr_eventdata_subscribe(vkr_eventdata_t* events, uint32_t code, uint32_t option, uint32_t resend);
QBX_API bool QBX_CALL vkr_eventdata_unsubscribe(vkr_eventdata_t* events, uint32_t code);
/* Operations 0 read, 1 insert, 2 update, 3 delete. */
QBX_API bool QBX_CALL vkr_eventdata_is_allowed(vkr_eventdata_t* events, uint32_t code, uint32_t operation);
/* INT64_MAX for NULL. */
QBX_API int64_t QBX_CALL vkr_eventdata_get_begintime(vkr_eventdata_t* events);
QBX_API vkr_handle_t* QBX_CALL vkr_eventdata_get_appliance_handle(vkr_eventdata_t* events);
QBX_API void QBX_CALL vkr_eventdata_changes_commit(vkr_eventdata_t* events);
QBX_API void QBX_CALL vkr_eventdata_changes_rollback(vkr_eventdata_t* events);

/* Callback setters: store the function (NULL clears it), return the handle. */
#define KESTRO_SDK_EVENT_SETTER(name) \
  QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_##name(vkr_eventdata_t* events, vkr_notify_##name##_t callback)
KESTRO_SDK_EVENT_SETTER(auxevent);
KESTRO_SDK_EVENT_SETTER(auxstatus);
KESTRO_SDK_EVENT_SETTER(decoderstatus);
KESTRO_SDK_EVENT_SETTER(driverinfo);
KESTRO_SDK_EVENT_SETTER(loopstatus);
KESTRO_SDK_EVENT_SETTER(manualevent);
KESTRO_SDK_EVENT_SETTER(passing);
KESTRO_SDK_EVENT_SETTER(passingfirstcontact);
KESTRO_SDK_EVENT_SETTER(transponderstatus);
KESTRO_SDK_EVENT_SETTER(twowaymessage);
KESTRO_SDK_EVENT_SETTER(beacondownloadstatus);
KESTRO_SDK_EVENT_SETTER(beacondownloadtrigger);
KESTRO_SDK_EVENT_SETTER(beaconlog);
#undef KESTRO_SDK_EVENT_SETTER

/* Walks of the cached lists: one cursor per list, shared by every caller of
 * the handle; NULL past either end. Finds look the id up; counts give the
 * number cached (0 with caching off). Editable copies (modify handles) are
 * filled through the QBX editable classes and sent with
 * vkr_eventdata_changes_commit. */
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_head(vkr_eventdata_t* events);
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_tail(vkr_eventdata_t* events);
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_next(vkr_eventdata_t* events);
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_previous(vkr_eventdata_t* events);
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_find(vkr_eventdata_t* events, uint32_t id);
QBX_API uint32_t QBX_CALL vkr_passing_get_count(vkr_eventdata_t* events);
QBX_API qbx_passing_t* QBX_CALL vkr_passing_update(vkr_eventdata_t* events, uint32_t id);

QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_head(vkr_eventdata_t* events);
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_tail(vkr_eventdata_t* events);
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_next(vkr_eventdata_t* events);
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_previous(vkr_eventdata_t* events);
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_find(vkr_eventdata_t* events, uint32_t id);
QBX_API uint32_t QBX_CALL vkr_manualevent_get_count(vkr_eventdata_t* events);
QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_insert(vkr_eventdata_t* events);
QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_update(vkr_eventdata_t* events, uint32_t id);

QBX_API qbx_twowaymessage_t* QBX_CALL vkr_twowaymessage_insert(vkr_eventdata_t* events);

QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_get_head(vkr_eventdata_t* events);
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_get_next(vkr_eventdata_t* events);
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_find(vkr_eventdata_t* events, uint32_t id);
QBX_API uint32_t QBX_CALL vkr_auxevent_get_count(vkr_eventdata_t* events);

/* The latest status per key. The decoder id is a 64-bit value. */
QBX_API const qbx_auxstatus_t* QBX_CALL vkr_auxstatus_current_find(vkr_eventdata_t* events, uint32_t ioterminal_id);
QBX_API const qbx_decoderstatus_t* QBX_CALL vkr_decoderstatus_current_find(vkr_eventdata_t* events, int64_t decoder_id);
QBX_API const qbx_loopstatus_t* QBX_CALL vkr_loopstatus_current_find(vkr_eventdata_t* events, uint32_t loop_id);
QBX_API const qbx_transponderstatus_t* QBX_CALL vkr_transponderstatus_current_find(vkr_eventdata_t* events,
                                                                                   uint32_t transponder_id);

QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_get_head(vkr_eventdata_t* events);
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_get_next(vkr_eventdata_t* events);
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_find(vkr_eventdata_t* events, uint32_t id);
QBX_API uint32_t QBX_CALL vkr_driverinfo_get_count(vkr_eventdata_t* events);
/* One entry per transponder: the driver information whose end is open. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_get_head(vkr_eventdata_t* events);
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_get_next(vkr_eventdata_t* events);
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_find(vkr_eventdata_t* events, uint32_t transponder_id);

QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_head(vkr_eventdata_t* events);
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_next(vkr_eventdata_t* events);
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_find(vkr_eventdata_t* events, uint32_t id);
QBX_API uint32_t QBX_CALL vkr_beacondownloadstatus_get_count(vkr_eventdata_t* events);
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_head(vkr_eventdata_t* events);
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_next(vkr_eventdata_t* events);
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_find(vkr_eventdata_t* events,
                                                                                   uint32_t id);
QBX_API uint32_t QBX_CALL vkr_beacondownloadtrigger_get_count(vkr_eventdata_t* events);
QBX_API bool QBX_CALL vkr_beaconlog_request(vkr_eventdata_t* events, uint32_t trigger_id);
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_head(vkr_eventdata_t* events, uint32_t trigger_id);
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_next(vkr_eventdata_t* events, uint32_t trigger_id);
QBX_API uint32_t QBX_CALL vkr_beaconlog_count(vkr_eventdata_t* events, uint32_t trigger_id);
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_find(vkr_eventdata_t* events, uint32_t trigger_id,
                                                           uint32_t log_id);

#endif /* KESTRO_SDK_EVENTDATA_H */
