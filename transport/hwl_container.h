// CHWLContainer<K,T>: the local copy of the objects of one type of one
// manager. It builds the subscribe and unsubscribe request of the type,
// receives the four list messages (base id B: all data, B+1 inserted, B+2
// updated, B+3 deleted), keeps the objects (or, with caching off, hands them
// on for one notification only), answers walks and finds, and reports every
// change through Notify, which each per-type container implements.
//
// K is the key: uint32_t, or int64_t for decoders. T is the object class, a
// CRKObject with:
//   T(uint32_t system_setup_id, K key)  the record's ids set, the rest default;
//   GetId()                             the key, read from the object;
//   SerializeBinary                     writes system-setup id, key and body;
//                                       reads the body only.
//
// Ownership: the all-objects list owns every cached object; the id map
// points into it. The objects of the message in hand (the batch) belong to
// the cache, or, with caching off, to the container's block, in which they
// live for the one notification (one block reused from list to list), or,
// for deleted objects, to the handler, which deletes them after the
// notification. A handler keeps what it owns apart from the batch, so an
// observer that resets the container from inside a notification neither
// frees those objects early nor leaks them.
//
// A list is checked to fit its body before anything is applied: at once
// for a kind whose entries all have one size (its ids and its
// kEntryBodySize, what it reads after them), else by
// reading the entries through a scratch object. Each record is then read
// once, straight into its object.
//
// Received lists are outside input: a list whose count or bodies run past
// the end of the body is dropped whole with a trace line, before anything of
// it is applied; nothing is reserved beyond what the bytes left can hold.
//
// The container speaks in messages (CMessage) and sends them through the
// owner's channel (a CBaseMessageQueue whose Post takes the message over);
// both are the transport's, as containers are built on the message class.
//
// Application thread only; no locks. Observers are called synchronously and
// may call back into the container, but must not delete it.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "foundation/object_block.h"
#include "foundation/object_map.h"
#include "foundation/object_vector.h"
#include "foundation/observer.h"
#include "foundation/trace.h"
#include "kestro_sdk_types.h"
#include "transport/message.h"
#include "transport/message_queue.h"

// "None" for system-setup ids, object ids and manager addresses.
constexpr uint32_t kNoId = 0xFFFFFFFFu;
// An open end of a time window.
constexpr int64_t kOpenTime = INT64_MAX;

// Keys on the wire: u32, or i64 for 64-bit keys.
inline void ReadContainerKey(CRKBuffer& buffer, uint32_t& key) { buffer.ReadUInt32(key); }
inline void ReadContainerKey(CRKBuffer& buffer, int64_t& key) { buffer.ReadInt64(key); }
inline void WriteContainerKey(CRKBuffer& buffer, uint32_t key) { buffer.WriteUInt32(key); }
inline void WriteContainerKey(CRKBuffer& buffer, int64_t key) { buffer.WriteInt64(key); }

// What hears a container's list before its observers do: the owner's own
// bookkeeping over the kind (an index, a recompute), as a hook of its own.
template <typename T>
class CListHook {
 public:
  virtual void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<T>& list) = 0;

 protected:
  ~CListHook() = default;
};

template <typename K, typename T>
class CHWLContainer {
 public:
  using Key = K;
  using Object = T;
  using List = CObjectVector<T>;

  // Body of a subscribe request: u32 setup id, i64 from, i64 to, u32 option, u8 on.
  static constexpr uint32_t kRequestBodySize = 25;
  // The smallest list entry: the system-setup id and the key.
  static constexpr uint32_t kEntryPrefixSize = 4 + sizeof(K);
  static constexpr uint32_t kKeptEntries = 1024;

  explicit CHWLContainer(const char* type_name, uint32_t base_id = 0, uint32_t version = 0)
      : base_id_(base_id), version_(version), type_name_(type_name) {}
  CHWLContainer(const CHWLContainer&) = delete;
  CHWLContainer& operator=(const CHWLContainer&) = delete;

  virtual ~CHWLContainer() {
    batch_.RemoveAll();
    id_map_.RemoveAll();
    all_.DeleteAll();
  }

  // Clears the content (VKR_KIND_CLEARED when there was data) and the
  // available flag; with unsubscribe also the subscribed flag. The wish, the
  // options, the message header and pending edits stay.
  virtual void Reset(bool unsubscribe) {
    ++reset_count_;
    bool had_data = !all_.IsEmpty() || available_;
    batch_.RemoveAll();
    List doomed(all_);
    id_map_.RemoveAll();
    all_.RemoveAll();
    if (had_data) Notify(VKR_KIND_CLEARED, 0);
    doomed.DeleteAll();
    available_ = false;
    if (unsubscribe) subscribed_ = false;
  }

  // The report of a change, by kind (VKR_KIND_*): each per-type container's own.
  virtual void Notify(uint32_t kind, uint32_t request_id) = 0;

  void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) {
    sender_ = sender;
    manager_ = manager;
    address_ = address;
  }

  // Takes effect for objects received afterwards. Switching caching off
  // while objects are cached resets the container first: with caching off
  // the handlers delete what they hand on, which must never be a cached
  // object still in the list or the id map.
  void SetRequestOptions(uint8_t keep_id_map, uint32_t caching, uint32_t option) {
    if (caching == 0 && caching_ != 0 && !all_.IsEmpty()) Reset(false);
    keep_id_map_ = keep_id_map != 0;
    caching_ = caching;
    option_ = option;
  }

  // Sends the subscribe (on) or unsubscribe request. The wish is stored in
  // every case; nothing is sent (false) when it equals the subscription
  // state, without a sender, or without a system setup.
  bool Request(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
               uint32_t event_data_id) {
    requested_ = on;
    if (on == subscribed_) return false;
    if (!sender_ || system_setup_id == kNoId) return false;
    subscribed_ = on;
    CMessage* message = NewMessage(base_id_, request_id, event_data_id);
    message->WriteUInt32(system_setup_id).WriteInt64(from).WriteInt64(to).WriteUInt32(option_).WriteUInt8(on ? 1 : 0);
    sender_->Post(message);
    // After the unsubscribe went out: a subscribe from inside the cleared
    // callback then follows it on the wire. The subscribed flag is cleared
    // already; a reset with unsubscribe would also clear the state of a
    // derived container's additional requests, whose own unsubscribe must
    // still go out.
    if (!on) Reset(false);
    return true;
  }

  // The four list messages of the base id; false for any other id (a
  // derived container that takes more ids handles those first).
  virtual bool HandleMessage(CMessage& message) {
    switch (message.GetId() - base_id_) {
      case 0: OnAllData(message); return true;
      case 1: OnInserted(message); return true;
      case 2: OnUpdated(message); return true;
      case 3: OnDeleted(message); return true;
      default: return false;
    }
  }

  // The ids the container takes (HandleMessage), for its owner's dispatch
  // table: the four lists of its base id. A container that takes more, or
  // fewer, says so.
  virtual void AddMessageIds(std::vector<uint32_t>& ids) const {
    for (uint32_t offset = 0; offset < 4; ++offset) ids.push_back(base_id_ + offset);
  }

  // Counts the resets, so that a report can tell that an observer reset the
  // container from inside its callback.
  uint64_t GetResetCount() const { return reset_count_; }

  bool IsRequested() const { return requested_; }
  bool IsSubscribed() const { return subscribed_; }
  bool IsAvailable() const { return available_; }
  const char* GetName() const { return type_name_; }
  uint32_t GetCaching() const { return caching_; }
  bool GetKeepIdMap() const { return keep_id_map_; }
  uint32_t GetBaseId() const { return base_id_; }
  uint32_t GetVersion() const { return version_; }
  uint16_t GetManager() const { return manager_; }
  uint32_t GetAddress() const { return address_; }
  CBaseMessageQueue* GetSender() const { return sender_; }

  // B: all data. A container that had data is reset first (VKR_KIND_CLEARED),
  // then the list replaces the content and VKR_KIND_ALLDATA carries the whole
  // cache.
  void OnAllData(CMessage& message) {
    Owned owned;
    const bool in_block = UsesBlock();
    KeptList received(received_);
    if (!ReadList(message, received, in_block)) return;
    if (available_) Reset(false);
    // Objects made in the block are never cached, whatever the caching now
    // (an observer may have switched it from inside the reset).
    const bool cached = caching_ != 0 && !in_block;
    Absorb(received, owned, cached);
    LogSdk("[SDK] All data (%3u items, '%s') has been received.\n", batch_.GetCount(), type_name_);
    // With caching on, VKR_KIND_ALLDATA carries the whole cache, not the
    // batch.
    if (cached) batch_.RemoveAll();
    available_ = true;
    Notify(VKR_KIND_ALLDATA, message.GetRequestId());
    Finish(owned, in_block);
  }

  // B+1: inserted objects; the available flag is neither tested nor changed.
  void OnInserted(CMessage& message) {
    Owned owned;
    const bool in_block = UsesBlock();
    KeptList received(received_);
    if (!ReadList(message, received, in_block)) return;
    Absorb(received, owned, caching_ != 0 && !in_block);
    Notify(VKR_KIND_INSERTED, message.GetRequestId());
    Finish(owned, in_block);
  }

  // B+2: known keys are updated in place (pointers the application holds
  // stay valid); with caching on unknown keys are dropped, with caching off
  // every entry is handed on as a new object.
  void OnUpdated(CMessage& message) {
    uint32_t count = 0;
    if (!CheckList(message, count)) return;
    if (all_.IsEmpty() && count != 0) all_.Reserve(count);
    Owned owned;
    const bool in_block = UsesBlock();
    if (in_block) block_.Reserve(count);
    batch_.RemoveAll();
    batch_.Reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t system_setup_id;
      K key;
      message.ReadUInt32(system_setup_id);
      ReadContainerKey(message, key);
      T* cached = keep_id_map_ ? id_map_.Find(key) : nullptr;
      if (cached) {
        ReadIntoBatch(message, cached);
        continue;
      }
      if (caching_ != 0) {
        // Not cached: read past it.
        T(system_setup_id, key).SerializeBinary(message, true);
        continue;
      }
      T* object = NewObject(system_setup_id, key, in_block, owned);
      object->SerializeBinary(message, true);
      batch_.Add(object);
    }
    Notify(VKR_KIND_UPDATED, message.GetRequestId());
    Finish(owned, in_block);
  }

  // B+3: known keys are removed from the cache and handed on for the last
  // time, then deleted; unknown keys are dropped.
  void OnDeleted(CMessage& message) {
    uint32_t count = 0;
    if (!CheckList(message, count)) return;
    Owned owned;
    batch_.RemoveAll();
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t system_setup_id;
      K key;
      message.ReadUInt32(system_setup_id);
      ReadContainerKey(message, key);
      T* cached = keep_id_map_ ? id_map_.Find(key) : nullptr;
      if (!cached) {
        T(system_setup_id, key).SerializeBinary(message, true);
        continue;
      }
      // With caching off nothing is cached (switching it off empties the
      // cache), so a found object is always a cached one.
      ReadIntoBatch(message, cached);
      all_.Remove(cached);
      id_map_.Remove(cached->GetId());
      if (owned.empty()) owned.reserve(count);
      owned.push_back(cached);
    }
    Notify(VKR_KIND_DELETED, message.GetRequestId());
    // The deleted objects live only for the notification.
    Finish(owned, false);
  }

  // The three checks of the editing and reading operations, each with its
  // trace line: requested, available, cached.
  bool CheckDataAvailable() const {
    if (!requested_) {
      LogSdk("[SDK] The %s data is not requested.\n", type_name_);
      return false;
    }
    if (!available_) {
      LogSdk("[SDK] The %s data is not yet available.\n", type_name_);
      return false;
    }
    if (caching_ == 0) {
      LogSdk("[SDK] The %s data is not available (caching is disabled).\n", type_name_);
      return false;
    }
    return true;
  }

  T* GetHead() { return all_.GetHead(); }
  T* GetNext() { return all_.GetNext(); }
  T* GetTail() { return all_.GetTail(); }
  T* GetPrevious() { return all_.GetPrevious(); }
  T* GetAt(uint32_t index) { return all_.GetAt(index); }
  uint32_t GetCount() const { return all_.GetCount(); }
  T* Find(const K& key) const { return keep_id_map_ ? id_map_.Find(key) : nullptr; }
  // The cached objects in arrival order, for the library's own walks: they
  // leave the cursor the application walks with where it is.
  const List& GetCached() const { return all_; }
  // The id map in key order, for the library's own lookups in bulk (only
  // while the container keeps it: see GetKeepIdMap).
  const CObjectMap<K, T>& GetIdMap() const { return id_map_; }

  // The list a notification of the kind carries: for VKR_KIND_ALLDATA with
  // caching on the whole cache, otherwise the objects of the message in hand.
  void GetNotifyList(uint32_t kind, List& list) const { list = NotifyListOf(kind); }
  const List& NotifyListOf(uint32_t kind) const { return kind == VKR_KIND_ALLDATA && caching_ != 0 ? all_ : batch_; }

  // Puts one object into the cache (list, and id map when kept).
  void AddObject(T* object, const K& key) {
    all_.Add(object);
    if (keep_id_map_) id_map_.SetAt(key, object);
  }

 protected:
  using Owned = std::vector<T*>;

  // Calls (observer->*operation)(kind, request id, list) with a temporary
  // copy of the notify list; the objects are not copied.
  template <typename TObserver, typename Operation>
  void NotifyList(TObserver* observer, Operation operation, uint32_t kind, uint32_t request_id) {
    List list;
    GetNotifyList(kind, list);
    (observer->*operation)(kind, request_id, list);
  }
  // The same for the hook (when set), then every receiver of the target,
  // with one copy of the notify list (its storage kept from report to
  // report); once one of them has reset the container (freeing what the
  // list points at) the others are spared.
  template <typename TObserver, typename Operation>
  void ReportList(const CReportTarget<TObserver>& target, Operation operation, uint32_t kind, uint32_t request_id,
                  CListHook<T>* first = nullptr) {
    List nested;
    const bool outermost = !reporting_;
    List& list = outermost ? report_list_ : nested;
    reporting_ = true;
    GetNotifyList(kind, list);
    const uint64_t resets = reset_count_;
    if (first) first->HearFirst(kind, request_id, list);
    if (!first || reset_count_ == resets)
      target.ReportUntil([&] { return reset_count_ != resets; }, operation, kind, request_id, list);
    if (outermost) {
      reporting_ = false;
      report_list_.RemoveAllKeeping(kKeptEntries);
    }
  }

  CMessage* NewMessage(uint32_t id, uint32_t request_id, uint32_t event_data_id) const {
    CMessage* message = new CMessage(id, manager_, address_, version_);
    message->SetRequestId(request_id);
    message->SetContainerId(event_data_id);
    return message;
  }

  // Reads a body into an object held elsewhere and appends it to the batch.
  void ReadIntoBatch(CMessage& message, T* object) {
    object->SerializeBinary(message, true);
    batch_.Add(object);
  }

  // Reads a whole list into new objects (received, not yet cached; in the
  // block when asked); false, with the trace line and nothing kept, when it
  // runs past the body.
  bool ReadList(CMessage& message, List& received, bool in_block) {
    uint32_t count = 0;
    message.ReadUInt32(count);
    if (!FitsBody(message, count) || !FitsEntries(message, count)) return Dropped(message);
    Owned none;
    if (in_block) block_.Reserve(count);
    received.RemoveAll();
    received.Reserve(count);
    for (uint32_t i = 0; i < count && !message.HasFailed(); ++i) {
      uint32_t system_setup_id;
      K key;
      message.ReadUInt32(system_setup_id);
      ReadContainerKey(message, key);
      T* object = NewObject(system_setup_id, key, in_block, none);
      received.Add(object);
      object->SerializeBinary(message, true);
    }
    if (!message.HasFailed()) return true;
    for (T* object : received)
      if (!InBlock(object)) delete object;
    received.RemoveAll();
    block_.Release();
    return Dropped(message);
  }

  // Checks a list of updated or deleted objects before anything is applied
  // to the cache: by the entries' one size, or by reading every entry into
  // a scratch object (then the cursor goes back to the first entry). False
  // (with the trace line) for a list that runs past the body.
  bool CheckList(CMessage& message, uint32_t& count) {
    message.ReadUInt32(count);
    if (!FitsBody(message, count) || !FitsEntries(message, count)) return Dropped(message);
    if constexpr (kFixedEntries) return true;
    uint32_t first = message.GetPosition();
    for (uint32_t i = 0; i < count && !message.HasFailed(); ++i) {
      uint32_t system_setup_id;
      K key;
      message.ReadUInt32(system_setup_id);
      ReadContainerKey(message, key);
      T(system_setup_id, key).SerializeBinary(message, true);
    }
    if (message.HasFailed()) return Dropped(message);
    message.SetPosition(first);
    return true;
  }

 private:
  friend class CHWLContainerTestPeer;  // hwl_container_test_peer.h
  // Every entry takes at least its prefix: a count the bytes left cannot
  // hold is refused before anything is allocated or looped over.
  static bool FitsBody(CMessage& message, uint32_t count) {
    if (message.HasFailed()) return false;
    if (static_cast<uint64_t>(count) * kEntryPrefixSize > message.GetRemaining()) {
      message.MarkFailed();
      return false;
    }
    return true;
  }

  bool Dropped(const CMessage& message) const {
    LogSdk("[SDK] The %s list of message 0x%08X runs past the end of its body; dropped.\n", type_name_,
           message.GetId());
    return false;
  }

  // A kind whose list entries all have one size: its ids, then its
  // kEntryBodySize.
  template <typename U, typename = void>
  struct EntrySize : std::integral_constant<uint32_t, 0> {};
  template <typename U>
  struct EntrySize<U, std::void_t<decltype(U::kEntryBodySize)>>
      : std::integral_constant<uint32_t, kEntryPrefixSize + U::kEntryBodySize> {};
  static constexpr bool kFixedEntries = EntrySize<T>::value != 0;

  // For a kind of one entry size, the whole list must fit the bytes left
  // (the count read): refused at once otherwise.
  static bool FitsEntries(CMessage& message, uint32_t count) {
    if constexpr (kFixedEntries) {
      if (static_cast<uint64_t>(count) * EntrySize<T>::value > message.GetRemaining()) {
        message.MarkFailed();
        return false;
      }
    }
    (void)message;
    (void)count;
    return true;
  }

  // A list's objects go into the block while caching is off (and the block
  // is free: a list received from inside a notification would need a
  // second one).
  bool UsesBlock() const { return caching_ == 0 && !block_.InUse(); }
  T* NewObject(uint32_t system_setup_id, const K& key, bool in_block, Owned& owned) {
    if (in_block) {
      if (T* object = block_.Make(system_setup_id, key)) return object;
    }
    T* object = new T(system_setup_id, key);
    // Made outside the block while it was asked for (more entries than
    // reserved): the handler's to delete.
    if (in_block) owned.push_back(object);
    return object;
  }

  // The storage of the list a handler reads into, kept from list to list:
  // taken for the handler's time (a list received from inside one of its
  // notifications reads into storage of its own) and given back after.
  struct KeptList : List {
    explicit KeptList(List& kept) : kept_(kept) { this->Swap(kept); }
    ~KeptList() {
      this->RemoveAllKeeping(kKeptEntries);
      this->Swap(kept_);
    }
    List& kept_;
  };

  // The received objects become the batch and, when cached, the cache;
  // otherwise they stay the handler's (heap objects) or the block's.
  void Absorb(List& received, Owned& owned, bool cached) {
    batch_.RemoveAll();
    batch_.Reserve(received.GetCount());
    for (T* object : received) {
      if (cached)
        AddObject(object, object->GetId());
      else if (!InBlock(object))
        owned.push_back(object);
      batch_.Add(object);
    }
    received.RemoveAll();
  }
  bool InBlock(const T* object) const { return block_.Holds(object); }

  // After a notification: the batch is emptied, the handler's own objects
  // deleted and the block's released.
  void Finish(Owned& owned, bool in_block) {
    batch_.RemoveAll();
    for (T* object : owned) delete object;
    if (in_block) block_.Release(kKeptEntries);
  }

  CBaseMessageQueue* sender_ = nullptr;
  uint32_t base_id_;
  uint32_t version_;
  uint16_t manager_ = 0;
  uint32_t address_ = kNoId;
  bool available_ = false;
  const char* type_name_;
  bool requested_ = false;
  bool subscribed_ = false;
  bool keep_id_map_ = true;
  uint64_t reset_count_ = 0;
  uint32_t caching_ = 0xFFFFFFFFu;
  uint32_t option_ = 0xFFFFFFFFu;
  CObjectMap<K, T> id_map_;
  List all_;
  List batch_;
  // The storage kept from list to list (unless a list was exceptionally
  // long: more than kKeptEntries objects): the objects of a list while caching
  // is off, the list read before it is applied, the copy a report hands on.
  CObjectBlock<T> block_;
  List received_;
  List report_list_;
  bool reporting_ = false;
};

// A per-type container that reports to one observer operation: Notify
// reports (kind, request id, list) to the hook that hears first (when set),
// then to its target (the owner, when set, then the subject's observer
// places), and NotifyObserver replays the current data (kind all data,
// request id 0) to a new observer when it has any. Base is a CHWLContainer
// or CModifyContainer instance.
template <typename Base, typename TObserver,
          void (TObserver::*Operation)(uint32_t, uint32_t, CObjectVector<typename Base::Object>&)>
class CNotifyingContainer : public Base {
 public:
  using Observer = TObserver;

  CNotifyingContainer(CReportTarget<TObserver> target, const char* type_name, uint32_t base_id, uint32_t version)
      : Base(type_name, base_id, version), target_(target) {}

  void Notify(uint32_t kind, uint32_t request_id) override {
    this->ReportList(target_, Operation, kind, request_id, first_);
  }
  // The owner's hook, heard before the target.
  void SetFirstHearer(CListHook<typename Base::Object>* first) { first_ = first; }
  CListHook<typename Base::Object>* GetFirstHearer() const { return first_; }

  void NotifyObserver(TObserver* observer) {
    if (observer && this->IsAvailable()) this->NotifyList(observer, Operation, VKR_KIND_ALLDATA, 0);
  }

  const CReportTarget<TObserver>& GetTarget() const { return target_; }

 private:
  CReportTarget<TObserver> target_;
  CListHook<typename Base::Object>* first_ = nullptr;
};
