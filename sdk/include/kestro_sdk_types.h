/* Basic types of the Kestro SDK interface: the calling convention, the
 * export marker, handle types, the callback type of the library level and
 * the named values that the client and event-data functions share (change
 * kinds, is-allowed operations). Included by kestro_sdk.h; see there for the
 * conventions. */
#ifndef KESTRO_SDK_TYPES_H
#define KESTRO_SDK_TYPES_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The calling convention of every export and callback. The original platform
 * used the one in which the called function removes its arguments; on this
 * platform there is one convention and the macro is empty. */
#define QBX_CALL

#ifdef __cplusplus
#define QBX_EXTERN_C extern "C"
#else
#define QBX_EXTERN_C
#endif

#if defined(KESTRO_BUILDING_SDK)
#define QBX_API QBX_EXTERN_C __attribute__((visibility("default")))
#else
#define QBX_API QBX_EXTERN_C
#endif

/* Handles are pointers to library objects, opaque to the application. */
typedef struct qbx_sdk qbx_sdk_t;             /* a library instance */
typedef struct vkr_handle vkr_handle_t;       /* a client handle: one appliance connection */
typedef struct vkr_eventdata vkr_eventdata_t; /* an event-data handle of a client */

/* Change kinds: the kind argument of every list and single-record callback
 * of client and event-data handles. */
#define VKR_KIND_ALLDATA 0u  /* all data: the complete current list */
#define VKR_KIND_INSERTED 1u /* new objects */
#define VKR_KIND_UPDATED 2u  /* changed objects, already changed in the cache */
#define VKR_KIND_DELETED 3u  /* deleted objects, seen for the last time during the call */
#define VKR_KIND_CLEARED 4u  /* the cache was emptied (reset, unsubscribe, new time window) */

/* Operations: the operation argument of vkr_objectdata_is_allowed and
 * vkr_eventdata_is_allowed. */
#define VKR_OPERATION_READ 0u
#define VKR_OPERATION_INSERT 1u
#define VKR_OPERATION_UPDATE 2u
#define VKR_OPERATION_DELETE 3u

/* Wake-up: a notification waits in the instance's queue. Runs on the posting
 * thread (a library thread); it must only arrange a call of
 * qbx_sdk_messagequeue_process on the application's thread. */
typedef void(QBX_CALL* qbx_notify_messagequeue_t)(qbx_sdk_t* sdk, void* context);

#endif /* KESTRO_SDK_TYPES_H */
