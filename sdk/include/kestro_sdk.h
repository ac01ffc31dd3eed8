/* Kestro SDK: the client library of a transponder timing installation.
 *
 * Conventions
 * -----------
 * Interface: flat C functions, qbx_* for the library as a whole and vkr_* for
 *   one appliance connection (a client handle). Every export and callback uses
 *   QBX_CALL. No exception crosses the interface and there are no error
 *   codes: a refused or failed call returns false, NULL or 0 and, where the
 *   reason is a missing right, setup or data, writes a trace line beginning
 *   "[SDK] ".
 * NULL: a NULL handle makes a function do nothing and return false, NULL or
 *   0, and a callback setter return NULL. So does an instance, a client or
 *   an event-data handle the library no longer holds (freed already, freed
 *   with its client or instance, or never one of its handles): the library
 *   checks it before it reads through it. Text arguments documented as required must not be
 *   NULL.
 * Ownership: handles belong to the application from their alloc to their
 *   dealloc; everything they point to belongs to the library. Text buffers
 *   passed to conversions belong to the caller, who gives their size in bytes;
 *   the library writes a terminated text within that size.
 * Threads: call every function from one application thread, the one that
 *   pumps the instance's queue with qbx_sdk_messagequeue_process. Every
 *   callback runs on that thread inside the pump, except the wake-up callback
 *   (qbx_sdk_notify_messagequeue), which runs on the library's own threads
 *   after each post and must only arrange a pump call. Conversions keep no
 *   state and may be called from any thread.
 * Lifetime of record pointers: a record pointer received in a callback or
 *   from a walk, find or get function stays valid until a notification
 *   deletes, replaces or clears that object; the array passed to a list
 *   callback lives for that one callback. A modify handle (an editable copy)
 *   stays valid until the next commit or rollback of its client or
 *   event-data handle.
 * Callbacks may call the library again (subscribe, unsubscribe, walk, edit,
 *   commit, disconnect, free another event-data handle). Freeing an instance
 *   or a client handle from inside any notification of its instance, or an
 *   event-data handle from inside one of its own notifications, is a
 *   programming error: the library writes a trace line ending "This is a
 *   client programming error. Aborting..\n" and aborts the process. That
 *   holds for every notification, also those a call of the application sets
 *   off outside the pump (the cleared list of an unsubscribe, the replay to
 *   a new handle, the answer to a commit).
 * Records: the library hands out pointers to plain records (qbx_passing_t
 *   and its kin) with the appliance's byte layout, identical on every word
 *   size; text fields end inside their fields. The records are plain C
 *   structs, one header per manager (kestro_sdk_<manager>.h: appliance,
 *   decoder, track, timing, beacon, graphics), that a C program reads and
 *   fills directly; the exported functions of a manager's object kinds are
 *   declared in kestro_sdk_<manager>_objects.h. A C++ application may also
 *   copy a record into its QBX class (QBX::CPassing passing(record);
 *   kestro_sdk_<manager>_classes.h, which this header includes for C++
 *   only) to use the accessors and derived values, and edit a pending change
 *   through the CModify... class constructed from the modify handle
 *   (QBX::CModifyPassing edit(handle)), whose setters write into the
 *   library's copy; the edit is sent by the next commit. Text setters
 *   zero-fill the field and copy at most its size minus one characters. The
 *   QBX classes are inline: the library exports only the qbx_* and vkr_*
 *   functions.
 * Named values: codes, states and kinds are #defines of unsigned constants
 *   named FAMILY_GROUP_NAME. FAMILY is QBX or VKR after the functions that
 *   take or give the value; GROUP is the word those functions use for the
 *   set: APPLIANCE (the kind of the appliance callback), CONNECTIONSTATE
 *   (vkr_get_connectionstate and its callback), OBJECTDATA (the codes of
 *   vkr_objectdata_*), EVENTDATA (the codes and the option word of
 *   vkr_eventdata_subscribe), KIND (the kind of every vkr_* list and
 *   single-record callback) and OPERATION (the operation of the two
 *   is_allowed functions); NAME is the value's name, a kind of data spelt as
 *   in its functions (VKR_EVENTDATA_PASSING, vkr_notify_passing).
 * Times are signed 64-bit microseconds; INT64_MAX means "none" or "open".
 * Contexts: the application's context values are pointer-sized and passed
 *   back unchanged.
 */
#ifndef KESTRO_SDK_H
#define KESTRO_SDK_H

/* In reading order: the basic types first, then each part. */
/* clang-format off */
#include "kestro_sdk_version.h"
#include "kestro_sdk_types.h"
#include "kestro_sdk_library.h"
#include "kestro_sdk_conversions.h"
#include "kestro_sdk_appliance.h"
#include "kestro_sdk_decoder.h"
#include "kestro_sdk_graphics.h"
#include "kestro_sdk_timing.h"
#include "kestro_sdk_connectionstate.h"
#include "kestro_sdk_client.h"
#include "kestro_sdk_eventdata.h"
#include "kestro_sdk_appliance_objects.h"
#include "kestro_sdk_beacon_objects.h"
#include "kestro_sdk_decoder_objects.h"
#include "kestro_sdk_track_objects.h"

/* The QBX classes over the records. */
#ifdef __cplusplus
#include "kestro_sdk_appliance_classes.h"
#include "kestro_sdk_decoder_classes.h"
#include "kestro_sdk_graphics_classes.h"
#include "kestro_sdk_beacon_classes.h"
#include "kestro_sdk_timing_classes.h"
#include "kestro_sdk_track_classes.h"
#endif
/* clang-format on */

#endif /* KESTRO_SDK_H */
