/* Event-data handles: passings, manual events, 2-way messages, aux events,
 * current statuses, driver information and the beacon manager's download
 * statuses, triggers and logs of one time range of a client handle (live,
 * live with resend from a begin time, or a closed window).
 * Included by kestro_sdk.h.
 *
 * Subscribing: vkr_eventdata_subscribe(events, code, option, resend) asks
 * the appliance for the data of a code (VKR_EVENTDATA_*) over the handle's
 * time range; it is sent at once, or as soon as the client has a system
 * setup, and again after every reconnect or system-setup switch.
 * - option: a 32-bit word passed unchanged to the appliance in the subscribe
 *   request; the library does not read it. VKR_EVENTDATA_AUXSTATUS_CURRENT,
 *   VKR_EVENTDATA_DECODERSTATUS_CURRENT, VKR_EVENTDATA_LOOPSTATUS_CURRENT,
 *   VKR_EVENTDATA_PASSINGFIRSTCONTACT and
 *   VKR_EVENTDATA_TRANSPONDERSTATUS_CURRENT (codes 1, 2, 3, 5 and 6) send 0
 *   in its place. VKR_EVENTDATA_OPTION_DEFAULT (all ones) is the word that
 *   every subscription the library makes by itself carries (object data,
 *   system setups): pass it unless the appliance asks for another.
 * - resend: the caching flag. Non-zero: the handle
 *   keeps what arrives, so that walks, finds, counts and edits see it. Zero:
 *   every object lives for its one notification, walks and finds return
 *   nothing and edits of that kind are refused. Those five codes (1, 2, 3,
 *   5 and 6) do not read it. Resent data is not asked for by this flag but
 *   by the handle's time range (vkr_eventdata_handle_alloc_live_with_resend and
 *   vkr_eventdata_handle_alloc_resend).
 * The current statuses (the codes VKR_EVENTDATA_..._CURRENT: 1, 2, 3 and 6)
 * and the current driver information are kept per key in any case; finds by
 * key see them.
 *
 * List callbacks: (handle, kind VKR_KIND_*, array of record pointers, count,
 * context); single-record callbacks: (handle, kind, record or NULL, context).
 * Arrays live for one call; a cached record until a notification deletes,
 * replaces or clears it. */
#ifndef KESTRO_SDK_EVENTDATA_H
#define KESTRO_SDK_EVENTDATA_H

#include "kestro_sdk_beacon.h"
#include "kestro_sdk_decoder.h"
#include "kestro_sdk_types.h"

/* Subscribe codes: the code argument of vkr_eventdata_subscribe,
 * vkr_eventdata_unsubscribe and vkr_eventdata_is_allowed. Codes 8, 11 and
 * above 13 are refused. */
#define VKR_EVENTDATA_AUXEVENT 0u                  /* aux events */
#define VKR_EVENTDATA_AUXSTATUS_CURRENT 1u         /* current aux statuses, one per I/O terminal */
#define VKR_EVENTDATA_DECODERSTATUS_CURRENT 2u     /* current decoder statuses, one per decoder */
#define VKR_EVENTDATA_LOOPSTATUS_CURRENT 3u        /* current loop statuses, one per loop */
#define VKR_EVENTDATA_PASSING 4u                   /* passings */
#define VKR_EVENTDATA_PASSINGFIRSTCONTACT 5u       /* first contacts of transponders with loops */
#define VKR_EVENTDATA_TRANSPONDERSTATUS_CURRENT 6u /* current transponder statuses, one per transponder */
#define VKR_EVENTDATA_TWOWAYMESSAGE 7u             /* 2-way messages */
#define VKR_EVENTDATA_BEACONDOWNLOADSTATUS 9u      /* beacon-download statuses */
#define VKR_EVENTDATA_BEACONDOWNLOADTRIGGER 10u    /* beacon-download triggers */
#define VKR_EVENTDATA_DRIVERINFO 12u               /* driver information */
#define VKR_EVENTDATA_MANUALEVENT 13u              /* manual events */

/* The option word of the library's own subscriptions (all ones). */
#define VKR_EVENTDATA_OPTION_DEFAULT 0xFFFFFFFFu

/* Callback types. */

/* A list of aux events; only events with an I/O terminal, and no call when
 * none remains. */
typedef void(QBX_CALL* vkr_notify_auxevent_t)(vkr_eventdata_t* events, uint32_t kind,
                                              const qbx_auxevent_t* const* records, uint32_t count, void* context);
/* The current aux status of an I/O terminal changed (NULL with VKR_KIND_CLEARED). */
typedef void(QBX_CALL* vkr_notify_auxstatus_t)(vkr_eventdata_t* events, uint32_t kind, const qbx_auxstatus_t* record,
                                               void* context);
/* The current status of a decoder changed (NULL with VKR_KIND_CLEARED). */
typedef void(QBX_CALL* vkr_notify_decoderstatus_t)(vkr_eventdata_t* events, uint32_t kind,
                                                   const qbx_decoderstatus_t* record, void* context);
/* A list of driver information, also an empty one. */
typedef void(QBX_CALL* vkr_notify_driverinfo_t)(vkr_eventdata_t* events, uint32_t kind,
                                                const qbx_driverinfo_t* const* records, uint32_t count, void* context);
/* The current status of a loop changed (NULL with VKR_KIND_CLEARED). */
typedef void(QBX_CALL* vkr_notify_loopstatus_t)(vkr_eventdata_t* events, uint32_t kind, const qbx_loopstatus_t* record,
                                                void* context);
/* A list of manual events, also an empty one. */
typedef void(QBX_CALL* vkr_notify_manualevent_t)(vkr_eventdata_t* events, uint32_t kind,
                                                 const qbx_manualevent_t* const* records, uint32_t count,
                                                 void* context);
/* A list of passings, also an empty one. */
typedef void(QBX_CALL* vkr_notify_passing_t)(vkr_eventdata_t* events, uint32_t kind,
                                             const qbx_passing_t* const* records, uint32_t count, void* context);
/* A first contact of a transponder with a loop (NULL with VKR_KIND_CLEARED). */
typedef void(QBX_CALL* vkr_notify_passingfirstcontact_t)(vkr_eventdata_t* events, uint32_t kind,
                                                         const qbx_passingfirstcontact_t* record, void* context);
/* The current status of a transponder changed (NULL with VKR_KIND_CLEARED). */
typedef void(QBX_CALL* vkr_notify_transponderstatus_t)(vkr_eventdata_t* events, uint32_t kind,
                                                       const qbx_transponderstatus_t* record, void* context);
/* A list of 2-way messages; only those without flags bit 4 (0x10), and no
 * call when none remains. */
typedef void(QBX_CALL* vkr_notify_twowaymessage_t)(vkr_eventdata_t* events, uint32_t kind,
                                                   const qbx_twowaymessage_t* const* records, uint32_t count,
                                                   void* context);
/* A list of beacon-download statuses, also an empty one. */
typedef void(QBX_CALL* vkr_notify_beacondownloadstatus_t)(vkr_eventdata_t* events, uint32_t kind,
                                                          const qbx_beacondownloadstatus_t* const* records,
                                                          uint32_t count, void* context);
/* A list of beacon-download triggers, also an empty one. */
typedef void(QBX_CALL* vkr_notify_beacondownloadtrigger_t)(vkr_eventdata_t* events, uint32_t kind,
                                                           const qbx_beacondownloadtrigger_t* const* records,
                                                           uint32_t count, void* context);
/* One beacon log with its beacon data (the samples), one call per log of a
 * notification: VKR_KIND_ALLDATA for the logs asked for with
 * vkr_beaconlog_request, VKR_KIND_INSERTED for logs the appliance sends by
 * itself. */
typedef void(QBX_CALL* vkr_notify_beaconlog_t)(vkr_eventdata_t* events, uint32_t kind, const qbx_beaconlog_t* log,
                                               const qbx_beacondata_t* const* data, uint32_t count, void* context);

/* Handles. A second allocation for the same time range returns the same
 * handle (and keeps its first context). INT64_MAX means now (begin) or open
 * (end). */

/* The live handle of a client (begin and end open); NULL for a NULL client. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live(vkr_handle_t* client, void* context);
/* The handle of live data plus the data from begin on; NULL for a NULL client. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live_with_resend(vkr_handle_t* client, int64_t begin,
                                                                              void* context);
/* The handle of the closed window from begin to end; NULL for a NULL client. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_resend(vkr_handle_t* client, int64_t begin, int64_t end,
                                                                    void* context);
/* Frees an event-data handle of the client; false for a NULL client, a NULL
 * handle or one that is not the client's. From inside one of the handle's
 * own notifications it writes a trace line and aborts the process. */
QBX_API bool QBX_CALL vkr_eventdata_handle_dealloc(vkr_handle_t* client, vkr_eventdata_t* events);

/* Subscribes the data of a code (see the top of this header for option and
 * resend); true also while the request waits for a system setup; false for
 * NULL and for refused codes. */
QBX_API bool QBX_CALL vkr_eventdata_subscribe(vkr_eventdata_t* events, uint32_t code, uint32_t option, uint32_t resend);
/* Withdraws the subscription of a code, its caching flag and option word set
 * to 0; false as for vkr_eventdata_subscribe. */
QBX_API bool QBX_CALL vkr_eventdata_unsubscribe(vkr_eventdata_t* events, uint32_t code);
/* Whether the logged-in user may do operation (VKR_OPERATION_*) on the data
 * of a code: aux events, passings, 2-way messages and manual events by their
 * rights, every other code only reading; false for NULL. */
QBX_API bool QBX_CALL vkr_eventdata_is_allowed(vkr_eventdata_t* events, uint32_t code, uint32_t operation);
/* The begin of the handle's time range; INT64_MAX (now) for live and for NULL. */
QBX_API int64_t QBX_CALL vkr_eventdata_get_begintime(vkr_eventdata_t* events);
/* The client handle the handle belongs to; NULL for NULL. */
QBX_API vkr_handle_t* QBX_CALL vkr_eventdata_get_appliance_handle(vkr_eventdata_t* events);
/* Sends the pending manual events, passings and 2-way messages of the handle;
 * NULL does nothing. */
QBX_API void QBX_CALL vkr_eventdata_changes_commit(vkr_eventdata_t* events);
/* Drops the pending changes of the handle; NULL does nothing. */
QBX_API void QBX_CALL vkr_eventdata_changes_rollback(vkr_eventdata_t* events);

/* Callback setters: each stores the function (NULL clears it) and returns the
 * handle; NULL for a NULL handle. */

/* Sets the aux-event callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_auxevent(vkr_eventdata_t* events, vkr_notify_auxevent_t callback);
/* Sets the current-aux-status callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_auxstatus(vkr_eventdata_t* events, vkr_notify_auxstatus_t callback);
/* Sets the current-decoder-status callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_decoderstatus(vkr_eventdata_t* events,
                                                           vkr_notify_decoderstatus_t callback);
/* Sets the driver-information callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_driverinfo(vkr_eventdata_t* events, vkr_notify_driverinfo_t callback);
/* Sets the current-loop-status callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_loopstatus(vkr_eventdata_t* events, vkr_notify_loopstatus_t callback);
/* Sets the manual-event callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_manualevent(vkr_eventdata_t* events, vkr_notify_manualevent_t callback);
/* Sets the passing callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_passing(vkr_eventdata_t* events, vkr_notify_passing_t callback);
/* Sets the first-contact callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_passingfirstcontact(vkr_eventdata_t* events,
                                                                 vkr_notify_passingfirstcontact_t callback);
/* Sets the current-transponder-status callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_transponderstatus(vkr_eventdata_t* events,
                                                               vkr_notify_transponderstatus_t callback);
/* Sets the 2-way-message callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_twowaymessage(vkr_eventdata_t* events,
                                                           vkr_notify_twowaymessage_t callback);
/* Sets the beacon-download-status callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_beacondownloadstatus(vkr_eventdata_t* events,
                                                                  vkr_notify_beacondownloadstatus_t callback);
/* Sets the beacon-download-trigger callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_beacondownloadtrigger(vkr_eventdata_t* events,
                                                                   vkr_notify_beacondownloadtrigger_t callback);
/* Sets the beacon-log callback; returns the handle. */
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_beaconlog(vkr_eventdata_t* events, vkr_notify_beaconlog_t callback);

/* Walks of the cached lists: one cursor per list, shared by every caller of
 * the handle; NULL past either end. Finds look the id up; counts give the
 * number cached (0 with caching off). Editable copies (modify handles) are
 * filled through the QBX editable classes and sent with
 * vkr_eventdata_changes_commit; edits are refused (NULL, with a trace line)
 * without a system setup, without the user's right, and for an id that is
 * not cached. */

/* The first cached passing, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_head(vkr_eventdata_t* events);
/* The last cached passing, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_tail(vkr_eventdata_t* events);
/* The passing after the cursor; NULL at the end, before a head or tail, and for NULL. */
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_next(vkr_eventdata_t* events);
/* The passing before the cursor; NULL at the start, before a head or tail, and for NULL. */
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_previous(vkr_eventdata_t* events);
/* The cached passing of an id; NULL when absent or for NULL. */
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_find(vkr_eventdata_t* events, uint32_t id);
/* The number of cached passings; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_passing_get_count(vkr_eventdata_t* events);
/* The modify handle of an editable copy of a cached passing; NULL when refused. */
QBX_API qbx_passing_t* QBX_CALL vkr_passing_update(vkr_eventdata_t* events, uint32_t id);

/* The first cached manual event, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_head(vkr_eventdata_t* events);
/* The last cached manual event, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_tail(vkr_eventdata_t* events);
/* The manual event after the cursor; NULL at the end, before a head or tail, and for NULL. */
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_next(vkr_eventdata_t* events);
/* The manual event before the cursor; NULL at the start, before a head or tail, and for NULL. */
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_previous(vkr_eventdata_t* events);
/* The cached manual event of an id; NULL when absent or for NULL. */
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_find(vkr_eventdata_t* events, uint32_t id);
/* The number of cached manual events; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_manualevent_get_count(vkr_eventdata_t* events);
/* The modify handle of a new pending manual event (its id assigned by the
 * appliance); NULL when refused. The record: id all ones, the handle's
 * system setup, utctime INT64_MAX (no time yet), every other field 0. */
QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_insert(vkr_eventdata_t* events);
/* The modify handle of an editable copy of a cached manual event; NULL when refused. */
QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_update(vkr_eventdata_t* events, uint32_t id);

/* The modify handle of a new pending 2-way message; NULL when refused. The
 * record: id all ones, the handle's system setup, loopid all ones,
 * timetoexpire 120, flags bits 8-11 (transponder type) 7, every other
 * field 0. */
QBX_API qbx_twowaymessage_t* QBX_CALL vkr_twowaymessage_insert(vkr_eventdata_t* events);

/* The first cached aux event, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_get_head(vkr_eventdata_t* events);
/* The aux event after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_get_next(vkr_eventdata_t* events);
/* The aux event of an id; NULL, since aux events are kept without an id map. */
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_find(vkr_eventdata_t* events, uint32_t id);
/* The number of cached aux events; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_auxevent_get_count(vkr_eventdata_t* events);

/* The latest status per key, kept whatever the caching flag. */

/* The current aux status of an I/O terminal; NULL when none or for NULL. */
QBX_API const qbx_auxstatus_t* QBX_CALL vkr_auxstatus_current_find(vkr_eventdata_t* events, uint32_t ioterminal_id);
/* The current status of a decoder (a 64-bit id); NULL when none or for NULL. */
QBX_API const qbx_decoderstatus_t* QBX_CALL vkr_decoderstatus_current_find(vkr_eventdata_t* events, int64_t decoder_id);
/* The current status of a loop; NULL when none or for NULL. */
QBX_API const qbx_loopstatus_t* QBX_CALL vkr_loopstatus_current_find(vkr_eventdata_t* events, uint32_t loop_id);
/* The current status of a transponder; NULL when none or for NULL. */
QBX_API const qbx_transponderstatus_t* QBX_CALL vkr_transponderstatus_current_find(vkr_eventdata_t* events,
                                                                                   uint32_t transponder_id);

/* The first cached driver information, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_get_head(vkr_eventdata_t* events);
/* The driver information after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_get_next(vkr_eventdata_t* events);
/* The cached driver information of an id; NULL when absent or for NULL. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_find(vkr_eventdata_t* events, uint32_t id);
/* The number of cached driver informations; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_driverinfo_get_count(vkr_eventdata_t* events);
/* The first current driver information (one per transponder, its end open),
 * the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_get_head(vkr_eventdata_t* events);
/* The current driver information after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_get_next(vkr_eventdata_t* events);
/* The current driver information of a transponder; NULL when none or for NULL. */
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_find(vkr_eventdata_t* events, uint32_t transponder_id);

/* Beacon lists of the beacon manager: statuses and triggers as subscribed
 * (VKR_EVENTDATA_BEACONDOWNLOADSTATUS and VKR_EVENTDATA_BEACONDOWNLOADTRIGGER),
 * logs per trigger as asked for. */

/* The first cached beacon-download status, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_head(vkr_eventdata_t* events);
/* The beacon-download status after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_next(vkr_eventdata_t* events);
/* The cached beacon-download status of an id; NULL when absent or for NULL. */
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_find(vkr_eventdata_t* events, uint32_t id);
/* The number of cached beacon-download statuses; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_beacondownloadstatus_get_count(vkr_eventdata_t* events);
/* The first cached beacon-download trigger, the cursor set there; NULL when none or for NULL. */
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_head(vkr_eventdata_t* events);
/* The beacon-download trigger after the cursor; NULL at the end, before a head, and for NULL. */
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_next(vkr_eventdata_t* events);
/* The cached beacon-download trigger of an id; NULL when absent or for NULL. */
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_find(vkr_eventdata_t* events,
                                                                                   uint32_t id);
/* The number of cached beacon-download triggers; 0 for NULL. */
QBX_API uint32_t QBX_CALL vkr_beacondownloadtrigger_get_count(vkr_eventdata_t* events);
/* Asks the appliance for the beacon logs of a trigger (they arrive through
 * the beacon-log callback); false for NULL, without a system setup, and once
 * the logs asked for of that trigger have arrived (they are held until the
 * handle's data is cleared), each refusal with a trace line. */
QBX_API bool QBX_CALL vkr_beaconlog_request(vkr_eventdata_t* events, uint32_t trigger_id);
/* The held beacon log of a trigger with the lowest id, the trigger's cursor
 * set there; NULL when none or for NULL. */
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_head(vkr_eventdata_t* events, uint32_t trigger_id);
/* The beacon log of a trigger after its cursor (ascending ids); NULL at the
 * end, before a head, and for NULL. */
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_next(vkr_eventdata_t* events, uint32_t trigger_id);
/* The number of held beacon logs of a trigger; 0 when none or for NULL. */
QBX_API uint32_t QBX_CALL vkr_beaconlog_count(vkr_eventdata_t* events, uint32_t trigger_id);
/* The held beacon log of an id of a trigger; NULL when absent or for NULL. */
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_find(vkr_eventdata_t* events, uint32_t trigger_id,
                                                           uint32_t log_id);

#endif /* KESTRO_SDK_EVENTDATA_H */
