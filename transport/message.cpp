/*
 * Fills the routing header of new messages and replies, copies content between messages, and logs
 * those a receiver cannot handle.
 */
#include "transport/message.h"

#include "foundation/trace.h"

CMessage::CMessage(uint32_t id, uint16_t destination_service, uint32_t destination_address, uint32_t version)
    : CRKBuffer(kInitialCapacity) {
  SetId(id);
  SetDestination(destination_service, destination_address);
  SetVersion(version);
}

CMessage::CMessage(uint32_t id, const CMessage& request, uint32_t version) : CRKBuffer(kInitialCapacity) {
  SetId(id);
  SetDestination(request.GetSourceService(), request.GetSourceAddress());
  SetVersion(version);
  SetContainerId(request.GetContainerId());
  SetRequestId(request.GetRequestId());
  // Bit 2 is cleared even when the request has it: of request bits 6, only 2 comes across.
  SetFlags(request.GetFlag1(), false);
}

void CMessage::CopyFrom(const CMessage& other) {
  // Calling the base operator by name keeps this message's origin_; CMessage's own assignment
  // would overwrite it too.
  CRKBuffer::operator=(other);
  SetRequestId(other.GetRequestId());
  Rewind();
}

void LogNotImplemented(const CMessage& message) {
  LogSdk("Message 0x%08X not implemented (0x%04X -> 0x%04X)!\r\n", message.GetId(), message.GetSourceService(),
         message.GetDestinationService());
}

void LogShortMessage(const CMessage& message) {
  LogSdk("[SDK] Message 0x%08X is shorter than its fields; dropped.\n", message.GetId());
}
