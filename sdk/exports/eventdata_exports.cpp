// Exported event-data functions: argument checks and forwarding only.
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/passing.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/event_data_observer.h"
#include "sdk/include/kestro_sdk.h"

namespace {

CVKRClientObserver* Client(vkr_handle_t* handle) {
  return static_cast<CVKRClientObserver*>(reinterpret_cast<CApplianceClient*>(handle));
}
CVKREventDataObserver* Events(vkr_eventdata_t* events) { return reinterpret_cast<CVKREventDataObserver*>(events); }
CDMEventData* Decoder(vkr_eventdata_t* events) { return events ? Events(events)->GetDecoderEventData() : nullptr; }

// The public record of an implementation object, or NULL.
template <typename T>
auto Record(T* object) -> decltype(object->GetRecord()) {
  return object ? object->GetRecord() : nullptr;
}

vkr_eventdata_t* Alloc(vkr_handle_t* client, int64_t begin, int64_t end, void* context) {
  if (!client) return nullptr;
  return Client(client)->FindOrCreateEventData(begin, end, context)->Handle();
}

template <typename Callback>
vkr_eventdata_t* Store(vkr_eventdata_t* events, Callback CVKREventDataObserver::*field, Callback callback) {
  if (!events) return nullptr;
  Events(events)->*field = callback;
  return events;
}

}  // namespace

QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live(vkr_handle_t* client, void* context) {
  return Alloc(client, INT64_MAX, INT64_MAX, context);
}

QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live_with_resend(vkr_handle_t* client, int64_t begin,
                                                                              void* context) {
  return Alloc(client, begin, INT64_MAX, context);
}

QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_resend(vkr_handle_t* client, int64_t begin, int64_t end,
                                                                    void* context) {
  return Alloc(client, begin, end, context);
}

QBX_API bool QBX_CALL vkr_eventdata_handle_dealloc(vkr_handle_t* client, vkr_eventdata_t* events) {
  if (!client || !events) return false;
  return Client(client)->DeallocEventData(events);
}

QBX_API bool QBX_CALL vkr_eventdata_subscribe(vkr_eventdata_t* events, uint32_t code, uint32_t option, uint32_t resend) {
  return events && Events(events)->Subscribe(true, code, option, static_cast<uint8_t>(resend));
}

QBX_API bool QBX_CALL vkr_eventdata_unsubscribe(vkr_eventdata_t* events, uint32_t code) {
  return events && Events(events)->Subscribe(false, code, 0, 0);
}

QBX_API bool QBX_CALL vkr_eventdata_is_allowed(vkr_eventdata_t* events, uint32_t code, uint32_t operation) {
  return events && Events(events)->IsAllowed(code, operation);
}

QBX_API int64_t QBX_CALL vkr_eventdata_get_begintime(vkr_eventdata_t* events) {
  return events ? Events(events)->GetBeginTime() : INT64_MAX;
}

QBX_API vkr_handle_t* QBX_CALL vkr_eventdata_get_appliance_handle(vkr_eventdata_t* events) {
  return events ? Events(events)->GetClient()->Handle() : nullptr;
}

QBX_API void QBX_CALL vkr_eventdata_changes_commit(vkr_eventdata_t* events) {
  if (events) Events(events)->CommitAll();
}

QBX_API void QBX_CALL vkr_eventdata_changes_rollback(vkr_eventdata_t* events) {
  if (events) Events(events)->RollbackAll();
}

#define KESTRO_EVENT_SETTER(name)                                                                            \
  QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_##name(vkr_eventdata_t* events, vkr_notify_##name##_t callback) { \
    return Store(events, &CVKREventDataObserver::name, callback);                                            \
  }
KESTRO_EVENT_SETTER(auxevent)
KESTRO_EVENT_SETTER(auxstatus)
KESTRO_EVENT_SETTER(decoderstatus)
KESTRO_EVENT_SETTER(driverinfo)
KESTRO_EVENT_SETTER(loopstatus)
KESTRO_EVENT_SETTER(manualevent)
KESTRO_EVENT_SETTER(passing)
KESTRO_EVENT_SETTER(passingfirstcontact)
KESTRO_EVENT_SETTER(transponderstatus)
KESTRO_EVENT_SETTER(twowaymessage)
KESTRO_EVENT_SETTER(beacondownloadstatus)
KESTRO_EVENT_SETTER(beacondownloadtrigger)
KESTRO_EVENT_SETTER(beaconlog)
#undef KESTRO_EVENT_SETTER

// ---- passings ---------------------------------------------------------------

QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_head(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? Record(d->GetPassingHead()) : nullptr;
}

QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_tail(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? Record(d->GetPassingTail()) : nullptr;
}

QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_next(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? Record(d->GetPassingNext()) : nullptr;
}

QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_previous(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? Record(d->GetPassingPrevious()) : nullptr;
}

QBX_API const qbx_passing_t* QBX_CALL vkr_passing_find(vkr_eventdata_t* events, uint32_t id) {
  CDMEventData* d = Decoder(events);
  return d ? Record(d->FindPassing(id)) : nullptr;
}

QBX_API uint32_t QBX_CALL vkr_passing_get_count(vkr_eventdata_t* events) {
  CDMEventData* d = Decoder(events);
  return d ? d->GetPassingCount() : 0;
}

QBX_API qbx_passing_t* QBX_CALL vkr_passing_update(vkr_eventdata_t* events, uint32_t id) {
  CDMEventData* d = Decoder(events);
  CDMModifyPassing* copy = d ? d->UpdatePassing(id) : nullptr;
  return copy ? copy->GetModifyHandle() : nullptr;
}

// ---- the beacon manager: no comm in this library, nothing is ever held -------

QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_head(vkr_eventdata_t*) {
  return nullptr;
}
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_next(vkr_eventdata_t*) {
  return nullptr;
}
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_find(vkr_eventdata_t*, uint32_t) {
  return nullptr;
}
QBX_API uint32_t QBX_CALL vkr_beacondownloadstatus_get_count(vkr_eventdata_t*) { return 0; }
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_head(vkr_eventdata_t*) {
  return nullptr;
}
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_next(vkr_eventdata_t*) {
  return nullptr;
}
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_find(vkr_eventdata_t*, uint32_t) {
  return nullptr;
}
QBX_API uint32_t QBX_CALL vkr_beacondownloadtrigger_get_count(vkr_eventdata_t*) { return 0; }
QBX_API bool QBX_CALL vkr_beaconlog_request(vkr_eventdata_t*, uint32_t) { return false; }
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_head(vkr_eventdata_t*, uint32_t) { return nullptr; }
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_next(vkr_eventdata_t*, uint32_t) { return nullptr; }
QBX_API uint32_t QBX_CALL vkr_beaconlog_count(vkr_eventdata_t*, uint32_t) { return 0; }
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_find(vkr_eventdata_t*, uint32_t, uint32_t) { return nullptr; }
