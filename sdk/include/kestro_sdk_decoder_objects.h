/* The decoder manager's setup data through a client handle: decoders, I/O
 * terminals, loops, transponders and transponder groups of the client's
 * system setup (subscribed with vkr_objectdata_subscribe and the
 * VKR_OBJECTDATA_* codes; their lists reach vkr_notify_decoder and its kin),
 * the decoder commands and the outputs of I/O terminals. Included by
 * kestro_sdk.h.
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
QBX_API bool QBX_CALL vkr_decoder_connect_manual(vkr_handle_t* handle, const char* host, uint32_t port, uint32_t loop_id,
                                                 uint32_t ioterminal_id);
/* Disconnects a decoder the client holds. */
QBX_API bool QBX_CALL vkr_decoder_disconnect(vkr_handle_t* handle, int64_t decoder_id);
/* Asks a decoder the client holds to identify itself. */
QBX_API bool QBX_CALL vkr_decoder_identify(vkr_handle_t* handle, int64_t decoder_id);

/* I/O-terminal outputs: need a system setup; the terminal must be held. */

/* Sets a digital output (0 to 255) of the I/O terminal to a state (0 to 255). */
QBX_API bool QBX_CALL vkr_ioterminal_output_set_state(vkr_handle_t* handle, uint32_t ioterminal_id, uint32_t output,
                                                      uint32_t state);
/* Sets an analog output (0 to 255) of the I/O terminal to a DAC value (0 to 255). */
QBX_API bool QBX_CALL vkr_ioterminal_analogoutput_set_dac(vkr_handle_t* handle, uint32_t ioterminal_id,
                                                          uint32_t output, uint32_t value);

#endif /* KESTRO_SDK_DECODER_OBJECTS_H */
