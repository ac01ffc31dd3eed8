// CKindsComm<TBase, TKinds>: the layer of a manager comm that holds object
// kinds (kind_row.h), written once over the manager's list of rows: the
// containers in a tuple reached by kind, registered as slots in the list's
// order; the requests, rights and availability by data type; the edits of
// a kind behind its gate (system setup, then user level, then the
// container's own checks); commit, rollback, the replay to a new observer
// and the requests after a system-setup reply, each in the manager's order;
// and the hooks of the kinds the comm hears first.
//
// TKinds names, as lists of rows (CKindList):
//   All          the containers, in the order of the slots (resets, the
//                dispatch of received lists);
//   Requests     the kinds RequestData, IsAllowed and IsDataAvailable
//                answer for (default All; a kind may live in another's
//                container, as the system-setup picture does);
//   Resubscribe  the kinds asked for again after a system-setup reply, in
//                that order (default Requests);
//   Commit       the containers' commits and rollbacks, in that order
//                (default All);
//   Replay       the replay to a new observer (default All).
// Each list names kinds of All (or of Requests), each once, and no two
// requested kinds share a data type: checked at compile time.
//
// Every container is made from the comm's report target alone (its row
// gives it the rest).
//
// Application thread only; no locks.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "managers/comm_link.h"
#include "managers/edit_rights.h"
#include "managers/kind_row.h"

namespace comm_kinds_detail {
// A manager's kinds may name an order of their own (Requests, Resubscribe,
// Commit, Replay); a list they do not name is the fallback.
template <typename TFallback, template <typename> class TMember, typename TKinds, typename = void>
struct ListOr {
  using type = TFallback;
};
template <typename TFallback, template <typename> class TMember, typename TKinds>
struct ListOr<TFallback, TMember, TKinds, std::void_t<TMember<TKinds>>> {
  using type = TMember<TKinds>;
};
template <typename TKinds>
using RequestsMember = typename TKinds::Requests;
template <typename TKinds>
using ResubscribeMember = typename TKinds::Resubscribe;
template <typename TKinds>
using CommitMember = typename TKinds::Commit;
template <typename TKinds>
using ReplayMember = typename TKinds::Replay;

template <typename TKinds>
using RequestsOf = ListOr<typename TKinds::All, RequestsMember, TKinds>;
template <typename TKinds>
using ResubscribeOf = ListOr<typename RequestsOf<TKinds>::type, ResubscribeMember, TKinds>;
template <typename TKinds>
using CommitOf = ListOr<typename TKinds::All, CommitMember, TKinds>;
template <typename TKinds>
using ReplayOf = ListOr<typename TKinds::All, ReplayMember, TKinds>;

// Whether a kind's objects live in a parent (its row's SetParent).
template <typename K, typename = void>
struct HasParent : std::false_type {};
template <typename K>
struct HasParent<K, std::void_t<decltype(K::SetParent(std::declval<typename K::Modify&>(), uint32_t{}))>>
    : std::true_type {};

// fn (row) for each row of the list, in its order.
template <typename... Ks, typename Fn>
void ForEach(CKindList<Ks...>, Fn&& fn) {
  (fn(Ks{}), ...);
}
}  // namespace comm_kinds_detail

template <typename TBase, typename TKinds, typename TAll = typename TKinds::All>
class CKindsComm;

template <typename TBase, typename TKinds, typename... Kinds>
class CKindsComm<TBase, TKinds, CKindList<Kinds...>> : public TBase {
 public:
  using Observer = typename TBase::Observer;
  using All = CKindList<Kinds...>;
  using Requests = typename comm_kinds_detail::RequestsOf<TKinds>::type;
  using ResubscribeOrder = typename comm_kinds_detail::ResubscribeOf<TKinds>::type;
  using CommitOrder = typename comm_kinds_detail::CommitOf<TKinds>::type;
  using ReplayOrder = typename comm_kinds_detail::ReplayOf<TKinds>::type;
  static_assert(CKindsWithin<All, All>::value, "a kind of the containers is named twice");
  static_assert(CKindsWithin<ResubscribeOrder, Requests>::value,
                "the resubscription names a kind that takes no requests, or one twice");
  static_assert(CKindsWithin<CommitOrder, All>::value,
                "the commit order names a kind twice or one without a container");
  static_assert(CKindsWithin<ReplayOrder, All>::value,
                "the replay order names a kind twice or one without a container");
  static_assert(CDistinctDataTypes<Requests>::value, "two requested kinds share a data type");

  template <typename K>
  typename K::Container& Container() {
    return std::get<typename K::Container>(containers_);
  }
  template <typename K>
  const typename K::Container& Container() const {
    return std::get<typename K::Container>(containers_);
  }
  template <typename K, typename Key>
  typename K::Object* Find(const Key& key) const {
    return Container<K>().Find(key);
  }

  // A new pending copy of the kind; an id of all ones asks the manager for
  // one (no check of the id then, unless the row checks always). A kind
  // that lives in a parent (its row's SetParent) takes the parent's id,
  // which the copy gets (no check that the parent exists).
  template <typename K>
  typename K::Modify* Insert(uint32_t id) {
    static_assert(!comm_kinds_detail::HasParent<K>::value, "this kind's insert names its parent");
    return InsertCopy<K>(id);
  }
  template <typename K>
  typename K::Modify* Insert(uint32_t parent_id, uint32_t id) {
    static_assert(comm_kinds_detail::HasParent<K>::value, "this kind has no parent");
    typename K::Modify* copy = InsertCopy<K>(id);
    if (copy) K::SetParent(*copy, parent_id);
    return copy;
  }
  template <typename K>
  typename K::Modify* Update(uint32_t id) {
    if (!MayEditKind<K>(VKR_OPERATION_UPDATE)) return nullptr;
    return Container<K>().Update(id);
  }
  template <typename K>
  bool Delete(uint32_t id) {
    return MayEditKind<K>(VKR_OPERATION_DELETE) && Container<K>().Delete(id);
  }
  // The pending copy behind a modify handle; it takes the update right.
  template <typename K>
  typename K::Modify* GetModify(const void* handle) {
    if (!MayEditKind<K>(VKR_OPERATION_UPDATE)) return nullptr;
    return Container<K>().GetModify(handle);
  }

  // The kinds by data type: the request of the current system setup (the
  // kind's answer; false for a type the manager lacks), the rights of an
  // operation, and whether the kind's data has come.
  bool RequestData(bool on, uint32_t type, uint32_t request_id) override {
    bool answer = false;
    comm_kinds_detail::ForEach(Requests{}, [&](auto row) {
      using K = decltype(row);
      if (K::kDataType == type) answer = K::Request(Container<K>(), on, this->GetCurrentSystemSetupId(), request_id);
    });
    return answer;
  }
  bool IsAllowed(uint32_t type, uint32_t operation) const override {
    bool allowed = false;
    comm_kinds_detail::ForEach(Requests{}, [&](auto row) {
      using K = decltype(row);
      if (K::kDataType == type) allowed = IsOperationAllowed(K::kRights, operation, this->GetUserLevel());
    });
    return allowed;
  }
  bool IsDataAvailable(uint32_t type) const override {
    bool available = false;
    comm_kinds_detail::ForEach(Requests{}, [&](auto row) {
      using K = decltype(row);
      if (K::kDataType == type) available = K::IsAvailable(Container<K>());
    });
    return available;
  }
  // Every requested kind has its data (those not requested count not).
  bool AreRequestedDataAvailable() const {
    bool all = true;
    comm_kinds_detail::ForEach(Requests{}, [&](auto row) {
      using K = decltype(row);
      if (K::IsRequested(Container<K>()) && !K::IsAvailable(Container<K>())) all = false;
    });
    return all;
  }

  // The pending edits of every container, in the manager's order.
  bool CommitAll(uint32_t request_id) override {
    comm_kinds_detail::ForEach(CommitOrder{}, [&](auto row) { Commit(Container<decltype(row)>(), request_id); });
    return true;
  }
  void RollbackAll() override {
    comm_kinds_detail::ForEach(CommitOrder{}, [&](auto row) { Rollback(Container<decltype(row)>()); });
  }

 protected:
  CKindsComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places,
             const CManagerRow& row)
      : TBase(sink, log_writer, client_name, observer_places, row),
        containers_((static_cast<void>(sizeof(Kinds)), CReportTarget<Observer>(&this->Places()))...) {
    (this->Slots().Add(Container<Kinds>()), ...);
  }

  // The rows the comm hears first get it as their hook; the comm is a
  // CListHook of each of their objects.
  template <typename TComm>
  void ConnectFirstHearers(TComm* comm) {
    comm_kinds_detail::ForEach(All{}, [&](auto row) {
      using K = decltype(row);
      if constexpr (K::kHeardFirst) Container<K>().SetFirstHearer(static_cast<CListHook<typename K::Object>*>(comm));
    });
  }

  // After a system-setup reply: the requested kinds in the manager's order,
  // then the layers below.
  void ResubscribeData(uint32_t system_setup_id) override {
    comm_kinds_detail::ForEach(ResubscribeOrder{}, [&](auto row) {
      using K = decltype(row);
      if (K::IsRequested(Container<K>())) K::Request(Container<K>(), true, system_setup_id, 0);
    });
    TBase::ResubscribeData(system_setup_id);
  }
  // Leaving a system setup for another: every container is reset with
  // unsubscribe (a lost connection keeps them).
  void OnSystemSetupLeft(bool reset_containers) override {
    if (reset_containers) this->Slots().Reset(true);
  }
  void ReplayTo(Observer* observer) override {
    comm_kinds_detail::ForEach(ReplayOrder{}, [&](auto row) {
      if constexpr (slot_detail::HasReplay<typename decltype(row)::Container, Observer>::value)
        Container<decltype(row)>().NotifyObserver(observer);
    });
  }

  template <typename K>
  typename K::Modify* InsertCopy(uint32_t id) {
    if (!MayEditKind<K>(VKR_OPERATION_INSERT)) return nullptr;
    return Container<K>().Insert(K::InsertSystemSetup(this->GetCurrentSystemSetupId()), id, K::InsertChecks(id));
  }
  template <typename K>
  bool MayEditKind(uint32_t operation) const {
    return MayEdit(K::kRights, operation, this->GetUserLevel(), this->GetCurrentSystemSetupId());
  }

 private:
  template <typename C>
  static void Commit(C& container, uint32_t request_id) {
    if constexpr (slot_detail::HasCommit<C>::value) container.Commit(request_id);
  }
  template <typename C>
  static void Rollback(C& container) {
    if constexpr (slot_detail::HasRollback<C>::value) container.Rollback();
  }

  std::tuple<typename Kinds::Container...> containers_;
};
