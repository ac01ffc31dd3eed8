/*
 * Carries calls from the application's thread to the stream-service thread and brings its answers
 * back. Outgoing calls look up or create a connection record and post a request built from it.
 * Incoming messages enter through TakeStreamMessage, which updates states_ and verifying_ before
 * calling the matching virtual operation. Those two containers are the layer's own view of the
 * connections, so they trail the thread until its notices are taken. Start has to come first:
 * without layer_, connect, verify, disconnect and send are refused.
 */
#include "transport/stream_layer.h"

#include <cstring>
#include <variant>

#include "foundation/trace.h"

// ---- CPFUSocketLayer --------------------------------------------------------

CPFUSocketLayer::~CPFUSocketLayer() {
  delete server_;  // stops the thread first
  server_ = nullptr;
  // The base class was given this pointer in StartServer, so it is cleared before the base
  // destructor runs.
  SetServerThread(nullptr);
}

bool CPFUSocketLayer::StartServer(const char* application_name, CBaseMessageQueue* owner, uint16_t destination_service,
                                  uint32_t message_base, int32_t log_level, bool shared_time) {
  // A repeated call leaves the existing server as it is; the new arguments, log level included,
  // are ignored.
  if (server_) return true;
  server_ = new CPFUStreamServer(application_name, owner, destination_service, message_base, shared_time);
  // Set before Start, so the level already holds when the thread begins to run.
  server_->SetLogLevel(log_level);
  SetServerThread(server_);
  return server_->Start();
}

bool CPFUSocketLayer::RequestConnect(uint32_t id, const std::string& user, const std::string& password) {
  CHWLConnection* record = FindConnection(id);
  if (!record) return false;
  CMessage* m = new CMessage(CPFUStreamServer::kRequestConnect, 0, 0, 0);
  // The fields carry no tags, so the reader must take them in this order: id, host, port, user,
  // password. RequestVerify writes the same first three and stops there.
  m->WriteUInt32(id).WriteCString(record->host).WriteUInt16(record->port).WriteString(user).WriteString(password);
  PostRequest(m);
  return true;
}

bool CPFUSocketLayer::RequestDisconnect(uint32_t id) {
  if (!FindConnection(id)) return false;
  CMessage* m = new CMessage(CPFUStreamServer::kRequestDisconnect, 0, 0, 0);
  m->WriteUInt32(id);
  PostRequest(m);
  return true;
}

bool CPFUSocketLayer::RequestVerify(uint32_t id) {
  CHWLConnection* record = FindConnection(id);
  if (!record) return false;
  CMessage* m = new CMessage(CPFUStreamServer::kRequestVerify, 0, 0, 0);
  m->WriteUInt32(id).WriteCString(record->host).WriteUInt16(record->port);
  PostRequest(m);
  return true;
}

// ---- CPFUStreamLayer --------------------------------------------------------

CPFUStreamLayer::~CPFUStreamLayer() { StopStreamLayer(); }

void CPFUStreamLayer::StopStreamLayer() {
  delete layer_;
  layer_ = nullptr;
}

bool CPFUStreamLayer::Start(const char* application_name, CBaseMessageQueue* owner, uint16_t destination_service,
                            uint32_t message_base, int32_t log_level, bool shared_time) {
  if (!layer_) layer_ = new CPFUSocketLayer;
  return layer_->StartServer(application_name, owner, destination_service, message_base, log_level, shared_time);
}

const char* CPFUStreamLayer::CutScheme(const char* host) {
  if (!host) return host;
  const char* scheme = strstr(host, "://");
  return scheme ? scheme + 3 : host;
}

uint32_t CPFUStreamLayer::Connect(const char* host, const char* user, const char* password) {
  if (!layer_ || !host) return CHWLSocketLayer::kNoConnection;
  uint32_t id = layer_->Connect(CutScheme(host), kAppliancePort);
  LogSdk("[SDK] Connect(%s@%s, %d) called.\n", user ? user : "", host, static_cast<int>(kAppliancePort));
  if (id == CHWLSocketLayer::kNoConnection) return id;
  // Posted for an existing record too, whatever its state. A null user or password travels as an
  // empty string.
  layer_->RequestConnect(id, user ? user : "", password ? password : "");
  // The thread honours it unless the connection is under way already (it
  // handles the requests in order, so one that is ending ends first): from
  // now on it is being made, though the thread reports that later.
  if (!IsConnectionBeingMade(id) && !IsStreamingState(id)) states_[id] = VKR_CONNECTIONSTATE_TRYING_TO_CONNECT;
  return id;
}

bool CPFUStreamLayer::Verify(const char* host) {
  if (!layer_ || !host) return false;
  const char* cut = CutScheme(host);
  uint32_t existing = FindConnectionId(cut);
  if ((existing != CHWLSocketLayer::kNoConnection && IsConnectionOpen(existing)) || verifying_.count(cut)) {
    LogSdk("[SDK] Verify '%s' called but there is already an open connection.\n", host);
    return false;
  }
  uint32_t id = layer_->Connect(cut, kAppliancePort);
  if (id == CHWLSocketLayer::kNoConnection) return false;
  LogSdk("[SDK] Verify '%s' called.\n", host);
  verifying_.insert(cut);
  layer_->RequestVerify(id);
  return true;
}

// Only posts the request. The stored state stays as it was until the thread reports the change, so
// IsConnectionOpen may still say true right afterwards.
bool CPFUStreamLayer::Disconnect(uint32_t connection_id) {
  if (layer_ && layer_->RequestDisconnect(connection_id)) {
    LogSdk("[SDK] Disconnect() called.\n");
    return true;
  }
  LogSdk("[SDK] Disconnect() called, but connection not found (%u).\n", connection_id);
  return false;
}

// The message is given up in either case: deleted here without a layer, otherwise passed on. True
// does not mean that it was sent or that the connection exists.
bool CPFUStreamLayer::Send(uint32_t connection_id, CMessage* message) {
  if (!layer_) {
    delete message;
    return false;
  }
  layer_->Send(connection_id, message);
  return true;
}

uint32_t CPFUStreamLayer::FindConnectionId(const char* host) const {
  if (!layer_ || !host) return CHWLSocketLayer::kNoConnection;
  return layer_->FindConnectionId(CutScheme(host), kAppliancePort);
}

// Works by exclusion: an id without an entry is closed, but a state outside the four listed counts
// as open, including VKR_CONNECTIONSTATE_DISCONNECT_FORCED. A newly added state would count as
// open too unless it is listed here.
bool CPFUStreamLayer::IsConnectionOpen(uint32_t connection_id) const {
  auto it = states_.find(connection_id);
  if (it == states_.end()) return false;
  uint32_t state = it->second;
  return state != VKR_CONNECTIONSTATE_INITIAL && state != VKR_CONNECTIONSTATE_CONNECT_FAILED &&
         state != VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED && state != VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER;
}

bool CPFUStreamLayer::IsConnectionBeingMade(uint32_t connection_id) const {
  auto it = states_.find(connection_id);
  if (it == states_.end()) return false;
  return it->second == VKR_CONNECTIONSTATE_TRYING_TO_CONNECT ||
         it->second == VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE || it->second == VKR_CONNECTIONSTATE_AUTO_RECONNECT;
}

// Lets Connect leave the state of a working connection alone. Otherwise a repeated connect would
// mark it as trying to connect, and IsConnectionBeingMade would report it as unfinished.
bool CPFUStreamLayer::IsStreamingState(uint32_t connection_id) const {
  auto it = states_.find(connection_id);
  return it != states_.end() &&
         (it->second == VKR_CONNECTIONSTATE_STREAMING || it->second == VKR_CONNECTIONSTATE_STOPPED_STREAMING);
}

void CPFUStreamLayer::AbandonConnection(uint32_t connection_id) {
  if (!layer_ || !layer_->FindConnection(connection_id)) return;
  LogSdk("[SDK] Connection %u has no client handle any more; it is ended.\n", connection_id);
  // Must come before RemoveConnection: RequestDisconnect looks the record up and posts nothing
  // once it is gone.
  layer_->RequestDisconnect(connection_id);
  layer_->RemoveConnection(connection_id);
  states_[connection_id] = VKR_CONNECTIONSTATE_DISCONNECT_FORCED;
}

bool CPFUStreamLayer::TakeStreamMessage(CMessage* message) {
  switch (message->GetOrigin()) {
    case CMessage::kOriginAppliance: OnApplianceMessage(message->GetConnectionId(), message); return true;
    case CMessage::kOriginStreamNotice: {
      CStreamNotice* notice = static_cast<CStreamNotice*>(message);
      // The type held by the notice selects the Take overload at compile time, so a new notice
      // type needs an overload of its own before this builds.
      std::visit([this](const auto& value) { Take(value); }, notice->GetValue());
      // Several Take overloads hand out pointers into the notice, such as record.data(), so an
      // implementation must copy what it wants to keep beyond its callback.
      delete notice;
      return true;
    }
    default: return false;
  }
}

void CPFUStreamLayer::Take(const CStreamNotice::VerifyResult& notice) {
  // Erased, and the state reset below, before OnVerifyResult runs, so that the callback can
  // already verify the same host again. The erase works only if the notice carries the host
  // exactly as Verify inserted it.
  verifying_.erase(notice.host);
  // A verify connection ends after its result without reporting
  // VKR_CONNECTIONSTATE_INITIAL.
  uint32_t id = FindConnectionId(notice.host.c_str());
  if (id != CHWLSocketLayer::kNoConnection) states_[id] = VKR_CONNECTIONSTATE_INITIAL;
  // A failed verify is reported as a null record, so implementations must test the pointer before
  // reading it.
  OnVerifyResult(notice.host.c_str(), notice.ok ? notice.record.data() : nullptr);
}

void CPFUStreamLayer::Take(const CStreamNotice::ClockSync& notice) {
  OnClockSync(notice.connection_id, notice.synchronised, notice.offset, notice.source, notice.round_trip);
}

void CPFUStreamLayer::Take(const CStreamNotice::LeapSeconds& notice) {
  OnLeapSeconds(notice.connection_id, notice.when, notice.before, notice.after);
}

void CPFUStreamLayer::Take(const CStreamNotice::ConnectionState& notice) {
  // Stored before the callback, so that IsConnectionOpen and its siblings give the new state when
  // called from inside it.
  states_[notice.connection_id] = notice.state;
  OnConnectionState(notice.connection_id, notice.state);
}

void CPFUStreamLayer::Take(const CStreamNotice::LoginInfo& notice) {
  OnLoginInfo(notice.connection_id, notice.record.data());
}

void CPFUStreamLayer::Take(const CStreamNotice::ApplianceInfo& notice) {
  OnApplianceInfo(notice.connection_id, notice.record.data());
}

void CPFUStreamLayer::Take(const CStreamNotice::ForcedClose& notice) {
  LogSdk("[SDK] Server forced a connection close [%u]. %s\n", notice.connection_id, notice.text.c_str());
  // The thread is asked to end its side as well. The state stored next counts as not open, so a
  // verify of that host is no longer refused on its account; a later ConnectionState notice for
  // the id replaces it.
  if (layer_) layer_->RequestDisconnect(notice.connection_id);
  states_[notice.connection_id] = VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER;
  OnConnectionState(notice.connection_id, VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER);
}
