// CContainerSlot<TObserver>: what a comm or an event data does with each of
// its containers, whatever the container's kind: reset it, give it the
// message header, hand it a received message, commit and roll back its
// pending edits, replay its data to a new observer. CSlotOf adapts one
// container to it (a container without edits or without a replay simply has
// none), and CSlotList keeps a subject's slots in registration order, so
// that those operations are loops over the slots rather than lists of
// members written out again for every operation. A received message reaches
// its container by one lookup: the list keeps a table of the ids every
// container takes (made once, from the containers themselves).
//
// The slots refer to containers the subject owns as members; the subject
// registers them in its constructor, in the order its operations walk them.
//
// Application thread only, like the subject; no locks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "transport/message.h"
#include "transport/message_queue.h"

template <typename TObserver>
class CContainerSlot {
 public:
  virtual ~CContainerSlot() = default;
  virtual void Reset(bool unsubscribe) = 0;
  virtual void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) = 0;
  // False when the message is not one of the container's.
  virtual bool HandleMessage(CMessage& message) = 0;
  // The ids HandleMessage takes.
  virtual void AddMessageIds(std::vector<uint32_t>& ids) const = 0;
  virtual void Commit(uint32_t request_id) = 0;
  virtual void Rollback() = 0;
  // The container's current data (VKR_KIND_ALLDATA, request id 0) to one
  // observer.
  virtual void Replay(TObserver* observer) = 0;
};

namespace slot_detail {
template <typename C, typename = void>
struct HasCommit : std::false_type {};
template <typename C>
struct HasCommit<C, std::void_t<decltype(std::declval<C&>().Commit(uint32_t{}))>> : std::true_type {};
template <typename C, typename = void>
struct HasRollback : std::false_type {};
template <typename C>
struct HasRollback<C, std::void_t<decltype(std::declval<C&>().Rollback())>> : std::true_type {};
template <typename C, typename TObserver, typename = void>
struct HasReplay : std::false_type {};
template <typename C, typename TObserver>
struct HasReplay<C, TObserver, std::void_t<decltype(std::declval<C&>().NotifyObserver(std::declval<TObserver*>()))>>
    : std::true_type {};
}  // namespace slot_detail

template <typename C, typename TObserver>
class CSlotOf final : public CContainerSlot<TObserver> {
 public:
  explicit CSlotOf(C& container) : container_(container) {}
  void Reset(bool unsubscribe) override { container_.Reset(unsubscribe); }
  void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) override {
    container_.SetMessageHeader(sender, manager, address);
  }
  bool HandleMessage(CMessage& message) override { return container_.HandleMessage(message); }
  void AddMessageIds(std::vector<uint32_t>& ids) const override { container_.AddMessageIds(ids); }
  void Commit(uint32_t request_id) override {
    if constexpr (slot_detail::HasCommit<C>::value) container_.Commit(request_id);
  }
  void Rollback() override {
    if constexpr (slot_detail::HasRollback<C>::value) container_.Rollback();
  }
  void Replay(TObserver* observer) override {
    if constexpr (slot_detail::HasReplay<C, TObserver>::value) container_.NotifyObserver(observer);
  }

 private:
  C& container_;
};

template <typename TObserver>
class CSlotList {
 public:
  CSlotList() = default;
  CSlotList(const CSlotList&) = delete;
  CSlotList& operator=(const CSlotList&) = delete;

  // Registers a container; its index is its place in the order of the
  // loops below.
  template <typename C>
  size_t Add(C& container) {
    slots_.emplace_back(new CSlotOf<C, TObserver>(container));
    index_.clear();
    return slots_.size() - 1;
  }

  size_t GetCount() const { return slots_.size(); }
  CContainerSlot<TObserver>& At(size_t index) const { return *slots_[index]; }

  void Reset(bool unsubscribe) const {
    for (const auto& slot : slots_) slot->Reset(unsubscribe);
  }
  void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) const {
    for (const auto& slot : slots_) slot->SetMessageHeader(sender, manager, address);
  }
  // The container that takes the message's id (the first registered, when
  // two would); false when none does.
  bool HandleMessage(CMessage& message) const {
    const uint32_t slot = SlotOf(message.GetId());
    return slot != kNone && slots_[slot]->HandleMessage(message);
  }
  // Whether a container takes the id.
  bool Takes(uint32_t id) const { return SlotOf(id) != kNone; }
  // Every id some container takes, ascending.
  std::vector<uint32_t> GetMessageIds() const {
    Index();
    std::vector<uint32_t> ids;
    ids.reserve(index_.size());
    for (const auto& entry : index_) ids.push_back(entry.first);
    return ids;
  }
  void Commit(uint32_t request_id) const {
    for (const auto& slot : slots_) slot->Commit(request_id);
  }
  void Rollback() const {
    for (const auto& slot : slots_) slot->Rollback();
  }
  void Replay(TObserver* observer) const {
    for (const auto& slot : slots_) slot->Replay(observer);
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // The dispatch table, made on first use after the last registration:
  // (id, slot) ascending by id.
  void Index() const {
    if (!index_.empty() || slots_.empty()) return;
    std::vector<uint32_t> ids;
    for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
      ids.clear();
      slots_[slot]->AddMessageIds(ids);
      for (uint32_t id : ids) index_.emplace_back(id, slot);
    }
    // Stable: of two slots that take an id, the one registered first.
    std::stable_sort(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    index_.erase(
        std::unique(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        index_.end());
  }
  uint32_t SlotOf(uint32_t id) const {
    Index();
    auto found =
        std::lower_bound(index_.begin(), index_.end(), id,
                         [](const std::pair<uint32_t, uint32_t>& entry, uint32_t v) { return entry.first < v; });
    return found != index_.end() && found->first == id ? found->second : kNone;
  }

  std::vector<std::unique_ptr<CContainerSlot<TObserver>>> slots_;
  mutable std::vector<std::pair<uint32_t, uint32_t>> index_;
};
