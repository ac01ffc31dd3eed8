// A list the decoder manager sends only when asked (hit groups, transponder
// activities): every request sends, the newest list replaces the kept one
// and is reported as all data; nothing is reported when it is cleared.
//
// Ownership: the list owns its records. Application thread only; no locks.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_queue.h"

template <typename T>
class CRequestedList {
 public:
  using Report = void (CDMEventDataObserver::*)(uint32_t kind, uint32_t request_id, CObjectVector<T>& list);

  CRequestedList(CDMEventDataObserver* owner, uint32_t message_id, Report report)
      : owner_(owner), message_id_(message_id), report_(report) {}
  virtual ~CRequestedList() { Clear(); }
  CRequestedList(const CRequestedList&) = delete;
  CRequestedList& operator=(const CRequestedList&) = delete;

  void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) {
    sender_ = sender;
    manager_ = manager;
    address_ = address;
  }
  // u32 setup id, i64 from, i64 to, u32 all ones, u8 1, u32 value. Every
  // call sends (nothing without a sender).
  void Request(uint32_t system_setup_id, int64_t from, int64_t to, uint32_t value, uint32_t request_id,
               uint32_t event_data_id) {
    if (!sender_) return;
    CMessage* message = new CMessage(message_id_, manager_, address_, kDecoderManagerVersion);
    message->SetRequestId(request_id);
    message->SetContainerId(event_data_id);
    message->WriteUInt32(system_setup_id).WriteInt64(from).WriteInt64(to).WriteUInt32(0xFFFFFFFFu).WriteUInt8(1);
    message->WriteUInt32(value);
    sender_->Post(message);
  }
  // Deletes the kept records; nothing is reported.
  void Clear() { list_.DeleteAll(); }

  T* GetHead() { return list_.GetHead(); }
  T* GetNext() { return list_.GetNext(); }
  uint32_t GetCount() const { return list_.GetCount(); }

 protected:
  // The received list replaces the kept one, then kind 0. The report works
  // on its own copy of the list: an owner that clears the list from inside
  // frees the records then, and nothing twice.
  void Replace(CObjectVector<T>& received, uint32_t request_id) {
    Clear();
    list_ = received;
    CObjectVector<T> reported(list_);
    if (owner_) (owner_->*report_)(kChangeAllData, request_id, reported);
  }
  // Hands a list on without keeping it.
  void HandOn(uint32_t kind, uint32_t request_id, CObjectVector<T>& list) {
    if (owner_) (owner_->*report_)(kind, request_id, list);
  }

 private:
  CDMEventDataObserver* owner_;
  uint32_t message_id_;
  Report report_;
  CBaseMessageQueue* sender_ = nullptr;
  uint16_t manager_ = 0;
  uint32_t address_ = 0xFFFFFFFFu;
  CObjectVector<T> list_;
};
