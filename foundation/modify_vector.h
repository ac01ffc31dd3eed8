// CModifyVector<T,TModify>: the pending edits of an editable container, as
// three lists of editable copies: inserts, updates and deletes, in this
// order. The modify vector owns every copy in them.
//
// TModify is the editable copy of a T. It must offer:
//   TModify()            a copy of a T with system-setup id and id all ones;
//   TModify(const T&)    a copy of the given object;
//   GetId()              the object's id, compared by FindById;
//   GetModifyHandle()    the pointer to the public record inside the copy,
//                        which the application holds as its modify handle.
//
// Application thread only, like the container that holds it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/object_vector.h"

template <typename T, typename TModify>
class CModifyVector {
 public:
  CModifyVector() = default;
  CModifyVector(const CModifyVector&) = delete;
  CModifyVector& operator=(const CModifyVector&) = delete;
  virtual ~CModifyVector() { Clear(); }

  // A copy of the object, or a default copy for none, appended to the
  // insert list.
  TModify* AddInsert(const T* object) { return Append(inserts_, object ? new TModify(*object) : new TModify()); }
  TModify* AddUpdate(const T* object) { return object ? Append(updates_, new TModify(*object)) : nullptr; }
  TModify* AddDelete(const T* object) { return object ? Append(deletes_, new TModify(*object)) : nullptr; }

  // The first pending insert with the id; a null entry ends the walk.
  template <typename Id>
  TModify* FindById(const Id& id) const {
    for (TModify* modify : inserts_) {
      if (!modify) break;
      if (modify->GetId() == id) return modify;
    }
    return nullptr;
  }

  // The copy whose modify handle is the given one: updates first, then
  // inserts. Pending deletes are not searched.
  TModify* FindModify(const void* handle) const {
    if (!handle) return nullptr;
    for (TModify* modify : updates_)
      if (modify && modify->GetModifyHandle() == handle) return modify;
    for (TModify* modify : inserts_)
      if (modify && modify->GetModifyHandle() == handle) return modify;
    return nullptr;
  }

  TModify* GetInsertHead() { return inserts_.GetHead(); }
  TModify* GetInsertNext() { return inserts_.GetNext(); }
  TModify* GetUpdateHead() { return updates_.GetHead(); }
  TModify* GetUpdateNext() { return updates_.GetNext(); }
  TModify* GetDeleteHead() { return deletes_.GetHead(); }
  TModify* GetDeleteNext() { return deletes_.GetNext(); }

  uint32_t GetInsertCount() const { return inserts_.GetCount(); }
  uint32_t GetUpdateCount() const { return updates_.GetCount(); }
  uint32_t GetDeleteCount() const { return deletes_.GetCount(); }

  const CObjectVector<TModify>& GetInserts() const { return inserts_; }
  const CObjectVector<TModify>& GetUpdates() const { return updates_; }
  const CObjectVector<TModify>& GetDeletes() const { return deletes_; }

  // Deletes every pending copy of the three lists.
  void Clear() {
    inserts_.DeleteAll();
    updates_.DeleteAll();
    deletes_.DeleteAll();
  }

 private:
  static TModify* Append(CObjectVector<TModify>& list, TModify* modify) {
    std::unique_ptr<TModify> guard(modify);
    list.Add(modify);
    return guard.release();
  }

  CObjectVector<TModify> inserts_;
  CObjectVector<TModify> updates_;
  CObjectVector<TModify> deletes_;
};
