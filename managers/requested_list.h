// CRequestedList<T, TObserver>: a list a manager sends only when asked (the
// decoder manager's hit groups and transponder activities): every request
// sends, the newest list replaces the kept one and is reported as all data;
// nothing is reported when it is cleared. The message id, the manager's
// protocol version and the observer operation of the kind are given at
// construction.
//
// Ownership: the list owns its records. Application thread only; no locks.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/observer.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_queue.h"

template <typename T, typename TObserver>
class CRequestedList {
 public:
  using Report = void (TObserver::*)(uint32_t kind, uint32_t request_id, CObjectVector<T>& list);

  CRequestedList(CReportTarget<TObserver> target, uint32_t message_id, uint32_t version, Report report)
      : target_(target), message_id_(message_id), version_(version), report_(report) {}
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
    CMessage* message = new CMessage(message_id_, manager_, address_, version_);
    message->SetRequestId(request_id);
    message->SetContainerId(event_data_id);
    message->WriteUInt32(system_setup_id).WriteInt64(from).WriteInt64(to).WriteUInt32(0xFFFFFFFFu).WriteUInt8(1);
    message->WriteUInt32(value);
    sender_->Post(message);
  }
  // Deletes the kept records; nothing is reported.
  void Clear() {
    ++clears_;
    list_.DeleteAll();
  }
  // The event data's reset: the same as Clear, whatever the flag.
  void Reset(bool /*unsubscribe*/) { Clear(); }

  T* GetHead() { return list_.GetHead(); }
  T* GetNext() { return list_.GetNext(); }
  uint32_t GetCount() const { return list_.GetCount(); }
  uint32_t GetMessageId() const { return message_id_; }

 protected:
  // The received list replaces the kept one, then VKR_KIND_ALLDATA. The
  // report works on its own copy of the list: a receiver that clears the list
  // from inside frees the records then, and nothing twice; the receivers
  // after it are spared the freed records.
  void Replace(CObjectVector<T>& received, uint32_t request_id) {
    Clear();
    list_ = received;
    CObjectVector<T> reported(list_);
    const uint64_t clears = clears_;
    target_.ReportUntil([&] { return clears_ != clears; }, report_, VKR_KIND_ALLDATA, request_id, reported);
  }
  // Hands a list on without keeping it.
  void HandOn(uint32_t kind, uint32_t request_id, CObjectVector<T>& list) {
    target_.Report(report_, kind, request_id, list);
  }

 private:
  CReportTarget<TObserver> target_;
  uint32_t message_id_;
  uint32_t version_;
  Report report_;
  CBaseMessageQueue* sender_ = nullptr;
  uint16_t manager_ = 0;
  uint32_t address_ = 0xFFFFFFFFu;
  CObjectVector<T> list_;
  // Counts the replacements and clears, so a report sees one made inside.
  uint64_t clears_ = 0;
};
