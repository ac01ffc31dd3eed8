#include "transport/stream_layer.h"

#include <cstring>
#include <vector>

#include "foundation/trace.h"

// ---- CPFUSocketLayer --------------------------------------------------------

CPFUSocketLayer::~CPFUSocketLayer() {
  delete server_;  // stops the thread first
  server_ = nullptr;
  SetServerThread(nullptr);
}

bool CPFUSocketLayer::StartServer(const char* application_name, CBaseMessageQueue* owner,
                                  uint16_t destination_service, uint32_t message_base, int32_t log_level,
                                  bool shared_time) {
  if (server_) return true;
  server_ = new CPFUStreamServer(application_name, owner, destination_service, message_base, shared_time);
  server_->SetLogLevel(log_level);
  SetServerThread(server_);
  return server_->Start();
}

bool CPFUSocketLayer::RequestConnect(uint32_t id, const std::string& user, const std::string& password) {
  CHWLConnection* record = FindConnection(id);
  if (!record) return false;
  CMessage* m = new CMessage(CPFUStreamServer::kRequestConnect, 0, 0, 0);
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
  layer_->RequestConnect(id, user ? user : "", password ? password : "");
  // The thread honours it unless the connection is under way already (it
  // handles the requests in order, so one that is ending ends first): from
  // now on it is being made, though the thread reports that later.
  if (!IsConnectionBeingMade(id) && !IsStreamingState(id)) states_[id] = kStateTryingToConnect;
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

bool CPFUStreamLayer::Disconnect(uint32_t connection_id) {
  if (layer_ && layer_->RequestDisconnect(connection_id)) {
    LogSdk("[SDK] Disconnect() called.\n");
    return true;
  }
  LogSdk("[SDK] Disconnect() called, but connection not found (%u).\n", connection_id);
  return false;
}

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

bool CPFUStreamLayer::IsConnectionOpen(uint32_t connection_id) const {
  auto it = states_.find(connection_id);
  if (it == states_.end()) return false;
  uint32_t state = it->second;
  return state != kStateInitial && state != kStateConnectFailed && state != kStateAuthenticationFailed &&
         state != kStateDisconnectForcedByServer;
}

bool CPFUStreamLayer::IsConnectionBeingMade(uint32_t connection_id) const {
  auto it = states_.find(connection_id);
  if (it == states_.end()) return false;
  return it->second == kStateTryingToConnect || it->second == kStateTryingToAuthenticate ||
         it->second == kStateAutoReconnect;
}

bool CPFUStreamLayer::IsStreamingState(uint32_t connection_id) const {
  auto it = states_.find(connection_id);
  return it != states_.end() && (it->second == kStateStreaming || it->second == kStateStoppedStreaming);
}

void CPFUStreamLayer::AbandonConnection(uint32_t connection_id) {
  if (!layer_ || !layer_->FindConnection(connection_id)) return;
  LogSdk("[SDK] Connection %u has no client handle any more; it is ended.\n", connection_id);
  layer_->RequestDisconnect(connection_id);
  layer_->RemoveConnection(connection_id);
  states_[connection_id] = kStateDisconnectForced;
}

bool CPFUStreamLayer::CutShort(CMessage& message, const char* what) {
  if (!message.HasFailed()) return false;
  LogSdk("[SDK] Notification '%s' cut short (%u bytes); it is dropped.\n", what, message.GetLength());
  return true;
}

void CPFUStreamLayer::UnpackVerifyResult(CMessage& message) {
  std::string host;
  uint8_t ok = 0;
  uint8_t record[kApplianceRecordSize];
  message.ReadString(host).ReadUInt8(ok);
  if (ok == 1) message.ReadBytes(record, sizeof(record));
  if (CutShort(message, "verify result")) return;
  verifying_.erase(host);
  // A verify connection ends after its result without reporting state 0.
  uint32_t id = FindConnectionId(host.c_str());
  if (id != CHWLSocketLayer::kNoConnection) states_[id] = kStateInitial;
  OnVerifyResult(host.c_str(), ok == 1 ? record : nullptr);
}

void CPFUStreamLayer::UnpackClockSync(CMessage& message) {
  uint32_t id = 0, source = 0;
  uint8_t synchronised = 0;
  int64_t offset = 0, round_trip = 0;
  message.ReadUInt32(id).ReadUInt8(synchronised).ReadInt64(offset).ReadUInt32(source).ReadInt64(round_trip);
  if (CutShort(message, "clock sync")) return;
  OnClockSync(id, synchronised == 1, offset, source, round_trip);
}

void CPFUStreamLayer::UnpackLeapSeconds(CMessage& message) {
  uint32_t id = 0;
  int64_t when = 0, before = 0, after = 0;
  message.ReadUInt32(id).ReadInt64(when).ReadInt64(before).ReadInt64(after);
  if (CutShort(message, "leap data")) return;
  OnLeapSeconds(id, when, before, after);
}

void CPFUStreamLayer::UnpackConnectionState(CMessage& message) {
  uint32_t id = 0, state = 0;
  message.ReadUInt32(id).ReadUInt32(state);
  if (CutShort(message, "connection state")) return;
  states_[id] = state;
  OnConnectionState(id, state);
}

void CPFUStreamLayer::UnpackLoginInfo(CMessage& message) {
  uint32_t id = 0;
  std::vector<uint8_t> record(kLoginRecordSize);
  message.ReadUInt32(id).ReadBytes(record.data(), record.size());
  if (CutShort(message, "login record")) return;
  OnLoginInfo(id, record.data());
}

void CPFUStreamLayer::UnpackApplianceInfo(CMessage& message) {
  uint32_t id = 0;
  uint8_t record[kApplianceRecordSize];
  message.ReadUInt32(id).ReadBytes(record, sizeof(record));
  if (CutShort(message, "appliance record")) return;
  OnApplianceInfo(id, record);
}

void CPFUStreamLayer::UnpackApplianceMessage(CMessage* message) {
  message->SetId(message->GetInnerId());
  OnApplianceMessage(message->GetConnectionId(), message);
}

void CPFUStreamLayer::UnpackForcedClose(CMessage& message) {
  uint32_t id = 0, code = 0;
  std::string text;
  message.ReadUInt32(id).ReadUInt32(code).ReadString(text);
  if (CutShort(message, "forced close")) return;
  (void)code;
  LogSdk("[SDK] Server forced a connection close [%u]. %s\n", id, text.c_str());
  if (layer_) layer_->RequestDisconnect(id);
  states_[id] = kStateDisconnectForcedByServer;
  OnConnectionState(id, kStateDisconnectForcedByServer);
}
