// The shapes of the exported functions, written once: walks (head, next,
// tail, previous), find, count, insert, update, delete, the user-data trio,
// to and from JSON, and the callback setters. Each works over a traits row
// of one object kind, which names
//   Handle                 the handle type the export takes;
//   Owner(handle)          the object that holds the kind (null for a NULL
//                          handle), e.g. the decoder event data;
//   Container(owner)       the kind's container, whose cursor the walks move
//                          (for the walk, find and count shapes);
// and, where the kind has them, its edits (Insert, Update, Delete,
// GetModify on the owner, each with its own gate), its JSON mask and
// whether its edits need a streaming connection. An exported function is
// then one line, written out by its name, that calls one shape with its
// kind's row.
//
// The shapes only check arguments, convert (object to public record, copy
// to modify handle) and forward; every refusal line comes from the gates.
//
// Application thread only, like every export.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "sdk/handles/object_json.h"
#include "sdk/include/kestro_sdk.h"

namespace exports {

// The public record of an implementation object, or NULL.
template <typename T>
auto RecordOf(T* object) -> decltype(object->GetRecord()) {
  return object ? object->GetRecord() : nullptr;
}
// The modify handle of an editable copy, or NULL.
template <typename T>
auto ModifyHandleOf(T* copy) -> decltype(copy->GetModifyHandle()) {
  return copy ? copy->GetModifyHandle() : nullptr;
}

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

// Whether the kind's edits may go out now: kinds whose rows ask for it need
// a streaming connection (states 5 and 6); the refusal writes no line.
template <typename K>
bool EditsMayGoOut(OwnerOf<K>& owner) {
  if constexpr (K::kEditsNeedStreaming)
    return K::IsStreaming(owner);
  else
    return true;
}

// A new editable copy (the kind's insert arguments after the handle), as
// its modify handle; NULL when refused.
template <typename K, typename... Args>
auto Insert(typename K::Handle* handle, Args... args) -> decltype(ModifyHandleOf(K::Insert(
    std::declval<OwnerOf<K>&>(), args...))) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !EditsMayGoOut<K>(*owner)) return nullptr;
  return ModifyHandleOf(K::Insert(*owner, args...));
}
template <typename K, typename Key>
auto Update(typename K::Handle* handle, Key id)
    -> decltype(ModifyHandleOf(K::Update(std::declval<OwnerOf<K>&>(), id))) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !EditsMayGoOut<K>(*owner)) return nullptr;
  return ModifyHandleOf(K::Update(*owner, id));
}
template <typename K, typename Key>
bool Delete(typename K::Handle* handle, Key id) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !EditsMayGoOut<K>(*owner)) return false;
  return K::Delete(*owner, id);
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

// ---- JSON ---------------------------------------------------------------

// A cached object as JSON text with the kind's mask (see ObjectToJson).
template <typename K, typename Key>
bool ToJson(typename K::Handle* handle, Key id, char* buffer, uint32_t size) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner) return false;
  auto* object = K::Container(*owner).Find(id);
  return object && ObjectToJson(*object, K::kJsonMask, buffer, size);
}
// A JSON text read into the pending copy behind the modify handle.
template <typename K>
bool FromJson(typename K::Handle* handle, const void* modify, const char* text) {
  OwnerOf<K>* owner = K::Owner(handle);
  if (!owner || !modify || !text) return false;
  auto* copy = K::GetModify(*owner, modify);
  return copy && ObjectFromJson(*copy, text, strlen(text));
}
// The same for exactly length bytes of text (no terminator needed).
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
