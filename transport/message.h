// CMessage: one message of the library, inside its threads and on the wire.
// A CRKBuffer whose 48-byte header carries the routing (all little-endian):
//   0 version, 4 session id, 8 payload length, 12 message id, 16 container id,
//   20 request id, 24 inner id, 28 connection id, 32 destination address,
//   36 source address, 40 destination service (u16), 42 source service (u16),
//   44 flags (u16; bit 0 compressed, bits 1 and 2 carried by replies),
//   46 mask (u16).
// A message has one owner at a time: whoever a Post handed it to, or whoever
// took it from a queue, deletes it when done.
#pragma once

#include <cstdint>

#include "foundation/buffer.h"

// Service numbers.
enum : uint16_t {
  kServiceDecoderManager = 3,
  kServiceApplianceManager = 16,
  kServiceTrackManager = 19,
  kServiceTimingManager = 20,
  kServiceStreamProtocol = 37,
  kServiceBeaconManager = 41,
  kServiceGraphicsManager = 42,
};

class CMessage : public CRKBuffer {
 public:
  static constexpr size_t kOffsetId = 12;
  static constexpr size_t kOffsetContainerId = 16;
  static constexpr size_t kOffsetRequestId = 20;
  static constexpr size_t kOffsetInnerId = 24;
  static constexpr size_t kOffsetConnectionId = 28;
  static constexpr size_t kOffsetDestinationAddress = 32;
  static constexpr size_t kOffsetSourceAddress = 36;
  static constexpr size_t kOffsetDestinationService = 40;
  static constexpr size_t kOffsetSourceService = 42;
  static constexpr size_t kOffsetMask = 46;
  static constexpr uint32_t kInitialCapacity = 1024;

  CMessage(uint32_t id, uint16_t destination_service, uint32_t destination_address, uint32_t version);
  // A reply: goes to the request's source; carries its container id, request
  // id and flags bit 1.
  CMessage(uint32_t id, const CMessage& request, uint32_t version);
  // A received message: the header as it came, room for exactly its body
  // (see CRKBuffer).
  explicit CMessage(const uint8_t* header) : CRKBuffer(header, kInitialCapacity) {}
  ~CMessage() override = default;

  // Body, capacity, growth step, growable flag, version, payload length and
  // flags as the buffer's assignment takes them, then the request id; cursor
  // at the body start. Other header words stay.
  void CopyFrom(const CMessage& other);

  uint32_t GetId() const { return HeaderU32(kOffsetId); }
  void SetId(uint32_t v) { SetHeaderU32(kOffsetId, v); }
  uint32_t GetContainerId() const { return HeaderU32(kOffsetContainerId); }
  void SetContainerId(uint32_t v) { SetHeaderU32(kOffsetContainerId, v); }
  uint32_t GetRequestId() const { return HeaderU32(kOffsetRequestId); }
  void SetRequestId(uint32_t v) { SetHeaderU32(kOffsetRequestId, v); }
  uint32_t GetInnerId() const { return HeaderU32(kOffsetInnerId); }
  void SetInnerId(uint32_t v) { SetHeaderU32(kOffsetInnerId, v); }
  uint32_t GetConnectionId() const { return HeaderU32(kOffsetConnectionId); }
  void SetConnectionId(uint32_t v) { SetHeaderU32(kOffsetConnectionId, v); }
  uint16_t GetDestinationService() const { return HeaderU16(kOffsetDestinationService); }
  uint32_t GetDestinationAddress() const { return HeaderU32(kOffsetDestinationAddress); }
  uint16_t GetSourceService() const { return HeaderU16(kOffsetSourceService); }
  uint32_t GetSourceAddress() const { return HeaderU32(kOffsetSourceAddress); }
  void SetDestination(uint16_t service, uint32_t address) {
    SetHeaderU16(kOffsetDestinationService, service);
    SetHeaderU32(kOffsetDestinationAddress, address);
  }
  void SetSource(uint16_t service, uint32_t address) {
    SetHeaderU16(kOffsetSourceService, service);
    SetHeaderU32(kOffsetSourceAddress, address);
  }
  bool GetFlag1() const { return (GetFlagsWord() & 2u) != 0; }
  bool GetFlag2() const { return (GetFlagsWord() & 4u) != 0; }
  void SetFlags(bool bit1, bool bit2) {
    uint16_t f = static_cast<uint16_t>(GetFlagsWord() & ~6u);
    if (bit1) f |= 2u;
    if (bit2) f |= 4u;
    SetHeaderU16(kOffsetFlags, f);
  }
  // Who made the message, as the library's threads tell each other (kept
  // beside the header, never sent or received): a message read from an
  // appliance's stream and handed on as it came, or a notice of the
  // stream-service thread (a CStreamNotice). The default: any other.
  enum Origin : uint8_t { kOriginLibrary, kOriginAppliance, kOriginStreamNotice };
  Origin GetOrigin() const { return origin_; }
  void SetOrigin(Origin origin) { origin_ = origin; }

  bool IsMaskBitSet(uint32_t n) const { return (HeaderU16(kOffsetMask) >> (n % 16)) & 1u; }
  void SetMaskBit(uint32_t n, bool on) {
    uint16_t bit = static_cast<uint16_t>(1u << (n % 16));
    uint16_t mask = HeaderU16(kOffsetMask);
    SetHeaderU16(kOffsetMask, on ? static_cast<uint16_t>(mask | bit) : static_cast<uint16_t>(mask & ~bit));
  }

 private:
  Origin origin_ = kOriginLibrary;
};

// The one line for a message its receiver has no handler for.
void LogNotImplemented(const CMessage& message);
// The one line for a message whose fields run past its body: it is dropped
// whole, never half applied.
void LogShortMessage(const CMessage& message);
