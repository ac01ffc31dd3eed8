// CHWLSocketLayer: the other threads' handle on a socket server thread. It
// keeps the connection records (id, host, port, address) that give every
// connection its id, and turns calls into requests posted to the server.
// CHWLConnection: one record.
//
// The server thread is set by the derived class; the layer neither creates
// nor deletes it. The layer owns its records. Connection ids count up from
// 0; a second Connect to the same host text and port returns the record's
// id. A host of more than 63 characters is refused, never cut: two hosts cut
// alike would share one connection.
//
// Threads: the layer runs on its owner's thread (for the library, the
// application's thread), the only thread that touches the records; posting
// goes through the server's queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object_map.h"
#include "transport/socket_server.h"

struct CHWLConnection {
  static constexpr size_t kHostSize = 64;

  uint32_t id = 0;
  char host[kHostSize] = {};
  uint16_t port = 0;
  // Network byte order; 0 until an opened or accepted notification gives it.
  uint32_t address = 0;
};

class CHWLSocketLayer {
 public:
  // What Connect returns for a host it refuses.
  static constexpr uint32_t kNoConnection = 0xFFFFFFFFu;
  static constexpr size_t kMaxHostLength = CHWLConnection::kHostSize - 1;
  // The message id SendBytes gives its message.
  static constexpr uint32_t kBytesMessageId = 0xFFFFFFFFu;

  CHWLSocketLayer() = default;
  // Deletes all records.
  virtual ~CHWLSocketLayer();
  CHWLSocketLayer(const CHWLSocketLayer&) = delete;
  CHWLSocketLayer& operator=(const CHWLSocketLayer&) = delete;

  // The record of host text (compared byte for byte) and port, made when
  // there is none; its id. Posts nothing. kNoConnection, with a trace line,
  // for a NULL host or one longer than 63 characters.
  uint32_t Connect(const char* host, uint16_t port);
  CHWLConnection* FindConnection(uint32_t id) const { return connections_.Find(id); }
  // The id of the record of host text and port; kNoConnection when none.
  uint32_t FindConnectionId(const char* host, uint16_t port) const;
  bool RemoveConnection(uint32_t id) { return connections_.DeleteKey(id); }

  // Post their request when the record exists; false and nothing posted
  // otherwise.
  bool Open(uint32_t id);
  bool Close(uint32_t id);
  // The message goes to the server as request 6 (its id in the inner id, the
  // connection id in header word 7), whether or not a record exists; the
  // server owns it from now on.
  void Send(uint32_t id, CMessage* message);
  // The bytes as the body of a new message (id 0xFFFFFFFF), sent as above.
  // False, and nothing sent, when they do not fit a message.
  bool SendBytes(uint32_t id, const void* bytes, size_t count);
  void Listen(uint16_t port);
  void StopListening(uint16_t port);
  void RequestStatistics();

  CHWLSocketServer* GetServerThread() const { return server_; }

 protected:
  void SetServerThread(CHWLSocketServer* server) { server_ = server; }
  // Posts to the server (deleted when there is none).
  void PostRequest(CMessage* message);
  // A record under an id of the server's choosing (an accepted socket); an
  // earlier record under that id is replaced.
  CHWLConnection* PutConnection(uint32_t id, const char* host, uint16_t port, uint32_t address);

 private:
  friend class CHWLSocketLayerTestPeer;  // socket_layer_test_peer.h
  CHWLSocketServer* server_ = nullptr;
  uint32_t next_id_ = 0;
  CObjectMap<uint32_t, CHWLConnection> connections_;
};
