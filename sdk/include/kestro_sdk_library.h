/* Library-level functions: instances, the message-queue pump, trace output.
 * Included by kestro_sdk.h. */
#ifndef KESTRO_SDK_LIBRARY_H
#define KESTRO_SDK_LIBRARY_H

#include "kestro_sdk_types.h"

/* Creates a library instance with its stream-service and discovery threads.
 * name: the application's name (at most 63 characters are kept; a longer
 * name leaves the field empty). context: passed back to the instance's
 * callbacks. NULL when the instance cannot be made. */
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_alloc(const char* name, void* context);

/* Frees an instance: discovery thread, remaining client handles, appliances,
 * stream-service thread, in this order. NULL does nothing. Calling it from
 * inside a notification of this instance writes a trace line and aborts the
 * process (a programming error of the application). */
QBX_API void QBX_CALL qbx_sdk_dealloc(qbx_sdk_t* sdk);

/* Sends the library's trace lines to the standard error stream (flag 1)
 * instead of the debugger output (flag 0); process-wide. Returns the flag. */
QBX_API uint8_t QBX_CALL qbx_sdk_redirect_to_stderr(qbx_sdk_t* sdk, uint8_t flag);

/* The pump: handles the instance's notifications on the calling thread, and
 * so runs the application's callbacks. With wait non-zero the first message
 * is waited for up to timeout microseconds (monotonic clock); the rest of the
 * queue is drained without waiting. Called from inside a notification it only
 * writes a warning. */
QBX_API void QBX_CALL qbx_sdk_messagequeue_process(qbx_sdk_t* sdk, uint32_t wait, int64_t timeout);

/* Sets (or clears, with NULL) the wake-up callback; returns the handle. */
QBX_API qbx_sdk_t* QBX_CALL qbx_sdk_notify_messagequeue(qbx_sdk_t* sdk, qbx_notify_messagequeue_t callback);

/* Console helpers: non-zero when a key press waits on standard input; one
 * key read without echo (-1 at the end of input). */
QBX_API int QBX_CALL qbx_kbhit(void);
QBX_API int QBX_CALL qbx_getch(void);

#endif /* KESTRO_SDK_LIBRARY_H */
