// For unit tests of containers and comms without a connection:
//   RecordingSender  a message sink that keeps every message posted to it;
//   Incoming         builds a message as a manager would send it (id, source
//                    service from the id, header words, body written by the
//                    test), cursor at the body start, ready for a handler.
// Test thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/message.h"
#include "transport/message_queue.h"

class RecordingSender : public CBaseMessageQueue {
 public:
  void Post(CMessage* message) override { messages.emplace_back(message); }
  uint64_t GetQueuedBytes() override { return 0; }

  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& m : messages) ids.push_back(m->GetId());
    return ids;
  }
  // The body bytes of message i.
  std::vector<uint8_t> Body(size_t i) const {
    const CMessage& m = *messages.at(i);
    return std::vector<uint8_t>(m.GetData(), m.GetData() + m.GetLength());
  }
  // The last body byte of message i, -1 for an empty body.
  int LastByte(size_t i) const {
    const CMessage& m = *messages.at(i);
    return m.GetLength() ? m.GetData()[m.GetLength() - 1] : -1;
  }
  std::string BodyHex(size_t i) const {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : Body(i)) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    return hex;
  }
  void Clear() { messages.clear(); }

  std::vector<std::unique_ptr<CMessage>> messages;
};

class Incoming {
 public:
  explicit Incoming(uint32_t id, uint32_t version = 0) : message_(new CMessage(id, 0, 0, version)) {
    message_->SetSource(static_cast<uint16_t>(id >> 16), 0);
  }
  CMessage& Body() { return *message_; }
  Incoming& RequestId(uint32_t v) {
    message_->SetRequestId(v);
    return *this;
  }
  Incoming& ContainerId(uint32_t v) {
    message_->SetContainerId(v);
    return *this;
  }
  Incoming& SourceAddress(uint32_t address) {
    message_->SetSource(message_->GetSourceService(), address);
    return *this;
  }
  Incoming& DestinationService(uint16_t service) {
    message_->SetDestination(service, 0);
    return *this;
  }
  Incoming& Bytes(const std::vector<uint8_t>& bytes) {
    message_->WriteBytes(bytes.data(), bytes.size());
    return *this;
  }
  // The message, cursor at the body start; the caller owns it.
  CMessage* Release() {
    message_->Rewind();
    return message_.release();
  }
  // For handlers that read without taking the message over.
  CMessage& Ready() {
    message_->Rewind();
    return *message_;
  }

 private:
  std::unique_ptr<CMessage> message_;
};
