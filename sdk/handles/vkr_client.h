// CVKRClient: the appliance client of one client handle. It owns the manager
// comms of the appliance (the appliance and decoder managers'; messages of the
// managers this library has no comm for are dropped), hands
// every message that arrives to the comm of the manager that sent it after
// checking that manager's protocol version, sends the comms' messages
// through the stream layer, follows the connection state (telling the comms
// when the connection is lost or ended), keeps the clock offset and leap
// data that make up the client's own time scale, and gives the comms the
// user level of the login.
//
// Threads: application thread only (inside the pump or the exports).
#pragma once

#include <cstdint>
#include <memory>

#include "sdk/appliance_client.h"
#include "sdk/include/kestro_sdk_client.h"

class CAMComm;
class CDMComm;
class CKestroClientSDK;
class CPFUStreamLayer;

class CVKRClient : public CApplianceClient {
 public:
  static constexpr uint32_t kNoSystemSetup = 0xFFFFFFFFu;
  // The accepted version word of each manager.
  static constexpr uint32_t kDecoderManagerVersion = 0x01000042;    // 1.0.66
  static constexpr uint32_t kApplianceManagerVersion = 0x0100000A;  // 1.0.10
  static constexpr uint32_t kTrackManagerVersion = 0x01000008;      // 1.0.8
  static constexpr uint32_t kTimingManagerVersion = 0x01000002;     // 1.0.2
  static constexpr uint32_t kBeaconManagerVersion = 0x01000006;     // 1.0.6
  static constexpr uint32_t kGraphicsManagerVersion = 0x01000004;   // 1.0.4

  CVKRClient(CKestroClientSDK* sdk, void* context);
  ~CVKRClient() override;

  // False for a NULL text or a connection the stream layer refuses (among
  // them a host and port that another client handle has open); true when a
  // connection id was given.
  bool Connect(const char* host, const char* user, const char* password, bool auto_follow);
  bool Disconnect();
  // False unless the system setup is cached and differs from the current
  // one; from the application it also clears auto-follow.
  bool SwitchSystemSetup(uint32_t id, bool from_application);
  bool CheckCurrentSystemSetup();
  int64_t GetLocalTime(int64_t utc_time);
  int64_t GetTimezoneCorrection(int64_t utc_time);
  virtual bool CommitAll();
  virtual void RollbackAll();
  void ResetAll();

  // Messages from the comms: to the stream layer when addressed to a manager.
  void Post(CMessage* message) override;

  void OnLoginInfo(const uint8_t* record) override;
  void OnConnectionState(uint32_t state) override;
  void OnClockSync(bool synchronised, int64_t offset, uint32_t source) override;
  void OnLeapSeconds(int64_t when, int64_t before, int64_t after) override;
  void OnApplianceInfo(const uint8_t* record) override;
  void OnApplianceMessage(CMessage* message) override;

  // The client's own time scale: monotonic clock + synchronised offset.
  bool IsTimeSynced() override { return clock_synchronised_; }
  int64_t GetUtcTime() override { return TimeToUtc(GetTime()); }
  int64_t GetTime() override;
  uint32_t GetTimeSource() override { return time_source_; }
  int64_t TimeToUtc(int64_t time) override;
  int64_t UtcToTime(int64_t utc) override;
  void OnLogItem(CLogItem&) override {}

  CAMComm* GetApplianceComm() const { return am_comm_.get(); }
  CDMComm* GetDecoderComm() const { return dm_comm_.get(); }
  CKestroClientSDK* GetSdk() const { return sdk_; }
  uint32_t GetState() const { return state_; }
  bool IsConnected() const { return connected_; }
  bool IsAutoFollow() const { return auto_follow_; }
  uint32_t GetCurrentSystemSetup() const { return current_system_setup_; }
  int64_t GetLeapWhen() const { return leap_when_; }
  int64_t GetLeapBefore() const { return leap_before_; }
  int64_t GetLeapAfter() const { return leap_after_; }

  void SetConnectCallback(vkr_notify_connect_t callback) { connect_callback_ = callback; }
  void SetConnectionStateCallback(vkr_notify_connectionstate_t callback) { state_callback_ = callback; }
  // The handle is the address of the appliance-client part, which is also
  // what the library instance keeps.
  vkr_handle_t* Handle() { return reinterpret_cast<vkr_handle_t*>(static_cast<CApplianceClient*>(this)); }

 protected:
  std::unique_ptr<CAMComm> am_comm_;
  std::unique_ptr<CDMComm> dm_comm_;

 private:
  CKestroClientSDK* sdk_;
  bool auto_follow_ = false;
  uint32_t current_system_setup_ = kNoSystemSetup;
  bool connected_ = false;
  uint32_t state_ = 0;
  bool clock_synchronised_ = false;
  int64_t clock_offset_ = 0;
  uint32_t time_source_ = 0;
  int64_t leap_when_ = 0;
  int64_t leap_before_ = 0;
  int64_t leap_after_ = 0;
  vkr_notify_connect_t connect_callback_ = nullptr;
  vkr_notify_connectionstate_t state_callback_ = nullptr;
};
