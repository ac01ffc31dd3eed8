/*
 * Runs one client's side of an appliance connection around a table of services, their message
 * versions and the comm objects that handle them. The constructor fills the table; incoming
 * messages are matched to a row by source service, and outgoing ones go to the SDK's stream layer
 * under the current connection id. Connection-state events update the connected flag, call the
 * application back and then make the comms drop their system setup or reset. Clock and leap-second
 * values delivered by events feed the conversions between appliance time and UTC.
 */
#include "sdk/handles/vkr_client.h"

#include <cstring>

#include "foundation/monotonic_clock.h"
#include "foundation/rk_time.h"
#include "foundation/trace.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_protocol.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/graphics/graphics_comm.h"
#include "managers/timing/timing_comm.h"
#include "managers/timing/timing_protocol.h"
#include "managers/track/track_comm.h"
#include "managers/track/track_protocol.h"
#include "sdk/kestro_client_sdk.h"
#include "transport/stream_client.h"

namespace {

// Indexed by the connection-state value, so the order must follow the VKR_CONNECTIONSTATE
// constants. The last text belongs to the highest state that OnConnectionState lets through to the
// lookup.
const char* const kStateTexts[] = {
    "initial",   "trying to connect",   "connect failed", "trying to authenticate", "authentication failed",
    "streaming", "-stopped- streaming", "auto-reconnect", "disconnect forced",      "disconnect forced by server"};

constexpr int32_t kCommObserverPlaces = 16;
constexpr int32_t kDecoderCommObserverPlaces = 64;

}  // namespace

// The typed comm pointers kept here are borrowed from the table, which owns the objects. The order
// of these calls is the table order, and so also the order in which the destructor frees the
// comms.
CVKRClient::CVKRClient(CKestroClientSDK* sdk, void* context) : CApplianceClient(context), sdk_(sdk), call_outs_(sdk) {
  am_comm_ = AddComm<CAMComm>(kApplianceManager, kApplianceManagerVersion, kCommObserverPlaces);
  bm_comm_ = AddComm<CBMComm>(kBeaconManager, kBeaconManagerVersion, kCommObserverPlaces);
  dm_comm_ = AddComm<CDMComm>(kDecoderManager, kDecoderManagerVersion, kDecoderCommObserverPlaces);
  gm_comm_ = AddComm<CGMComm>(kGraphicsManager, kGraphicsManagerVersion, kCommObserverPlaces);
  ti_comm_ = AddComm<CTIComm>(kTimingManager, kTimingManagerVersion, kCommObserverPlaces);
  tm_comm_ = AddComm<CTMComm>(kTrackManager, kTrackManagerVersion, kCommObserverPlaces);
  for (CommRow& row : comms_)
    if (row.comm) row.comm->SetMessageHeader(row.service, 0);
}

// The comms were given this client when made, so they are freed here in the body, while the
// client's own members still exist.
CVKRClient::~CVKRClient() {
  // In table order.
  for (CommRow& row : comms_) row.comm.reset();
}

// The row takes ownership and the returned pointer is for typed access alone; it must not be
// deleted. The version is what OnApplianceMessage later demands of messages from this service.
template <typename TComm>
TComm* CVKRClient::AddComm(uint16_t service, uint32_t version, int32_t observer_places) {
  TComm* comm = new TComm(this, this, "VKR-client", observer_places);
  comms_.push_back(CommRow{service, version, std::unique_ptr<CManagerCommFace>(comm)});
  return comm;
}

// A row without a comm makes the service known: Post accepts messages to it, while incoming ones
// of the right version are deleted.
void CVKRClient::AddManager(uint16_t service, uint32_t version) {
  comms_.push_back(CommRow{service, version, nullptr});
}

const CVKRClient::CommRow* CVKRClient::FindRow(uint16_t service) const {
  for (const CommRow& row : comms_)
    if (row.service == service) return &row;
  return nullptr;
}

// NULL has two meanings here: the service has no row, or its row was added without a comm.
CManagerCommFace* CVKRClient::FindComm(uint16_t service) const {
  const CommRow* row = FindRow(service);
  return row ? row->comm.get() : nullptr;
}

// Host, follow flag and connection id are stored after the SDK has given an id, so a refused
// attempt leaves the earlier values in place.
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
  // The qualified name selects the stream layer's own Disconnect. The connection id is not cleared
  // here.
  return sdk_->CPFUStreamLayer::Disconnect(GetConnectionId());
}

// False also when the setup is already the current one. A switch asked for by the application ends
// automatic following. The new id is stored before subscribing, so code that asks for the current
// setup during the subscription sees the new one.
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
  ForEachComm([](CManagerCommFace& comm) { comm.CommitAll(0); });
  return true;
}

void CVKRClient::RollbackAll() {
  ForEachComm([](CManagerCommFace& comm) { comm.RollbackAll(); });
}

void CVKRClient::ResetAll() {
  // Cleared before the comms reset, so that during their reset the client no longer names a
  // current setup.
  current_system_setup_ = kNoSystemSetup;
  ForEachComm([](CManagerCommFace& comm) { comm.Reset(true); });
}

// Takes the message over in either case: it goes to the stream layer, or is deleted without a
// trace line when there is no connection or the destination service has no row. The caller must
// not use it afterwards.
void CVKRClient::Post(CMessage* message) {
  if (sdk_ && GetConnectionId() != kNoConnection && FindRow(message->GetDestinationService())) {
    sdk_->CPFUStreamLayer::Send(GetConnectionId(), message);
    return;
  }
  delete message;
}

void CVKRClient::OnLoginInfo(const uint8_t* record) {
  // Bytes 4 and 5 hold the user level, low byte first: 0x34 then 0x12 gives 0x1234. The record
  // must therefore have at least 6 bytes.
  uint16_t level = static_cast<uint16_t>(record[4] | (record[5] << 8));
  ForEachComm([level](CManagerCommFace& comm) { comm.SetUserLevel(level); });
  StoreLoginRecord(record);
}

// States named in neither test below keep the connected flag: going from "streaming" to "-stopped-
// streaming" gives a state callback but no connect callback. A state beyond the known range is
// still stored and passed on, without a text line.
void CVKRClient::OnConnectionState(uint32_t state) {
  bool previous = connected_;
  state_ = state;
  if (state <= VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER) {
    LogSdk("[SDK] connection-state: %s\n", kStateTexts[state]);
    if (state == VKR_CONNECTIONSTATE_STREAMING) connected_ = true;
    if (state == VKR_CONNECTIONSTATE_CONNECT_FAILED || state == VKR_CONNECTIONSTATE_AUTO_RECONNECT ||
        state == VKR_CONNECTIONSTATE_DISCONNECT_FORCED || state == VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER)
      connected_ = false;
  }
  // Both callbacks run before the comms are told of a loss, so during them the comms have not yet
  // been made to drop their system setup.
  if (connect_callback_ && connected_ != previous) {
    bool connected = connected_;
    call_outs_.Run([&] { connect_callback_(Handle(), connected, GetContext()); });
  }
  if (state_callback_) call_outs_.Run([&] { state_callback_(Handle(), state, GetContext()); });
  // The connection was lost: the comms forget their system setup and keep
  // their data; an ended connection resets them.
  if (previous && !connected_) ForEachComm([](CManagerCommFace& comm) { comm.UnsubscribeSystemSetup(false); });
  // Does not depend on having been connected: a forced disconnect during authentication resets
  // too, and one during streaming first unsubscribes and then resets.
  if (state == VKR_CONNECTIONSTATE_DISCONNECT_FORCED || state == VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER)
    ResetAll();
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

// Takes ownership of the message: it is handed to the comm of its source service or deleted here.
void CVKRClient::OnApplianceMessage(CMessage* message) {
  const CommRow* row = FindRow(message->GetSourceService());
  if (!row) {
    delete message;
    return;
  }
  // The versions must be equal; a newer message is refused just as an older one is.
  if (message->GetVersion() != row->version) {
    LogSdk("[SDK] Received message %08X with wrong version [%08X != %08X]\n", message->GetId(), message->GetVersion(),
           row->version);
    delete message;
    return;
  }
  if (row->comm)
    row->comm->OnMessage(message);
  else
    delete message;
}

int64_t CVKRClient::GetTime() { return static_cast<int64_t>(GetMonotonicMicroseconds()) + clock_offset_; }

// The leap value is chosen by the time before conversion, so leap_when_ is on that scale and not
// in UTC. With an epoch offset of 0, leap_when_ 1000, before 10 and after 11, times 999 and 1000
// both give 989.
int64_t CVKRClient::TimeToUtc(int64_t time) {
  // Wrapping arithmetic: the none value stays far out rather than overflowing.
  int64_t leap = time >= leap_when_ ? leap_after_ : leap_before_;
  return static_cast<int64_t>(static_cast<uint64_t>(time) + static_cast<uint64_t>(GetTimeEpochOffset()) -
                              static_cast<uint64_t>(leap));
}

// Tries the earlier leap value first and keeps it if the result lies before the change. With the
// numbers used for TimeToUtc, 989 gives 999, the first of its two possible times, while 990
// reaches 1000 and is redone with 11, giving 1001.
int64_t CVKRClient::UtcToTime(int64_t utc) {
  int64_t x = static_cast<int64_t>(static_cast<uint64_t>(utc) - static_cast<uint64_t>(GetTimeEpochOffset()));
  int64_t before = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(leap_before_));
  if (before < leap_when_) return before;
  return static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(leap_after_));
}
