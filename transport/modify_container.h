// CModifyContainer<K,T,TModify>: a CHWLContainer for object types that the
// application may change. A change never touches the local copy: Insert,
// Update and Delete add an editable copy (a TModify, see modify_vector.h) to
// the pending lists, the application fills it in through its modify handle,
// and Commit sends the pending copies to the manager as the list messages
// B+1 (inserts), B+2 (updates) and B+3 (deletes). The local copy changes
// only when the manager answers with its own lists. Rollback throws the
// pending copies away. The owners check the user level and the system setup
// before they call these.
//
// Ownership: the container owns every pending copy (its CModifyVector); a
// modify handle is valid until the copy's commit or rollback.
//
// Application thread only; no locks.
#pragma once

#include <cinttypes>
#include <cstdint>

#include "foundation/modify_vector.h"
#include "foundation/rk_object.h"
#include "transport/hwl_container.h"

template <typename K, typename T, typename TModify>
class CModifyContainer : public CHWLContainer<K, T> {
 public:
  using Modify = TModify;

  explicit CModifyContainer(const char* type_name, uint32_t base_id = 0, uint32_t version = 0)
      : CHWLContainer<K, T>(type_name, base_id, version) {}

  // The pending copies go with the container, before its cached objects.
  ~CModifyContainer() override { pending_.Clear(); }

  // A new pending insert, a copy of a fresh T (system-setup id, id) for the
  // caller to fill. With check (the owners pass it for every id but all
  // ones) the data must be available and the id free, in the cache and
  // among the pending inserts.
  TModify* Insert(uint32_t system_setup_id, const K& id, bool check) {
    if (check) {
      if (!this->CheckDataAvailable()) return nullptr;
      if (this->Find(id) || pending_.FindById(id)) {
        LogIdLine(id, "is already in use");
        return nullptr;
      }
    }
    T fresh(system_setup_id, id);
    return pending_.AddInsert(&fresh);
  }

  // A pending copy of the cached object; every call adds another.
  TModify* Update(const K& id) {
    if (!this->CheckDataAvailable()) return nullptr;
    T* cached = this->Find(id);
    if (!cached) {
      LogIdLine(id, "is not found");
      return nullptr;
    }
    return pending_.AddUpdate(cached);
  }

  bool Delete(const K& id) {
    if (!this->CheckDataAvailable()) return false;
    T* cached = this->Find(id);
    if (!cached) {
      LogIdLine(id, "is not found");
      return false;
    }
    pending_.AddDelete(cached);
    return true;
  }

  // The pending update, else the pending insert, whose modify handle is the
  // given one (pending deletes have no handle the application may use).
  TModify* GetModify(const void* handle) const {
    if (!handle) return nullptr;
    TModify* modify = pending_.FindModify(handle);
    if (!modify) LogSdk("[SDK] The %s modify handle is not found.\n", this->GetName());
    return modify;
  }

  // Sends the pending lists; without a sender nothing is sent and nothing
  // is lost.
  virtual void Commit(uint32_t request_id) {
    CBaseMessageQueue* sender = this->GetSender();
    if (!sender) return;
    SendList(sender, pending_.GetInserts(), VKR_KIND_INSERTED, request_id);
    SendList(sender, pending_.GetUpdates(), VKR_KIND_UPDATED, request_id);
    SendList(sender, pending_.GetDeletes(), VKR_KIND_DELETED, request_id);
    pending_.Clear();
  }

  void Rollback() { pending_.Clear(); }

 private:
  friend class CModifyContainerTestPeer;  // modify_container_test_peer.h
  // An edit list's offset from B is its kind of change.
  static_assert(VKR_KIND_INSERTED == 1 && VKR_KIND_UPDATED == 2 && VKR_KIND_DELETED == 3,
                "inserts, updates and deletes go to B+1, B+2 and B+3");

  // One list message B + offset: u32 count, then each copy's full binary
  // form (system-setup id, key, body: the list-body form).
  void SendList(CBaseMessageQueue* sender, const CObjectVector<TModify>& list, uint32_t offset, uint32_t request_id) {
    if (list.IsEmpty()) return;
    CMessage* message = this->NewMessage(this->GetBaseId() + offset, request_id, 0);
    message->WriteUInt32(list.GetCount());
    for (TModify* modify : list) {
      T& object = *modify;
      WriteObject(*message, object);
    }
    sender->Post(message);
  }

  void LogIdLine(uint32_t id, const char* what) const {
    LogSdk("[SDK] The %s ID '%u' %s.\n", this->GetName(), id, what);
  }
  void LogIdLine(int64_t id, const char* what) const {
    LogSdk("[SDK] The %s ID '%" PRId64 "' %s.\n", this->GetName(), id, what);
  }

  CModifyVector<T, TModify> pending_;
};
