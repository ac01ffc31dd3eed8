// CPFUStreamServer: the stream-service thread of one library instance. A
// socket server that holds one CPFUStreamClient per connection id, speaks the
// stream protocol on every connection, and posts the clients' results to the
// library instance's queue: the appliances' messages as they came (their
// origin marked, their connection id set), and the notices about the
// connections as typed values (CStreamNotice: verify result, clock, leap
// data, state, login record, appliance record, forced close).
// Requests on its queue: 6 send, 16 connect, 17 disconnect, 18 verify (the
// socket server's own ids are handled by the base).
//
// Threads: constructed and destroyed on the application's thread; the rest
// runs on the stream-service thread; Post from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/object_map.h"
#include "transport/socket_server.h"
#include "transport/stream_client.h"

class CPFUStreamServer : public CHWLSocketServer, public CPFUStreamClientOwner {
 public:
  enum : uint32_t {
    kRequestConnect = 16,
    kRequestDisconnect = 17,
    kRequestVerify = 18,
  };

  // A connection whose sent data stays unacknowledged this long is lost (a
  // dead peer: cable pulled, appliance off) and is reconnected as any lost
  // connection; an appliance that is alive but silent acknowledges, and is
  // only reported stalled.
  static constexpr unsigned kUnacknowledgedTimeoutMs = 30000;

  // Opens (and with shared_time initialises) the shared clock-offset block
  // of the package's instance id.
  CPFUStreamServer(const char* application_name, CBaseMessageQueue* owner, uint16_t destination_service,
                   uint32_t message_base, bool shared_time);
  ~CPFUStreamServer() override;

  CPFUStreamClient* FindClient(uint32_t id);

  // CPFUStreamClientOwner.
  void SendToClient(uint32_t connection_id, uint32_t session_id, CMessage* message) override;
  void ForwardMessage(uint32_t connection_id, CMessage* message) override;
  bool OpenSocket(uint32_t connection_id, uint32_t address, uint16_t port) override;
  void CloseSocket(uint32_t connection_id) override;
  bool Reconnect(uint32_t connection_id, const std::string& host) override;
  void NotifyVerifyResult(uint32_t connection_id, const std::string& host, const uint8_t* record) override;
  void NotifyClockSync(uint32_t connection_id, bool synchronised, int64_t offset, uint32_t source,
                       int64_t round_trip) override;
  void NotifyLeapSeconds(uint32_t connection_id, int64_t when, int64_t before, int64_t after) override;
  void NotifyConnectionState(uint32_t connection_id, uint32_t state) override;
  void NotifyLoginInfo(uint32_t connection_id, const uint8_t* record) override;
  void NotifyApplianceInfo(uint32_t connection_id, const uint8_t* record) override;
  void NotifyForcedClose(uint32_t connection_id, uint32_t code, const std::string& text) override;

 protected:
  CMessage* HandleMessage(CMessage* message) override;
  void OnTryOpen(uint32_t id, uint32_t address, uint16_t port) override;
  void OnOpened(uint32_t id, uint32_t address, uint16_t port) override;
  void OnFailed(uint32_t id, uint32_t address, uint16_t port) override;
  void OnClosed(uint32_t id) override;
  void OnData(uint32_t id, const uint8_t* bytes, size_t count) override;
  void OnTimer(uint64_t now) override;
  void OnReadingHeld(bool held) override;

 private:
  void HandleConnect(CMessage* message);
  void HandleVerify(CMessage* message);
  void RequestDisconnect(CMessage* message);
  void SendMessage(CMessage* message);
  // Posts a notice with the value to the owner's queue.
  template <typename V>
  void PostNotice(V value);
  // A new client stored under the id (replacing and returning any earlier).
  CPFUStreamClient* NewClient(uint32_t id);
  // A failed verify result for a verify that was refused before it began.
  void NotifyVerifyResultOnly(const std::string& host);
  // The thread's own starting values for a new connection: leap data (when
  // asked) and the local clock offset, unsynchronised.
  void PostStartingClock(uint32_t connection_id, bool with_leap_data);

  CObjectMap<uint32_t, CPFUStreamClient> clients_;
  CPFUStreamClient* last_client_ = nullptr;
  std::string application_name_;
  CBaseMessageQueue* owner_queue_;
  uint16_t destination_service_;
  uint32_t message_base_;
};
