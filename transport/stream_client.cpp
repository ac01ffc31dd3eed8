#include "transport/stream_client.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "foundation/conversions.h"
#include "foundation/monotonic_clock.h"
#include "foundation/package.h"
#include "foundation/text_field.h"
#include "foundation/trace.h"
#include "platform/system_info.h"
#include "transport/login_body.h"

const char kManagerVersionsText[] = "000A00060042000400020008";

namespace {

// How long a tick waits after acting; tests shorten it.
std::atomic<int64_t> g_tick_period{5000000};

// Appliance record fields the transport fills in or terminates.
const size_t kRecordAddress = offsetof(qbx_appliance_t, address);
const size_t kRecordFlags = offsetof(qbx_appliance_t, flags);
const size_t kRecordFullHostName = offsetof(qbx_appliance_t, name);
struct TextField {
  size_t offset, size;
};
const TextField kRecordTexts[] = {
    {offsetof(qbx_appliance_t, name), sizeof(qbx_appliance_t::name)},
    {offsetof(qbx_appliance_t, hst), sizeof(qbx_appliance_t::hst)},
    {offsetof(qbx_appliance_t, rel), sizeof(qbx_appliance_t::rel)},
    {offsetof(qbx_appliance_t, sys), sizeof(qbx_appliance_t::sys)},
    {offsetof(qbx_appliance_t, tim), sizeof(qbx_appliance_t::tim)},
};

// The application gets bare pointers into the record: every text field ends
// inside its field, whatever the appliance sent (a text that fills its field
// is cut on a character boundary).
void TerminateRecordTexts(uint8_t* record) {
  for (const TextField& f : kRecordTexts) {
    TerminateTextField(reinterpret_cast<char*>(record + f.offset), f.size);
    record[f.offset + f.size - 1] = 0;
  }
}

void WipeString(std::string& s) {
  if (!s.empty()) explicit_bzero(&s[0], s.size());
  s.clear();
  s.shrink_to_fit();
}

}  // namespace

CPFUStreamClient::CPFUStreamClient(uint32_t connection_id, const char* application_name, CPFUStreamClientOwner* owner)
    : owner_(owner), application_name_(application_name ? application_name : ""), connection_id_(connection_id) {
  if (application_name_.size() > 63) application_name_.resize(63);
}

CPFUStreamClient::~CPFUStreamClient() { WipeCredentials(); }

void CPFUStreamClient::WipeCredentials() {
  WipeString(user_);
  WipeString(password_);
}

void CPFUStreamClient::SetTarget(uint32_t purpose, const std::string& host, uint32_t address, const std::string& user,
                                 const std::string& password) {
  WipeCredentials();
  purpose_ = purpose;
  host_ = host;
  address_ = address;
  user_ = user;
  password_ = password;
}

bool CPFUStreamClient::RequestConnect(const std::string& host, uint32_t address, const std::string& user,
                                      const std::string& password) {
  if (state_ != VKR_CONNECTIONSTATE_INITIAL && state_ != VKR_CONNECTIONSTATE_DISCONNECT_FORCED) return false;
  SetTarget(kPurposeConnect, host, address, user, password);
  if (socket_active_) {
    // The previous socket of this id is still closing: a second one under
    // the same id would be mixed up with it. Open once it has closed.
    connect_deferred_ = true;
    return true;
  }
  StartOpening();
  return true;
}

void CPFUStreamClient::RequestVerify(const std::string& host, uint32_t address) {
  SetTarget(kPurposeVerify, host, address, std::string(), std::string());
  StartOpening();
}

bool CPFUStreamClient::StartOpening() {
  connect_deferred_ = false;
  if (owner_->OpenSocket(connection_id_, address_, kAppliancePort)) return true;
  // Not even started: the same as a connect that fails later.
  OnConnectFailed();
  return false;
}

void CPFUStreamClient::SetState(uint32_t state, bool report) {
  state_ = state;
  if (!report) return;
  reported_state_ = state;
  owner_->NotifyConnectionState(connection_id_, state);
}

void CPFUStreamClient::Reset() {
  ResetFraming();
  session_id_ = 0;
  clock_offset_ = 0;
  round_trip_ = 0;
  maximum_queued_ = 0;
  reconnect_pending_ = false;
}

void CPFUStreamClient::ReportFailedVerify(const char* line) {
  if (verify_reported_) return;
  verify_reported_ = true;
  owner_->NotifyVerifyResult(connection_id_, host_, nullptr);
  LogSdk("%s", line);
}

void CPFUStreamClient::OnTryOpen() {
  socket_active_ = true;
  if (state_ != VKR_CONNECTIONSTATE_AUTO_RECONNECT) SetState(VKR_CONNECTIONSTATE_TRYING_TO_CONNECT, true);
}

void CPFUStreamClient::OnConnectFailed() {
  socket_active_ = false;
  if (purpose_ == kPurposeVerify) {
    ReportFailedVerify("[SDK] failed to verify host (connection failed).\n");
  } else {
    LogSdk("[SDK] PFU connection failed.\n");
    if (state_ == VKR_CONNECTIONSTATE_TRYING_TO_CONNECT) {
      SetState(VKR_CONNECTIONSTATE_CONNECT_FAILED, true);
      SetState(VKR_CONNECTIONSTATE_INITIAL, false);
    }
  }
  Reset();
  if (state_ == VKR_CONNECTIONSTATE_INITIAL) WipeCredentials();
}

void CPFUStreamClient::OnSocketClosed() {
  socket_active_ = false;
  if (purpose_ == kPurposeVerify) {
    // Closed before the reply (also after the hello): the application still
    // gets its one verify result.
    ReportFailedVerify("[SDK] failed to verify host (disconnected).\n");
    SetState(VKR_CONNECTIONSTATE_INITIAL, false);
  } else {
    LogSdk("[SDK] PFU connection closed.\n");
    switch (state_) {
      case VKR_CONNECTIONSTATE_TRYING_TO_CONNECT:
        SetState(VKR_CONNECTIONSTATE_CONNECT_FAILED, true);
        SetState(VKR_CONNECTIONSTATE_INITIAL, false);
        break;
      case VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE:
        SetState(VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED, true);
        SetState(VKR_CONNECTIONSTATE_INITIAL, false);
        break;
      case VKR_CONNECTIONSTATE_DISCONNECT_FORCED: SetState(VKR_CONNECTIONSTATE_INITIAL, true); break;
      case VKR_CONNECTIONSTATE_STREAMING:
      case VKR_CONNECTIONSTATE_STOPPED_STREAMING:
      case VKR_CONNECTIONSTATE_AUTO_RECONNECT: SetState(VKR_CONNECTIONSTATE_AUTO_RECONNECT, true); break;
      default: break;
    }
  }
  Reset();
  if (connect_deferred_) {
    // A connect that waited for this socket to close opens now.
    StartOpening();
    return;
  }
  if (state_ == VKR_CONNECTIONSTATE_INITIAL) WipeCredentials();
}

bool CPFUStreamClient::RequestClose() {
  connect_deferred_ = false;
  if (state_ == VKR_CONNECTIONSTATE_INITIAL || state_ == VKR_CONNECTIONSTATE_CONNECT_FAILED ||
      state_ > VKR_CONNECTIONSTATE_DISCONNECT_FORCED) {
    // The application was last told of a failed connect or login: it
    // learns that the connection is back at the start. A socket left over
    // (a refused login the appliance keeps open) still goes.
    if (state_ == VKR_CONNECTIONSTATE_INITIAL && reported_state_ != VKR_CONNECTIONSTATE_INITIAL)
      SetState(VKR_CONNECTIONSTATE_INITIAL, true);
    return socket_active_;
  }
  // Every other state ends, also while the socket is still being opened:
  // the application asked for the end, so nothing may log in after it.
  SetState(VKR_CONNECTIONSTATE_DISCONNECT_FORCED, true);
  // A reconnect still opening is cancelled with the socket: the application
  // was told the connection is over, so it must not log in again.
  bool socket = socket_active_ || reconnect_pending_;
  reconnect_pending_ = false;
  if (socket) return true;
  // No socket to wait for (an auto-reconnect between its tries): the end
  // is reached at once.
  SetState(VKR_CONNECTIONSTATE_INITIAL, true);
  Reset();
  WipeCredentials();
  return false;
}

void CPFUStreamClient::OnTimer(uint64_t now, uint64_t queued) {
  if (static_cast<int64_t>(queued) > static_cast<int64_t>(maximum_queued_)) maximum_queued_ = queued;
  int64_t elapsed = static_cast<int64_t>(now) - last_tick_;
  int64_t period = g_tick_period.load(std::memory_order_relaxed);
  if (elapsed < period && elapsed > -period) return;
  last_tick_ = static_cast<int64_t>(now);
  if (state_ == VKR_CONNECTIONSTATE_STREAMING) {
    SendStatus(queued, maximum_queued_);
  } else if (state_ == VKR_CONNECTIONSTATE_AUTO_RECONNECT && !reconnect_pending_) {
    reconnect_pending_ = owner_->Reconnect(connection_id_, host_);
    // An opening that could not even start leaves no socket behind.
    if (!reconnect_pending_) socket_active_ = false;
  }
  uint32_t unanswered = unanswered_;
  SendClockRequest(now);
  // While the library holds the reading back, no reply can arrive: that
  // time is not the appliance's silence.
  if (reading_paused_) unanswered_ = unanswered;
  if (state_ == VKR_CONNECTIONSTATE_STREAMING && unanswered_ > 2) SetState(VKR_CONNECTIONSTATE_STOPPED_STREAMING, true);
}

void CPFUStreamClient::SetReadingPaused(bool paused) {
  // Requests sent before or during the pause count afresh from here.
  if (reading_paused_ && !paused) unanswered_ = 0;
  reading_paused_ = paused;
}

void CPFUStreamClient::Send(CMessage* message) { owner_->SendToClient(connection_id_, session_id_, message); }

void CPFUStreamClient::SendEmpty(uint32_t id) {
  Send(new CMessage(id, kServiceStreamProtocol, 0, kStreamProtocolVersion));
}

void CPFUStreamClient::SendStatus(uint64_t queued, uint64_t maximum) {
  if (state_ != VKR_CONNECTIONSTATE_STREAMING) return;
  CMessage* m = new CMessage(kMsgStatus, kServiceStreamProtocol, 0, kStreamProtocolVersion);
  m->WriteUInt64(queued).WriteUInt64(maximum).WriteUInt32(GetCpuLoad()).WriteUInt32(GetMemoryLoad());
  Send(m);
}

void CPFUStreamClient::SendClockRequest(uint64_t t) {
  if (state_ != VKR_CONNECTIONSTATE_STREAMING && state_ != VKR_CONNECTIONSTATE_STOPPED_STREAMING) return;
  CMessage* m = new CMessage(kMsgClock, kServiceStreamProtocol, 0, kStreamProtocolVersion);
  m->WriteUInt64(t)
      .WriteUInt64(t + static_cast<uint64_t>(clock_offset_))
      .WriteUInt64(static_cast<uint64_t>(round_trip_));
  Send(m);
  ++unanswered_;
}

bool CPFUStreamClient::CutShort(CMessage* message) {
  if (!message->HasFailed()) return false;
  LogShortMessage(*message);
  return true;
}

void CPFUStreamClient::Dispatch(CMessage* message) {
  if (state_ == VKR_CONNECTIONSTATE_STOPPED_STREAMING) SetState(VKR_CONNECTIONSTATE_STREAMING, true);
  unanswered_ = 0;
  uint32_t id = message->GetId();
  uint16_t service = static_cast<uint16_t>(id >> 16);
  message->SetSource(service, 0);
  if (service != kServiceStreamProtocol) {
    // Only a logged-in connection speaks for its managers: nothing from one
    // that is not (or no longer) authenticated reaches the application.
    if (state_ == VKR_CONNECTIONSTATE_STREAMING || state_ == VKR_CONNECTIONSTATE_STOPPED_STREAMING)
      owner_->ForwardMessage(connection_id_, message);
    else
      delete message;
    return;
  }
  if (message->GetVersion() != kStreamProtocolVersion) {
    delete message;
    return;
  }
  switch (id) {
    case kMsgHello: OnHello(message); break;
    case kMsgLogin: OnLoginReply(message); break;
    case kMsgVerify: OnVerifyReply(message); break;
    case kMsgClock: OnClockReply(message); break;
    case kMsgLeapData: OnLeapSeconds(message); break;
    case kMsgForcedClose: OnForcedClose(message); break;
    case kMsgApplianceInfo: OnApplianceInfo(message); break;
    default: LogSdk("[SDK] Unknown message [0x%08X] received.\n", id); break;
  }
  delete message;
}

void CPFUStreamClient::OnHello(CMessage* message) {
  std::string host;
  uint64_t mac = 0;
  message->ReadString(host).ReadUInt64(mac);
  if (state_ == VKR_CONNECTIONSTATE_DISCONNECT_FORCED || state_ == VKR_CONNECTIONSTATE_INITIAL) {
    // The application asked for the end (or the connection already ended):
    // a socket that still opened must not log in behind its back.
    owner_->CloseSocket(connection_id_);
    return;
  }
  if (CutShort(message)) {
    // A greeting that cannot be read cannot be answered: the connection
    // ends as a failed login does (a verify reports its failure on the
    // close).
    if (purpose_ == kPurposeConnect) FailLogin();
    owner_->CloseSocket(connection_id_);
    return;
  }
  session_id_ = message->GetSessionId();
  appliance_host_ = host;
  appliance_mac_ = mac;
  if (purpose_ == kPurposeVerify) {
    SendEmpty(kMsgVerify);
  } else {
    char version[32], mac_text[32];
    FormatVersion(version, sizeof(version), message->GetVersion(), true);
    FormatMacAddress(mac_text, sizeof(mac_text), static_cast<uint32_t>(mac), static_cast<uint32_t>(mac >> 32), true);
    LogSdk("[SDK] ------------------------------------------------\n");
    LogSdk("[SDK] PFU-connection established\n");
    LogSdk("[SDK] ------------------------------------------------\n");
    LogSdk("[SDK] Protocol version: %s (server)\n", version);
    LogSdk("[SDK] Hostname        : %s\n", appliance_host_.c_str());
    LogSdk("[SDK] MAC-address     : %s\n", mac_text);
    char os[64], computer[64];
    GetOsDescription(os, computer, sizeof(os));
    CPackage* package = GetPackage();
    std::vector<uint8_t> body = BuildLoginBody(user_.c_str(), password_.c_str(), application_name_.c_str(), computer,
                                               os, package ? package->GetPackageNumber() : 0, GetLoginScrambleKey());
    CMessage* login = new CMessage(kMsgLogin, kServiceStreamProtocol, 0, kStreamProtocolVersion);
    login->WriteBytes(body.data(), body.size());
    explicit_bzero(body.data(), body.size());
    Send(login);
  }
  SetState(VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE, true);
}

void CPFUStreamClient::OnLoginReply(CMessage* message) {
  uint8_t accepted = 0;
  message->ReadUInt8(accepted);
  if (accepted == 1) {
    uint32_t unused = 0;
    uint8_t record[kLoginRecordSize];
    message->ReadUInt32(unused).ReadBytes(record, sizeof(record));
    if (CutShort(message)) {
      // An accepted login without its record cannot be followed.
      accepted = 0;
    } else {
      last_tick_ = 0;
      memcpy(login_record_, record, sizeof(record));
      SendEmpty(kMsgApplianceInfo);
      SendEmpty(kMsgLeapData);
      state_ = VKR_CONNECTIONSTATE_STREAMING;
      owner_->NotifyLoginInfo(connection_id_, login_record_);
      owner_->NotifyConnectionState(connection_id_, VKR_CONNECTIONSTATE_STREAMING);
      return;
    }
  }
  FailLogin();
  // Not authenticated: the socket goes too, so that nothing more arrives on
  // a connection the application was told has failed.
  owner_->CloseSocket(connection_id_);
}

void CPFUStreamClient::FailLogin() {
  SetState(VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED, true);
  SetState(VKR_CONNECTIONSTATE_INITIAL, false);
}

void CPFUStreamClient::OnVerifyReply(CMessage* message) {
  uint64_t unused = 0;
  uint8_t record[sizeof(qbx_appliance_t)];
  std::string versions;
  message->ReadUInt64(unused).ReadBytes(record, sizeof(record)).ReadString(versions);
  if (CutShort(message)) return;
  TerminateRecordTexts(record);
  uint32_t flags;
  memcpy(&flags, record + kRecordFlags, sizeof(flags));
  if (versions == kManagerVersionsText)
    flags |= 1u;
  else
    flags &= ~1u;
  memcpy(record + kRecordFlags, &flags, sizeof(flags));
  memcpy(record + kRecordAddress, &address_, sizeof(address_));
  memset(record + kRecordFullHostName, 0, sizeof(qbx_appliance_t::name));
  memcpy(record + kRecordFullHostName, host_.data(), std::min(host_.size(), sizeof(qbx_appliance_t::name) - 1));
  verify_reported_ = true;
  owner_->NotifyVerifyResult(connection_id_, host_, record);
  LogSdk("[SDK] Verification of '%s' complete.\n", host_.c_str());
}

void CPFUStreamClient::OnClockReply(CMessage* message) {
  uint64_t echoed = 0, unused = 0, appliance_time = 0;
  uint32_t source = 0;
  message->ReadUInt64(echoed).ReadUInt64(unused).ReadUInt64(appliance_time).ReadUInt32(source);
  if (CutShort(message)) return;
  uint64_t now = GetMonotonicMicroseconds();
  // Wrapping arithmetic: an absurd reply gives an absurd offset, never
  // undefined behaviour.
  int64_t round_trip = static_cast<int64_t>(now - echoed);
  int64_t offset = static_cast<int64_t>(appliance_time - static_cast<uint64_t>(round_trip / 2) - echoed);
  round_trip_ = round_trip;
  clock_offset_ = offset;
  owner_->NotifyClockSync(connection_id_, true, offset, source, round_trip);
}

void CPFUStreamClient::OnLeapSeconds(CMessage* message) {
  int64_t when = 0, before = 0, after = 0;
  message->ReadInt64(when).ReadInt64(before).ReadInt64(after);
  if (CutShort(message)) return;
  owner_->NotifyLeapSeconds(connection_id_, when, before, after);
}

void CPFUStreamClient::OnForcedClose(CMessage* message) {
  uint32_t code = 0;
  std::string text;
  message->ReadUInt32(code).ReadString(text);
  if (CutShort(message)) return;
  owner_->NotifyForcedClose(connection_id_, code, text);
}

void CPFUStreamClient::OnApplianceInfo(CMessage* message) {
  uint64_t unused = 0;
  uint8_t record[sizeof(qbx_appliance_t)];
  message->ReadUInt64(unused).ReadBytes(record, sizeof(record));
  if (CutShort(message)) return;
  TerminateRecordTexts(record);
  owner_->NotifyApplianceInfo(connection_id_, record);
}

namespace stream_client_internal {
void SetTickPeriod(int64_t microseconds) { g_tick_period.store(microseconds, std::memory_order_relaxed); }
}  // namespace stream_client_internal

namespace {
std::mutex g_cpu_mutex;
uint64_t g_idle = 0, g_kernel = 0, g_user = 0;
}  // namespace

uint32_t GetCpuLoad() {
  uint64_t idle = 0, kernel = 0, user = 0;
  if (!platform::GetSystemTimes(&idle, &kernel, &user)) return 0;
  std::lock_guard<std::mutex> lock(g_cpu_mutex);
  // Counters that went backwards (another sampler, a counter reset) give
  // no interval rather than a wrapped one.
  uint64_t d_idle = idle >= g_idle ? idle - g_idle : 0;
  uint64_t d_kernel = kernel >= g_kernel ? kernel - g_kernel : 0;
  uint64_t d_user = user >= g_user ? user - g_user : 0;
  g_idle = idle;
  g_kernel = kernel;
  g_user = user;
  uint64_t total = d_kernel + d_user;
  if (total == 0 || d_idle >= total) return 0;
  uint64_t load = (total - d_idle) * 100 / total;
  return static_cast<uint32_t>(std::min<uint64_t>(load, 100));
}

uint32_t GetMemoryLoad() { return std::min<uint32_t>(platform::GetMemoryLoad(), 100); }
