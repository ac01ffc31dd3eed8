/*
 * Turns the commands of a client handle into calls on its decoder comm and answers false when a
 * gate or a lookup refuses. Connecting, disconnecting and identifying get the comm through one
 * helper that also tests the system setup; the two output setters test streaming alone. The three
 * ways to connect differ in where the address or id comes from, and they end in the same two comm
 * commands, one by address and one by id.
 */
#include "sdk/handles/decoder_commands.h"

#include "managers/decoder/decoder_comm.h"
#include "platform/net_address.h"
#include "sdk/handles/object_json.h"
#include "sdk/handles/vkr_client.h"

namespace decoder_commands {

namespace {

// The further values of every identify the library sends.
constexpr uint32_t kIdentifyFirst = 42;
constexpr int64_t kIdentifySecond = 0;

// Decoder commands go out only while streaming and for the system setup the
// appliance runs.
CDMComm* DecoderCommFor(CVKRClient& client) {
  // Streaming is tested first, so without a connection the setup check does not run and its line
  // is not written.
  if (!client.IsStreaming() || !client.CheckCurrentSystemSetup()) return nullptr;
  return client.GetDecoderComm();
}

}  // namespace

bool Connect(CVKRClient& client, int64_t decoder_id, uint32_t loop_id, uint32_t ioterminal_id) {
  CDMComm* comm = DecoderCommFor(client);
  if (!comm) return false;
  const CDMDecoder* decoder = comm->Find<CDMDecoderKind>(decoder_id);
  if (!decoder) return false;
  if (decoder->IsOnline()) return comm->ConnectDecoderById(decoder_id, loop_id, ioterminal_id);
  return comm->ConnectDecoder(decoder->GetConnectionIp(), decoder->GetConnectionPort(), loop_id, ioterminal_id);
}

bool ConnectManual(CVKRClient& client, const char* host, uint32_t port, uint32_t loop_id, uint32_t ioterminal_id) {
  if (!host) return false;
  CDMComm* comm = DecoderCommFor(client);
  if (!comm) return false;
  uint32_t ip = 0;
  // A failed lookup goes on as 0 whatever the resolver left in ip, so the refusal and its line
  // come from the comm.
  if (!platform::ResolveIPv4(host, &ip)) ip = 0;
  return comm->ConnectDecoder(ip, port, loop_id, ioterminal_id);
}

bool ConnectFromJson(CVKRClient& client, const char* text, uint32_t length) {
  if (!text) return false;
  CDMComm* comm = DecoderCommFor(client);
  if (!comm) return false;
  // A local decoder that only receives the parsed fields; r points into it and is good until the
  // return. Unlike Connect, no cached decoder is looked up, so an id the client does not hold
  // still reaches the comm.
  CDMDecoder decoder(0, 0);
  if (!ObjectFromJson(decoder, text, length)) return false;
  const qbx_decoder_t& r = *decoder.GetRecord();
  if (r.connectionip != 0) return comm->ConnectDecoder(r.connectionip, r.connectionport, r.loopid, r.ioterminalid);
  return comm->ConnectDecoderById(r.id, r.loopid, r.ioterminalid);
}

bool Disconnect(CVKRClient& client, int64_t decoder_id) {
  CDMComm* comm = DecoderCommFor(client);
  return comm && comm->DisconnectDecoder(decoder_id);
}

bool Identify(CVKRClient& client, int64_t decoder_id) {
  CDMComm* comm = DecoderCommFor(client);
  return comm && comm->IdentifyDecoder(decoder_id, kIdentifyFirst, kIdentifySecond);
}

bool SetOutputState(CVKRClient& client, uint32_t ioterminal_id, uint32_t output, uint32_t state) {
  return client.IsStreaming() && client.GetDecoderComm()->SetIOTerminalOutputState(ioterminal_id, output, state);
}

bool SetAnalogOutputDac(CVKRClient& client, uint32_t ioterminal_id, uint32_t output, uint32_t value) {
  return client.IsStreaming() && client.GetDecoderComm()->SetIOTerminalAnalogOutputDac(ioterminal_id, output, value);
}

}  // namespace decoder_commands
