// CKestroClientSDK: the library instance behind a qbx_sdk_t handle. It owns
// the message queue through which the library's threads hand notifications to
// the application's thread, the stream layer (and with it the stream-service
// thread that runs every connection of this instance), the discovery layer
// (and with it the discovery thread), the client handles created on it and
// the list of appliances found on the network or verified. Each notification
// is handled inside the pump (ProcessMessageQueue), which is where every
// callback into the application runs; notifications for a connection go to
// the client of that connection.
//
// Threads: Post is called from any thread (the library's own threads post
// their notifications); everything else runs on the application's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/object_map.h"
#include "foundation/object_vector.h"
#include "kestro_sdk_library.h"
#include "sdk/appliance_client.h"
#include "sdk/available_appliance.h"
#include "transport/mdns_layer.h"
#include "transport/message_queue.h"
#include "transport/stream_layer.h"

class CKestroClientSDK : public CHWLMessageQueue, public CPFUStreamLayer, public CMDNSLayer {
 public:
  static constexpr size_t kNameSize = 64;
  // A thread's log item (body: the item's binary form, id first).
  static constexpr uint32_t kMessageLogItem = 11;
  // Notification bases of the instance's threads.
  static constexpr uint32_t kStreamBase = 256;
  static constexpr uint32_t kDiscoveryBase = 512;
  // The two service types that appliances announce, in this domain.
  static constexpr const char* kServiceTypes[2] = {"_kestro_pfu._tcp.", "_kestro-pfu._tcp."};
  static constexpr const char* kServiceDomain = "local.";
  // Flow control of the queue: above the high mark of bytes held in memory
  // the stream-service thread stops reading its sockets (TCP then holds the
  // appliances back); below the low mark it reads again. The marks keep the
  // queue of a slow application to about 16 MiB whatever the appliances
  // send, while the 8 MiB between them keep the application busy (it never
  // waits for the network after a pause) and pauses rare.
  static constexpr uint64_t kQueueHighWaterBytes = 16u << 20;
  static constexpr uint64_t kQueueLowWaterBytes = 8u << 20;

  CKestroClientSDK(const char* name, void* context);
  // Stops and frees everything: the discovery thread, the clients, the
  // appliances, then the stream-service thread with every connection, then
  // the queue (messages still in it unhandled).
  ~CKestroClientSDK() override;

  // Starts the instance's threads and browses both service types; called
  // once, right after construction (so that no thread reaches a half-built
  // instance).
  bool Start();

  // The queue's post, then the wake-up callback on the posting thread, after
  // the queue lock has been released.
  void Post(CMessage* message) override;

  // The pump: waits (with wait set) for the first message until timeout
  // microseconds have passed, then drains the queue without waiting.
  void ProcessMessageQueue(bool wait, int64_t timeout);

  // Handles one notification and deletes it (except an appliance message,
  // which goes on to its client).
  virtual void HandleMessage(CMessage* message);
  // Message 11: writes the item's message text as a trace line.
  void LogItem(CMessage* message);

  // Inside a notification: the pump runs, or a callback of one of its
  // handles does (also one an exported function set off outside the pump:
  // a replay, a reset, a commit).
  bool IsBusy() const { return busy_ || notifying_ > 0; }
  // The handles bracket each call of an application callback with these.
  void EnterNotification() { ++notifying_; }
  void LeaveNotification() { --notifying_; }
  void* GetContext() const { return context_; }

  void SetMessageQueueCallback(qbx_notify_messagequeue_t callback) {
    wakeup_callback_.store(callback, std::memory_order_release);
  }
  qbx_notify_messagequeue_t GetMessageQueueCallback() const { return wakeup_callback_.load(std::memory_order_acquire); }
  void SetApplianceCallback(qbx_notify_appliance_t callback) { appliance_callback_ = callback; }
  void SetVerifyCallback(qbx_notify_verify_appliance_t callback) { verify_callback_ = callback; }

  // The appliance list, in ascending key order. The walk's cursor is the
  // appliance last returned by GetFirstAppliance or GetNextAppliance; when
  // that appliance is lost the walk ends (GetNextAppliance gives nullptr
  // until the next GetFirstAppliance). FindAppliance leaves it alone.
  const qbx_appliance_t* GetFirstAppliance();
  const qbx_appliance_t* GetNextAppliance();
  const qbx_appliance_t* FindAppliance(int64_t key) const;
  uint32_t GetApplianceCount() const { return appliances_.GetCount(); }
  // False for nullptr; else the stream layer's verify of the host.
  bool VerifyAppliance(const char* host);

  // Client handles: the instance owns them, in creation order.
  void AddClient(CApplianceClient* client);
  // Removes and deletes a client of this instance; false (and nothing read
  // through the pointer) for a pointer that is not one of its clients. A
  // connection of the client that is still being made, and that no other
  // client shares, is cancelled: nothing logs in for a freed handle.
  bool RemoveClient(CApplianceClient* client);
  // Connects the host for the client: the connection id, or kNoConnection
  // (with the Connect line and a refusal line) when another client handle
  // has that host open. A connection of the host that no live client holds
  // (its handle was freed) is ended first, and the client gets a connection
  // of its own; the client's own connection under way is kept.
  uint32_t ConnectClient(CApplianceClient* client, const char* host, const char* user, const char* password);
  bool HasClient(const CApplianceClient* client) const;
  // The client whose address is the handle, compared as an address only;
  // nullptr when none is.
  CApplianceClient* FindClientByHandle(const void* handle) const;
  // The client of a connection id: the last one in creation order when
  // several share it; nullptr when none.
  CApplianceClient* FindClient(uint32_t connection_id);
  uint32_t GetClientCount() const { return clients_.GetCount(); }
  // Whether a client other than the given one has the connection id.
  bool IsConnectionHeldByOther(uint32_t connection_id, const CApplianceClient* client) const;

  // Number of clock synchronisations accepted so far by this instance.
  uint32_t GetClockSyncCount() const { return clock_sync_count_; }

 protected:
  // The stream layer's notifications, forwarded to the connection's client.
  void OnLoginInfo(uint32_t connection_id, const uint8_t* record) override;
  void OnConnectionState(uint32_t connection_id, uint32_t state) override;
  void OnClockSync(uint32_t connection_id, bool synchronised, int64_t offset, uint32_t source,
                   int64_t round_trip) override;
  void OnLeapSeconds(uint32_t connection_id, int64_t when, int64_t before, int64_t after) override;
  void OnApplianceInfo(uint32_t connection_id, const uint8_t* record) override;
  void OnApplianceMessage(uint32_t connection_id, CMessage* message) override;
  void OnVerifyResult(const char* host, const uint8_t* record) override;
  // The discovery layer's notifications: the appliance list and callbacks.
  void OnServiceFound(const CAvailableService& service) override;
  void OnServiceLost(const CAvailableService& service) override;

 private:
  friend class CKestroClientSDKTestPeer;  // kestro_client_sdk_test_peer.h
  char name_[kNameSize];
  void* context_;
  // Set while the pump handles messages: every notification runs with it.
  bool busy_ = false;
  // Callbacks of the instance's handles in progress.
  int32_t notifying_ = 0;
  CApplianceClient* cached_client_ = nullptr;
  uint32_t clock_sync_count_ = 0;
  // Read by the posting threads while the application may set it.
  std::atomic<qbx_notify_messagequeue_t> wakeup_callback_{nullptr};
  qbx_notify_appliance_t appliance_callback_ = nullptr;
  qbx_notify_verify_appliance_t verify_callback_ = nullptr;
  CObjectVector<CApplianceClient> clients_;
  // Connection id to client: a cache over the vector, owning nothing.
  CObjectMap<uint32_t, CApplianceClient> client_map_;
  // Appliance key to appliance, with the walk's cursor; owns the objects.
  CObjectMap<int64_t, CSDKAvailableAppliance> appliances_;
};
