// Exported event lists of the decoder manager beyond passings: manual events,
// 2-way messages, aux events, current statuses, driver information.
// Argument checks and forwarding only.
#include "managers/decoder/aux_event.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/manual_event.h"
#include "managers/decoder/status_records.h"
#include "managers/decoder/two_way_message.h"
#include "sdk/handles/event_data_observer.h"
#include "sdk/include/kestro_sdk.h"

namespace {

CDMEventData* Decoder(vkr_eventdata_t* events) {
  return events ? reinterpret_cast<CVKREventDataObserver*>(events)->GetDecoderEventData() : nullptr;
}

template <typename T>
auto Record(T* object) -> decltype(object->GetRecord()) {
  return object ? object->GetRecord() : nullptr;
}

template <typename T>
auto Handle(T* copy) -> decltype(copy->GetModifyHandle()) {
  return copy ? copy->GetModifyHandle() : nullptr;
}

}  // namespace

#define KESTRO_EVENT_READ(name, record, call) \
  QBX_API const record* QBX_CALL name(vkr_eventdata_t* events) { \
    CDMEventData* d = Decoder(events);                           \
    return d ? Record(d->call()) : nullptr;                      \
  }
#define KESTRO_EVENT_FIND(name, record, key, call) \
  QBX_API const record* QBX_CALL name(vkr_eventdata_t* events, key id) { \
    CDMEventData* d = Decoder(events);                                   \
    return d ? Record(d->call(id)) : nullptr;                            \
  }
#define KESTRO_EVENT_COUNT(name, call)                        \
  QBX_API uint32_t QBX_CALL name(vkr_eventdata_t* events) {   \
    CDMEventData* d = Decoder(events);                        \
    return d ? d->call() : 0;                                 \
  }

KESTRO_EVENT_READ(vkr_manualevent_get_head, qbx_manualevent_t, GetManualEventHead)
KESTRO_EVENT_READ(vkr_manualevent_get_tail, qbx_manualevent_t, GetManualEventTail)
KESTRO_EVENT_READ(vkr_manualevent_get_next, qbx_manualevent_t, GetManualEventNext)
KESTRO_EVENT_READ(vkr_manualevent_get_previous, qbx_manualevent_t, GetManualEventPrevious)
KESTRO_EVENT_FIND(vkr_manualevent_find, qbx_manualevent_t, uint32_t, FindManualEvent)
KESTRO_EVENT_COUNT(vkr_manualevent_get_count, GetManualEventCount)

QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_insert(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? Handle(d->InsertManualEvent()) : nullptr;
}

QBX_API qbx_manualevent_t* QBX_CALL vkr_manualevent_update(vkr_eventdata_t* events, uint32_t id) {
  CDMEventData* d = Decoder(events);
  return d ? Handle(d->UpdateManualEvent(id)) : nullptr;
}

QBX_API qbx_twowaymessage_t* QBX_CALL vkr_twowaymessage_insert(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? Handle(d->InsertTwoWayMessage()) : nullptr;
}

KESTRO_EVENT_READ(vkr_auxevent_get_head, qbx_auxevent_t, GetAuxEventHead)
KESTRO_EVENT_READ(vkr_auxevent_get_next, qbx_auxevent_t, GetAuxEventNext)
KESTRO_EVENT_FIND(vkr_auxevent_find, qbx_auxevent_t, uint32_t, FindAuxEvent)
KESTRO_EVENT_COUNT(vkr_auxevent_get_count, GetAuxEventCount)

KESTRO_EVENT_FIND(vkr_auxstatus_current_find, qbx_auxstatus_t, uint32_t, FindCurrentAuxStatus)
KESTRO_EVENT_FIND(vkr_decoderstatus_current_find, qbx_decoderstatus_t, int64_t, FindCurrentDecoderStatus)
KESTRO_EVENT_FIND(vkr_loopstatus_current_find, qbx_loopstatus_t, uint32_t, FindCurrentLoopStatus)
KESTRO_EVENT_FIND(vkr_transponderstatus_current_find, qbx_transponderstatus_t, uint32_t, FindCurrentTransponderStatus)

KESTRO_EVENT_READ(vkr_driverinfo_get_head, qbx_driverinfo_t, GetDriverInfoHead)
KESTRO_EVENT_READ(vkr_driverinfo_get_next, qbx_driverinfo_t, GetDriverInfoNext)
KESTRO_EVENT_FIND(vkr_driverinfo_find, qbx_driverinfo_t, uint32_t, FindDriverInfo)
KESTRO_EVENT_COUNT(vkr_driverinfo_get_count, GetDriverInfoCount)
KESTRO_EVENT_READ(vkr_driverinfo_current_get_head, qbx_driverinfo_t, GetCurrentDriverInfoHead)
KESTRO_EVENT_READ(vkr_driverinfo_current_get_next, qbx_driverinfo_t, GetCurrentDriverInfoNext)
KESTRO_EVENT_FIND(vkr_driverinfo_current_find, qbx_driverinfo_t, uint32_t, FindCurrentDriverInfo)

#undef KESTRO_EVENT_READ
#undef KESTRO_EVENT_FIND
#undef KESTRO_EVENT_COUNT
