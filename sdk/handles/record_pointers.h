// What the handle objects hand out for a library object: the public record
// of an implementation object, and the modify handle of an editable copy;
// NULL for none. The exports and the handles' own members use them alike.
// Any thread; they only read the object.
#pragma once

namespace record_pointers {

template <typename T>
auto RecordOf(T* object) -> decltype(object->GetRecord()) {
  return object ? object->GetRecord() : nullptr;
}
template <typename T>
auto ModifyHandleOf(T* copy) -> decltype(copy->GetModifyHandle()) {
  return copy ? copy->GetModifyHandle() : nullptr;
}

}  // namespace record_pointers
