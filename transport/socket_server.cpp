#include "transport/socket_server.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "foundation/parameters.h"
#include "foundation/trace.h"
#include "platform/net_address.h"
#include "platform/sockets.h"
#include "platform/thread.h"

namespace {

std::string AddressText(uint32_t address) {
  char text[16];
  platform::FormatIPv4(address, text, sizeof(text));
  return text;
}

// Floor of a / b for b > 0 (a may be negative after a clock change).
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

// ---- watched sets -----------------------------------------------------------

void CHWLSocketServer::CHandleSet::Add(int handle) {
  if (!Contains(handle)) handles_.push_back(handle);
}

void CHWLSocketServer::CHandleSet::Remove(int handle) {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == handle) {
      handles_[i] = handles_.back();
      handles_.pop_back();
      return;
    }
  }
}

bool CHWLSocketServer::CHandleSet::Contains(int handle) const {
  for (int h : handles_)
    if (h == handle) return true;
  return false;
}

// ---- construction -----------------------------------------------------------

CHWLSocketServer::CHWLSocketServer(CBaseMessageQueue* owner, uint16_t destination_service, uint32_t notification_base,
                                   bool send_with_header)
    : CHWLMessageThread(owner, false),
      destination_service_(destination_service),
      notification_base_(notification_base),
      send_with_header_(send_with_header),
      origin_(GetMonotonicNow()) {
  // Without a wake pair the server still works: requests are then seen when
  // a wait times out.
  if (platform::CreateWakePair(&wake_read_, &wake_write_)) read_set_.Add(wake_read_);
  // The owner's queue wakes the loop when it has drained (flow control).
  if (owner) owner->SetDrainListener(this);
}

CHWLSocketServer::~CHWLSocketServer() {
  Stop();
  if (GetOwner()) GetOwner()->ReleaseDrainListener(this);
  sockets_.DeleteAll();
  for (CHWLSocket* socket : pending_) delete socket;
  pending_.clear();
  if (listen_socket_ >= 0) platform::CloseSocket(listen_socket_);
  listen_socket_ = -1;
  platform::CloseSocket(wake_read_);
  platform::CloseSocket(wake_write_);
  wake_read_ = wake_write_ = -1;
}

void CHWLSocketServer::Post(CMessage* message) {
  CHWLMessageThread::Post(message);
  WriteWakeByte();
}

void CHWLSocketServer::WakeUp() { WriteWakeByte(); }

void CHWLSocketServer::WriteWakeByte() {
  if (wake_write_ < 0) return;
  // Its value means nothing; a full pair already wakes the loop.
  const uint8_t byte = 1;
  platform::Send(wake_write_, &byte, 1);
}

void CHWLSocketServer::ReadWakeByte() {
  uint8_t byte;
  platform::Receive(wake_read_, &byte, 1);
}

// ---- thread body ------------------------------------------------------------

void CHWLSocketServer::OnStart() { Log("SLthreadstart", kLogDebug3, 0, "Socket server started"); }

void CHWLSocketServer::OnStop() {
  Log("SLthreadstop", kLogDebug3, 0, "Socket server stopped");
  if (listen_socket_ >= 0) {
    read_set_.Remove(listen_socket_);
    platform::CloseSocket(listen_socket_);
    listen_socket_ = -1;
    listening_port_.store(0, std::memory_order_release);
  }
}

void CHWLSocketServer::OnIdle() {
  CheckPendingConnects();
  if (CheckSockets()) IdleWait(kIdleMilliseconds);
}

void CHWLSocketServer::IdleWait(unsigned ms) {
  // A sleep that a post or a finished pending connect cuts short.
  poll_fds_.clear();
  if (wake_read_ >= 0) poll_fds_.push_back({wake_read_, POLLIN, 0});
  for (CHWLSocket* socket : pending_)
    if (socket->IsConnecting() && socket->GetHandle() >= 0) poll_fds_.push_back({socket->GetHandle(), POLLOUT, 0});
  if (poll_fds_.empty()) {
    platform::SleepMilliseconds(ms);
    return;
  }
  int rc = platform::Poll(poll_fds_.data(), poll_fds_.size(), static_cast<int>(ms));
  if (rc > 0 && wake_read_ >= 0 && (poll_fds_[0].revents & POLLIN)) ReadWakeByte();
}

// ---- requests ---------------------------------------------------------------

CMessage* CHWLSocketServer::HandleMessage(CMessage* message) {
  switch (message->GetId()) {
    case kRequestListen: {
      uint16_t port = 0;
      message->ReadUInt16(port);
      // Without a port this is the wake-up message that Stop queues.
      if (!message->HasFailed()) StartListening(port);
      break;
    }
    case kRequestStopListening: StopListening(); break;
    case kRequestOpen: {
      uint32_t id = 0;
      std::string host;
      uint16_t port = 0;
      message->ReadUInt32(id).ReadString(host).ReadUInt16(port);
      if (message->HasFailed()) {
        LogSdk("CHWLSocketServer: open request 0x%08X with a short body dropped\r\n", message->GetId());
        break;
      }
      uint32_t address = 0;
      if (!platform::ResolveIPv4(host.c_str(), &address)) {
        address = 0;
        Log("SLresolvefailed", kLogWarning, id, "Host %.63s does not resolve (%u)", host.c_str(), id);
      }
      if (!OpenConnection(id, address, port)) OnFailed(id, address, port);
      break;
    }
    case kRequestClose: {
      uint32_t id = 0;
      message->ReadUInt32(id);
      if (!message->HasFailed()) Close(id);
      break;
    }
    case kRequestSend:
      message->SetId(message->GetInnerId());
      SendTo(message->GetConnectionId(), message);
      return nullptr;
    case kRequestStatistics: PostStatistics(); break;
    default: LogNotImplemented(*message); break;
  }
  delete message;
  return nullptr;
}

CMessage* CHWLSocketServer::NewNotification(uint32_t n) const {
  return new CMessage(notification_base_ + n, destination_service_, 0, 0);
}

// ---- opening ----------------------------------------------------------------

bool CHWLSocketServer::OpenConnection(uint32_t id, uint32_t address, uint16_t port) {
  OnTryOpen(id, address, port);
  // 0.0.0.0 is what an unresolved host gives: never a target.
  if (address == 0) return false;
  int handle = platform::CreateTcpSocket();
  if (handle < 0) return false;
  // Set before the connect, so that it bounds the connect's retries too.
  if (unacknowledged_timeout_ms_ && !platform::SetUnacknowledgedTimeout(handle, unacknowledged_timeout_ms_))
    LogSdk("setsockopt(TCP_USER_TIMEOUT) failed for 0x%X [%d]\r\n", static_cast<unsigned>(handle),
           platform::LastSocketError());
  if (!platform::SetNonBlocking(handle) || !platform::StartConnect(handle, address, port)) {
    platform::CloseSocket(handle);
    return false;
  }
  CHWLSocket* socket = new CHWLSocket(this, id, handle, address, port, log_closing_sockets_);
  socket->SetConnecting(true);
  pending_.push_back(socket);
  return true;
}

CHWLSocketServer::ConnectState CHWLSocketServer::CheckConnect(CHWLSocket* socket) {
  struct pollfd p = {socket->GetHandle(), POLLOUT, 0};
  if (platform::Poll(&p, 1, 0) <= 0) return ConnectState::kInProgress;
  int error = platform::GetSocketError(socket->GetHandle());
  if (error == 0 && (p.revents & POLLOUT) && !(p.revents & POLLERR)) {
    socket->SetConnecting(false);
    SetConnectedOptions(socket->GetHandle());
    return ConnectState::kConnected;
  }
  FailPending(socket);
  return ConnectState::kFailed;
}

void CHWLSocketServer::SetConnectedOptions(int handle) {
  unsigned h = static_cast<unsigned>(handle);
  if (!platform::SetKeepAlive(handle, false)) {
    LogSdk("setsockopt(SO_KEEPALIVE) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  } else if (!platform::SetLinger(handle, false, 0)) {
    LogSdk("setsockopt(SO_LINGER) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  } else if (!platform::SetNoDelay(handle, true)) {
    LogSdk("setsockopt(TCP_NODELAY) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  } else if (!platform::SetNonBlocking(handle)) {
    LogSdk("ioctlsocket(FIONBIO) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  }
}

void CHWLSocketServer::FailPending(CHWLSocket* socket) {
  socket->SetConnecting(false);
  socket->SetConnectFailed(true);
  platform::CloseSocket(socket->GetHandle());
  socket->SetHandle(-1);
  socket->SetOpen(false);
  OnFailed(socket->GetId(), socket->GetAddress(), socket->GetPort());
}

void CHWLSocketServer::CheckPendingConnects() {
  if (pending_.empty()) return;
  std::vector<CHWLSocket*> finished;
  std::vector<CHWLSocket*> connected;
  for (CHWLSocket* socket : pending_) {
    if (!socket->IsConnecting())
      finished.push_back(socket);
    else if (CheckConnect(socket) == ConnectState::kConnected)
      connected.push_back(socket);
  }
  auto take = [this](CHWLSocket* socket) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (*it == socket) {
        pending_.erase(it);
        return;
      }
    }
  };
  for (CHWLSocket* socket : finished) {
    take(socket);
    delete socket;
  }
  for (CHWLSocket* socket : connected) {
    // A socket whose id is held by a live socket would look open and never
    // move: it fails, and goes at the next check.
    if (sockets_.Find(socket->GetId())) {
      LogSdk("CHWLSocketServer: connection %u is open already, second socket refused\r\n", socket->GetId());
      FailPending(socket);
      continue;
    }
    take(socket);
    Activate(socket);
    OnOpened(socket->GetId(), socket->GetAddress(), socket->GetPort());
  }
}

void CHWLSocketServer::Activate(CHWLSocket* socket) {
  // Watched for reading, and for writing whenever something waits to go.
  read_set_.Add(socket->GetHandle());
  sockets_.SetAt(socket->GetId(), socket);
}

// ---- listening and accepting ------------------------------------------------

void CHWLSocketServer::StartListening(uint16_t port) {
  if (listen_socket_ >= 0) {
    Log("SLlistenfailed", kLogError, GetListeningPort(), "Already listening on port %d", GetListeningPort());
    return;
  }
  int handle = platform::CreateTcpSocket();
  bool ok = handle >= 0;
  ok = ok && platform::SetReuseAddress(handle, true) && platform::SetLinger(handle, false, 0);
  ok = ok && platform::SetNonBlocking(handle);
  ok = ok && platform::BindAndListen(handle, port, kListenBacklog, listen_loopback_only_);
  if (!ok) {
    int error = platform::LastSocketError();
    platform::CloseSocket(handle);
    Log("SLlistenfailed", kLogError, port, "Failed to start listening (port %d, err %d)", port, error);
    return;
  }
  // Port 0 asks for any free port: the one bound is recorded.
  uint16_t bound = platform::LocalPort(handle);
  listen_socket_ = handle;
  read_set_.Add(handle);
  listening_port_.store(bound, std::memory_order_release);
  Log("SLlistensuccess", kLogInfo, bound, "Starting to listen on port %d", bound);
}

void CHWLSocketServer::StopListening() {
  if (listen_socket_ < 0) return;
  uint16_t port = GetListeningPort();
  Log("SLlistenstopped", kLogInfo, port, "Stopped listening on port %d", port);
  read_set_.Remove(listen_socket_);
  platform::CloseSocket(listen_socket_);
  listen_socket_ = -1;
  listening_port_.store(0, std::memory_order_release);
}

uint32_t CHWLSocketServer::NextAcceptedId() {
  // Never the id of a live socket: it would be replaced and lost.
  uint32_t id = next_accepted_id_++;
  for (size_t tries = 0; sockets_.Find(id) && tries <= sockets_.GetCount(); ++tries) id = next_accepted_id_++;
  return id;
}

void CHWLSocketServer::Accept() {
  uint32_t address = 0;
  uint16_t peer_port = 0;
  int handle = platform::Accept(listen_socket_, &address, &peer_port);
  if (handle < 0) return;
  unsigned h = static_cast<unsigned>(handle);
  if (!platform::SetKeepAlive(handle, false))
    Log("SLAccept", kLogError, 0, "setsockopt(SO_KEEPALIVE) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  if (!platform::SetLinger(handle, true, 1))
    Log("TSAccept", kLogError, 0, "setsockopt(SO_LINGER) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  if (!platform::SetNoDelay(handle, true))
    Log("SLAccept", kLogError, 0, "setsockopt(TCP_NODELAY) failed for 0x%X [%d]\r\n", h, platform::LastSocketError());
  // The loop reads until a read would block: a blocking socket would hold it.
  if (!platform::SetNonBlocking(handle)) {
    std::string peer = AddressText(address);
    Log("SLacceptfailed", kLogError, address, "Connection refused (%s): %s", peer.c_str(),
        "cannot be made non-blocking");
    platform::CloseSocket(handle);
    return;
  }
  ++accepted_count_;
  uint16_t port = GetListeningPort();
  CHWLSocket* socket = new CHWLSocket(this, NextAcceptedId(), handle, address, port, log_closing_sockets_);
  Activate(socket);
  std::string peer = AddressText(address);
  Log("SLaccept", kLogDebug2, address, "Connection accepted (%u, %s)", socket->GetId(), peer.c_str());
  CMessage* n = NewNotification(kNotifyAccepted);
  n->WriteUInt32(socket->GetId()).WriteUInt32(address).WriteUInt16(port);
  PostNotification(n);
}

// ---- the wait round ---------------------------------------------------------

bool CHWLSocketServer::UpdateReadingHeld() {
  CBaseMessageQueue* owner = GetOwner();
  bool held = owner && owner->IsOverHighWater();
  if (held != reading_held_) {
    reading_held_ = held;
    OnReadingHeld(held);
  }
  return held;
}

bool CHWLSocketServer::CheckSockets() {
  if (listen_socket_ < 0 && sockets_.IsEmpty()) {
    CheckTimer();
    return true;
  }
  const bool use_write = send_wanted_;
  const bool held = UpdateReadingHeld();
  // Every handle once: the wake pair and the listening socket are read
  // always; the sockets are read unless reading is held back, and written
  // when something waits to go. A held socket with nothing to send is left
  // out (a hang-up would otherwise wake every wait).
  poll_fds_.clear();
  for (size_t i = 0; i < read_set_.GetCount(); ++i) {
    int handle = read_set_[i];
    bool own = handle == wake_read_ || handle == listen_socket_;
    short events = (own || !held) ? POLLIN : 0;
    if (use_write && !own) events |= POLLOUT;
    if (events) poll_fds_.push_back({handle, events, 0});
  }
  int rc = platform::Poll(poll_fds_.data(), poll_fds_.size(), kWaitMilliseconds);
  if (rc < 0) {
    LogSdk("CHWLSocketServer::CheckSockets(): select error (%d)\r\n", platform::LastSocketError());
    return true;
  }
  CheckTimer();
  if (rc == 0) {
    if (use_write) platform::SleepMilliseconds(1);
    // A socket closed while nothing else happens (by the timer, say: a stalled
    // peer) still goes now; waiting for activity could wait forever.
    RemoveClosedSockets();
    return false;
  }
  // What was ready, as the select sets would have shown it: an error or a
  // hang-up reads as readable (the read then finds it) and as writable.
  int highest = -1;
  for (const struct pollfd& p : poll_fds_) highest = std::max(highest, p.fd);
  revents_.assign(static_cast<size_t>(highest + 1), 0);
  const short kAny = POLLHUP | POLLERR | POLLNVAL;
  for (const struct pollfd& p : poll_fds_) {
    short ready = 0;
    if ((p.events & POLLIN) && (p.revents & (POLLIN | kAny))) ready |= POLLIN;
    if ((p.events & POLLOUT) && (p.revents & (POLLOUT | kAny))) ready |= POLLOUT;
    revents_[static_cast<size_t>(p.fd)] = ready;
  }
  if (listen_socket_ >= 0 && (Revents(listen_socket_) & POLLIN)) Accept();
  if (wake_read_ >= 0 && (Revents(wake_read_) & POLLIN)) ReadWakeByte();
  if (use_write) send_wanted_ = false;
  for (auto it = sockets_.begin(); it != sockets_.end(); ++it) {
    CHWLSocket* socket = it->second;
    short ready = Revents(socket->GetHandle());
    if (ready & POLLIN) Receive(socket);
    if (socket->GetQueuedBytes() > 0 && use_write) {
      if (ready & POLLOUT) Send(socket);
      if (socket->GetQueuedBytes() > 0) send_wanted_ = true;
    }
  }
  RemoveClosedSockets();
  return false;
}

void CHWLSocketServer::RemoveClosedSockets() {
  std::vector<CHWLSocket*> closed;
  for (auto it = sockets_.begin(); it != sockets_.end(); ++it)
    if (!it->second->IsOpen()) closed.push_back(it->second);
  for (CHWLSocket* socket : closed) {
    OnClosed(socket->GetId());
    RemoveSocket(socket);
  }
}

void CHWLSocketServer::Receive(CHWLSocket* socket) {
  if (socket->GetHandle() < 0 || !socket->IsOpen()) return;
  uint8_t* bytes = read_buffer_.data();
  // The socket is non-blocking: a read that would block is the end of what
  // is there, as a zero-timeout readability test would say.
  for (;;) {
    // The owner's queue may have passed its high water with the last read:
    // the rest waits in the socket (and TCP holds the peer back).
    if (UpdateReadingHeld()) return;
    long n = platform::Receive(socket->GetHandle(), bytes, kReadSize);
    if (n > 0) {
      socket->Received().Add(static_cast<uint64_t>(n));
      OnData(socket->GetId(), bytes, static_cast<size_t>(n));
      // Closed by the handler: nothing more is read for it.
      if (!socket->IsOpen()) return;
      continue;
    }
    if (n < 0 && platform::IsWouldBlock(platform::LastSocketError())) return;
    // 0: the peer closed; any other error ends the connection too.
    socket->SetOpen(false);
    return;
  }
}

void CHWLSocketServer::Send(CHWLSocket* socket) {
  if (!socket->IsOpen()) return;
  socket->SendSome(kSendSize);
}

void CHWLSocketServer::RemoveSocket(CHWLSocket* socket) {
  read_set_.Remove(socket->GetHandle());
  sockets_.Remove(socket->GetId());
  delete socket;
  RecomputeSendWanted();
}

void CHWLSocketServer::RecomputeSendWanted() {
  send_wanted_ = false;
  for (auto it = sockets_.begin(); it != sockets_.end(); ++it)
    if (it->second->GetQueuedBytes() > 0) send_wanted_ = true;
}

// ---- sending and closing ----------------------------------------------------

void CHWLSocketServer::SendTo(uint32_t id, CMessage* message) {
  if (!message) return;
  CHWLSocket* socket = sockets_.Find(id);
  if (!socket) {
    delete message;
    return;
  }
  send_wanted_ = true;
  socket->Queue(message, send_with_header_);
}

bool CHWLSocketServer::Close(uint32_t id) {
  CHWLSocket* socket = sockets_.Find(id);
  if (!socket) return CancelOpening(id);
  socket->SetOpen(false);
  return true;
}

bool CHWLSocketServer::CancelOpening(uint32_t id) {
  for (CHWLSocket* socket : pending_) {
    if (socket->GetId() != id || !socket->IsConnecting()) continue;
    // A connect still in progress ends here, reported as a close: whoever
    // asked for the close must not see the connection open later.
    socket->SetConnecting(false);
    platform::CloseSocket(socket->GetHandle());
    socket->SetHandle(-1);
    socket->SetOpen(false);
    OnClosed(id);
    return true;
  }
  return false;
}

// ---- timer ------------------------------------------------------------------

void CHWLSocketServer::RestartTimer() {
  origin_ = GetMonotonicNow();
  last_timer_ = 0;
  next_deadline_ = 0;
}

void CHWLSocketServer::CheckTimer() {
  int64_t now = GetMonotonicNow();
  if (now < last_timer_) {
    char last_text[24], now_text[24];
    snprintf(last_text, sizeof(last_text), "%" PRId64, last_timer_);
    snprintf(now_text, sizeof(now_text), "%" PRId64, now);
    Log("SLtimer", kLogWarning, 0, "Unexpected jump of tick-count, Last-tick-count: %s, Tick-count: %s", last_text,
        now_text);
    origin_ = now;
  } else if (now < next_deadline_) {
    return;
  }
  // The next whole second from the origin: late rounds do not make it drift.
  next_deadline_ = origin_ + (FloorDiv(now - origin_, kTimerPeriod) + 1) * kTimerPeriod;
  OnTimer(static_cast<uint64_t>(now));
  for (auto it = sockets_.begin(); it != sockets_.end(); ++it) {
    it->second->Sent().Sample(now);
    it->second->Received().Sample(now);
  }
  last_timer_ = now;
}

// ---- statistics -------------------------------------------------------------

void CHWLSocketServer::FillStatistics(const CHWLSocket& socket, CParameters& set) const {
  std::string address = AddressText(socket.GetAddress());
  set.SetFormatted("connectionid", "%u", socket.GetId());
  set.SetFormatted("socketfd", "0x%04X", static_cast<unsigned>(socket.GetHandle()));
  set.SetString("remoteip", address.c_str());
  set.SetFormatted("port", "%d", socket.GetPort());
  set.SetFormatted("queuedbytes", "%" PRIu64, socket.GetQueuedBytes());
  set.SetFormatted("recv_total", "%" PRIu64, socket.Received().GetTotal());
  set.SetFormatted("recv_baudrate", "%d", socket.Received().GetRate());
  set.SetFormatted("sent_total", "%" PRIu64, socket.Sent().GetTotal());
  set.SetFormatted("sent_baudrate", "%d", socket.Sent().GetRate());
}

void CHWLSocketServer::PostStatistics() {
  CMessage* n = NewNotification(kNotifyStatistics);
  n->WriteUInt16(GetListeningPort()).WriteUInt32(sockets_.GetCount());
  for (auto it = sockets_.begin(); it != sockets_.end(); ++it) {
    CParameters set("", CParameters::kAllFields);
    FillStatistics(*it->second, set);
    set.WriteBinary(*n);
  }
  PostNotification(n);
}

// ---- default event operations -----------------------------------------------

void CHWLSocketServer::OnTryOpen(uint32_t id, uint32_t address, uint16_t port) {
  std::string text = AddressText(address);
  Log("SLtryopen", kLogDebug1, id, "Try open connection (%u, %s:%u)", id, text.c_str(), port);
}

void CHWLSocketServer::OnOpened(uint32_t id, uint32_t address, uint16_t port) {
  std::string text = AddressText(address);
  Log("SLopened", kLogDebug1, id, "Connection opened (%u, %s:%d)", id, text.c_str(), port);
  CMessage* n = NewNotification(kNotifyOpened);
  n->WriteUInt32(id).WriteUInt32(address).WriteUInt16(port);
  PostNotification(n);
}

void CHWLSocketServer::OnFailed(uint32_t id, uint32_t address, uint16_t port) {
  std::string text = AddressText(address);
  Log("SLfailed", kLogDebug1, id, "Connection failed (%u, %s:%d)", id, text.c_str(), port);
  CMessage* n = NewNotification(kNotifyFailed);
  n->WriteUInt32(id).WriteUInt32(address).WriteUInt16(port);
  PostNotification(n);
}

void CHWLSocketServer::OnClosed(uint32_t id) {
  Log("SLclosed", kLogDebug2, id, "Connection closed (%u)", id);
  CMessage* n = NewNotification(kNotifyClosed);
  n->WriteUInt32(id);
  PostNotification(n);
}

void CHWLSocketServer::OnData(uint32_t id, const uint8_t* bytes, size_t count) {
  CMessage* n = NewNotification(kNotifyData);
  n->WriteUInt32(id).WriteUInt32(static_cast<uint32_t>(count)).WriteBytes(bytes, count);
  PostNotification(n);
}

void CHWLSocketServer::OnTimer(uint64_t now) {
  CMessage* n = NewNotification(kNotifyTimer);
  n->WriteUInt64(now);
  PostNotification(n);
}
