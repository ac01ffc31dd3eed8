// The shapes of the exported functions, written once: walks (head, next,
// tail, previous), find, count, insert, update, delete, the user-data trio,
// to and from JSON, commands, the walks of lists kept per group, and the
// callback setters. The client-handle object's timing part, which no export
// reaches, is written over them too. Each works over a traits row of one object kind, which
// names
//   Handle                 the handle type the export takes;
//   Owner(handle)          the object that holds the kind (null for a NULL
//                          handle), e.g. the decoder event data;
//   Container(owner)       the kind's container, whose cursor the walks move
//                          (for the walk, find and count shapes);
//   Group(owner, group)    for a kind kept per group key (the logs of a
//                          trigger): that group's list, null while it has
//                          none (for the ...In shapes);
// and, where the kind has them, its edits (Insert, Update, Delete,
// GetModify on the owner, each with its own gate), its JSON mask and
// whether its edits need a streaming connection. An exported function is
// then one line, written out by its name, that calls one shape with its
// kind's row.
//
// The shapes only check arguments, convert (object to public record, copy
// to modify handle) and forward; every refusal line comes from the gates.
// The rows of a comm's object kinds are CommKind (comm_kind.h).
//
// Application thread only, like every export.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kestro_sdk.h"
#include "sdk/handles/object_json.h"
#include "sdk/handles/record_pointers.h"

namespace exports {

// The public record of an implementation object, and the modify handle of
// an editable copy, or NULL.
using record_pointers::ModifyHandleOf;
using record_pointers::RecordOf;

template <typename K>
using OwnerOf = std::remove_pointer_t<decltype(K::Owner(std::declval<typename K::Handle*>()))>;

// ---- walks, find, count ---------------------------------------------------

template <typename K>
auto GetHead(typename K::Handle* handle) -> decltype(RecordOf(K::Container(std::declval<OwnerOf<K>&>()).GetHead())) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).GetHead()) : nullptr;
}
template <typename K>
auto GetNext(typename K::Handle* handle) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).GetNext()) : nullptr;
}
template <typename K>
auto GetTail(typename K::Handle* handle) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).GetTail()) : nullptr;
}
template <typename K>
auto GetPrevious(typename K::Handle* handle) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).GetPrevious()) : nullptr;
}
template <typename K, typename Key>
auto Find(typename K::Handle* handle, Key key) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).Find(key)) : nullptr;
}
template <typename K>
uint32_t GetCount(typename K::Handle* handle) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? K::Container(*owner).GetCount() : 0;
}

// The cached object itself (not its record), for the exports of a kind's
// own extras; null for a NULL handle or an object not cached.
template <typename K, typename Key>
auto FindObject(typename K::Handle* handle, Key key) -> decltype(K::Container(std::declval<OwnerOf<K>&>()).Find(key)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? K::Container(*owner).Find(key) : nullptr;
}

// The kind's single object (the row's Object, e.g. the picture): null for a
// NULL handle or when there is none.
template <typename K>
auto Single(typename K::Handle* handle) -> decltype(K::Object(std::declval<OwnerOf<K>&>())) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? K::Object(*owner) : nullptr;
}

// The latest entry per key of a latest-status kind, and the walk of them.
template <typename K, typename Key>
auto FindCurrent(typename K::Handle* handle, Key key) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).FindCurrent(key)) : nullptr;
}
template <typename K>
auto GetCurrentHead(typename K::Handle* handle) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).GetCurrentHead()) : nullptr;
}
template <typename K>
auto GetCurrentNext(typename K::Handle* handle) -> decltype(GetHead<K>(handle)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? RecordOf(K::Container(*owner).GetCurrentNext()) : nullptr;
}

// ---- edits ----------------------------------------------------------------

// Whether the kind's edits may go out now: kinds whose rows ask for it need a
// streaming connection (VKR_CONNECTIONSTATE_STREAMING or
// VKR_CONNECTIONSTATE_STOPPED_STREAMING); the refusal writes no line.
template <typename K>
bool EditsMayGoOut(OwnerOf<K>& owner) {
  if constexpr (K::kEditsNeedStreaming)
    return K::IsStreaming(owner);
  else
    return true;
}
// A row may exempt its update from that test (kUpdateNeedsStreaming false).
template <typename K, typename = void>
struct UpdateNeedsStreaming : std::integral_constant<bool, K::kEditsNeedStreaming> {};
template <typename K>
struct UpdateNeedsStreaming<K, std::void_t<decltype(K::kUpdateNeedsStreaming)>>
    : std::integral_constant<bool, K::kUpdateNeedsStreaming> {};
template <typename K>
bool UpdateMayGoOut(OwnerOf<K>& owner) {
  if constexpr (UpdateNeedsStreaming<K>::value)
    return K::IsStreaming(owner);
  else
    return true;
}

// A new editable copy (the kind's insert arguments after the handle), as
// its modify handle; NULL when refused.
template <typename K, typename... Args>
auto Insert(typename K::Handle* handle, Args... args)
    -> decltype(ModifyHandleOf(K::Insert(std::declval<OwnerOf<K>&>(), args...))) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !EditsMayGoOut<K>(*owner)) return nullptr;
  return ModifyHandleOf(K::Insert(*owner, args...));
}
template <typename K, typename Key>
auto Update(typename K::Handle* handle, Key id)
    -> decltype(ModifyHandleOf(K::Update(std::declval<OwnerOf<K>&>(), id))) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !UpdateMayGoOut<K>(*owner)) return nullptr;
  return ModifyHandleOf(K::Update(*owner, id));
}
template <typename K, typename Key>
bool Delete(typename K::Handle* handle, Key id) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !EditsMayGoOut<K>(*owner)) return false;
  return K::Delete(*owner, id);
}

// A command of the kind's owner (one of the row's operations, with the
// export's arguments): false for a NULL handle and, where the row asks for
// it, outside a streaming connection; else what the command answers.
template <typename K, typename... Params, typename... Args>
bool Command(typename K::Handle* handle, bool (*command)(OwnerOf<K>&, Params...), Args... args) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !EditsMayGoOut<K>(*owner)) return false;
  return command(*owner, args...);
}

// ---- lists kept per group key -----------------------------------------------

// The list of one group, or null for a NULL handle or a group without one.
template <typename K, typename Group>
auto GroupOf(typename K::Handle* handle, Group group) -> decltype(K::Group(std::declval<OwnerOf<K>&>(), group)) {
  OwnerOf<K>* owner = K::Owner(handle);
  return owner ? K::Group(*owner, group) : nullptr;
}
template <typename K, typename Group>
auto GetHeadIn(typename K::Handle* handle, Group group) -> decltype(RecordOf(GroupOf<K>(handle, group)->GetHead())) {
  auto* list = GroupOf<K>(handle, group);
  return list ? RecordOf(list->GetHead()) : nullptr;
}
template <typename K, typename Group>
auto GetNextIn(typename K::Handle* handle, Group group) -> decltype(GetHeadIn<K>(handle, group)) {
  auto* list = GroupOf<K>(handle, group);
  return list ? RecordOf(list->GetNext()) : nullptr;
}
template <typename K, typename Group, typename Key>
auto FindIn(typename K::Handle* handle, Group group, Key key) -> decltype(GetHeadIn<K>(handle, group)) {
  auto* list = GroupOf<K>(handle, group);
  return list ? RecordOf(list->Find(key)) : nullptr;
}
template <typename K, typename Group>
uint32_t GetCountIn(typename K::Handle* handle, Group group) {
  auto* list = GroupOf<K>(handle, group);
  return list ? list->GetCount() : 0;
}

// ---- user data ------------------------------------------------------------

// Sets the key to the value in the user data of the pending copy behind the
// modify handle (found through the kind's get-modify, with its refusals).
template <typename K>
bool AddUserData(typename K::Handle* handle, const void* modify, const char* key, const char* value) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !modify || !key || !value) return false;
  auto* copy = K::GetModify(*owner, modify);
  if (!copy) return false;
  copy->AddUserData(key, value);
  return true;
}
// False also when the key was absent.
template <typename K>
bool RemoveUserData(typename K::Handle* handle, const void* modify, const char* key) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !modify || !key) return false;
  auto* copy = K::GetModify(*owner, modify);
  return copy && copy->RemoveUserData(key);
}
// The value of the key of a cached object as text in the caller's buffer
// (cut to size minus one characters and terminated); false for a NULL key
// or buffer, a size of 0, an object not cached or a key it lacks.
template <typename K, typename Key>
bool GetUserData(typename K::Handle* handle, Key id, const char* key, char* buffer, uint32_t size) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !key || !buffer || size == 0) return false;
  auto* object = K::Container(*owner).Find(id);
  return object && object->GetUserData(key, buffer, size);
}

// Replaces the bytes the row's SetBytes names (a thumbnail, picture data) of
// the pending copy behind the modify handle with a copy of the given ones
// (length 0: none); false for a NULL modify handle, NULL bytes with a length
// above 0, or a copy not found (with the get-modify's refusals).
template <typename K>
bool SetModifyBytes(typename K::Handle* handle, const void* modify, const uint8_t* bytes, uint32_t length) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !modify || (!bytes && length != 0)) return false;
  auto* copy = K::GetModify(*owner, modify);
  if (!copy) return false;
  K::SetBytes(*copy, bytes, length);
  return true;
}

// ---- JSON ---------------------------------------------------------------

// A cached object as JSON text with the kind's mask (see ObjectToJson).
template <typename K, typename Key>
bool ToJson(typename K::Handle* handle, Key id, char* buffer, uint32_t size) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner) return false;
  auto* object = K::Container(*owner).Find(id);
  return object && ObjectToJson(*object, static_cast<int64_t>(id), K::kJsonMask, buffer, size);
}
// The kind's single object (the row's Object: null when there is none) as
// JSON text with the kind's mask; its lines name it by its system setup.
template <typename K>
bool SingleToJson(typename K::Handle* handle, char* buffer, uint32_t size) {
  auto* object = Single<K>(handle);
  return object && ObjectToJson(*object, object->GetSystemSetupId(), K::kJsonMask, buffer, size);
}
// A JSON text of length bytes (no terminator needed) read into the pending
// copy behind the modify handle.
template <typename K>
bool FromJson(typename K::Handle* handle, const void* modify, const char* text, uint32_t length) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !modify || !text) return false;
  auto* copy = K::GetModify(*owner, modify);
  return copy && ObjectFromJson(*copy, text, length);
}

// ---- callback setters -----------------------------------------------------

// Stores the callback in the handle object's field and returns the handle
// (NULL for NULL).
template <typename K, typename Callback, typename Object>
typename K::Handle* SetNotify(typename K::Handle* handle, Callback Object::*field, Callback callback) {
  Object* object = K::Owner(handle);
  if (!object) return nullptr;
  object->*field = callback;
  return handle;
}

}  // namespace exports
