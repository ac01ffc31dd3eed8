#include "sdk/handles/vkr_client.h"

#include <cstring>

#include "foundation/monotonic_clock.h"
#include "foundation/rk_time.h"
#include "foundation/trace.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/decoder/decoder_comm.h"
#include "sdk/kestro_client_sdk.h"

namespace {

const char* const kStateTexts[] = {"initial",
                                   "trying to connect",
                                   "connect failed",
                                   "trying to authenticate",
                                   "authentication failed",
                                   "streaming",
                                   "-stopped- streaming",
                                   "auto-reconnect",
                                   "disconnect forced",
                                   "disconnect forced by server"};

bool IsManagerService(uint16_t service) {
  switch (service) {
    case kServiceDecoderManager:
    case kServiceApplianceManager:
    case kServiceTrackManager:
    case kServiceTimingManager:
    case kServiceBeaconManager:
    case kServiceGraphicsManager:
      return true;
    default:
      return false;
  }
}

}  // namespace

CVKRClient::CVKRClient(CKestroClientSDK* sdk, void* context) : CApplianceClient(context), sdk_(sdk) {
  am_comm_.reset(new CAMComm(this, this, "VKR-client", 16));
  dm_comm_.reset(new CDMComm(this, this, "VKR-client", 64));
  am_comm_->SetMessageHeader(kServiceApplianceManager, 0);
  dm_comm_->SetMessageHeader(kServiceDecoderManager, 0);
}

CVKRClient::~CVKRClient() {
  am_comm_.reset();
  dm_comm_.reset();
}

bool CVKRClient::Connect(const char* host, const char* user, const char* password, bool auto_follow) {
  if (!host || !user || !password || !sdk_) return false;
  uint32_t id = sdk_->ConnectClient(this, host, user, password);
  if (id == kNoConnection) return false;
  SetHost(host);
  auto_follow_ = auto_follow;
  SetConnectionId(id);
  return true;
}

bool CVKRClient::Disconnect() {
  if (GetConnectionId() == kNoConnection || !sdk_) return false;
  return sdk_->CPFUStreamLayer::Disconnect(GetConnectionId());
}

bool CVKRClient::SwitchSystemSetup(uint32_t id, bool from_application) {
  if (!am_comm_->FindSystemSetup(id) || id == current_system_setup_) return false;
  if (from_application) auto_follow_ = false;
  current_system_setup_ = id;
  am_comm_->SubscribeSystemSetup(id);
  return true;
}

bool CVKRClient::CheckCurrentSystemSetup() {
  CAMSystemSetup* current = am_comm_->GetCurrentSystemSetup();
  if (current && current->IsInUse()) return true;
  LogSdk("[SDK] This function can only be called for the current system-setup.\n");
  return false;
}

int64_t CVKRClient::GetLocalTime(int64_t utc_time) { return utc_time + am_comm_->GetTimezoneCorrection(utc_time); }

int64_t CVKRClient::GetTimezoneCorrection(int64_t utc_time) { return am_comm_->GetTimezoneCorrection(utc_time); }

bool CVKRClient::CommitAll() {
  am_comm_->CommitAll(0);
  dm_comm_->CommitAll(0);
  return true;
}

void CVKRClient::RollbackAll() {
  am_comm_->RollbackAll();
  dm_comm_->RollbackAll();
}

void CVKRClient::ResetAll() {
  current_system_setup_ = kNoSystemSetup;
  am_comm_->Reset(true);
  dm_comm_->Reset(true);
}

void CVKRClient::Post(CMessage* message) {
  if (sdk_ && GetConnectionId() != kNoConnection && IsManagerService(message->GetDestinationService())) {
    sdk_->CPFUStreamLayer::Send(GetConnectionId(), message);
    return;
  }
  delete message;
}

void CVKRClient::OnLoginInfo(const uint8_t* record) {
  uint16_t level = static_cast<uint16_t>(record[4] | (record[5] << 8));
  am_comm_->SetUserLevel(level);
  dm_comm_->SetUserLevel(level);
  StoreLoginRecord(record);
}

void CVKRClient::OnConnectionState(uint32_t state) {
  bool previous = connected_;
  state_ = state;
  if (state <= 9) {
    LogSdk("[SDK] connection-state: %s\n", kStateTexts[state]);
    if (state == 5) connected_ = true;
    if (state == 2 || state == 7 || state == 8 || state == 9) connected_ = false;
  }
  if (connect_callback_ && connected_ != previous) connect_callback_(Handle(), connected_, GetContext());
  if (state_callback_) state_callback_(Handle(), state, GetContext());
  // The connection was lost: the comms forget their system setup and keep
  // their data; an ended connection resets them.
  if (previous && !connected_) {
    am_comm_->UnsubscribeSystemSetup(false);
    dm_comm_->UnsubscribeSystemSetup(false);
  }
  if (state == 8 || state == 9) ResetAll();
}

void CVKRClient::OnClockSync(bool synchronised, int64_t offset, uint32_t source) {
  clock_synchronised_ = synchronised;
  clock_offset_ = offset;
  time_source_ = source;
}

void CVKRClient::OnLeapSeconds(int64_t when, int64_t before, int64_t after) {
  leap_when_ = when;
  leap_before_ = before;
  leap_after_ = after;
}

void CVKRClient::OnApplianceInfo(const uint8_t* record) { StoreApplianceRecord(record); }

void CVKRClient::OnApplianceMessage(CMessage* message) {
  uint32_t accepted = 0;
  switch (message->GetSourceService()) {
    case kServiceDecoderManager: accepted = kDecoderManagerVersion; break;
    case kServiceApplianceManager: accepted = kApplianceManagerVersion; break;
    case kServiceTrackManager: accepted = kTrackManagerVersion; break;
    case kServiceTimingManager: accepted = kTimingManagerVersion; break;
    case kServiceBeaconManager: accepted = kBeaconManagerVersion; break;
    case kServiceGraphicsManager: accepted = kGraphicsManagerVersion; break;
    default:
      delete message;
      return;
  }
  if (message->GetVersion() != accepted) {
    LogSdk("[SDK] Received message %08X with wrong version [%08X != %08X]\n", message->GetId(), message->GetVersion(),
           accepted);
    delete message;
    return;
  }
  switch (message->GetSourceService()) {
    case kServiceApplianceManager:
      am_comm_->OnMessage(message);
      return;
    case kServiceDecoderManager:
      dm_comm_->OnMessage(message);
      return;
    default:
      // A manager this library has no comm for.
      delete message;
      return;
  }
}

int64_t CVKRClient::GetTime() { return static_cast<int64_t>(GetMonotonicMicroseconds()) + clock_offset_; }

int64_t CVKRClient::TimeToUtc(int64_t time) {
  // Wrapping arithmetic: the none value stays far out rather than overflowing.
  int64_t leap = time >= leap_when_ ? leap_after_ : leap_before_;
  return static_cast<int64_t>(static_cast<uint64_t>(time) + static_cast<uint64_t>(GetTimeEpochOffset()) -
                              static_cast<uint64_t>(leap));
}

int64_t CVKRClient::UtcToTime(int64_t utc) {
  int64_t x = static_cast<int64_t>(static_cast<uint64_t>(utc) - static_cast<uint64_t>(GetTimeEpochOffset()));
  int64_t before = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(leap_before_));
  if (before < leap_when_) return before;
  return static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(leap_after_));
}
