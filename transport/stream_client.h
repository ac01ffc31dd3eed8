// CPFUStreamClient: the stream-service thread's record of one connection to
// an appliance: its purpose (connect or verify), target, credentials, the
// state of the conversation (hello, login, streaming, stalled, reconnect) and
// the timers that keep it alive. It frames the received bytes (through
// CPFUStreamFramer), handles the stream protocol's own messages, forwards
// every manager message, and reports each change to its owner.
//
// It touches no socket: everything it needs of the stream-service thread
// goes through CPFUStreamClientOwner, so tests drive it directly.
//
// The password is kept only while the connection may still log in (for
// automatic reconnects); it is wiped when the connection ends and on
// destruction, and never written to a trace line.
//
// Runs on the stream-service thread only; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "kestro_sdk_appliance.h"
#include "kestro_sdk_connectionstate.h"
#include "transport/stream_framer.h"

// Purposes of a connection.
enum : uint32_t { kPurposeNone = 0, kPurposeVerify = 1, kPurposeConnect = 2 };

// Stream-protocol message ids (service 37).
enum : uint32_t {
  kMsgHello = 0x25000A,
  kMsgLogin = 0x25000B,
  kMsgVerify = 0x25000C,
  kMsgStatus = 0x25000D,
  kMsgClock = 0x25000E,
  kMsgLeapData = 0x25000F,
  kMsgForcedClose = 0x250014,
  kMsgApplianceInfo = 0x250018,
};

constexpr uint32_t kStreamProtocolVersion = 0x0100000A;  // 1.0.10
constexpr uint16_t kAppliancePort = 30709;
// The login record has no public struct: the library passes it on whole.
constexpr size_t kLoginRecordSize = 1360;
// What travels of an appliance is its public record, byte for byte.
static_assert(sizeof(qbx_appliance_t) == 288, "an appliance record is 288 bytes on the wire");
// The build numbers of the one version accepted from each manager.
extern const char kManagerVersionsText[];

// What a client asks of the stream-service thread that owns it.
class CPFUStreamClientOwner {
 public:
  virtual ~CPFUStreamClientOwner() = default;
  // Stamps the session id and queues the message (taken over) on the socket.
  virtual void SendToClient(uint32_t connection_id, uint32_t session_id, CMessage* message) = 0;
  // Hands a received manager message (taken over) up to the library.
  virtual void ForwardMessage(uint32_t connection_id, CMessage* message) = 0;
  // Starts opening the connection's socket to address:port; false when the
  // opening could not even be started.
  virtual bool OpenSocket(uint32_t connection_id, uint32_t address, uint16_t port) = 0;
  // Closes the connection's socket, or cancels its opening.
  virtual void CloseSocket(uint32_t connection_id) = 0;
  // Resolves the host again and starts opening (a reconnect); false when
  // the opening could not be started.
  virtual bool Reconnect(uint32_t connection_id, const std::string& host) = 0;
  virtual void NotifyVerifyResult(uint32_t connection_id, const std::string& host, const uint8_t* record) = 0;
  virtual void NotifyClockSync(uint32_t connection_id, bool synchronised, int64_t offset, uint32_t source,
                               int64_t round_trip) = 0;
  virtual void NotifyLeapSeconds(uint32_t connection_id, int64_t when, int64_t before, int64_t after) = 0;
  virtual void NotifyConnectionState(uint32_t connection_id, uint32_t state) = 0;
  virtual void NotifyLoginInfo(uint32_t connection_id, const uint8_t* record) = 0;
  virtual void NotifyApplianceInfo(uint32_t connection_id, const uint8_t* record) = 0;
  virtual void NotifyForcedClose(uint32_t connection_id, uint32_t code, const std::string& text) = 0;
};

class CPFUStreamClient : public CPFUStreamFramer {
 public:
  CPFUStreamClient(uint32_t connection_id, const char* application_name, CPFUStreamClientOwner* owner);
  ~CPFUStreamClient() override;

  // Stores purpose, host (already without any "scheme://"), address and
  // credentials before a socket is opened.
  void SetTarget(uint32_t purpose, const std::string& host, uint32_t address, const std::string& user,
                 const std::string& password);

  // A connect request (connect purpose): honoured in
  // VKR_CONNECTIONSTATE_INITIAL and VKR_CONNECTIONSTATE_DISCONNECT_FORCED
  // only. Opens the socket now, or, while the previous socket of this
  // connection id is still open, as soon as it has closed (one socket per
  // id). Returns false when the request was not honoured.
  bool RequestConnect(const std::string& host, uint32_t address, const std::string& user, const std::string& password);
  // A verify request (the client is fresh): opens the socket.
  void RequestVerify(const std::string& host, uint32_t address);

  // Socket events.
  void OnTryOpen();
  void OnConnectFailed();
  void OnSocketClosed();

  // The library asks to disconnect; true when the socket must be closed.
  // Any state but initial ends in disconnect forced (reported), the
  // opening of a socket too, and then in initial (reported) once no socket
  // is left; in the initial state a failed connect or login the
  // application was told of is followed by initial (reported), and a
  // socket left over is closed.
  bool RequestClose();

  // The tick, once a second: status report, clock request, stall detection
  // and reconnect, acting once 5 seconds have passed since its last action.
  void OnTimer(uint64_t now, uint64_t queued);

  // The stream-service thread holds the reading of this connection back
  // (the application's queue is over its high-water mark) or reads again.
  // Clock requests that go unanswered while it is held back do not count
  // towards a stall, and the count starts afresh when reading resumes.
  void SetReadingPaused(bool paused);
  bool IsReadingPaused() const { return reading_paused_; }

  void SendStatus(uint64_t queued, uint64_t maximum);
  void SendClockRequest(uint64_t t);

  uint32_t GetConnectionId() const { return connection_id_; }
  uint32_t GetState() const { return state_; }
  uint32_t GetPurpose() const { return purpose_; }
  const std::string& GetHost() const { return host_; }
  uint32_t GetAddress() const { return address_; }
  uint32_t GetSessionId() const { return session_id_; }
  int64_t GetClockOffset() const { return clock_offset_; }
  int64_t GetRoundTrip() const { return round_trip_; }
  uint64_t GetMaximumQueued() const { return maximum_queued_; }
  bool IsSocketActive() const { return socket_active_; }
  const uint8_t* GetLoginRecord() const { return login_record_; }

 protected:
  void Dispatch(CMessage* message) override;

 private:
  friend class CPFUStreamClientTestPeer;  // stream_client_test_peer.h
  void OnHello(CMessage* message);
  void OnLoginReply(CMessage* message);
  void OnVerifyReply(CMessage* message);
  void OnClockReply(CMessage* message);
  void OnLeapSeconds(CMessage* message);
  void OnForcedClose(CMessage* message);
  void OnApplianceInfo(CMessage* message);

  void SetState(uint32_t state, bool report);
  // Authentication failed (reported), then initial (not reported).
  void FailLogin();
  void Send(CMessage* message);
  void SendEmpty(uint32_t id);
  bool StartOpening();
  void ReportFailedVerify(const char* line);
  // Clears what a lost socket invalidates (the Part's reset).
  void Reset();
  // The connection is over for good: credentials are no longer needed.
  void WipeCredentials();
  // Whether a received message was cut short; writes the trace line.
  static bool CutShort(CMessage* message);

  CPFUStreamClientOwner* owner_;
  std::string application_name_;
  std::string host_;
  std::string user_;
  std::string password_;
  uint32_t address_ = 0;
  uint32_t connection_id_;
  uint32_t session_id_ = 0;
  int64_t clock_offset_ = 0;
  int64_t round_trip_ = 0;
  uint64_t maximum_queued_ = 0;
  uint32_t purpose_ = kPurposeNone;
  uint32_t state_ = VKR_CONNECTIONSTATE_INITIAL;
  // The state the application was told last (a failed connect or login is
  // reported, then the state goes back to initial unreported).
  uint32_t reported_state_ = VKR_CONNECTIONSTATE_INITIAL;
  int64_t last_tick_ = 0;
  uint32_t unanswered_ = 0;
  std::string appliance_host_;
  uint64_t appliance_mac_ = 0;
  bool reconnect_pending_ = false;
  uint8_t login_record_[kLoginRecordSize] = {};
  // A socket of this connection id exists (opening, open or closing).
  bool socket_active_ = false;
  // A connect request waits for the previous socket to close.
  bool connect_deferred_ = false;
  // A verify connection has reported its one result.
  bool verify_reported_ = false;
  // The library does not read this connection for now (flow control).
  bool reading_paused_ = false;
};

namespace stream_client_internal {
// Test hook: the time a tick waits after acting (5 s normally).
void SetTickPeriod(int64_t microseconds);
}  // namespace stream_client_internal

// Processor load in percent since the previous call by any connection,
// clamped to 0..100; memory load in percent.
uint32_t GetCpuLoad();
uint32_t GetMemoryLoad();
