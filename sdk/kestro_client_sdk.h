// CKestroClientSDK: the library instance behind a qbx_sdk_t handle. It owns
// the message queue through which the library's threads hand notifications to
// the application's thread, and handles each of them inside the pump
// (ProcessMessageQueue), which is where every callback into the application
// runs.
//
// Threads: Post is called from any thread (the library's own threads post
// their notifications); everything else runs on the application's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/include/kestro_sdk_types.h"
#include "transport/message_queue.h"

class CKestroClientSDK : public CHWLMessageQueue {
 public:
  static constexpr size_t kNameSize = 64;
  // A thread's log item (body: the item's binary form, id first).
  static constexpr uint32_t kMessageLogItem = 11;

  CKestroClientSDK(const char* name, void* context);
  ~CKestroClientSDK() override;

  // The queue's post, then the wake-up callback on the posting thread, after
  // the queue lock has been released.
  void Post(CMessage* message) override;

  // The pump: waits (with wait set) for the first message until timeout
  // microseconds have passed, then drains the queue without waiting.
  void ProcessMessageQueue(bool wait, int64_t timeout);

  // Handles one notification and deletes it.
  virtual void HandleMessage(CMessage* message);
  // Message 11: writes the item's message text as a trace line.
  void LogItem(CMessage* message);

  bool IsBusy() const { return busy_; }
  const char* GetApplicationName() const { return name_; }
  void* GetContext() const { return context_; }

  void SetMessageQueueCallback(qbx_notify_messagequeue_t callback) {
    wakeup_callback_.store(callback, std::memory_order_release);
  }
  qbx_notify_messagequeue_t GetMessageQueueCallback() const { return wakeup_callback_.load(std::memory_order_acquire); }

 private:
  char name_[kNameSize];
  void* context_;
  // Set while the pump handles messages: every notification runs with it.
  bool busy_ = false;
  // Read by the posting threads while the application may set it.
  std::atomic<qbx_notify_messagequeue_t> wakeup_callback_{nullptr};
};
