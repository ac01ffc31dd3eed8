/* Library-level functions: instances, the message-queue pump, trace output,
 * the appliance list and verify, and two console helpers.
 * Included by kestro_sdk.h. */
#ifndef KESTRO_SDK_LIBRARY_H
#define KESTRO_SDK_LIBRARY_H

#include "kestro_sdk_appliance.h"
#include "kestro_sdk_types.h"

/* Kinds of change of the appliance callback. */
#define QBX_APPLIANCE_NEW 1u     /* found on the network */
#define QBX_APPLIANCE_CHANGED 2u /* found again with a different record */
#define QBX_APPLIANCE_LOST 3u    /* gone from the network */

/* An appliance of the instance's list was found, changed or lost (kind
 * QBX_APPLIANCE_*). The record stays valid until the appliance is lost (for
 * QBX_APPLIANCE_LOST: until the callback returns) or the instance is freed.
 * Runs inside the pump. */
typedef void(QBX_CALL* qbx_notify_appliance_t)(qbx_sdk_t* sdk, uint32_t kind, const qbx_appliance_t* appliance,
                                               void* context);
/* The outcome of qbx_sdk_appliance_verify for host (the text the application
 * passed): ok with the appliance's record, now in the list, or false with
 * NULL. Runs inside the pump. */
typedef void(QBX_CALL* qbx_notify_verify_appliance_t)(qbx_sdk_t* sdk, const char* host, bool ok,
                                                      const qbx_appliance_t* appliance, void* context);

/* Instances and the pump. */

/* Creates a library instance with its stream-service and discovery threads;
 * NULL when it cannot be made. name: the application's name (at most 63
 * characters are kept; a longer name leaves the field empty). context:
 * passed back to the instance's callbacks. */
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_alloc(const char* name, void* context);

/* Frees an instance (discovery thread, remaining client handles, appliances,
 * stream-service thread, in this order); NULL does nothing. From inside a
 * notification of this instance it writes a trace line and aborts the
 * process (a programming error of the application). */
QBX_API void QBX_CALL qbx_sdk_dealloc(qbx_sdk_t* sdk);

/* Sends the library's trace lines to standard error (flag 1) or to the
 * debugger output (flag 0), process-wide, for any sdk (NULL too); returns
 * the flag. */
QBX_API uint8_t QBX_CALL qbx_sdk_redirect_to_stderr(qbx_sdk_t* sdk, uint8_t flag);

/* The pump: handles the instance's notifications on the calling thread and so
 * runs the application's callbacks. With wait non-zero the first message is
 * waited for up to timeout microseconds (monotonic clock); the rest of the
 * queue is drained without waiting. NULL does nothing; called from inside a
 * notification it only writes a warning. */
QBX_API void QBX_CALL qbx_sdk_messagequeue_process(qbx_sdk_t* sdk, uint32_t wait, int64_t timeout);

/* Sets (or clears, with NULL) the wake-up callback; returns sdk (NULL for NULL). */
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_messagequeue(qbx_sdk_t* sdk, qbx_notify_messagequeue_t callback);

/* Sets (or clears, with NULL) the appliance callback; returns sdk (NULL for NULL). */
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_appliance(qbx_sdk_t* sdk, qbx_notify_appliance_t callback);

/* Sets (or clears, with NULL) the verify callback; returns sdk (NULL for NULL). */
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_verify_appliance(qbx_sdk_t* sdk, qbx_notify_verify_appliance_t callback);

/* The appliance list. */

/* Asks whether host (a name or dotted address; anything up to and including
 * a "://" is dropped) is an appliance, over a connection to its port 30709;
 * the outcome arrives through the verify callback. False for a NULL sdk or
 * host, and with a trace line when that host already has an open connection
 * or a verify in progress. */
QBX_API bool QBX_CALL qbx_sdk_appliance_verify(qbx_sdk_t* sdk, const char* host);

/* The first appliance in ascending key order, where the walk starts; NULL when
 * the list is empty or sdk is NULL. Records stay valid until their appliance
 * is lost or the instance is freed. */
QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_get_head(qbx_sdk_t* sdk);

/* The next appliance of the walk; NULL at the end, before any get_head, after
 * the appliance the walk stands on was lost, and for a NULL sdk. */
QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_get_next(qbx_sdk_t* sdk);

/* The appliance of a key (the walk does not move); NULL when absent or for a
 * NULL sdk. */
QBX_API const qbx_appliance_t* QBX_CALL qbx_sdk_appliance_find(qbx_sdk_t* sdk, int64_t key);

/* The number of appliances in the list; 0 for a NULL sdk. */
QBX_API uint32_t QBX_CALL qbx_sdk_appliance_get_count(qbx_sdk_t* sdk);

/* Console helpers. */

/* Non-zero when a key press waits on standard input, else 0. */
QBX_API int QBX_CALL qbx_kbhit(void);

/* One key read from standard input without echo; -1 at the end of input. */
QBX_API int QBX_CALL qbx_getch(void);

#endif /* KESTRO_SDK_LIBRARY_H */
