// CVKRClient: the appliance client of one client handle. It owns the manager
// comms of the appliance in one table of (service, accepted version word,
// comm), in the order appliance, beacon, decoder, graphics, timing, track
// manager; every operation that concerns all comms walks that table: it
// hands every message that arrives to the comm of the manager that sent it
// after checking that manager's protocol version (a manager without a comm
// in this library has its messages dropped), gives the comms the user level
// of every login, tells them when the connection is lost or ended, resets,
// commits and rolls them back. It sends the comms' messages through the
// stream layer and keeps the clock offset and leap data that make up the
// client's own time scale.
//
// Threads: application thread only (inside the pump or the exports).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kestro_sdk_client.h"
#include "managers/comm_face.h"
#include "sdk/appliance_client.h"
#include "sdk/handles/call_out.h"
#include "transport/hwl_container.h"
#include "transport/stream_client.h"

class CAMComm;
class CBMComm;
class CDMComm;
class CGMComm;
class CTIComm;
class CKestroClientSDK;
class CPFUStreamLayer;
class CTMComm;

class CVKRClient : public CApplianceClient {
 public:
  static constexpr uint32_t kNoSystemSetup = kNoId;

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
  // Every comm in table order; true.
  virtual bool CommitAll();
  virtual void RollbackAll();
  // The current system setup forgotten, then every comm reset (unsubscribe).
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

  CAMComm* GetApplianceComm() const { return am_comm_; }
  CBMComm* GetBeaconComm() const { return bm_comm_; }
  CDMComm* GetDecoderComm() const { return dm_comm_; }
  CTIComm* GetTimingComm() const { return ti_comm_; }
  CTMComm* GetTrackComm() const { return tm_comm_; }
  // The comm of a manager service; null for a service without one.
  CManagerCommFace* FindComm(uint16_t service) const;
  CKestroClientSDK* GetSdk() const { return sdk_; }
  // The handle's callbacks in progress: each call of one runs through it.
  CCallOuts& CallOuts() { return call_outs_; }
  bool IsNotifying() const { return call_outs_.IsActive(); }
  uint32_t GetState() const { return state_; }
  // VKR_CONNECTIONSTATE_STREAMING or VKR_CONNECTIONSTATE_STOPPED_STREAMING:
  // the states in which edits and commands may go out.
  bool IsStreaming() const {
    return state_ == VKR_CONNECTIONSTATE_STREAMING || state_ == VKR_CONNECTIONSTATE_STOPPED_STREAMING;
  }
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
  // The comms of the table, typed for the handle objects.
  CAMComm* am_comm_ = nullptr;
  CBMComm* bm_comm_ = nullptr;
  CDMComm* dm_comm_ = nullptr;
  CGMComm* gm_comm_ = nullptr;
  CTIComm* ti_comm_ = nullptr;
  CTMComm* tm_comm_ = nullptr;

 private:
  // One manager of the appliance: its service, the one version word the
  // library accepts from it, and its comm (none for a manager this library
  // has no comm for).
  struct CommRow {
    uint16_t service;
    uint32_t version;
    std::unique_ptr<CManagerCommFace> comm;
  };
  // Makes the comm of the row (sink: this client, the client's log writer,
  // "VKR-client" and the observer places) and adds the row.
  template <typename TComm>
  TComm* AddComm(uint16_t service, uint32_t version, int32_t observer_places);
  void AddManager(uint16_t service, uint32_t version);
  const CommRow* FindRow(uint16_t service) const;
  template <typename Fn>
  void ForEachComm(Fn&& fn) {
    for (CommRow& row : comms_)
      if (row.comm) fn(*row.comm);
  }

  std::vector<CommRow> comms_;
  CKestroClientSDK* sdk_;
  CCallOuts call_outs_;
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
