// One fixture for the unit tests of every manager comm: the comm with a
// recording sender and a recording observer, and the manager's messages
// built as it sends them. A manager's tests name its protocol in a small
// row and derive their own fixture for the manager's lists:
//
//   struct Protocol {
//     using Comm = ...;  using Observer = ...;   // the comm, its observer
//     static constexpr uint16_t kService; uint32_t kVersion;
//     static constexpr uint32_t kConnected;       // the announcement's id
//     static constexpr uint32_t kSubscribe;       // system-setup reply id, 0: none
//     static constexpr int32_t kPlaces;           // observer places
//     static constexpr uint32_t kAddress;         // the manager's address
//     static constexpr const char* kName;         // the announcement's text
//   };
//
// RecordingObserverOf<TObserver> records the operations every comm observer
// shares (connected, reset, address changed; reserved and system setup
// subscribed where the interface has them) as one line each.
// Test thread only.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/buffer.h"
#include "support/recording_sender.h"

namespace comm_test {

inline std::vector<uint8_t> Bytes(const CRKBuffer& b) {
  return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}
inline std::vector<uint8_t> U32(uint32_t v) {
  CRKBuffer b(0);
  b.WriteUInt32(v);
  return Bytes(b);
}

template <typename TObserver>
class RecordingObserverOf : public TObserver {
 public:
  void OnConnected() override { events.push_back("connected"); }
  void OnReset() override { events.push_back("reset"); }
  void OnAddressChanged() override { events.push_back("address"); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  std::vector<std::string> events;
};

// The same for the observers of comms that follow the system setup.
template <typename TObserver>
class RecordingFollowerOf : public RecordingObserverOf<TObserver> {
 public:
  void OnReserved() override { this->events.push_back("reserved"); }
  void OnSystemSetupSubscribed(uint32_t id) override { this->events.push_back("subscribed " + std::to_string(id)); }
};

template <typename Protocol, typename TObserver = typename Protocol::Observer>
struct CommFixtureOf {
  using Comm = typename Protocol::Comm;

  CommFixtureOf() : comm(&sender, nullptr, "VKR-client", Protocol::kPlaces) {
    comm.SetMessageHeader(Protocol::kService, 0);
    observer.Attach(&comm);
  }

  void Deliver(Incoming& in) { comm.OnMessage(in.Release()); }
  void Deliver(uint32_t id, const std::vector<uint8_t>& body = {}, uint32_t request_id = 0,
               uint32_t event_data_id = 0) {
    Incoming in(id, Protocol::kVersion);
    in.Bytes(body).RequestId(request_id).ContainerId(event_data_id);
    in.SourceAddress(Protocol::kAddress).DestinationService(0);
    Deliver(in);
  }
  // The announcement from the manager; what it makes the comm send and tell
  // is forgotten.
  void Connect() {
    CRKBuffer b(0);
    b.WriteString(Protocol::kName).WriteUInt32(1);
    Deliver(Protocol::kConnected, Bytes(b));
    sender.Clear();
    observer.Take();
  }
  void Subscribed(uint32_t id) { Deliver(Protocol::kSubscribe, U32(id)); }
  // Connected and system setup 1 subscribed.
  void Ready() {
    Connect();
    comm.SubscribeSystemSetup(1);
    Subscribed(1);
    sender.Clear();
    observer.Take();
  }

  RecordingSender sender;
  Comm comm;
  TObserver observer;
};

}  // namespace comm_test
