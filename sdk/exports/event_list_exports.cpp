// Exported event lists of the decoder manager beyond passings: manual events,
// 2-way messages, aux events, current statuses, driver information.
// Argument checks and forwarding only.
#include "sdk/exports/event_kinds.h"
#include "sdk/handles/export_shapes.h"

using namespace exports;

// Gives C callers typed entry points to the event lists, each binding one traits row to one shared
// template. Walks are stateful: the position is a cursor in the kind's container, not in the
// caller, so head or tail comes before next or previous, and two interleaved walks of one kind on
// the same event data disturb each other. Lookups by id and the current lookups return read-only
// records, while insert and update return writable modify handles. A NULL handle yields NULL, or 0
// for the counts.
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_head(vkr_eventdata_t* events) {
  return GetHead<ManualEventKind>(events);
}
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_tail(vkr_eventdata_t* events) {
  return GetTail<ManualEventKind>(events);
}
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_next(vkr_eventdata_t* events) {
  return GetNext<ManualEventKind>(events);
}
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_get_previous(vkr_eventdata_t* events) {
  return GetPrevious<ManualEventKind>(events);
}
QBX_API const qbx_manualevent_t* QBX_CALL vkr_manualevent_find(vkr_eventdata_t* events, uint32_t id) {
  return Find<ManualEventKind>(events, id);
}
QBX_API uint32_t QBX_CALL vkr_manualevent_get_count(vkr_eventdata_t* events) {
  return GetCount<ManualEventKind>(events);
}
// The result is the modify handle of an editable copy, not a list record, hence the non-const
// pointer. It is NULL when InsertManualEvent yields no copy.
QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_insert(vkr_eventdata_t* events) {
  return Insert<ManualEventKind>(events);
}
// Edits go to a copy that UpdateManualEvent supplies for the id; the const records from the walks
// are not the way to change an event.
QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_update(vkr_eventdata_t* events, uint32_t id) {
  return Update<ManualEventKind>(events, id);
}

QBX_API qbx_twowaymessage_t* QBX_CALL vkr_twowaymessage_insert(vkr_eventdata_t* events) {
  return Insert<TwoWayMessageKind>(events);
}

QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_get_head(vkr_eventdata_t* events) {
  return GetHead<AuxEventKind>(events);
}
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_get_next(vkr_eventdata_t* events) {
  return GetNext<AuxEventKind>(events);
}
QBX_API const qbx_auxevent_t* QBX_CALL vkr_auxevent_find(vkr_eventdata_t* events, uint32_t id) {
  return Find<AuxEventKind>(events, id);
}
QBX_API uint32_t QBX_CALL vkr_auxevent_get_count(vkr_eventdata_t* events) { return GetCount<AuxEventKind>(events); }

// Widening from unsigned keeps large ids positive: 0xFFFFFFFF becomes 4294967295, not -1, and so
// matches its key.
QBX_API const qbx_auxstatus_t* QBX_CALL vkr_auxstatus_current_find(vkr_eventdata_t* events, uint32_t ioterminal_id) {
  // The current map keys I/O terminals as 64-bit values with high word 0.
  return FindCurrent<AuxStatusKind>(events, static_cast<int64_t>(ioterminal_id));
}
// The id is already a signed 64-bit value and is passed on without conversion, unlike the 32-bit
// ids of the neighbouring lookups.
QBX_API const qbx_decoderstatus_t* QBX_CALL vkr_decoderstatus_current_find(vkr_eventdata_t* events,
                                                                           int64_t decoder_id) {
  return FindCurrent<DecoderStatusKind>(events, decoder_id);
}
QBX_API const qbx_loopstatus_t* QBX_CALL vkr_loopstatus_current_find(vkr_eventdata_t* events, uint32_t loop_id) {
  return FindCurrent<LoopStatusKind>(events, loop_id);
}
QBX_API const qbx_transponderstatus_t* QBX_CALL vkr_transponderstatus_current_find(vkr_eventdata_t* events,
                                                                                   uint32_t transponder_id) {
  return FindCurrent<TransponderStatusKind>(events, transponder_id);
}

QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_get_head(vkr_eventdata_t* events) {
  return GetHead<DriverInfoKind>(events);
}
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_get_next(vkr_eventdata_t* events) {
  return GetNext<DriverInfoKind>(events);
}
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_find(vkr_eventdata_t* events, uint32_t id) {
  return Find<DriverInfoKind>(events, id);
}
QBX_API uint32_t QBX_CALL vkr_driverinfo_get_count(vkr_eventdata_t* events) { return GetCount<DriverInfoKind>(events); }
// Walks only the latest entry per key, whereas vkr_driverinfo_get_head starts on the full list.
// Continue with vkr_driverinfo_current_get_next, not with vkr_driverinfo_get_next.
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_get_head(vkr_eventdata_t* events) {
  return GetCurrentHead<DriverInfoKind>(events);
}
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_get_next(vkr_eventdata_t* events) {
  return GetCurrentNext<DriverInfoKind>(events);
}
// The key here is the transponder, while vkr_driverinfo_find takes the id of an entry; the two are
// both uint32_t, so the compiler will not catch a mix-up.
QBX_API const qbx_driverinfo_t* QBX_CALL vkr_driverinfo_current_find(vkr_eventdata_t* events, uint32_t transponder_id) {
  return FindCurrent<DriverInfoKind>(events, transponder_id);
}
