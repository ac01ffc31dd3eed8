// CLatestStatusContainer<Traits>: the shape of a latest-status container of
// an event data (the decoder manager's transponder statuses, loop triggers,
// loop statuses, driver infos, decoder statuses, aux statuses). Each is a
// keyed container of its kind (Traits::Object, u32 record id) that reports
// its lists to the observers' list operation, and keeps a current map: per
// current key (a transponder, loop, decoder or I/O terminal) its own copy of
// the latest entry it has seen. Every change of a current entry is reported
// through the observers' single-object operation before the list report.
//
// Traits name the observer interface (Traits::Observer), the manager's
// protocol version, the kind's type name, base id, current request (0:
// none), current key, and the rule by which a list moves the current entries:
//   kNotOlder   last to first; a stored entry stays when its UTC time is
//               greater, else it is overwritten (VKR_KIND_UPDATED); the
//               element nearest the front wins among equal times
//   kLast       first to last; always overwritten (VKR_KIND_UPDATED): the
//               last one wins
//   kOpenEnd    first to last (driver infos): an element with an open end
//               time becomes the entry of its key (VKR_KIND_INSERTED new,
//               VKR_KIND_UPDATED updated); one with an end time removes the
//               entry of the same record id (VKR_KIND_DELETED)
// and the kinds of list that apply it (Traits::kKinds, a bit per kind). A
// new entry is reported with VKR_KIND_INSERTED, or with the list's own kind
// when Traits::kNewEntryTakesListKind.
//
// Current entries are copies owned by the container, apart from the cached
// and batch objects, so they persist with caching off. VKR_KIND_CLEARED
// reports a null entry and an empty list, then empties the map. A container
// with a current request also empties its map on every reset, and with
// unsubscribe forgets that the request was sent (the wish stays).
//
// An observer may reset the container from inside a single-object report:
// the walk then stops, and the list (whose cached objects the reset has
// freed) is not reported.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/object_map.h"
#include "managers/event_request.h"
#include "transport/hwl_container.h"

enum class CLatestRule { kNotOlder, kLast, kOpenEnd };

template <typename Traits>
using CLatestStatusBase = CNotifyingContainer<CHWLContainer<uint32_t, typename Traits::Object>,
                                              typename Traits::Observer, Traits::kListOperation>;

template <typename Traits>
class CLatestStatusContainer : public CLatestStatusBase<Traits> {
 public:
  using Base = CLatestStatusBase<Traits>;
  using Object = typename Traits::Object;
  using CurrentKey = typename Traits::CurrentKey;
  using List = typename Base::List;
  static constexpr bool kHasCurrentRequest = Traits::kCurrentRequestId != 0;

  using Observer = typename Traits::Observer;

  explicit CLatestStatusContainer(CReportTarget<Observer> target)
      : Base(target, Traits::kTypeName, Traits::kBaseId, Traits::kVersion),
        current_request_(Traits::kCurrentRequestId, Traits::kVersion) {}
  ~CLatestStatusContainer() override { current_.DeleteAll(); }

  void Reset(bool unsubscribe) override {
    Base::Reset(unsubscribe);
    if (kHasCurrentRequest) {
      ClearCurrent();
      if (unsubscribe) current_request_.ClearSubscribed();
    }
  }

  void Notify(uint32_t kind, uint32_t request_id) override {
    List list;
    if (kind == VKR_KIND_CLEARED) {
      ReportCurrent(VKR_KIND_CLEARED, nullptr);
      this->GetTarget().Report(Traits::kListOperation, kind, request_id, list);
      ClearCurrent();
      return;
    }
    this->GetNotifyList(kind, list);
    const uint64_t resets = this->GetResetCount();
    if (kind < 32 && (Traits::kKinds & (1u << kind)) && !UpdateCurrent(list, kind)) return;
    this->GetTarget().ReportUntil([&] { return this->GetResetCount() != resets; }, Traits::kListOperation, kind,
                                  request_id, list);
  }

  // The kind's list messages, and the answer to the current entries (which
  // takes the all-data path); false for any other id.
  bool HandleMessage(CMessage& message) override {
    if (Traits::kCurrentAnswerId != 0 && message.GetId() == Traits::kCurrentAnswerId) {
      this->OnAllData(message);
      return true;
    }
    return Base::HandleMessage(message);
  }
  void AddMessageIds(std::vector<uint32_t>& ids) const override {
    Base::AddMessageIds(ids);
    if (Traits::kCurrentAnswerId != 0) ids.push_back(Traits::kCurrentAnswerId);
  }

  // Asks the manager for the current entries (on) or withdraws the request:
  // the wish becomes on; nothing is sent (false) when on is the state
  // already, without a sender, or without a system setup. Unlike the
  // container's own request it resets nothing.
  bool RequestCurrent(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                      uint32_t event_data_id) {
    static_assert(kHasCurrentRequest, "the kind has no current request");
    return current_request_.Request(on, system_setup_id, from, to, request_id, event_data_id, this->GetSender(),
                                    this->GetManager(), this->GetAddress());
  }
  bool IsCurrentRequested() const { return current_request_.IsRequested(); }
  bool IsCurrentSubscribed() const { return current_request_.IsSubscribed(); }

  // The current entries: a find leaves the map's cursor alone; head and
  // next walk the keys in ascending order.
  Object* FindCurrent(const CurrentKey& key) const { return current_.Find(key); }
  Object* GetCurrentHead() { return current_.GetHead(); }
  Object* GetCurrentNext() { return current_.GetNext(); }
  uint32_t GetCurrentCount() const { return current_.GetCount(); }
  // The current key of an object of the kind.
  static CurrentKey KeyOfEntry(const Object& object) { return Traits::KeyOf(object); }

 protected:
  void ReportCurrent(uint32_t kind, Object* entry) {
    const uint64_t clears = clears_;
    this->GetTarget().ReportUntil([&] { return clears_ != clears; }, Traits::kSingleOperation, kind, entry);
  }
  // Takes the entry out of the map, reports it removed (3) and deletes it.
  void RemoveCurrent(const CurrentKey& key) {
    Object* entry = current_.Find(key);
    if (!entry) return;
    current_.Remove(key);
    ReportCurrent(VKR_KIND_DELETED, entry);
    delete entry;
  }
  const CObjectMap<CurrentKey, Object>& GetCurrentMap() const { return current_; }

 private:
  void ClearCurrent() {
    ++clears_;
    current_.DeleteAll();
  }

  Object* NewEntry(const CurrentKey& key, const Object& element) {
    Object* entry = new Object(element.GetSystemSetupId(), element.GetId());
    entry->CopyFrom(element);
    current_.SetAt(key, entry);
    return entry;
  }

  // False when an observer emptied the container from inside a report.
  bool UpdateCurrent(List& list, uint32_t kind) {
    const uint64_t clears = clears_;
    const uint32_t count = list.GetCount();
    for (uint32_t step = 0; step < count; ++step) {
      uint32_t at = Traits::kRule == CLatestRule::kNotOlder ? count - 1 - step : step;
      Object* element = list[at];
      if (!element) break;
      Apply(*element, kind);
      if (clears_ != clears) return false;
    }
    return true;
  }

  void Apply(Object& element, uint32_t kind) {
    const CurrentKey key = Traits::KeyOf(element);
    Object* stored = current_.Find(key);
    if constexpr (Traits::kRule == CLatestRule::kOpenEnd) {
      if (Traits::IsOpen(element)) {
        if (stored) {
          stored->CopyFrom(element);
          ReportCurrent(VKR_KIND_UPDATED, stored);
        } else {
          ReportCurrent(VKR_KIND_INSERTED, NewEntry(key, element));
        }
      } else if (stored && stored->GetId() == element.GetId()) {
        RemoveCurrent(key);
      }
    } else {
      if (stored) {
        if (Traits::kRule == CLatestRule::kNotOlder && stored->GetUtcTime() > element.GetUtcTime()) return;
        stored->CopyFrom(element);
        ReportCurrent(VKR_KIND_UPDATED, stored);
        return;
      }
      uint32_t new_kind = Traits::kNewEntryTakesListKind ? kind : VKR_KIND_INSERTED;
      ReportCurrent(new_kind, NewEntry(key, element));
    }
  }

  CEventRequest current_request_;
  CObjectMap<CurrentKey, Object> current_;
  // Counts the emptyings of the map, so a walk sees one made inside a report.
  uint64_t clears_ = 0;
};
