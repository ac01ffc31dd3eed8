/*
 * Cuts a connection's byte stream into messages with a two-step state machine that gives the same
 * result however the input is split. OnData loops, and ReadHeader or ReadPayload takes bytes
 * through CopyMissing until missing_ reaches zero. Complete then readies the framer for the next
 * header and dispatches. Between calls, current_ is set only while a body is still incomplete.
 */
#include "transport/stream_framer.h"

#include <cstring>
#include <new>

#include "foundation/trace.h"

CPFUStreamFramer::~CPFUStreamFramer() { delete current_; }

void CPFUStreamFramer::ResetFraming() {
  delete current_;
  current_ = nullptr;
  reading_header_ = true;
  write_position_ = 0;
  missing_ = CRKBuffer::kHeaderSize;
}

bool CPFUStreamFramer::OnData(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    long used = reading_header_ ? ReadHeader(bytes, count) : ReadPayload(bytes, count);
    if (used < 0) return false;
    bytes += used;
    count -= static_cast<size_t>(used);
  }
  return true;
}

// Bytes beyond the current part are left to the caller: with 47 header bytes held and 10 offered,
// one is copied, missing_ becomes 0 and OnData passes the other 9 to the next step.
size_t CPFUStreamFramer::CopyMissing(uint8_t* part, const uint8_t* bytes, size_t count) {
  size_t n = count < missing_ ? count : missing_;
  memcpy(part + write_position_, bytes, n);
  write_position_ += n;
  missing_ -= n;
  return n;
}

long CPFUStreamFramer::ReadHeader(const uint8_t* bytes, size_t count) {
  size_t n = CopyMissing(header_, bytes, count);
  if (missing_ > 0) return static_cast<long>(n);
  uint32_t length;
  memcpy(&length, header_ + CRKBuffer::kOffsetLength, sizeof(length));
  if (length > CRKBuffer::kMaxDeclaredLength) {
    // Nothing is allocated for an absurd length from the network.
    LogSdk("[SDK] Frame body of %u bytes refused (more than %u).\n", length, CRKBuffer::kMaxDeclaredLength);
    ResetFraming();
    return -1;
  }
  // Allocated at its size: an empty frame costs about its header.
  try {
    current_ = new CMessage(header_);
  } catch (const std::bad_alloc&) {
    LogSdk("[SDK] No memory for a frame body of %u bytes.\n", length);
    ResetFraming();
    return -1;
  }
  // Set before Complete can run, because for an empty body Complete puts all three fields back to
  // expect a header.
  reading_header_ = false;
  write_position_ = 0;
  missing_ = length;
  // An empty body is complete with its header, and is never inflated.
  if (length == 0 && !Complete(false)) return -1;
  return static_cast<long>(n);
}

long CPFUStreamFramer::ReadPayload(const uint8_t* bytes, size_t count) {
  size_t n = CopyMissing(current_->GetData(), bytes, count);
  if (missing_ > 0) return static_cast<long>(n);
  if (!Complete(current_->IsCompressed())) return -1;
  return static_cast<long>(n);
}

bool CPFUStreamFramer::Complete(bool inflate) {
  // Cleared before Dispatch takes the message over, so that a later ResetFraming or the destructor
  // cannot delete it a second time.
  CMessage* message = current_;
  current_ = nullptr;
  // The next frame's header comes next.
  reading_header_ = true;
  write_position_ = 0;
  missing_ = CRKBuffer::kHeaderSize;
  // A compressed body starts with its inflated size, which is held against the cap before
  // Decompress runs.
  if (inflate && message->GetLength() >= 4) {
    uint32_t declared;
    memcpy(&declared, message->GetData(), 4);
    if (declared > CRKBuffer::kMaxDeclaredLength) {
      LogSdk("[SDK] Compressed body of %u bytes refused (more than %u).\n", declared, CRKBuffer::kMaxDeclaredLength);
      delete message;
      return false;
    }
  }
  if (inflate && !message->Decompress(&inflater_)) {
    delete message;
    return false;
  }
  message->Rewind();
  Dispatch(message);
  return true;
}
