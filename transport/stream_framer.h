// CPFUStreamFramer: the receiving half of the stream protocol's framing. It
// cuts the byte stream of one connection into messages (a 48-byte header,
// then as many body bytes as the header states), inflates compressed bodies
// and hands each complete message to Dispatch, in stream order. It touches no
// socket, so tests and fuzzers feed it bytes directly; the stream client
// derives from it and dispatches by service.
//
// A body length or a declared inflated length above CRKBuffer's cap is
// refused before anything is allocated for it: OnData fails and the
// connection is to be closed.
//
// Runs on the thread that owns the connection (the stream-service thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/message.h"

class CPFUStreamFramer {
 public:
  CPFUStreamFramer() = default;
  virtual ~CPFUStreamFramer();
  CPFUStreamFramer(const CPFUStreamFramer&) = delete;
  CPFUStreamFramer& operator=(const CPFUStreamFramer&) = delete;

  // Feeds the bytes of one socket read. False when the connection must be
  // aborted (a body that cannot be held or inflated); true otherwise.
  bool OnData(const uint8_t* bytes, size_t count);

  // Drops a partly assembled message (the connection closed or restarts).
  void ResetFraming();

 protected:
  // Takes over a complete message; the framer no longer holds it.
  virtual void Dispatch(CMessage* message) = 0;

 private:
  // Each copies what it can into the header or the current message and returns the number
  // of bytes it consumed, or -1 on failure.
  long ReadHeader(const uint8_t* bytes, size_t count);
  long ReadPayload(const uint8_t* bytes, size_t count);
  // Copies what is still missing of the current part (header or body).
  size_t CopyMissing(uint8_t* part, const uint8_t* bytes, size_t count);
  // Hands the complete current message on (inflating it first when asked).
  bool Complete(bool inflate);

  // The header is gathered apart, so that the message is made once its
  // body's size is known: one block of that size.
  uint8_t header_[CRKBuffer::kHeaderSize] = {};
  CMessage* current_ = nullptr;
  // The connection's inflater, kept from body to body.
  CInflater inflater_;
  bool reading_header_ = true;
  size_t write_position_ = 0;
  size_t missing_ = CRKBuffer::kHeaderSize;
};
