// Exported event-data functions: argument checks and forwarding only.
#include "sdk/exports/beacon_kinds.h"
#include "sdk/exports/event_kinds.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/export_shapes.h"

using namespace exports;

namespace {

// Manages event-data handles for C callers and gives access to what arrives through them. The
// three allocation exports differ only in the time bounds they hand to Alloc, which resolves the
// client and returns the handle of the event data found or created there. That handle is then the
// first argument for subscribing, setting callbacks, walking passings and beacon lists, and
// committing or rolling back changes. Deallocation needs the client handle as well, because the
// client object carries it out. A handle that resolves to null ends a call early with a neutral
// result.
vkr_eventdata_t* Alloc(vkr_handle_t* client, int64_t begin, int64_t end, void* context) {
  CVKRClientObserver* owner = ClientOf(client);
  return owner ? owner->FindOrCreateEventData(begin, end, context)->Handle() : nullptr;
}

}  // namespace

// INT64_MAX in both bounds stands for no stored range at all, so the caller supplies no times.
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live(vkr_handle_t* client, void* context) {
  return Alloc(client, INT64_MAX, INT64_MAX, context);
}

// Only the end stays open: a begin of 1000 reaches Alloc as the range 1000 to INT64_MAX.
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_live_with_resend(vkr_handle_t* client, int64_t begin,
                                                                              void* context) {
  return Alloc(client, begin, INT64_MAX, context);
}

// Both bounds pass through unchecked. An end of INT64_MAX makes the same Alloc call as the
// live-with-resend export, and INT64_MAX for both makes the same call as the live one.
QBX_API vkr_eventdata_t* QBX_CALL vkr_eventdata_handle_alloc_resend(vkr_handle_t* client, int64_t begin, int64_t end,
                                                                    void* context) {
  return Alloc(client, begin, end, context);
}

// The short-circuit order matters: DeallocEventData runs only once the client has resolved and
// events is non-null. False therefore covers a bad argument as well as a refusal by the client.
QBX_API bool QBX_CALL vkr_eventdata_handle_dealloc(vkr_handle_t* client, vkr_eventdata_t* events) {
  CVKRClientObserver* owner = ClientOf(client);
  return owner && events && owner->DeallocEventData(events);
}

// Shares Subscribe with the unsubscribe export; the leading true selects subscribing. The option
// goes through unchanged, but resend is reduced to 0 or 1, so 0x100 arrives as 1 where a plain cut
// to one byte would give 0.
QBX_API bool QBX_CALL vkr_eventdata_subscribe(vkr_eventdata_t* events, uint32_t code, uint32_t option,
                                              uint32_t resend) {
  CVKREventDataObserver* e = EventsOf(events);
  // Any non-zero word asks for caching, not only those whose low byte is set.
  return e && e->Subscribe(true, code, option, resend != 0 ? 1 : 0);
}

// The leading false selects removal, and the zeros merely fill the option and resend parameters.
QBX_API bool QBX_CALL vkr_eventdata_unsubscribe(vkr_eventdata_t* events, uint32_t code) {
  CVKREventDataObserver* e = EventsOf(events);
  return e && e->Subscribe(false, code, 0, 0);
}

// False means either that the operation is not allowed or that the handle was NULL; the caller
// cannot tell which from the result.
QBX_API bool QBX_CALL vkr_eventdata_is_allowed(vkr_eventdata_t* events, uint32_t code, uint32_t operation) {
  CVKREventDataObserver* e = EventsOf(events);
  return e && e->IsAllowed(code, operation);
}

// A NULL handle gives INT64_MAX, not 0. The live allocation passes that same value as its begin,
// so seeing it does not prove that the handle was bad.
QBX_API int64_t QBX_CALL vkr_eventdata_get_begintime(vkr_eventdata_t* events) {
  CVKREventDataObserver* e = EventsOf(events);
  return e ? e->GetBeginTime() : INT64_MAX;
}

// Leads back from the event data to the client that holds it, so a caller with only this handle
// can still supply the client argument of vkr_eventdata_handle_dealloc.
QBX_API vkr_handle_t* QBX_CALL vkr_eventdata_get_appliance_handle(vkr_eventdata_t* events) {
  CVKREventDataObserver* e = EventsOf(events);
  return e ? e->GetClient()->Handle() : nullptr;
}

// Covers the whole event data rather than one modify handle. With no return value, a NULL handle
// is ignored without any sign to the caller.
QBX_API void QBX_CALL vkr_eventdata_changes_commit(vkr_eventdata_t* events) {
  if (CVKREventDataObserver* e = EventsOf(events)) e->CommitAll();
}

// The counterpart of the commit export, with the same scope and the same silence on a NULL handle.
QBX_API void QBX_CALL vkr_eventdata_changes_rollback(vkr_eventdata_t* events) {
  if (CVKREventDataObserver* e = EventsOf(events)) e->RollbackAll();
}

// Like the setters below, writes one callback field of the observer. There is one slot per
// notification, so a second call replaces the first callback, and passing NULL stores NULL. The
// return value is the handle that was passed in, or NULL if it was NULL, and never the previous
// callback. Field and argument must have the same callback type, or template deduction fails.
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_auxevent(vkr_eventdata_t* events, vkr_notify_auxevent_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::auxevent, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_auxstatus(vkr_eventdata_t* events, vkr_notify_auxstatus_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::auxstatus, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_decoderstatus(vkr_eventdata_t* events,
                                                           vkr_notify_decoderstatus_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::decoderstatus, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_driverinfo(vkr_eventdata_t* events, vkr_notify_driverinfo_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::driverinfo, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_loopstatus(vkr_eventdata_t* events, vkr_notify_loopstatus_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::loopstatus, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_manualevent(vkr_eventdata_t* events, vkr_notify_manualevent_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::manualevent, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_passing(vkr_eventdata_t* events, vkr_notify_passing_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::passing, callback);
}
// Uses its own field, so setting it leaves the callback of vkr_notify_passing in place.
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_passingfirstcontact(vkr_eventdata_t* events,
                                                                 vkr_notify_passingfirstcontact_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::passingfirstcontact, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_transponderstatus(vkr_eventdata_t* events,
                                                               vkr_notify_transponderstatus_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::transponderstatus, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_twowaymessage(vkr_eventdata_t* events,
                                                           vkr_notify_twowaymessage_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::twowaymessage, callback);
}
// The beacon callbacks sit on the same observer as the decoder ones, so they need no separate
// handle.
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_beacondownloadstatus(vkr_eventdata_t* events,
                                                                  vkr_notify_beacondownloadstatus_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::beacondownloadstatus, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_beacondownloadtrigger(vkr_eventdata_t* events,
                                                                   vkr_notify_beacondownloadtrigger_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::beacondownloadtrigger, callback);
}
QBX_API vkr_eventdata_t* QBX_CALL vkr_notify_beaconlog(vkr_eventdata_t* events, vkr_notify_beaconlog_t callback) {
  return SetNotify<EventDataHandle>(events, &CVKREventDataObserver::beaconlog, callback);
}

// ---- passings ---------------------------------------------------------------

QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_head(vkr_eventdata_t* events) {
  return GetHead<PassingKind>(events);
}
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_tail(vkr_eventdata_t* events) {
  return GetTail<PassingKind>(events);
}
// Moves the cursor kept in the passing container, so the result depends on the earlier walk calls
// on this event data, whoever made them.
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_next(vkr_eventdata_t* events) {
  return GetNext<PassingKind>(events);
}
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_get_previous(vkr_eventdata_t* events) {
  return GetPrevious<PassingKind>(events);
}
QBX_API const qbx_passing_t* QBX_CALL vkr_passing_find(vkr_eventdata_t* events, uint32_t id) {
  return Find<PassingKind>(events, id);
}
QBX_API uint32_t QBX_CALL vkr_passing_get_count(vkr_eventdata_t* events) { return GetCount<PassingKind>(events); }
// Returns the modify handle of an editable copy, or NULL if UpdatePassing gives none. PassingKind
// has no Insert, so passings can be changed here but not added.
QBX_API qbx_passing_t* QBX_CALL vkr_passing_update(vkr_eventdata_t* events, uint32_t id) {
  return Update<PassingKind>(events, id);
}

// ---- the beacon manager's statuses, triggers and logs ------------------------

using Statuses = BeaconDownloadStatusKind;
using Triggers = BeaconDownloadTriggerKind;
using Logs = BeaconLogKind;

QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_head(vkr_eventdata_t* events) {
  return GetHead<Statuses>(events);
}
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_get_next(vkr_eventdata_t* events) {
  return GetNext<Statuses>(events);
}
QBX_API const qbx_beacondownloadstatus_t* QBX_CALL vkr_beacondownloadstatus_find(vkr_eventdata_t* events, uint32_t id) {
  return Find<Statuses>(events, id);
}
QBX_API uint32_t QBX_CALL vkr_beacondownloadstatus_get_count(vkr_eventdata_t* events) {
  return GetCount<Statuses>(events);
}
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_head(vkr_eventdata_t* events) {
  return GetHead<Triggers>(events);
}
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_get_next(vkr_eventdata_t* events) {
  return GetNext<Triggers>(events);
}
QBX_API const qbx_beacondownloadtrigger_t* QBX_CALL vkr_beacondownloadtrigger_find(vkr_eventdata_t* events,
                                                                                   uint32_t id) {
  return Find<Triggers>(events, id);
}
QBX_API uint32_t QBX_CALL vkr_beacondownloadtrigger_get_count(vkr_eventdata_t* events) {
  return GetCount<Triggers>(events);
}
// Logs are grouped by trigger: the trigger_id given here is the one to use in the walk, count and
// find exports below.
QBX_API bool QBX_CALL vkr_beaconlog_request(vkr_eventdata_t* events, uint32_t trigger_id) {
  return Command<Logs>(events, &Logs::Request, trigger_id);
}
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_head(vkr_eventdata_t* events, uint32_t trigger_id) {
  return GetHeadIn<Logs>(events, trigger_id);
}
// The trigger_id is needed on every step, since this layer does not remember the one given to the
// head call.
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_get_next(vkr_eventdata_t* events, uint32_t trigger_id) {
  return GetNextIn<Logs>(events, trigger_id);
}
QBX_API uint32_t QBX_CALL vkr_beaconlog_count(vkr_eventdata_t* events, uint32_t trigger_id) {
  return GetCountIn<Logs>(events, trigger_id);
}
// Takes both keys, because the log is looked up within the given trigger and not across all of
// them.
QBX_API const qbx_beaconlog_t* QBX_CALL vkr_beaconlog_find(vkr_eventdata_t* events, uint32_t trigger_id,
                                                           uint32_t log_id) {
  return FindIn<Logs>(events, trigger_id, log_id);
}
