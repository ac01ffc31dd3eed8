/*
 * Keeps the connection records and turns each call into a message for the socket server's queue.
 * Connect only finds or makes a record and hands out its id; Open and Close need that record,
 * while Send and SendBytes pass the id on unchecked. All requests go through PostRequest, which
 * takes over the message whether or not a server is set. Results are not returned here: true means
 * that a request was made, not that the server carried it out.
 */
#include "transport/socket_layer.h"

#include <cstring>

#include "foundation/trace.h"

CHWLSocketLayer::~CHWLSocketLayer() { connections_.DeleteAll(); }

// Walks all records, because the map is keyed by id and not by host. The cheap port comparison
// comes first.
uint32_t CHWLSocketLayer::FindConnectionId(const char* host, uint16_t port) const {
  if (!host) return kNoConnection;
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const CHWLConnection* record = it->second;
    if (record->port == port && strcmp(record->host, host) == 0) return record->id;
  }
  return kNoConnection;
}

uint32_t CHWLSocketLayer::Connect(const char* host, uint16_t port) {
  if (!host) {
    LogSdk("CHWLSocketLayer::Connect(): no host given, refused\r\n");
    return kNoConnection;
  }
  // Looks at no more than 64 characters, which is enough to tell an allowed host of 63 from a
  // longer one.
  size_t length = strnlen(host, kMaxHostLength + 1);
  if (length > kMaxHostLength) {
    LogSdk("CHWLSocketLayer::Connect(): host '%.*s...' is longer than %u characters, refused\r\n",
           static_cast<int>(kMaxHostLength), host, static_cast<unsigned>(kMaxHostLength));
    return kNoConnection;
  }
  uint32_t existing = FindConnectionId(host, port);
  if (existing != kNoConnection) {
    if (server_)
      server_->Log("SLalreadyconnected", kLogInfo, 0, "Already connected to %s:%d, skipping", host,
                   static_cast<int>(port));
    return existing;
  }
  // The counter only goes up, so removing a record does not free its id for the next Connect.
  uint32_t id = next_id_++;
  PutConnection(id, host, port, 0);
  return id;
}

CHWLConnection* CHWLSocketLayer::PutConnection(uint32_t id, const char* host, uint16_t port, uint32_t address) {
  CHWLConnection* record = connections_.Find(id);
  if (!record) {
    record = new CHWLConnection;
    connections_.SetAt(id, record);
  }
  record->id = id;
  // The zeros guarantee the terminator: at most 63 of the 64 bytes are copied over them. They also
  // wipe a longer host left by an earlier record.
  memset(record->host, 0, sizeof(record->host));
  size_t length = strnlen(host, kMaxHostLength);
  memcpy(record->host, host, length);
  record->port = port;
  record->address = address;
  return record;
}

void CHWLSocketLayer::PostRequest(CMessage* message) {
  if (!server_) {
    delete message;
    return;
  }
  server_->Post(message);
}

bool CHWLSocketLayer::Open(uint32_t id) {
  const CHWLConnection* record = connections_.Find(id);
  if (!record) return false;
  CMessage* request = new CMessage(CHWLSocketServer::kRequestOpen, 0, 0, 0);
  // The server gets host and port by value, so it never has to touch the records.
  request->WriteUInt32(id).WriteCString(record->host).WriteUInt16(record->port);
  PostRequest(request);
  return true;
}

bool CHWLSocketLayer::Close(uint32_t id) {
  if (!connections_.Find(id)) return false;
  CMessage* request = new CMessage(CHWLSocketServer::kRequestClose, 0, 0, 0);
  request->WriteUInt32(id);
  PostRequest(request);
  return true;
}

void CHWLSocketLayer::Send(uint32_t id, CMessage* message) {
  if (!message) return;
  // The order matters: the message's own id must be saved before SetId overwrites it.
  message->SetInnerId(message->GetId());
  message->SetConnectionId(id);
  message->SetId(CHWLSocketServer::kRequestSend);
  PostRequest(message);
}

bool CHWLSocketLayer::SendBytes(uint32_t id, const void* bytes, size_t count) {
  // A null pointer is accepted with a count of 0, which sends an empty body.
  if (!bytes && count) return false;
  CMessage* message = new CMessage(kBytesMessageId, 0, 0, 0);
  message->WriteBytes(bytes, count);
  // A write that does not fit only marks the message as failed, so this has to be checked before
  // sending.
  if (message->HasFailed()) {
    LogSdk("CHWLSocketLayer::SendBytes(): %zu bytes do not fit a message, not sent\r\n", count);
    delete message;
    return false;
  }
  Send(id, message);
  return true;
}

void CHWLSocketLayer::Listen(uint16_t port) {
  CMessage* request = new CMessage(CHWLSocketServer::kRequestListen, 0, 0, 0);
  request->WriteUInt16(port);
  PostRequest(request);
}

void CHWLSocketLayer::StopListening(uint16_t port) {
  CMessage* request = new CMessage(CHWLSocketServer::kRequestStopListening, 0, 0, 0);
  request->WriteUInt16(port);
  PostRequest(request);
}

void CHWLSocketLayer::RequestStatistics() { PostRequest(new CMessage(CHWLSocketServer::kRequestStatistics, 0, 0, 0)); }
