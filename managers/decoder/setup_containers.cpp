/*
 * Builds the decoder and output commands as messages and posts them through the container's
 * sender. Each method writes its body field by field in a fixed order, then returns what the local
 * Post answers. Commands that name a decoder by id look it up in the container's list first and
 * build nothing if it is absent. True means the message was posted, not that the command was
 * carried out.
 */
#include "managers/decoder/setup_containers.h"

#include "managers/decoder/decoder_protocol.h"

namespace {

// A command goes out at once; without a sender it is dropped (false).
bool Post(CBaseMessageQueue* sender, CMessage* message) {
  // The callers build their message before the sender is checked, so an unsent one has to be freed
  // here. Either way the pointer is given up and callers must not touch it again.
  if (!sender) {
    delete message;
    return false;
  }
  sender->Post(message);
  return true;
}

}  // namespace

CDecoderContainer::CDecoderContainer(CReportTarget<CDMCommObserver> target)
    : CNotifyingContainer(target, CDMDecoderKind::kName, CDMDecoderKind::kBaseId, kDecoderManagerVersion) {}

bool CDecoderContainer::Connect(uint32_t ip, uint16_t port, uint32_t system_setup_id, uint32_t loop_id,
                                uint32_t ioterminal_id) {
  CMessage* m = NewMessage(kConnect, 0, 0);
  // 4 + 4 + 4 + 4 + 2 = 18 bytes, which is kConnectSize; a changed field has to change that
  // constant too.
  m->WriteUInt32(system_setup_id).WriteUInt32(loop_id).WriteUInt32(ioterminal_id).WriteUInt32(ip).WriteUInt16(port);
  return Post(GetSender(), m);
}

bool CDecoderContainer::ConnectById(int64_t id, uint32_t system_setup_id, uint32_t loop_id, uint32_t ioterminal_id) {
  if (!Find(id)) return false;
  CMessage* m = NewMessage(kConnectById, 0, 0);
  m->WriteUInt32(system_setup_id).WriteInt64(id).WriteUInt32(loop_id).WriteUInt32(ioterminal_id);
  return Post(GetSender(), m);
}

bool CDecoderContainer::Disconnect(int64_t id) {
  CDMDecoder* decoder = Find(id);
  if (!decoder) return false;
  CMessage* m = NewMessage(kDisconnect, 0, 0);
  // The system setup is taken from the held decoder, so the caller cannot pair the id with another
  // one.
  m->WriteUInt32(decoder->GetSystemSetupId()).WriteInt64(id);
  return Post(GetSender(), m);
}

bool CDecoderContainer::Identify(int64_t id, uint32_t first, int64_t second) {
  CDMDecoder* decoder = Find(id);
  if (!decoder) return false;
  CMessage* m = NewMessage(kIdentify, 0, 0);
  m->WriteUInt32(decoder->GetSystemSetupId()).WriteInt64(id).WriteUInt32(first).WriteInt64(second);
  return Post(GetSender(), m);
}

bool CIOTerminalContainer::SetOutputState(uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output,
                                          uint8_t state) {
  return SendOutput(kOutputState, system_setup_id, ioterminal_id, output, state);
}

bool CIOTerminalContainer::SetAnalogOutputDac(uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output,
                                              uint8_t value) {
  return SendOutput(kAnalogOutputDac, system_setup_id, ioterminal_id, output, value);
}

bool CIOTerminalContainer::SendOutput(uint32_t id, uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output,
                                      uint8_t value) {
  CMessage* m = NewMessage(id, 0, 0);
  // 4 + 4 + 1 + 1 = 10 bytes, kOutputSize, for both commands; only the message id tells a state
  // from an analog value.
  m->WriteUInt32(system_setup_id).WriteUInt32(ioterminal_id).WriteUInt8(output).WriteUInt8(value);
  return Post(GetSender(), m);
}
