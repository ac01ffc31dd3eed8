// CommKind<Row, Access>: the traits row (export_shapes.h) of an object kind
// that a manager comm holds (its row: managers/kind_row.h), for a handle
// that reaches the comm: the walks, finds and counts go to the kind's
// container, the edits to the comm's with their gates, and they need a
// streaming connection; the JSON mask is the row's. Access says how the
// handle reaches its owner and the comm:
//   Handle, OwnerType       the handle type and the object behind it;
//   Owner(handle)           that object, or null for a handle not held;
//   CommOf(owner)           the comm;
//   IsStreaming(owner)      whether edits may go out.
// A kind whose objects live in a parent takes the parent's record at an
// insert (a NULL record is refused).
//
// Application thread only, like every export.
#pragma once

#include <cstdint>

namespace exports {

template <typename Row, typename Access>
struct CommKind {
  using Handle = typename Access::Handle;
  using OwnerType = typename Access::OwnerType;
  static constexpr bool kEditsNeedStreaming = true;
  static constexpr uint64_t kJsonMask = Row::kJsonMask;

  static OwnerType* Owner(Handle* handle) { return Access::Owner(handle); }
  static bool IsStreaming(OwnerType& owner) { return Access::IsStreaming(owner); }
  static auto& Comm(OwnerType& owner) { return Access::CommOf(owner); }
  static typename Row::Container& Container(OwnerType& owner) { return Comm(owner).template Container<Row>(); }
  static typename Row::Modify* Insert(OwnerType& owner, uint32_t id) { return Comm(owner).template Insert<Row>(id); }
  template <typename Parent>
  static typename Row::Modify* Insert(OwnerType& owner, const Parent* parent, uint32_t id) {
    return parent ? Comm(owner).template Insert<Row>(parent->id, id) : nullptr;
  }
  static typename Row::Modify* Update(OwnerType& owner, uint32_t id) { return Comm(owner).template Update<Row>(id); }
  static bool Delete(OwnerType& owner, uint32_t id) { return Comm(owner).template Delete<Row>(id); }
  static typename Row::Modify* GetModify(OwnerType& owner, const void* handle) {
    return Comm(owner).template GetModify<Row>(handle);
  }
};

}  // namespace exports
