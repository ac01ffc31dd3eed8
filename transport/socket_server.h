// CHWLSocketServer: a non-blocking message thread that owns TCP sockets and
// drives them with one wait loop (poll in place of select, 200 ms per wait;
// poll has no fixed limit of watched handles, so neither has the server:
// only the process's descriptor limit bounds it). It opens outgoing connections
// without blocking, listens and accepts, keeps a send queue per socket and
// writes it out as the socket takes data (at most 5808 bytes per socket per
// round), reads readable sockets dry in reads of up to 64 KiB, and keeps a
// one-second timer aligned to whole seconds from its origin.
//
// Requests arrive as messages on its own queue (ids below; bodies in the
// buffer's encoding), posted by a socket layer on another thread; every post
// also writes one byte into a wake pair that the loop watches, so a request
// is seen at once. The event operations (OnTryOpen ... OnTimer) post
// notifications (notification base + n) to the owner by default; a derived
// server (the stream-service thread) replaces them and handles request ids
// of its own before handing the rest to HandleMessage here.
//
// A host that does not resolve, an address of 0.0.0.0 and a connection id
// that is already in use all fail the opening with the failure event;
// nothing connects to 0.0.0.0.
//
// Flow control: while the owner's queue is over its high water (see
// message_queue.h) the server reads none of its sockets, so that TCP holds
// the peers back and nothing piles up in memory; sending, accepting,
// requests and the timer go on. The owner's queue tells the server (through
// the wake pair) when it has drained below its low mark, and reading goes on
// where it stopped. Nothing is dropped. OnReadingHeld reports each change.
//
// Threads: construction, Start, Stop and destruction on the owner's thread;
// Post from any thread; everything else on the server's own thread (tests
// drive the loop's steps directly on a server that was not started).
#pragma once

#include <poll.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/object_map.h"
#include "transport/message_thread.h"
#include "transport/tcp_socket.h"

class CParameters;

class CHWLSocketServer : public CHWLMessageThread, public CQueueDrainListener {
 public:
  // Requests on the server's queue.
  enum : uint32_t {
    kRequestListen = 0,
    kRequestStopListening = 1,
    kRequestOpen = 3,
    kRequestClose = 5,
    kRequestSend = 6,
    kRequestStatistics = 8,
  };
  // Notifications to the owner: notification base + n.
  enum : uint32_t {
    kNotifyAccepted = 2,
    kNotifyOpened = 3,
    kNotifyFailed = 4,
    kNotifyClosed = 5,
    kNotifyData = 6,
    kNotifyTimer = 7,
    kNotifyStatistics = 8,
  };
  static constexpr int kWaitMilliseconds = 200;
  static constexpr unsigned kIdleMilliseconds = 100;
  // One read: large enough that a fast stream costs few calls (a read is
  // one system call, and the stream's throughput is bounded by them).
  static constexpr size_t kReadSize = 65536;
  static constexpr size_t kSendSize = 5808;
  static constexpr int64_t kTimerPeriod = 1000000;
  static constexpr int kListenBacklog = 10;

  CHWLSocketServer(CBaseMessageQueue* owner, uint16_t destination_service, uint32_t notification_base,
                   bool send_with_header);
  // Stops the thread, then deletes every socket and closes the handles.
  ~CHWLSocketServer() override;

  // The owner's queue has drained below its low mark: reading may go on
  // (any thread; wakes the loop).
  void OnQueueDrained() override { WriteWakeByte(); }

  // Queues as a message thread does, then writes one wake byte.
  void Post(CMessage* message) override;

  // Starts a non-blocking connect (after OnTryOpen); true when started. A
  // false result has not called OnFailed: the caller handles it.
  bool OpenConnection(uint32_t id, uint32_t address, uint16_t port);
  // Queues a message on an open socket of the map; otherwise deletes it.
  void SendTo(uint32_t id, CMessage* message);
  // Marks the socket to be closed at the end of the next round; false when
  // there is none. Its queued bytes are not sent. A socket still connecting
  // is cancelled (CancelOpening).
  bool Close(uint32_t id);
  // Ends a connect in progress at once and reports it as closed (OnClosed);
  // false when no socket of that id is connecting.
  bool CancelOpening(uint32_t id);

  // The listening port (0 when not listening); any thread may ask.
  uint16_t GetListeningPort() const { return listening_port_.load(std::memory_order_acquire); }
  // Listen on 127.0.0.1 only instead of all local addresses (tests).
  void SetListenLoopbackOnly(bool on) { listen_loopback_only_ = on; }
  void SetLogClosingSockets(bool on) { log_closing_sockets_ = on; }
  // Outgoing sockets made from now on end when their sent data stays
  // unacknowledged this long (a dead peer); 0: the system's limits only.
  void SetUnacknowledgedTimeout(unsigned milliseconds) { unacknowledged_timeout_ms_ = milliseconds; }
  uint16_t GetDestinationService() const { return destination_service_; }
  uint32_t GetNotificationBase() const { return notification_base_; }
  bool IsSendWithHeader() const { return send_with_header_; }

 protected:
  void OnStart() override;
  void OnStop() override;
  void OnIdle() override;
  CMessage* HandleMessage(CMessage* message) override;
  void WakeUp() override;

  // Event operations, on the server's thread.
  virtual void OnTryOpen(uint32_t id, uint32_t address, uint16_t port);
  virtual void OnOpened(uint32_t id, uint32_t address, uint16_t port);
  virtual void OnFailed(uint32_t id, uint32_t address, uint16_t port);
  virtual void OnClosed(uint32_t id);
  virtual void OnData(uint32_t id, const uint8_t* bytes, size_t count);
  virtual void OnTimer(uint64_t now);
  // Reading of all sockets is held back (true) or goes on again (false).
  virtual void OnReadingHeld(bool) {}

  // Whether the owner's queue asks the server to hold the reading back.
  bool IsReadingHeld() const { return reading_held_; }

  // The loop's steps. CheckSockets runs one wait round and returns true when
  // the caller should idle (nothing to wait on, or the wait failed).
  void CheckPendingConnects();
  bool CheckSockets();
  void CheckTimer();
  // The timer starts again from now: origin now, next check fires at once.
  void RestartTimer();

  // Request handlers.
  void StartListening(uint16_t port);
  void StopListening();
  void PostStatistics();

  // A notification to the owner (base + n, the configured destination
  // service, address 0), empty; the caller writes the body.
  CMessage* NewNotification(uint32_t n) const;
  void PostNotification(CMessage* message) { PostToOwner(message); }

  bool IsSendWanted() const { return send_wanted_; }
  // The statistics set of one socket.
  void FillStatistics(const CHWLSocket& socket, CParameters& set) const;

 private:
  friend class CHWLSocketServerTestPeer;  // socket_server_test_peer.h
  // A watched set of handles, without a fixed limit.
  class CHandleSet {
   public:
    void Add(int handle);
    void Remove(int handle);
    bool Contains(int handle) const;
    size_t GetCount() const { return handles_.size(); }
    int operator[](size_t i) const { return handles_[i]; }

   private:
    std::vector<int> handles_;
  };

  enum class ConnectState { kInProgress, kConnected, kFailed };
  ConnectState CheckConnect(CHWLSocket* socket);
  void SetConnectedOptions(int handle);
  // Fails a pending socket: handle closed, not open, OnFailed.
  void FailPending(CHWLSocket* socket);
  void Activate(CHWLSocket* socket);
  // Follows the owner's queue: true while reading is to be held back.
  bool UpdateReadingHeld();
  // What poll reported for a handle in this round (0 when not polled).
  short Revents(int handle) const {
    return handle >= 0 && static_cast<size_t>(handle) < revents_.size() ? revents_[handle] : 0;
  }
  void Accept();
  void Receive(CHWLSocket* socket);
  void Send(CHWLSocket* socket);
  void RemoveSocket(CHWLSocket* socket);
  // OnClosed for every socket that is no longer open, then it goes.
  void RemoveClosedSockets();
  void RecomputeSendWanted();
  void ReadWakeByte();
  void WriteWakeByte();
  // Waits at most ms for a post or a pending connect to finish.
  void IdleWait(unsigned ms);
  uint32_t NextAcceptedId();

  const uint16_t destination_service_;
  const uint32_t notification_base_;
  const bool send_with_header_;
  uint32_t next_accepted_id_ = 0;
  uint32_t accepted_count_ = 0;
  int64_t last_timer_ = 0;
  int64_t next_deadline_ = 0;
  int64_t origin_;
  // The wake pair, the listening socket and every open socket.
  CHandleSet read_set_;
  bool send_wanted_ = false;
  bool log_closing_sockets_ = true;
  bool listen_loopback_only_ = false;
  unsigned unacknowledged_timeout_ms_ = 0;
  int wake_read_ = -1;
  int wake_write_ = -1;
  int listen_socket_ = -1;
  std::atomic<uint16_t> listening_port_{0};
  std::vector<CHWLSocket*> pending_;
  CObjectMap<uint32_t, CHWLSocket> sockets_;
  // Reused poll array of the wait round, and its results by handle.
  std::vector<struct pollfd> poll_fds_;
  std::vector<short> revents_;
  // The bytes of one read, kept for the thread's life.
  std::vector<uint8_t> read_buffer_ = std::vector<uint8_t>(kReadSize);
  bool reading_held_ = false;
};
