/*
 * Holds the sending side of one socket: messages wait as blocks and are written piece by piece, so
 * a block may stay half sent until the next call. After a failed send the socket accepts and sends
 * nothing more.
 */
#include "transport/tcp_socket.h"

#include "foundation/log_writer.h"
#include "platform/sockets.h"

CDataBuffer::CDataBuffer(CMessage* message, bool with_header)
    : message_(message),
      start_(with_header ? message->GetRawBuffer() : message->GetData()),
      left_(with_header ? static_cast<size_t>(message->GetLength()) + CRKBuffer::kHeaderSize
                        : static_cast<size_t>(message->GetLength())) {}

CHWLSocket::CHWLSocket(CRKLogWriter* log, uint32_t id, int handle, uint32_t address, uint16_t port, bool log_on_close)
    : log_(log), id_(id), handle_(handle), address_(address), port_(port), log_on_close_(log_on_close) {}

CHWLSocket::~CHWLSocket() {
  if (log_on_close_ && log_)
    log_->Log("socketclose", kLogDebug1, handle_, "Closing and removing socket (%u, Handle = 0x%04X).", id_,
              static_cast<unsigned>(handle_));
  platform::ShutdownAndClose(handle_);
  // The block being sent has already left the queue, so the loop below would miss it.
  delete current_;
  for (CDataBuffer* block : queue_) delete block;
}

bool CHWLSocket::Queue(CMessage* message, bool with_header) {
  size_t length = with_header ? static_cast<size_t>(message->GetLength()) + CRKBuffer::kHeaderSize
                              : static_cast<size_t>(message->GetLength());
  // Only a body sent without its header can have length 0.
  if (length == 0 || !open_) {
    delete message;
    return false;
  }
  queue_.push_back(new CDataBuffer(message, with_header));
  queued_bytes_ += length;
  return true;
}

CHWLSocket::SendResult CHWLSocket::SendSome(size_t max_bytes) {
  if (!open_) return SendResult::kFailed;
  // A finished block stays current until the next call, unless it was the last.
  if (current_ && current_->GetLeft() == 0) {
    delete current_;
    current_ = nullptr;
  }
  if (!current_) {
    if (queue_.empty()) return SendResult::kDone;
    current_ = queue_.front();
    queue_.pop_front();
  }
  // With max_bytes 4096, a block of 10000 bytes takes three calls: 4096, 4096 and 1808. kDone
  // therefore means this piece went out, not the whole queue.
  size_t chunk = current_->GetLeft() < max_bytes ? current_->GetLeft() : max_bytes;
  size_t sent = 0;
  SendResult result = SendResult::kDone;
  while (sent < chunk) {
    long n = platform::Send(handle_, current_->GetNext() + sent, chunk - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      sent_.Add(static_cast<uint64_t>(n));
    } else if (n == 0) {
      result = SendResult::kWouldBlock;
      break;
    } else {
      open_ = false;
      result = SendResult::kFailed;
      break;
    }
  }
  // Also runs after a partial or failed send, so bytes already written are not sent twice.
  current_->Advance(sent);
  queued_bytes_ -= sent;
  if (queued_bytes_ == 0) {
    delete current_;
    current_ = nullptr;
  }
  return result;
}
