/* The fake appliance for tests written in C: a thin wrapper over the C++
 * launcher (fake_appliance.h). One handle per fake; the handle owns the
 * child process, and fake_appliance_stop ends and reaps it. Functions that
 * answer int return 1 on success and 0 on failure or timeout; the reason goes
 * to fake_appliance_error. Calls on one handle are serialised. */
#ifndef KESTRO_TESTS_SUPPORT_FAKE_APPLIANCE_C_H
#define KESTRO_TESTS_SUPPORT_FAKE_APPLIANCE_C_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fake_appliance fake_appliance;

typedef struct fake_appliance_header {
  uint32_t version, session_id, length, id, event_data_id, request_id, inner_id, connection_id;
  uint32_t dest_address, source_address;
  uint16_t dest_service, source_service, flags, mask;
} fake_appliance_header;

/* Options of fake_appliance_send, or-ed together. */
#define FAKE_APPLIANCE_COMPRESS 1u  /* body as u32 length + raw deflate, flags bit 0 */
#define FAKE_APPLIANCE_EACH_BYTE 2u /* one byte per write */

/* Starts a fake on a loopback port (0: a free one) with accounts given as
 * "user:password:level" entries separated by ';' (NULL or "": none). NULL
 * when it cannot start; the reason goes to standard error. */
fake_appliance* fake_appliance_start(uint16_t port, const char* accounts);
/* The same on a given loopback address, with responder modules named in a
 * comma-separated list ("appliance_manager,decoder_manager"; NULL: none). */
fake_appliance* fake_appliance_start_on(const char* host, uint16_t port, const char* accounts, const char* modules);
/* A loopback address of 127.0.0.0/8 no other test is likely to use now. */
const char* fake_appliance_unique_host(char* buffer, size_t size);
void fake_appliance_stop(fake_appliance* fake);
uint16_t fake_appliance_port(const fake_appliance* fake);
/* The reason of the last failure, valid until the next call on the handle. */
const char* fake_appliance_error(const fake_appliance* fake);

/* Any control command: request is a JSON object text ("cmd" and arguments).
 * The answer's JSON text is copied to answer (cut to answer_size - 1 bytes
 * and terminated) when answer is not NULL. 1 when the fake answered ok. */
int fake_appliance_command(fake_appliance* fake, const char* request, char* answer, size_t answer_size, int timeout_ms);

/* Sends one frame with the appliance's header for id (the service's version
 * word, the connection's session id) on the latest connection. */
int fake_appliance_send(fake_appliance* fake, uint32_t id, const void* body, size_t body_size, unsigned options);

/* Received frames with this message id (0: any). */
size_t fake_appliance_frame_count(fake_appliance* fake, uint32_t id);
int fake_appliance_wait_frames(fake_appliance* fake, uint32_t id, size_t count, int timeout_ms);
/* The index-th received frame with this id (0: any): its header, and its body
 * copied up to body_size bytes; *body_length (if not NULL) gets the whole
 * length. 1 when the frame exists. */
int fake_appliance_get_frame(fake_appliance* fake, uint32_t id, size_t index, fake_appliance_header* header, void* body,
                             size_t body_size, size_t* body_length);

int fake_appliance_wait_connections(fake_appliance* fake, size_t count, int timeout_ms);
/* reset 0: stop listening; 1: accept and reset new connections at once. */
int fake_appliance_refuse(fake_appliance* fake, int reset);
int fake_appliance_accept(fake_appliance* fake);
/* Closes every open connection (reset 1: with a reset). */
int fake_appliance_drop(fake_appliance* fake, int reset);
int fake_appliance_stall(fake_appliance* fake);
int fake_appliance_resume(fake_appliance* fake);
int fake_appliance_force_close(fake_appliance* fake, uint32_t code, const char* text, int close_socket);
/* When a frame with id arrives, answer with one frame (reply_id, body) in
 * place of the fake's own answer, times times (< 0: always). */
int fake_appliance_on_message(fake_appliance* fake, uint32_t id, uint32_t reply_id, const void* body, size_t body_size,
                              int times);

#ifdef __cplusplus
}
#endif

#endif
