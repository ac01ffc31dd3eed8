/* The decoder manager's setup data through a client handle: decoders, I/O
 * terminals, loops, transponders and transponder groups of the client's
 * system setup (subscribed with vkr_objectdata_subscribe and the
 * VKR_OBJECTDATA_* codes; their lists reach vkr_notify_decoder and its
 * kin), the decoder commands and the outputs of I/O terminals. Included by
 * kestro_sdk.h.
 *
 * Every kind has one family of functions (decoders, which are read-only,
 * only the walk, the find, the count and the JSON of their connection):
 * - get_head, get_next, find and get_count read what is cached, in any
 *   connection state; get_head sets the kind's one cursor, get_next moves
 *   it (NULL past the end, and until the next get_head). A record pointer
 *   stays valid until a notification deletes, replaces or clears it.
 * - insert (an id, or all ones for the appliance to give one), update and
 *   delete make pending changes, sent by vkr_changes_commit and dropped by
 *   vkr_changes_rollback. They are refused (NULL or false) outside
 *   VKR_CONNECTIONSTATE_STREAMING and VKR_CONNECTIONSTATE_STOPPED_STREAMING
 *   (5 and 6) without a trace line, and otherwise with their "[SDK] " line, in
 *   this order: no system setup, the user level (insert and update below
 *   90, delete below 50), the data not requested, not yet available or not
 *   cached, an id in use or not found. An insert of all ones skips the data
 *   checks. A modify handle is the record of the pending copy: fill it
 *   directly (or through the QBX::CModify... class in C++) until the next
 *   commit or rollback. An insert's record starts with the id given, the
 *   client's system setup and every other field 0, but for the defaults
 *   each insert names; its user data is empty.
 * - add_userdata and remove_userdata edit the user data (named text
 *   values) of a pending copy, found by its modify handle (the system-setup
 *   and update-level checks apply, not the connection state); get_userdata
 *   reads a cached object's value into the buffer, cut to size - 1
 *   characters and terminated; false for a NULL key or buffer, a size of 0,
 *   an object not cached or a key it lacks.
 * - to_json writes a cached object's JSON text with its terminator; false
 *   for an object not cached, a NULL buffer or a size of 0, and, with an
 *   empty text written and a trace line, for a text that does not fit.
 *   from_json reads length bytes of JSON text (no terminator needed) into a
 *   pending copy: every key it has that the kind reads; false, the copy
 *   untouched, for a text that does not parse ("{}" changes nothing).
 *
 * Commands go to the appliance at once and answer whether they went out;
 * the appliance's decoders then report their new state through the decoder
 * list. A command is refused (false) for a NULL handle and outside states 5
 * and 6 (VKR_CONNECTIONSTATE_STREAMING, VKR_CONNECTIONSTATE_STOPPED_STREAMING)
 * without a trace line; the decoder commands also need the client's system
 * setup to be the one the appliance runs ("[SDK] This function can only be
 * called for the current system-setup.\n"). The other refusals write their
 * "[SDK] " line: the user level (connect below 51, disconnect below 31,
 * outputs below 90), a missing system setup (outputs), unknown loops,
 * terminals or decoders, a decoder online already, and values that do not
 * fit the command (a port above 65535, an output, state or DAC value above
 * 255, the address 0.0.0.0), which are refused rather than cut. */
#ifndef KESTRO_SDK_DECODER_OBJECTS_H
#define KESTRO_SDK_DECODER_OBJECTS_H

#include "kestro_sdk_decoder.h"
#include "kestro_sdk_types.h"

/* Decoders. */

/* The first cached decoder; NULL when none. */
QBX_API const qbx_decoder_t* QBX_CALL vkr_decoder_get_head(vkr_handle_t* handle);
/* The next cached decoder; NULL at the end and until the next get_head. */
QBX_API const qbx_decoder_t* QBX_CALL vkr_decoder_get_next(vkr_handle_t* handle);
/* The cached decoder with the 64-bit id; NULL when none. */
QBX_API const qbx_decoder_t* QBX_CALL vkr_decoder_find(vkr_handle_t* handle, int64_t decoder_id);
/* The number of cached decoders. */
QBX_API uint32_t QBX_CALL vkr_decoder_get_count(vkr_handle_t* handle);
/* The connection of a cached decoder as JSON text: "id", "systemsetupid",
 * "loopid", "ioterminalid", "connectionip", "connectionport". */
QBX_API bool QBX_CALL vkr_decoder_connect_to_json(vkr_handle_t* handle, int64_t decoder_id, char* buffer,
                                                  uint32_t size);
/* Connects the decoder that the JSON text (length bytes) describes, with its
 * "loopid" and "ioterminalid": by its "connectionip" and "connectionport"
 * when the address is not 0, else by its "id"; a decoder command (see
 * above). False also for a NULL text or one that does not parse. */
QBX_API bool QBX_CALL vkr_decoder_connect_from_json(vkr_handle_t* handle, const char* text, uint32_t length);

/* Decoder commands. */

/* Connects a decoder the client holds to a loop and I/O terminal (all ones:
 * none): an online decoder by its id, any other by the address and port of
 * its record. False for a decoder the client does not hold. */
QBX_API bool QBX_CALL vkr_decoder_connect(vkr_handle_t* handle, int64_t decoder_id, uint32_t loop_id,
                                          uint32_t ioterminal_id);
/* Connects the decoder at host (a name or dotted text; its first IPv4
 * address) and port to a loop or I/O terminal, one of which the client must
 * hold; the command carries that one's system setup (the loop's when both).
 * False for a NULL host. */
QBX_API bool QBX_CALL vkr_decoder_connect_manual(vkr_handle_t* handle, const char* host, uint32_t port,
                                                 uint32_t loop_id, uint32_t ioterminal_id);
/* Disconnects a decoder the client holds. */
QBX_API bool QBX_CALL vkr_decoder_disconnect(vkr_handle_t* handle, int64_t decoder_id);
/* Asks a decoder the client holds to identify itself. */
QBX_API bool QBX_CALL vkr_decoder_identify(vkr_handle_t* handle, int64_t decoder_id);

/* I/O-terminal outputs: need a system setup; the terminal must be held. */

/* Sets a digital output (0 to 255) of the I/O terminal to a state (0 to 255). */
QBX_API bool QBX_CALL vkr_ioterminal_output_set_state(vkr_handle_t* handle, uint32_t ioterminal_id, uint32_t output,
                                                      uint32_t state);
/* Sets an analog output (0 to 255) of the I/O terminal to a DAC value (0 to 255). */
QBX_API bool QBX_CALL vkr_ioterminal_analogoutput_set_dac(vkr_handle_t* handle, uint32_t ioterminal_id, uint32_t output,
                                                          uint32_t value);

/* I/O terminals. */

/* The first cached I/O terminal; NULL when none. */
QBX_API const qbx_ioterminal_t* QBX_CALL vkr_ioterminal_get_head(vkr_handle_t* handle);
/* The next cached I/O terminal; NULL at the end and until the next get_head. */
QBX_API const qbx_ioterminal_t* QBX_CALL vkr_ioterminal_get_next(vkr_handle_t* handle);
/* The cached I/O terminal with the id; NULL when none. */
QBX_API const qbx_ioterminal_t* QBX_CALL vkr_ioterminal_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached I/O terminals. */
QBX_API uint32_t QBX_CALL vkr_ioterminal_get_count(vkr_handle_t* handle);
/* A new pending I/O terminal with the id, as its modify handle; NULL when
 * refused. Defaults: order all ones, flags 4, syncmethod 1. */
QBX_API qbx_ioterminal_t* QBX_CALL vkr_ioterminal_insert(vkr_handle_t* handle, uint32_t id);
/* A pending copy of the cached I/O terminal, as its modify handle; NULL when refused. */
QBX_API qbx_ioterminal_t* QBX_CALL vkr_ioterminal_update(vkr_handle_t* handle, uint32_t id);
/* Puts the cached I/O terminal on the pending deletes; false when refused. */
QBX_API bool QBX_CALL vkr_ioterminal_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of the pending I/O terminal behind the modify handle. */
QBX_API bool QBX_CALL vkr_ioterminal_add_userdata(vkr_handle_t* handle, qbx_ioterminal_t* modify, const char* key,
                                                  const char* value);
/* Removes a user-data key of the pending I/O terminal; false when it was absent. */
QBX_API bool QBX_CALL vkr_ioterminal_remove_userdata(vkr_handle_t* handle, qbx_ioterminal_t* modify, const char* key);
/* A user-data value of the cached I/O terminal into the buffer. */
QBX_API bool QBX_CALL vkr_ioterminal_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                  uint32_t size);
/* The cached I/O terminal as JSON text in the buffer. */
QBX_API bool QBX_CALL vkr_ioterminal_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* JSON text (length bytes) read into the pending I/O terminal behind the modify handle. */
QBX_API bool QBX_CALL vkr_ioterminal_from_json(vkr_handle_t* handle, qbx_ioterminal_t* modify, const char* text,
                                               uint32_t length);

/* Loops. */

/* The first cached loop; NULL when none. */
QBX_API const qbx_loop_t* QBX_CALL vkr_loop_get_head(vkr_handle_t* handle);
/* The next cached loop; NULL at the end and until the next get_head. */
QBX_API const qbx_loop_t* QBX_CALL vkr_loop_get_next(vkr_handle_t* handle);
/* The cached loop with the id; NULL when none. */
QBX_API const qbx_loop_t* QBX_CALL vkr_loop_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached loops. */
QBX_API uint32_t QBX_CALL vkr_loop_get_count(vkr_handle_t* handle);
/* A new pending loop with the id, as its modify handle; NULL when refused.
 * Defaults: order all ones, flags 8, syncmethod 1. */
QBX_API qbx_loop_t* QBX_CALL vkr_loop_insert(vkr_handle_t* handle, uint32_t id);
/* A pending copy of the cached loop, as its modify handle; NULL when refused. */
QBX_API qbx_loop_t* QBX_CALL vkr_loop_update(vkr_handle_t* handle, uint32_t id);
/* Puts the cached loop on the pending deletes; false when refused. */
QBX_API bool QBX_CALL vkr_loop_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of the pending loop behind the modify handle. */
QBX_API bool QBX_CALL vkr_loop_add_userdata(vkr_handle_t* handle, qbx_loop_t* modify, const char* key,
                                            const char* value);
/* Removes a user-data key of the pending loop; false when it was absent. */
QBX_API bool QBX_CALL vkr_loop_remove_userdata(vkr_handle_t* handle, qbx_loop_t* modify, const char* key);
/* A user-data value of the cached loop into the buffer. */
QBX_API bool QBX_CALL vkr_loop_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                            uint32_t size);
/* The cached loop as JSON text in the buffer. */
QBX_API bool QBX_CALL vkr_loop_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* JSON text (length bytes) read into the pending loop behind the modify handle. */
QBX_API bool QBX_CALL vkr_loop_from_json(vkr_handle_t* handle, qbx_loop_t* modify, const char* text, uint32_t length);

/* Transponders. */

/* The first cached transponder; NULL when none. */
QBX_API const qbx_transponder_t* QBX_CALL vkr_transponder_get_head(vkr_handle_t* handle);
/* The next cached transponder; NULL at the end and until the next get_head. */
QBX_API const qbx_transponder_t* QBX_CALL vkr_transponder_get_next(vkr_handle_t* handle);
/* The cached transponder with the id; NULL when none. */
QBX_API const qbx_transponder_t* QBX_CALL vkr_transponder_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached transponders. */
QBX_API uint32_t QBX_CALL vkr_transponder_get_count(vkr_handle_t* handle);
/* A new pending transponder with the id, as its modify handle; NULL when
 * refused. Defaults: label the id in decimal ("1001"; "4294967295" for all
 * ones), shortid, groupid and lastactivitydate all ones. */
QBX_API qbx_transponder_t* QBX_CALL vkr_transponder_insert(vkr_handle_t* handle, uint32_t id);
/* A pending copy of the cached transponder, as its modify handle; NULL when refused. */
QBX_API qbx_transponder_t* QBX_CALL vkr_transponder_update(vkr_handle_t* handle, uint32_t id);
/* Puts the cached transponder on the pending deletes; false when refused. */
QBX_API bool QBX_CALL vkr_transponder_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of the pending transponder behind the modify handle. */
QBX_API bool QBX_CALL vkr_transponder_add_userdata(vkr_handle_t* handle, qbx_transponder_t* modify, const char* key,
                                                   const char* value);
/* Removes a user-data key of the pending transponder; false when it was absent. */
QBX_API bool QBX_CALL vkr_transponder_remove_userdata(vkr_handle_t* handle, qbx_transponder_t* modify, const char* key);
/* A user-data value of the cached transponder into the buffer. */
QBX_API bool QBX_CALL vkr_transponder_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                   uint32_t size);
/* The cached transponder as JSON text in the buffer. */
QBX_API bool QBX_CALL vkr_transponder_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* JSON text (length bytes) read into the pending transponder behind the modify handle. */
QBX_API bool QBX_CALL vkr_transponder_from_json(vkr_handle_t* handle, qbx_transponder_t* modify, const char* text,
                                                uint32_t length);

/* Transponder groups. */

/* The first cached transponder group; NULL when none. */
QBX_API const qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_get_head(vkr_handle_t* handle);
/* The next cached transponder group; NULL at the end and until the next get_head. */
QBX_API const qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_get_next(vkr_handle_t* handle);
/* The cached transponder group with the id; NULL when none. */
QBX_API const qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_find(vkr_handle_t* handle, uint32_t id);
/* The number of cached transponder groups. */
QBX_API uint32_t QBX_CALL vkr_transpondergroup_get_count(vkr_handle_t* handle);
/* A new pending transponder group with the id, as its modify handle; NULL
 * when refused. Defaults: none (every other field 0). */
QBX_API qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_insert(vkr_handle_t* handle, uint32_t id);
/* A pending copy of the cached transponder group, as its modify handle; NULL when refused. */
QBX_API qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_update(vkr_handle_t* handle, uint32_t id);
/* Puts the cached transponder group on the pending deletes; false when refused. */
QBX_API bool QBX_CALL vkr_transpondergroup_delete(vkr_handle_t* handle, uint32_t id);
/* Sets a user-data key of the pending transponder group behind the modify handle. */
QBX_API bool QBX_CALL vkr_transpondergroup_add_userdata(vkr_handle_t* handle, qbx_transpondergroup_t* modify,
                                                        const char* key, const char* value);
/* Removes a user-data key of the pending transponder group; false when it was absent. */
QBX_API bool QBX_CALL vkr_transpondergroup_remove_userdata(vkr_handle_t* handle, qbx_transpondergroup_t* modify,
                                                           const char* key);
/* A user-data value of the cached transponder group into the buffer. */
QBX_API bool QBX_CALL vkr_transpondergroup_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key,
                                                        char* buffer, uint32_t size);
/* The cached transponder group as JSON text in the buffer. */
QBX_API bool QBX_CALL vkr_transpondergroup_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size);
/* JSON text (length bytes) read into the pending transponder group behind the modify handle. */
QBX_API bool QBX_CALL vkr_transpondergroup_from_json(vkr_handle_t* handle, qbx_transpondergroup_t* modify,
                                                     const char* text, uint32_t length);

#endif /* KESTRO_SDK_DECODER_OBJECTS_H */
