// CHWLSocket: one TCP socket of a socket server (outgoing or accepted), with
// its send queue of CDataBuffer blocks and a throughput meter per direction.
// CDataBuffer: one queued message and how much of it is still to be sent.
//
// The socket owns its handle, its blocks and their messages; the server owns
// the socket. Everything runs on the socket server's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "transport/message.h"
#include "transport/throughput_meter.h"

class CRKLogWriter;

class CDataBuffer {
 public:
  // The bytes to send: header and body from the header's first byte, or the
  // body alone.
  CDataBuffer(CMessage* message, bool with_header);
  ~CDataBuffer() { delete message_; }
  CDataBuffer(const CDataBuffer&) = delete;
  CDataBuffer& operator=(const CDataBuffer&) = delete;

  const uint8_t* GetNext() const { return start_ + position_; }
  size_t GetLeft() const { return left_; }
  size_t GetPosition() const { return position_; }
  void Advance(size_t n) {
    position_ += n;
    left_ -= n;
  }

 private:
  CMessage* message_;
  const uint8_t* start_;
  size_t position_ = 0;
  size_t left_;
};

class CHWLSocket {
 public:
  // log: the server's log writer, for the closing item (not owned).
  CHWLSocket(CRKLogWriter* log, uint32_t id, int handle, uint32_t address, uint16_t port, bool log_on_close);
  // Writes the "socketclose" item (when asked to), shuts the handle down in
  // both directions, drops what is still readable and closes it; deletes the
  // queued blocks.
  ~CHWLSocket();
  CHWLSocket(const CHWLSocket&) = delete;
  CHWLSocket& operator=(const CHWLSocket&) = delete;

  // Queues a message (the socket owns it from now on). A message of no bytes,
  // or a socket that is not open, discards it: false.
  bool Queue(CMessage* message, bool with_header);

  enum class SendResult { kDone, kWouldBlock, kFailed };
  // Sends at most max_bytes of the current block (taking the next one when
  // it is finished), repeating send calls until those bytes are out or the
  // socket would block. A failed send marks the socket not open.
  SendResult SendSome(size_t max_bytes);

  uint32_t GetId() const { return id_; }
  int GetHandle() const { return handle_; }
  void SetHandle(int handle) { handle_ = handle; }
  bool IsOpen() const { return open_; }
  void SetOpen(bool open) { open_ = open; }
  uint32_t GetAddress() const { return address_; }
  uint16_t GetPort() const { return port_; }
  bool IsConnecting() const { return connecting_; }
  void SetConnecting(bool connecting) { connecting_ = connecting; }
  bool HasConnectFailed() const { return connect_failed_; }
  void SetConnectFailed(bool failed) { connect_failed_ = failed; }
  uint64_t GetQueuedBytes() const { return queued_bytes_; }

  CThroughputMeter& Sent() { return sent_; }
  CThroughputMeter& Received() { return received_; }
  const CThroughputMeter& Sent() const { return sent_; }
  const CThroughputMeter& Received() const { return received_; }

 private:
  friend class CHWLSocketTestPeer;  // tcp_socket_test_peer.h
  CRKLogWriter* log_;
  uint32_t id_;
  int handle_;
  bool open_ = true;
  uint32_t address_;
  uint16_t port_;
  bool connecting_ = false;
  bool connect_failed_ = false;
  bool log_on_close_;
  CThroughputMeter sent_;
  CThroughputMeter received_;
  // Bytes waiting in the send queue, the current block included.
  uint64_t queued_bytes_ = 0;
  std::deque<CDataBuffer*> queue_;
  CDataBuffer* current_ = nullptr;
};
