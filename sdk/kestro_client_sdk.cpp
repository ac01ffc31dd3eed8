/*
 * Runs one client-side instance of the SDK: other threads post messages into its queue, and the
 * application's call of ProcessMessageQueue takes them out and handles them one after another.
 * Stream messages are tried first, then log items and the discovery notices, which keep the
 * appliance list up to date and call the application back. Events of a connection find their
 * client handle through FindClient, which puts a single cached pointer and a map in front of the
 * owning client list. Whatever frees a client or may change its connection id must empty both of
 * these shortcuts.
 */
#include "sdk/kestro_client_sdk.h"

#include <cstring>

#include "foundation/log_item.h"
#include "foundation/monotonic_clock.h"
#include "foundation/time_text.h"
#include "foundation/trace.h"
#include "platform/bounded_format.h"

// The context is kept as given and handed back in the application's callbacks; a null name counts
// as an empty one.
CKestroClientSDK::CKestroClientSDK(const char* name, void* context) : context_(context) {
  // A name of 64 characters or more leaves the field empty.
  platform::BoundedFormat(name_, sizeof(name_), "%s", name ? name : "");
  Init();
  SetFlowMarks(kQueueHighWaterBytes, kQueueLowWaterBytes);
}

CKestroClientSDK::~CKestroClientSDK() {
  // Discovery first: its thread reports into the appliance list.
  CMDNSLayer::Stop();
  // The map and the cached pointer refer to clients that the list owns, so they are emptied before
  // the list deletes them.
  client_map_.RemoveAll();
  cached_client_ = nullptr;
  clients_.DeleteAll();
  appliances_.DeleteAll();
  // The stream-service thread posts to this queue: it goes before the queue.
  StopStreamLayer();
}

// Both layers are started even when the first one fails, and browsing is requested for each
// service type regardless; the result is true only when both starts succeeded.
bool CKestroClientSDK::Start() {
  bool streaming = CPFUStreamLayer::Start(name_, this, 0, kStreamBase, kLogDebug1, true);
  bool discovering =
      CMDNSLayer::Start(this, kLogDebug1, 0, kDiscoveryBase, "", 0, CParameters("", CParameters::kAllFields));
  for (const char* type : kServiceTypes) Browse(1, type, kServiceDomain);
  return streaming && discovering;
}

// The message is queued before the wake-up, so an application that reacts at once finds it. Once
// queued it may already be handled and deleted on another thread, so it must not be touched here
// afterwards.
void CKestroClientSDK::Post(CMessage* message) {
  CHWLMessageQueue::Post(message);
  qbx_notify_messagequeue_t callback = GetMessageQueueCallback();
  if (callback) callback(reinterpret_cast<qbx_sdk_t*>(this), context_);
}

void CKestroClientSDK::ProcessMessageQueue(bool wait, int64_t timeout) {
  // A callback that calls back into this function gets only the warning; the outer call goes on
  // draining the queue once the callback returns.
  if (IsBusy()) {
    LogSdk("[SDK] warning: message-queue is not processed, since the application is busy with a notification\n");
    return;
  }
  busy_ = true;
  int64_t now = static_cast<int64_t>(GetMonotonicMicroseconds());
  // The timeout is in microseconds, like the clock: at now = 5000000 a timeout of 2000000 gives
  // the deadline 7000000. A negative one counts as 0, so the deadline is the present moment.
  int64_t deadline;
  // A timeout beyond the 64-bit range waits without a deadline.
  if (timeout < 0) timeout = 0;
  if (__builtin_add_overflow(now, timeout, &deadline)) deadline = kNoDeadline;
  // Only this first fetch may wait. The loop then takes what is there without waiting, including
  // messages posted while earlier ones are being handled.
  CMessage* message = Get(wait, deadline);
  while (message) {
    HandleMessage(message);
    message = Get(false, kNoDeadline);
  }
  busy_ = false;
}

// Owns the message: either TakeStreamMessage accepts it and it is no longer ours, or it is deleted
// after the switch. The handlers called in the switch must therefore not delete or keep it.
void CKestroClientSDK::HandleMessage(CMessage* message) {
  // The stream-service thread's: taken (and deleted or handed on) there.
  if (TakeStreamMessage(message)) return;
  switch (message->GetId()) {
    case kMessageLogItem: LogItem(message); break;
    case kDiscoveryBase + CMDNSThread::kNotifyStarted: LogSdk("[SDK] The mDNS-service has been started.\n"); break;
    case kDiscoveryBase + CMDNSThread::kNotifyFound: UnpackServiceFound(*message); break;
    case kDiscoveryBase + CMDNSThread::kNotifyLost: UnpackServiceLost(*message); break;
    default: LogNotImplemented(*message); break;
  }
  delete message;
}

void CKestroClientSDK::LogItem(CMessage* message) {
  uint32_t id = 0;
  message->ReadUInt32(id);
  CLogItem item(id);
  ReadObject(*message, item);
  // One check after both reads covers a message cut short in the id as well as in the item.
  if (message->HasFailed()) {
    LogSdk("[SDK] A log item was cut short (%u bytes); it is dropped.\n", message->GetLength());
    return;
  }
  LogSdk("[SDK] %s\n", item.Message().c_str());
}

// ---- clients ----------------------------------------------------------------

void CKestroClientSDK::AddClient(CApplianceClient* client) { clients_.Add(client); }

// Compares addresses only and never reads through the pointer, so it may be asked about a client
// that was already freed.
bool CKestroClientSDK::HasClient(const CApplianceClient* client) const {
  for (CApplianceClient* c : clients_)
    if (c == client) return true;
  return false;
}

CApplianceClient* CKestroClientSDK::FindClientByHandle(const void* handle) const {
  for (CApplianceClient* c : clients_)
    if (static_cast<const void*>(c) == handle) return c;
  return nullptr;
}

// With a null client it tells whether any handle at all holds the connection.
bool CKestroClientSDK::IsConnectionHeldByOther(uint32_t connection_id, const CApplianceClient* client) const {
  for (CApplianceClient* c : clients_)
    if (c != client && c->GetConnectionId() == connection_id) return true;
  return false;
}

bool CKestroClientSDK::RemoveClient(CApplianceClient* client) {
  // Checked first: the pointer may be freed already or belong elsewhere.
  if (!client || !HasClient(client)) return false;
  client_map_.RemoveAll();
  cached_client_ = nullptr;
  // The id is read before the client is freed, and the client leaves the list first, so the later
  // holder check sees only the remaining handles.
  uint32_t id = client->GetConnectionId();
  clients_.Remove(client);
  delete client;
  // A connection being made for no handle would log in and stay open for
  // nobody. One that streams already stays, as it always did; should it
  // be lost, it is not made again (OnConnectionState).
  if (id != CApplianceClient::kNoConnection && !IsConnectionHeldByOther(id, nullptr) && IsConnectionBeingMade(id))
    AbandonConnection(id);
  return true;
}

// An open connection to the host has three outcomes: held by another handle, the call is refused;
// held by this handle, it goes straight to Connect; held by nobody, it is abandoned first and
// Connect starts afresh.
uint32_t CKestroClientSDK::ConnectClient(CApplianceClient* client, const char* host, const char* user,
                                         const char* password) {
  uint32_t existing = FindConnectionId(host);
  if (existing != CApplianceClient::kNoConnection && IsConnectionOpen(existing)) {
    if (IsConnectionHeldByOther(existing, client)) {
      LogSdk("[SDK] Connect(%s@%s, %d) called.\n", user, host, static_cast<int>(kAppliancePort));
      LogSdk("[SDK] Connect refused: '%s' is connected through another client handle.\n", host);
      return CApplianceClient::kNoConnection;
    }
    // Left open by a freed handle: this handle must not inherit it.
    if (client->GetConnectionId() != existing) AbandonConnection(existing);
  }
  return Connect(host, user, password);
}

// The cached pointer is checked against the client's current id, but a map hit is taken as it
// stands, which is why OnConnectionState empties the map. A miss rebuilds the map from the list,
// and null comes back when no client has the id.
CApplianceClient* CKestroClientSDK::FindClient(uint32_t connection_id) {
  if (cached_client_ && cached_client_->GetConnectionId() == connection_id) return cached_client_;
  cached_client_ = client_map_.Find(connection_id);
  if (cached_client_) return cached_client_;
  client_map_.RemoveAll();
  for (CApplianceClient* c : clients_) {
    client_map_.SetAt(c->GetConnectionId(), c);
    if (c->GetConnectionId() == connection_id) cached_client_ = c;
  }
  return cached_client_;
}

void CKestroClientSDK::OnLoginInfo(uint32_t connection_id, const uint8_t* record) {
  if (CApplianceClient* client = FindClient(connection_id)) client->OnLoginInfo(record);
}

void CKestroClientSDK::OnConnectionState(uint32_t connection_id, uint32_t state) {
  // Connection ids of clients may have changed since the map was built.
  client_map_.RemoveAll();
  cached_client_ = nullptr;
  if (CApplianceClient* client = FindClient(connection_id)) {
    client->OnConnectionState(state);
  } else if (state == VKR_CONNECTIONSTATE_AUTO_RECONNECT) {
    // Lost, and about to be made again for a handle that was freed.
    AbandonConnection(connection_id);
  }
}

void CKestroClientSDK::OnClockSync(uint32_t connection_id, bool synchronised, int64_t offset, uint32_t source,
                                   int64_t round_trip) {
  CApplianceClient* client = FindClient(connection_id);
  if (!client) return;
  // The round trip is in microseconds, so exactly one second is already too long; 1250000 is
  // logged as 1250 and the client keeps its previous offset.
  if (round_trip >= 1000000) {
    LogSdk("[SDK] Clock-sync failed. Round-trip time %0.0f is too large (> 1000ms).\n", round_trip / 1000.0);
    return;
  }
  client->OnClockSync(synchronised, offset, source);
  // Logs the first accepted sync and then every sixth (counts 0, 6, 12). The counter is shared by
  // all clients of the instance, and rejected syncs do not advance it.
  if (clock_sync_count_ % 6 == 0) {
    char utc[64];
    FormatDuration(utc, sizeof(utc), client->GetUtcTime(), false, 4);
    LogSdk("[SDK] Clock sync [UTC: %s, RTT: %0.3f ms]\n", utc, round_trip / 1000.0);
  }
  ++clock_sync_count_;
}

void CKestroClientSDK::OnLeapSeconds(uint32_t connection_id, int64_t when, int64_t before, int64_t after) {
  if (CApplianceClient* client = FindClient(connection_id)) client->OnLeapSeconds(when, before, after);
}

void CKestroClientSDK::OnApplianceInfo(uint32_t connection_id, const uint8_t* record) {
  if (CApplianceClient* client = FindClient(connection_id)) client->OnApplianceInfo(record);
}

// Takes ownership of the message: it passes to the client, or is deleted here when no client has
// the connection.
void CKestroClientSDK::OnApplianceMessage(uint32_t connection_id, CMessage* message) {
  CApplianceClient* client = FindClient(connection_id);
  if (!client) {
    delete message;
    return;
  }
  client->OnApplianceMessage(message);
}

// ---- appliances -----------------------------------------------------------------

void CKestroClientSDK::OnVerifyResult(const char* host, const uint8_t* record) {
  const qbx_appliance_t* stored = nullptr;
  if (record) {
    int64_t key;
    // The record begins with the 64-bit key of the appliance; copying it out avoids relying on the
    // alignment of the bytes.
    memcpy(&key, record, sizeof(key));
    CSDKAvailableAppliance* appliance = appliances_.Find(key);
    if (!appliance) {
      appliance = new CSDKAvailableAppliance;
      appliances_.SetAt(key, appliance);
    }
    appliance->CopyRecord(record);
    stored = appliance->GetRecord();
  }
  // A null record reports failure: the callback gets false and a null appliance, and the list
  // stays unchanged.
  if (verify_callback_)
    verify_callback_(reinterpret_cast<qbx_sdk_t*>(this), host ? host : "", stored != nullptr, stored, context_);
}

void CKestroClientSDK::OnServiceFound(const CAvailableService& service) {
  const int64_t key = static_cast<int64_t>(service.GetId());
  CSDKAvailableAppliance* appliance = appliances_.Find(key);
  uint32_t kind;
  if (appliance) {
    qbx_appliance_t before;
    // A byte copy also carries any padding, so the memcmp below sees only what parsing changed. An
    // announcement that changes nothing ends without a callback.
    memcpy(&before, appliance->GetRecord(), sizeof(before));
    ParseApplianceTxt(*appliance, service);
    if (memcmp(&before, appliance->GetRecord(), sizeof(before)) == 0) return;
    kind = QBX_APPLIANCE_CHANGED;
  } else {
    appliance = new CSDKAvailableAppliance;
    appliances_.SetAt(key, appliance);
    ParseApplianceTxt(*appliance, service);
    kind = QBX_APPLIANCE_NEW;
  }
  if (appliance_callback_)
    appliance_callback_(reinterpret_cast<qbx_sdk_t*>(this), kind, appliance->GetRecord(), context_);
}

void CKestroClientSDK::OnServiceLost(const CAvailableService& service) {
  const int64_t key = static_cast<int64_t>(service.GetId());
  CSDKAvailableAppliance* appliance = appliances_.Find(key);
  if (!appliance) return;
  // The callback runs before the entry is deleted, so the record is still readable during the call
  // but not after it.
  if (appliance_callback_)
    appliance_callback_(reinterpret_cast<qbx_sdk_t*>(this), QBX_APPLIANCE_LOST, appliance->GetRecord(), context_);
  // The callback may have walked or looked up the list, never changed it:
  // the entry is still the one found above. Removing it clears a walk that
  // stands on it.
  appliances_.DeleteKey(key);
}

// The walk's position is kept in the list itself, so callers of one instance share it, and
// GetNextAppliance continues from there.
const qbx_appliance_t* CKestroClientSDK::GetFirstAppliance() {
  CSDKAvailableAppliance* appliance = appliances_.GetHead();
  return appliance ? appliance->GetRecord() : nullptr;
}

const qbx_appliance_t* CKestroClientSDK::GetNextAppliance() {
  CSDKAvailableAppliance* appliance = appliances_.GetNext();
  return appliance ? appliance->GetRecord() : nullptr;
}

const qbx_appliance_t* CKestroClientSDK::FindAppliance(int64_t key) const {
  CSDKAvailableAppliance* appliance = appliances_.Find(key);
  return appliance ? appliance->GetRecord() : nullptr;
}

bool CKestroClientSDK::VerifyAppliance(const char* host) {
  if (!host) return false;
  return Verify(host);
}
