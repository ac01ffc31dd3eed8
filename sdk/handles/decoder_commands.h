// The decoder commands of a client handle, as the exported functions call
// them: each checks what the client handle decides (a streaming connection,
// and for the decoder commands the client's system setup being the one the
// appliance runs, with its line), picks the decoder-manager comm's command
// and answers what the comm answers: whether the command went out. The comm
// writes its own refusals.
//
// Application thread only, like the client handle.
#pragma once

#include <cstdint>

class CVKRClient;

namespace decoder_commands {

// An online decoder is connected by id, any other by the address and port
// of its record; false for a decoder the client does not hold.
bool Connect(CVKRClient& client, int64_t decoder_id, uint32_t loop_id, uint32_t ioterminal_id);
// The host's first IPv4 address (0 when it does not resolve, which the
// comm refuses) and the port; false for a NULL host.
bool ConnectManual(CVKRClient& client, const char* host, uint32_t port, uint32_t loop_id, uint32_t ioterminal_id);
// A decoder read from the JSON text (its connection fields): by address
// when its connection IP is not 0, else by id. False for a NULL text or one
// that does not parse.
bool ConnectFromJson(CVKRClient& client, const char* text, uint32_t length);
bool Disconnect(CVKRClient& client, int64_t decoder_id);
// The identify command with its two further values, 42 and 0.
bool Identify(CVKRClient& client, int64_t decoder_id);
bool SetOutputState(CVKRClient& client, uint32_t ioterminal_id, uint32_t output, uint32_t state);
bool SetAnalogOutputDac(CVKRClient& client, uint32_t ioterminal_id, uint32_t output, uint32_t value);

}  // namespace decoder_commands
