// Exported functions of the decoder manager's setup data and commands:
// argument checks and forwarding only.
#include "sdk/exports/handles.h"
#include "sdk/handles/decoder_commands.h"

using namespace exports;

QBX_API bool QBX_CALL vkr_decoder_connect(vkr_handle_t* handle, int64_t decoder_id, uint32_t loop_id,
                                          uint32_t ioterminal_id) {
  CVKRClientObserver* client = ClientOf(handle);
  // The && is needed for more than the result: it stops *client from being evaluated when the
  // handle gives no client. The command functions take a reference and could not test for that
  // themselves.
  return client && decoder_commands::Connect(*client, decoder_id, loop_id, ioterminal_id);
}

// Names the decoder by host and port instead of by the id that vkr_decoder_connect needs. Neither
// is checked here; both go on to ConnectManual.
QBX_API bool QBX_CALL vkr_decoder_connect_manual(vkr_handle_t* handle, const char* host, uint32_t port,
                                                 uint32_t loop_id, uint32_t ioterminal_id) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && decoder_commands::ConnectManual(*client, host, port, loop_id, ioterminal_id);
}

// The id is 64 bits wide, as in the other decoder calls; storing it in a 32-bit variable on the
// way could cut it.
QBX_API bool QBX_CALL vkr_decoder_disconnect(vkr_handle_t* handle, int64_t decoder_id) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && decoder_commands::Disconnect(*client, decoder_id);
}

QBX_API bool QBX_CALL vkr_decoder_identify(vkr_handle_t* handle, int64_t decoder_id) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && decoder_commands::Identify(*client, decoder_id);
}

// The terminal is chosen by id and the output by a second number. Neither is range-checked here.
QBX_API bool QBX_CALL vkr_ioterminal_output_set_state(vkr_handle_t* handle, uint32_t ioterminal_id, uint32_t output,
                                                      uint32_t state) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && decoder_commands::SetOutputState(*client, ioterminal_id, output, state);
}

// Has the same shape as vkr_ioterminal_output_set_state but goes to a different command, so the
// two output numbers should not be taken as interchangeable.
QBX_API bool QBX_CALL vkr_ioterminal_analogoutput_set_dac(vkr_handle_t* handle, uint32_t ioterminal_id, uint32_t output,
                                                          uint32_t value) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && decoder_commands::SetAnalogOutputDac(*client, ioterminal_id, output, value);
}
