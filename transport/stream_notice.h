// CStreamNotice: what the stream-service thread tells the application's
// thread about a connection, as typed values. It travels through the same
// queue as the messages (it is one, with the notice's id, message base + n,
// in its header for the trace), but its values are never written as bytes
// and parsed back: the layer on the application's thread reads them as they
// were set.
//
// A message is a notice only when the library made it one (its origin, a
// member no received byte can set): an appliance message whose id happens
// to equal a notice's is never taken for one.
//
// Ownership: like any message, whoever took it from the queue deletes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "transport/message.h"
#include "transport/stream_client.h"

class CStreamNotice : public CMessage {
 public:
  // The values, each with its n (the notice's id is message base + n).
  struct VerifyResult {
    static constexpr uint32_t kOffset = 18;
    std::string host;
    bool ok = false;  // only then the record holds the appliance's
    std::array<uint8_t, sizeof(qbx_appliance_t)> record{};
  };
  struct ClockSync {
    static constexpr uint32_t kOffset = 19;
    uint32_t connection_id = 0;
    bool synchronised = false;
    int64_t offset = 0;
    uint32_t source = 0;
    int64_t round_trip = 0;
  };
  struct LeapSeconds {
    static constexpr uint32_t kOffset = 20;
    uint32_t connection_id = 0;
    int64_t when = 0, before = 0, after = 0;
  };
  struct ConnectionState {
    static constexpr uint32_t kOffset = 21;
    uint32_t connection_id = 0;
    uint32_t state = 0;
  };
  struct LoginInfo {
    static constexpr uint32_t kOffset = 22;
    uint32_t connection_id = 0;
    std::array<uint8_t, kLoginRecordSize> record{};
  };
  struct ApplianceInfo {
    static constexpr uint32_t kOffset = 23;
    uint32_t connection_id = 0;
    std::array<uint8_t, sizeof(qbx_appliance_t)> record{};
  };
  struct ForcedClose {
    static constexpr uint32_t kOffset = 25;
    uint32_t connection_id = 0;
    uint32_t code = 0;
    std::string text;
  };
  using Value =
      std::variant<VerifyResult, ClockSync, LeapSeconds, ConnectionState, LoginInfo, ApplianceInfo, ForcedClose>;

  template <typename V>
  CStreamNotice(uint32_t message_base, uint16_t destination_service, V value)
      : CMessage(message_base + V::kOffset, destination_service, 0, 0), value_(std::move(value)) {
    SetOrigin(kOriginStreamNotice);
  }

  const Value& GetValue() const { return value_; }

 private:
  Value value_;
};
