// The object kinds of a manager as rows: one struct per kind holds all of
// the kind's numbers, so that nothing of a kind is written out again in a
// list that must match another by position. A row derives from CKindRow
// (which gives the types and the defaults) and names:
//
//   kName        the type name of the trace lines ("sector");
//   kDataType    the manager's data type of RequestData and IsAllowed;
//   kRights      the edit rights with the noun of the refusal lines;
//   kObjectData  the object-data code of vkr_objectdata_* (VKR_OBJECTDATA_*),
//                or none for a kind no export subscribes;
//   kHeardFirst  whether the comm hears the kind's lists before its
//                observers (its own index or recompute over the kind);
//   kJsonMask    what the to-JSON export writes: every field but the tail's
//                mask bit (and any other the kind leaves out).
//
// A row may also hide the defaults of its requests and inserts (Request,
// IsRequested, IsAvailable, InsertSystemSetup, InsertChecks). CKindList is
// a list of rows, in an order a manager gives (its containers, its
// resubscription after a system-setup reply, its commits).
//
// Constant data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "transport/hwl_container.h"

// The object-data code of a kind no export subscribes.
constexpr uint32_t kNoObjectData = 0xFFFFFFFFu;

// Every field of the JSON form but those of the bits.
constexpr uint64_t JsonMaskWithout(uint64_t bits) { return ~bits; }

template <typename... Kinds>
struct CKindList {
  static constexpr size_t kCount = sizeof...(Kinds);
};

template <typename TObject, typename TModify, typename TContainer>
struct CKindRow {
  using Object = TObject;
  using Modify = TModify;
  using Container = TContainer;

  static constexpr uint32_t kObjectData = kNoObjectData;
  static constexpr bool kHeardFirst = false;

  // The subscription of the current system setup (on) or its withdrawal;
  // true when the kind takes requests at all.
  static bool Request(Container& container, bool on, uint32_t system_setup_id, uint32_t request_id) {
    container.Request(on, system_setup_id, kOpenTime, kOpenTime, request_id, 0);
    return true;
  }
  static bool IsRequested(const Container& container) { return container.IsRequested(); }
  static bool IsAvailable(const Container& container) { return container.IsAvailable(); }
  // The system setup a new copy belongs to, and whether the container
  // checks the id of an insert (an id of all ones asks the manager for one).
  static uint32_t InsertSystemSetup(uint32_t current) { return current; }
  static bool InsertChecks(uint32_t id) { return id != kNoId; }
};

namespace kind_row_detail {
template <typename K, typename... Ks>
constexpr bool kIsOneOf = (std::is_same_v<K, Ks> || ...);
}  // namespace kind_row_detail

// Whether every kind of the list is one of the set's, each once.
template <typename List, typename Set>
struct CKindsWithin;
template <typename... Ks, typename... Set>
struct CKindsWithin<CKindList<Ks...>, CKindList<Set...>> {
  static constexpr bool kAllKnown = (kind_row_detail::kIsOneOf<Ks, Set...> && ...);
  template <typename K>
  static constexpr size_t Occurrences() {
    return (size_t{0} + ... + (std::is_same_v<K, Ks> ? 1u : 0u));
  }
  static constexpr bool kEachOnce = ((Occurrences<Ks>() == 1) && ...);
  static constexpr bool value = kAllKnown && kEachOnce;
};

// Whether no two kinds of the list share a data type.
template <typename List>
struct CDistinctDataTypes;
template <typename... Ks>
struct CDistinctDataTypes<CKindList<Ks...>> {
  template <typename K>
  static constexpr size_t SameType() {
    return (size_t{0} + ... + (Ks::kDataType == K::kDataType ? 1u : 0u));
  }
  static constexpr bool value = ((SameType<Ks>() == 1) && ...);
};
