// CPFUStreamLayer: the library instance's handle on its stream-service
// thread. It starts the thread (through CPFUSocketLayer, which owns it and
// keeps the connection records that give every connection its id), turns
// connect, verify, disconnect and send calls into requests posted to the
// thread, and turns what the thread posts back (the appliances' messages,
// its notices as typed values) into eight virtual operations that the
// library instance implements.
//
// It also follows, from the notices it takes, which connection ids
// have a live socket (a state between trying-to-connect and disconnect
// forced) and which hosts have a verify in progress, so that a verify of a
// host with an open connection is refused instead of replacing it.
//
// Threads: the layer and its records live on the application's thread;
// they share only the two queues with the stream-service thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "transport/socket_layer.h"
#include "transport/stream_notice.h"
#include "transport/stream_server.h"

class CPFUSocketLayer : public CHWLSocketLayer {
 public:
  CPFUSocketLayer() = default;
  // Stops the thread, deletes it, then the records.
  ~CPFUSocketLayer() override;

  // Creates the stream-service thread, sets its log level and starts it.
  bool StartServer(const char* application_name, CBaseMessageQueue* owner, uint16_t destination_service,
                   uint32_t message_base, int32_t log_level, bool shared_time);
  CPFUStreamServer* GetStreamServer() const { return server_; }

  // Requests 16, 17 and 18, host and port taken from the record; false and
  // nothing posted when the record does not exist.
  bool RequestConnect(uint32_t id, const std::string& user, const std::string& password);
  bool RequestDisconnect(uint32_t id);
  bool RequestVerify(uint32_t id);

 private:
  CPFUStreamServer* server_ = nullptr;
};

class CPFUStreamLayer {
 public:
  CPFUStreamLayer() = default;
  virtual ~CPFUStreamLayer();
  CPFUStreamLayer(const CPFUStreamLayer&) = delete;
  CPFUStreamLayer& operator=(const CPFUStreamLayer&) = delete;

  bool Start(const char* application_name, CBaseMessageQueue* owner, uint16_t destination_service,
             uint32_t message_base, int32_t log_level, bool shared_time);
  // Stops and deletes the thread (with every connection) and the records.
  void StopStreamLayer();

  // The connection id for the host (anything up to and including "://"
  // dropped) at port 30709, an existing record's or a new one; posts the
  // connect request. CHWLSocketLayer::kNoConnection for a host that cannot
  // be held (NULL, or longer than 63 characters).
  uint32_t Connect(const char* host, const char* user, const char* password);
  // Posts a verify request; false (with a trace line) when that host and
  // port have an open connection or a verify in progress.
  bool Verify(const char* host);
  bool Disconnect(uint32_t connection_id);
  // The message belongs to the thread from now on.
  bool Send(uint32_t connection_id, CMessage* message);

  // The connection id that Connect would give the host, or kNoConnection
  // when it has no record yet.
  uint32_t FindConnectionId(const char* host) const;
  // Whether the connection has a socket (by the last reported state; a
  // connect request counts as trying to connect from when it is posted).
  bool IsConnectionOpen(uint32_t connection_id) const;
  // Whether it is being made: opening, authenticating or reconnecting.
  bool IsConnectionBeingMade(uint32_t connection_id) const;
  // Ends a connection that no client handle wants (its handle was freed
  // while it was being made) and retires its id, so that the next connect
  // to that host gets a connection, and notifications, of its own. Nothing
  // when the id has no record (any more).
  void AbandonConnection(uint32_t connection_id);
  CPFUSocketLayer* GetSocketLayer() const { return layer_; }

  // Takes what the stream-service thread posted: an appliance's message
  // goes on to OnApplianceMessage (its own from then on), a notice to its
  // operation (and is deleted). False, the message left to the caller, for
  // anything else.
  bool TakeStreamMessage(CMessage* message);

  // Drops everything up to and including the first "://".
  static const char* CutScheme(const char* host);

 protected:
  virtual void OnLoginInfo(uint32_t connection_id, const uint8_t* record) = 0;
  virtual void OnConnectionState(uint32_t connection_id, uint32_t state) = 0;
  virtual void OnClockSync(uint32_t connection_id, bool synchronised, int64_t offset, uint32_t source,
                           int64_t round_trip) = 0;
  virtual void OnLeapSeconds(uint32_t connection_id, int64_t when, int64_t before, int64_t after) = 0;
  virtual void OnApplianceInfo(uint32_t connection_id, const uint8_t* record) = 0;
  virtual void OnApplianceMessage(uint32_t connection_id, CMessage* message) = 0;
  virtual void OnVerifyResult(const char* host, const uint8_t* record) = 0;

 private:
  void Take(const CStreamNotice::VerifyResult& notice);
  void Take(const CStreamNotice::ClockSync& notice);
  void Take(const CStreamNotice::LeapSeconds& notice);
  void Take(const CStreamNotice::ConnectionState& notice);
  void Take(const CStreamNotice::LoginInfo& notice);
  void Take(const CStreamNotice::ApplianceInfo& notice);
  void Take(const CStreamNotice::ForcedClose& notice);
  bool IsStreamingState(uint32_t connection_id) const;

  CPFUSocketLayer* layer_ = nullptr;
  // Last reported state per connection id.
  std::map<uint32_t, uint32_t> states_;
  // Hosts (cut) with a verify request out and no result yet.
  std::set<std::string> verifying_;
};
