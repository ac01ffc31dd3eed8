/*
 * Runs the stream protocol for many connections on one thread, with one client object per
 * connection id keeping the protocol state. Requests enter through HandleMessage, which finds or
 * creates the client they concern. Socket events go to the client by id, and the client acts
 * through the owner methods further down, which use the sockets and post messages and typed
 * notices to the owner's queue. The client map and its one-entry lookup cache have no lock, so
 * they belong to this thread while it runs.
 */
#include "transport/stream_server.h"

#include <cstring>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/monotonic_clock.h"
#include "foundation/package.h"
#include "foundation/trace.h"
#include "transport/stream_notice.h"

namespace {
// The address to open; 0 (never opened) when the host does not resolve, which
// the application is told in a plain line: the connect fails for that reason.
uint32_t AddressToOpen(const std::string& host) {
  uint32_t address = ResolveHostAddress(host.c_str());
  if (address == 0) LogSdk("[SDK] Host '%.63s' does not resolve to an IPv4 address.\n", host.c_str());
  return address;
}
}  // namespace

CPFUStreamServer::CPFUStreamServer(const char* application_name, CBaseMessageQueue* owner, uint16_t destination_service,
                                   uint32_t message_base, bool shared_time)
    : CHWLSocketServer(owner, 0, 0, true),
      application_name_(application_name ? application_name : ""),
      owner_queue_(owner),
      destination_service_(destination_service),
      message_base_(message_base) {
  // A longer name is cut, not refused: one of 70 characters loses its last 7.
  if (application_name_.size() > 63) application_name_.resize(63);
  SetUnacknowledgedTimeout(kUnacknowledgedTimeoutMs);
  OpenSharedMemory(shared_time, GetPackageInstanceId());
}

CPFUStreamServer::~CPFUStreamServer() {
  // The thread must be gone before the clients it drives.
  Stop();
  // The cache does not own its client; it is cleared first so that it never points to a deleted
  // one.
  last_client_ = nullptr;
  clients_.DeleteAll();
}

// Remembers the last client found, since runs of data and sends tend to concern one connection. A
// miss returns null and leaves the cache alone. Whoever replaces an entry of the map must reset
// the cache, as NewClient does.
CPFUStreamClient* CPFUStreamServer::FindClient(uint32_t id) {
  if (last_client_ && last_client_->GetConnectionId() == id) return last_client_;
  CPFUStreamClient* client = clients_.Find(id);
  if (client) last_client_ = client;
  return client;
}

// The connect, disconnect and verify handlers only borrow the message, which is deleted at the
// end. A send gives its message away, so that case returns early; falling through would delete it
// a second time.
CMessage* CPFUStreamServer::HandleMessage(CMessage* message) {
  switch (message->GetId()) {
    case kRequestConnect: HandleConnect(message); break;
    case kRequestDisconnect: RequestDisconnect(message); break;
    case kRequestVerify: HandleVerify(message); break;
    case kRequestSend: SendMessage(message); return nullptr;  // the message went to the socket or was deleted
    default: return CHWLSocketServer::HandleMessage(message);
  }
  delete message;
  return nullptr;
}

void CPFUStreamServer::HandleConnect(CMessage* message) {
  uint32_t id = 0;
  uint16_t port = 0;
  std::string host, user, password;
  // The fields must be read in the order they were written. A failed read shows in HasFailed, so
  // one check after the chain covers them all.
  message->ReadUInt32(id).ReadString(host).ReadUInt16(port).ReadString(user).ReadString(password);
  if (message->HasFailed()) {
    LogSdk("[SDK] Connect request cut short (%u bytes); it is dropped.\n", message->GetLength());
  } else {
    CPFUStreamClient* client = FindClient(id);
    // The client outlives its connection: a later connect with the same id uses it again.
    if (!client) client = NewClient(id);
    // Honoured in VKR_CONNECTIONSTATE_INITIAL and
    // VKR_CONNECTIONSTATE_DISCONNECT_FORCED only; the client decides.
    if (client->GetState() == VKR_CONNECTIONSTATE_INITIAL ||
        client->GetState() == VKR_CONNECTIONSTATE_DISCONNECT_FORCED)
      client->RequestConnect(host, AddressToOpen(host), user, password);
  }
  // The request carried the password: it does not outlive its handling.
  explicit_bzero(message->GetData(), message->GetLength());
  // Reached on every path, so the password of a request the client's state ruled out is wiped too.
  // It comes after RequestConnect, which still needs the text.
  if (!password.empty()) explicit_bzero(&password[0], password.size());
}

void CPFUStreamServer::HandleVerify(CMessage* message) {
  uint32_t id = 0;
  uint16_t port = 0;
  std::string host;
  message->ReadUInt32(id).ReadString(host).ReadUInt16(port);
  if (message->HasFailed()) {
    LogSdk("[SDK] Verify request cut short (%u bytes); it is dropped.\n", message->GetLength());
    // No verify result is posted here, as the host it would name may not have been read.
    return;
  }
  // The earlier client is kept in hand because NewClient overwrites its map entry without deleting
  // it.
  CPFUStreamClient* old = clients_.Find(id);
  if (old && old->IsSocketActive()) {
    // Replacing it would put a second socket under one connection id.
    LogSdk("[SDK] Verify '%s' called but there is already an open connection.\n", host.c_str());
    // NotifyVerifyResult would also close the connection under this id, which here is the open one
    // that must stay.
    NotifyVerifyResultOnly(host);
    return;
  }
  // The new client takes over the map entry and the cache is reset before the old one is deleted,
  // so neither is left pointing to freed memory.
  CPFUStreamClient* client = NewClient(id);
  delete old;
  client->RequestVerify(host, AddressToOpen(host));
}

void CPFUStreamServer::RequestDisconnect(CMessage* message) {
  uint32_t id = 0;
  message->ReadUInt32(id);
  if (message->HasFailed()) return;
  CPFUStreamClient* client = FindClient(id);
  // The client decides whether there is a socket to close; an unknown id is ignored.
  if (client && client->RequestClose()) Close(id);
}

// Owns the message: it is deleted when the id has no client, and otherwise handed to SendTo.
void CPFUStreamServer::SendMessage(CMessage* message) {
  uint32_t id = message->GetConnectionId();
  CPFUStreamClient* client = FindClient(id);
  if (!client) {
    delete message;
    return;
  }
  // On the queue the message's id was the send request's, so the id meant for the appliance
  // travelled as the inner id and is put in place now.
  message->SetId(message->GetInnerId());
  // Taken when the message is handled, not when it was posted, so it is the client's current
  // session.
  message->SetSessionId(client->GetSessionId());
  SendTo(id, message);
}

void CPFUStreamServer::OnTryOpen(uint32_t id, uint32_t, uint16_t) {
  if (CPFUStreamClient* client = FindClient(id)) client->OnTryOpen();
}

void CPFUStreamServer::OnOpened(uint32_t, uint32_t, uint16_t) {
  // The client waits for the appliance's hello.
}

void CPFUStreamServer::OnFailed(uint32_t id, uint32_t, uint16_t) {
  if (CPFUStreamClient* client = FindClient(id)) client->OnConnectFailed();
}

void CPFUStreamServer::OnClosed(uint32_t id) {
  if (CPFUStreamClient* client = FindClient(id)) client->OnSocketClosed();
}

void CPFUStreamServer::OnData(uint32_t id, const uint8_t* bytes, size_t count) {
  CPFUStreamClient* client = FindClient(id);
  if (!client) return;
  // False means the client cannot go on with this byte stream, for example after a header
  // announcing a body of 0xFFFFFFF0 bytes.
  if (!client->OnData(bytes, count)) {
    LogSdk("[SDK] Error occurred, connection aborted.\n");
    Close(id);
  }
}

CPFUStreamClient* CPFUStreamServer::NewClient(uint32_t id) {
  CPFUStreamClient* client = new CPFUStreamClient(id, application_name_.c_str(), this);
  // OnReadingHeld reaches only the clients already in the map, so one created during a hold has to
  // be told here.
  client->SetReadingPaused(IsReadingHeld());
  clients_.SetAt(id, client);
  last_client_ = nullptr;
  return client;
}

void CPFUStreamServer::OnReadingHeld(bool held) {
  for (const auto& entry : clients_) entry.second->SetReadingPaused(held);
}

void CPFUStreamServer::OnTimer(uint64_t now) {
  // The owner's backlog is read once, so all clients judge the same tick by the same figure.
  uint64_t queued = owner_queue_ ? owner_queue_->GetQueuedBytes() : 0;
  // None of the owner methods a client can call adds or removes a map entry, so the walk is not
  // disturbed by them.
  for (const auto& entry : clients_) entry.second->OnTimer(now, queued);
}

// ---- what the clients ask ---------------------------------------------------

void CPFUStreamServer::SendToClient(uint32_t connection_id, uint32_t session_id, CMessage* message) {
  message->SetSessionId(session_id);
  SendTo(connection_id, message);
}

void CPFUStreamServer::ForwardMessage(uint32_t connection_id, CMessage* message) {
  // Handed on with the id it came with; its origin tells the layer.
  message->SetOrigin(CMessage::kOriginAppliance);
  message->SetConnectionId(connection_id);
  message->SetDestination(destination_service_, 0);
  PostToOwner(message);
}

bool CPFUStreamServer::OpenSocket(uint32_t connection_id, uint32_t address, uint16_t port) {
  if (!OpenConnection(connection_id, address, port)) return false;
  CPFUStreamClient* client = FindClient(connection_id);
  // A client opened for a verify gets no starting clock or leap data.
  if (client && client->GetPurpose() == kPurposeConnect) PostStartingClock(connection_id, true);
  return true;
}

void CPFUStreamServer::CloseSocket(uint32_t connection_id) { Close(connection_id); }

bool CPFUStreamServer::Reconnect(uint32_t connection_id, const std::string& host) {
  // The host is resolved again each time, so an appliance that has changed its address can be
  // found.
  if (!OpenConnection(connection_id, AddressToOpen(host), kAppliancePort)) return false;
  PostStartingClock(connection_id, false);
  return true;
}

void CPFUStreamServer::PostStartingClock(uint32_t connection_id, bool with_leap_data) {
  if (with_leap_data) NotifyLeapSeconds(connection_id, GetLeapWhen(), GetLeapBefore(), GetLeapAfter());
  int64_t monotonic = static_cast<int64_t>(GetMonotonicMicroseconds());
  // The offset is what must be added to the monotonic clock to get the time: with a time of
  // 5000000 and a monotonic value of 1200000 it is 3800000.
  NotifyClockSync(connection_id, false, GetTime() - monotonic, 0, 0);
}

template <typename V>
void CPFUStreamServer::PostNotice(V value) {
  // The value's type selects the id: with a message base of 1000, a ConnectionState goes out as
  // 1021.
  PostToOwner(new CStreamNotice(message_base_, destination_service_, std::move(value)));
}

void CPFUStreamServer::NotifyVerifyResult(uint32_t connection_id, const std::string& host, const uint8_t* record) {
  CStreamNotice::VerifyResult v;
  v.host = host;
  v.ok = record != nullptr;
  // Without a record the array keeps its zeros, and ok tells the reader not to use it.
  if (record) memcpy(v.record.data(), record, v.record.size());
  PostNotice(std::move(v));
  // The result is posted first, so it is queued ahead of whatever the close leads to.
  Close(connection_id);
}

void CPFUStreamServer::NotifyVerifyResultOnly(const std::string& host) {
  CStreamNotice::VerifyResult v;
  v.host = host;
  PostNotice(std::move(v));
}

void CPFUStreamServer::NotifyClockSync(uint32_t connection_id, bool synchronised, int64_t offset, uint32_t source,
                                       int64_t round_trip) {
  PostNotice(CStreamNotice::ClockSync{connection_id, synchronised, offset, source, round_trip});
}

void CPFUStreamServer::NotifyLeapSeconds(uint32_t connection_id, int64_t when, int64_t before, int64_t after) {
  PostNotice(CStreamNotice::LeapSeconds{connection_id, when, before, after});
}

void CPFUStreamServer::NotifyConnectionState(uint32_t connection_id, uint32_t state) {
  PostNotice(CStreamNotice::ConnectionState{connection_id, state});
}

void CPFUStreamServer::NotifyLoginInfo(uint32_t connection_id, const uint8_t* record) {
  CStreamNotice::LoginInfo v;
  v.connection_id = connection_id;
  // Copies the full record size whatever was received, so the caller must supply at least
  // kLoginRecordSize bytes.
  memcpy(v.record.data(), record, v.record.size());
  PostNotice(std::move(v));
}

void CPFUStreamServer::NotifyApplianceInfo(uint32_t connection_id, const uint8_t* record) {
  CStreamNotice::ApplianceInfo v;
  v.connection_id = connection_id;
  memcpy(v.record.data(), record, v.record.size());
  PostNotice(std::move(v));
}

void CPFUStreamServer::NotifyForcedClose(uint32_t connection_id, uint32_t code, const std::string& text) {
  PostNotice(CStreamNotice::ForcedClose{connection_id, code, text});
}
