// CApplianceClient: the library-side end of one connection to an appliance,
// as the library instance sees it: the connection id the stream layer gave
// it, the latest login and appliance records, the host, and the operations
// the instance calls for that connection's notifications. The client handle
// (CVKRClient and its observer) derives from it and does the real work.
//
// Threads: application thread only (inside the pump or the exports).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/log_writer.h"
#include "transport/message_queue.h"
#include "transport/socket_layer.h"
#include "transport/stream_client.h"

class CApplianceClient : public CBaseMessageQueue, public CRKLogWriter {
 public:
  static constexpr uint32_t kNoConnection = CHWLSocketLayer::kNoConnection;
  // Room for any host the stream layer takes (63 characters), so that
  // vkr_get_hostname gives it back whole.
  static constexpr size_t kHostSize = 64;

  explicit CApplianceClient(void* context);
  ~CApplianceClient() override;

  // Messages the comms send: nothing in the base.
  void Post(CMessage* message) override;
  uint64_t GetQueuedBytes() override { return 0; }

  virtual void OnLoginInfo(const uint8_t* record) = 0;
  virtual void OnConnectionState(uint32_t state) = 0;
  virtual void OnClockSync(bool synchronised, int64_t offset, uint32_t source) = 0;
  virtual void OnLeapSeconds(int64_t when, int64_t before, int64_t after) = 0;
  virtual void OnApplianceInfo(const uint8_t* record) = 0;
  // Takes the message over.
  virtual void OnApplianceMessage(CMessage* message) = 0;

  // Time defaults of the base (the client handle replaces them).
  bool IsTimeSynced() override { return false; }
  int64_t GetUtcTime() override { return INT64_MAX; }
  int64_t GetTime() override { return INT64_MAX; }
  uint32_t GetTimeSource() override { return 0; }
  int64_t TimeToUtc(int64_t time) override { return time; }
  int64_t UtcToTime(int64_t utc) override { return utc; }
  void OnLogItem(CLogItem&) override {}

  uint32_t GetConnectionId() const { return connection_id_; }
  void SetConnectionId(uint32_t id) { connection_id_ = id; }
  // The records of the last login and appliance info, or nullptr before.
  const uint8_t* GetLoginRecord() const { return login_record_.get(); }
  const uint8_t* GetApplianceRecord() const { return appliance_record_.get(); }
  const char* GetHost() const { return host_; }
  void* GetContext() const { return context_; }

 protected:
  void StoreLoginRecord(const uint8_t* record);
  void StoreApplianceRecord(const uint8_t* record);
  // A host of 64 characters or more leaves the field empty (the stream
  // layer refuses it anyway).
  void SetHost(const char* host);

 private:
  uint32_t connection_id_ = kNoConnection;
  std::unique_ptr<uint8_t[]> login_record_;
  std::unique_ptr<uint8_t[]> appliance_record_;
  char host_[kHostSize] = {};
  void* context_;
};
