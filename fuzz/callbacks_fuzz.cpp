// An application that calls back: one client handle and two event-data
// handles over every manager, fed a run of entries (fuzz/message_sequence.h)
// that stand for what the stream-service thread hands the pump: manager
// messages (raw bodies, or lists the library's own writers make and the
// entry's bytes then scramble), announcements, system-setup replies,
// disconnects and address changes, connection states and logins. Every
// callback touches every record it is given and then makes library calls
// through the exported functions, as a tape of the input chooses them:
// subscribe and unsubscribe any kind, free or make the other event-data
// handle, disconnect, switch the system setup, walk, find, edit, commit and
// roll back, JSON, bitmasks and points. Nothing may read freed memory.
//
// The harness frees no handle that is inside one of its own notifications
// (the library aborts then, by design), and never the client.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz/message_sequence.h"
#include "kestro_sdk.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_event_data.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_event_data.h"
#include "managers/beacon/beacon_protocol.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/graphics/graphics_protocol.h"
#include "managers/timing/timing_comm.h"
#include "managers/timing/timing_protocol.h"
#include "managers/track/track_comm.h"
#include "managers/track/track_protocol.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/event_data_observer.h"

namespace {

// ---- the application ----------------------------------------------------------

struct App {
  // Created at the start of each input and deleted at its end, after both event-data handles. The
  // handle field comes from its Handle() and is what the exported functions are called with.
  CVKRClientObserver* client = nullptr;
  vkr_handle_t* handle = nullptr;
  // Slot 0 holds the live handle and slot 1 the resend handle. Null means the slot is empty:
  // MakeEvents fills only an empty slot, and each user of the array tests for null first.
  vkr_eventdata_t* events[2] = {nullptr, nullptr};
  // How deep each event-data handle and the client are inside their own
  // notifications: such a handle is never freed.
  int event_depth[2] = {0, 0};
  int client_depth = 0;
  // Levels of React now running, one inside the other. React refuses to go deeper than four.
  int depth = 0;
  // The calls the callbacks make, read in turn.
  std::vector<uint8_t> tape;
  // Index of the next unread tape byte. Whoever replaces the tape must set this too, or Next would
  // start in the middle of the new bytes.
  size_t at = 0;
  // States the stream-service thread reports after a disconnect.
  std::vector<uint32_t> later_states;
  uint64_t sum = 0;
};
// The callbacks ignore their context pointer and reach the application through this one. It points
// at a local of the fuzz entry point, so it is valid only while one input runs.
App* g_app = nullptr;

// Copies the whole record, so a memory checker sees a read of every byte and not just of the two
// that go into the sum. Null is accepted, which lets callers pass the result of a lookup straight
// in.
template <typename Record>
void Touch(const Record* record) {
  if (!record) return;
  unsigned char copy[sizeof(Record)];
  memcpy(copy, record, sizeof(Record));
  g_app->sum += copy[0] + copy[sizeof(Record) - 1];
}

// Returns -1 for a null handle and for one that is in no slot. The latter covers a handle whose
// allocation has not returned yet and one that FreeEvents has already taken out of its slot.
// InCallback and React treat -1 as the client.
int SlotOf(vkr_eventdata_t* events) {
  for (int i = 0; i < 2; ++i)
    if (g_app->events[i] && g_app->events[i] == events) return i;
  return -1;
}

// A used-up tape yields zeros for ever. React then reads a call count of 0, so callbacks stop
// making calls and every chain of callbacks started by calls comes to an end.
uint8_t Next() {
  App& a = *g_app;
  return a.at < a.tape.size() ? a.tape[a.at++] : 0;
}

void React(int from_slot);

// The scope of one callback: the handle counts as notifying.
struct InCallback {
  // The slot number is kept so that the destructor lowers the same counter that was raised here,
  // even if the events array has changed in between. While event_depth is above zero, FreeEvents
  // leaves that handle alone.
  explicit InCallback(int slot) : slot_(slot) {
    if (slot_ >= 0)
      ++g_app->event_depth[slot_];
    else
      ++g_app->client_depth;
  }
  ~InCallback() {
    if (slot_ >= 0)
      --g_app->event_depth[slot_];
    else
      --g_app->client_depth;
  }
  int slot_;
};

// One template serves both handle types; only an event-data handle is looked up in the slots, and
// a client handle keeps slot -1. The records are read before React and not after it, because the
// calls made there may change or release what the pointers lead to.
template <typename Handle, typename Record>
void QBX_CALL OnList(Handle* handle, uint32_t, const Record* const* records, uint32_t count, void*) {
  for (uint32_t i = 0; i < count; ++i) Touch(records[i]);
  int slot = -1;
  if constexpr (std::is_same_v<Handle, vkr_eventdata_t>) slot = SlotOf(handle);
  InCallback scope(slot);
  React(slot);
}

// For notifications that carry a single record. As in OnList, the record is read first and the
// scope is open before React runs, so that no nested call can free this handle.
template <typename Record>
void QBX_CALL OnOne(vkr_eventdata_t* events, uint32_t, const Record* record, void*) {
  Touch(record);
  int slot = SlotOf(events);
  InCallback scope(slot);
  React(slot);
}

// The count belongs to the samples alone; the log is one record beside them.
void QBX_CALL OnBeaconLog(vkr_eventdata_t* events, uint32_t, const qbx_beaconlog_t* log,
                          const qbx_beacondata_t* const* samples, uint32_t count, void*) {
  Touch(log);
  for (uint32_t i = 0; i < count; ++i) Touch(samples[i]);
  int slot = SlotOf(events);
  InCallback scope(slot);
  React(slot);
}

void QBX_CALL OnPicture(vkr_handle_t*, uint32_t, const qbx_systemsetuppicture_t* picture, void*) {
  Touch(picture);
  InCallback scope(-1);
  React(-1);
}

void QBX_CALL OnConnect(vkr_handle_t*, bool, void*) {
  InCallback scope(-1);
  React(-1);
}

// Serves both the connection-state and the system-setup-switched notification, which share this
// signature. The value itself is not used.
void QBX_CALL OnValue(vkr_handle_t*, uint32_t, void*) {
  InCallback scope(-1);
  React(-1);
}

void QBX_CALL OnChartImage(vkr_handle_t*, const qbx_chartimage_t* image, const uint8_t* bytes, uint32_t length, void*) {
  Touch(image);
  // The test is needed because with a length of 0 the index length - 1 would wrap to 4294967295.
  if (length) g_app->sum += bytes[0] + bytes[length - 1];
  InCallback scope(-1);
  React(-1);
}

// Has to run for each new handle, since callbacks belong to one handle; MakeEvents does so right
// after allocation. The record type named in each template argument must match the one its notify
// function expects.
void SetEventCallbacks(vkr_eventdata_t* e) {
  vkr_notify_auxevent(e, &OnList<vkr_eventdata_t, qbx_auxevent_t>);
  vkr_notify_auxstatus(e, &OnOne<qbx_auxstatus_t>);
  vkr_notify_decoderstatus(e, &OnOne<qbx_decoderstatus_t>);
  vkr_notify_driverinfo(e, &OnList<vkr_eventdata_t, qbx_driverinfo_t>);
  vkr_notify_loopstatus(e, &OnOne<qbx_loopstatus_t>);
  vkr_notify_manualevent(e, &OnList<vkr_eventdata_t, qbx_manualevent_t>);
  vkr_notify_passing(e, &OnList<vkr_eventdata_t, qbx_passing_t>);
  vkr_notify_passingfirstcontact(e, &OnOne<qbx_passingfirstcontact_t>);
  vkr_notify_transponderstatus(e, &OnOne<qbx_transponderstatus_t>);
  vkr_notify_twowaymessage(e, &OnList<vkr_eventdata_t, qbx_twowaymessage_t>);
  vkr_notify_beacondownloadstatus(e, &OnList<vkr_eventdata_t, qbx_beacondownloadstatus_t>);
  vkr_notify_beacondownloadtrigger(e, &OnList<vkr_eventdata_t, qbx_beacondownloadtrigger_t>);
  vkr_notify_beaconlog(e, &OnBeaconLog);
}

void SetClientCallbacks(vkr_handle_t* h, CVKRClientObserver* client) {
  vkr_notify_connect(h, &OnConnect);
  vkr_notify_connectionstate(h, &OnValue);
  vkr_notify_systemsetup_switched(h, &OnValue);
  vkr_notify_systemsetup(h, &OnList<vkr_handle_t, qbx_systemsetup_t>);
  vkr_notify_systemsetuppicture(h, &OnPicture);
  vkr_notify_decoder(h, &OnList<vkr_handle_t, qbx_decoder_t>);
  vkr_notify_ioterminal(h, &OnList<vkr_handle_t, qbx_ioterminal_t>);
  vkr_notify_loop(h, &OnList<vkr_handle_t, qbx_loop_t>);
  vkr_notify_segment(h, &OnList<vkr_handle_t, qbx_segment_t>);
  vkr_notify_segmentdiagsettings(h, &OnList<vkr_handle_t, qbx_segmentdiagsettings_t>);
  vkr_notify_transponder(h, &OnList<vkr_handle_t, qbx_transponder_t>);
  vkr_notify_transpondergroup(h, &OnList<vkr_handle_t, qbx_transpondergroup_t>);
  vkr_notify_beacondownloadconfig(h, &OnList<vkr_handle_t, qbx_beacondownloadconfig_t>);
  vkr_notify_tracksolution(h, &OnList<vkr_handle_t, qbx_tracksolution_t>);
  vkr_notify_tracksolutiongroup(h, &OnList<vkr_handle_t, qbx_tracksolutiongroup_t>);
  vkr_notify_sequence(h, &OnList<vkr_handle_t, qbx_sequence_t>);
  vkr_notify_sequencesegment(h, &OnList<vkr_handle_t, qbx_sequencesegment_t>);
  vkr_notify_sector(h, &OnList<vkr_handle_t, qbx_sector_t>);
  // The chart image and the timing lists are hooked by setting members of the client object, not
  // through a notify function, which is why the client is passed in beside its handle.
  client->chartimage = &OnChartImage;
  CVKRTimingPart& timing = client->Timing();
  timing.events = &OnList<vkr_handle_t, qbx_event_t>;
  timing.rungroups = &OnList<vkr_handle_t, qbx_rungroup_t>;
  timing.runranges = &OnList<vkr_handle_t, qbx_runrange_t>;
  timing.runs = &OnList<vkr_handle_t, qbx_run_t>;
  timing.competitorgroups = &OnList<vkr_handle_t, qbx_competitorgroup_t>;
  timing.competitors = &OnList<vkr_handle_t, qbx_competitor_t>;
}

// Does nothing if the slot is taken, so an existing handle is never overwritten and lost. The
// second argument matters for slot 1 only, where its low two bits move the start of the range: 6
// gives 1000 + 2 = 1002, with the end staying at 5000.
void MakeEvents(int slot, uint8_t how) {
  App& a = *g_app;
  if (a.events[slot]) return;
  // Two time ranges, so that the two slots are two handles.
  a.events[slot] = slot == 0 ? vkr_eventdata_handle_alloc_live(a.handle, nullptr)
                             : vkr_eventdata_handle_alloc_resend(a.handle, 1000 + (how & 3), 5000, nullptr);
  // Allocation may fail; the slot then stays empty and a later call can try again.
  if (a.events[slot]) SetEventCallbacks(a.events[slot]);
}

// Quietly refuses a negative slot, an empty slot and a handle that is inside one of its own
// notifications at any level of nesting. Callers can therefore pass what the tape gave them
// without checking.
void FreeEvents(int slot) {
  App& a = *g_app;
  if (slot < 0 || !a.events[slot] || a.event_depth[slot] > 0) return;
  vkr_eventdata_t* e = a.events[slot];
  // The slot is emptied before the handle goes, so that whatever runs during the deallocation
  // cannot find the handle through the array.
  a.events[slot] = nullptr;
  if (!vkr_eventdata_handle_dealloc(a.handle, e)) abort();
}

// ---- what the application does inside a callback (and between messages) ----

template <typename Record>
void TouchWalk(const Record* (*head)(vkr_handle_t*), const Record* (*next)(vkr_handle_t*)) {
  // Stops after 64 records even if the list goes on. The next function gets only the handle, so
  // the place in the walk is kept on the library's side; Touch makes no library call and cannot
  // disturb it.
  int guard = 0;
  for (const Record* r = head(g_app->handle); r && guard < 64; r = next(g_app->handle), ++guard) Touch(r);
}
template <typename Record>
void TouchEventWalk(vkr_eventdata_t* e, const Record* (*head)(vkr_eventdata_t*),
                    const Record* (*next)(vkr_eventdata_t*)) {
  int guard = 0;
  for (const Record* r = head(e); r && guard < 64; r = next(e), ++guard) Touch(r);
}

void WalkAll() {
  TouchWalk(&vkr_systemsetup_get_head, &vkr_systemsetup_get_next);
  TouchWalk(&vkr_timezone_get_head, &vkr_timezone_get_next);
  TouchWalk(&vkr_decoder_get_head, &vkr_decoder_get_next);
  TouchWalk(&vkr_ioterminal_get_head, &vkr_ioterminal_get_next);
  TouchWalk(&vkr_loop_get_head, &vkr_loop_get_next);
  TouchWalk(&vkr_transponder_get_head, &vkr_transponder_get_next);
  TouchWalk(&vkr_transpondergroup_get_head, &vkr_transpondergroup_get_next);
  TouchWalk(&vkr_beacondownloadconfig_get_head, &vkr_beacondownloadconfig_get_next);
  TouchWalk(&vkr_sector_get_head, &vkr_sector_get_next);
  TouchWalk(&vkr_segment_get_head, &vkr_segment_get_next);
  TouchWalk(&vkr_segmentdiagsettings_get_head, &vkr_segmentdiagsettings_get_next);
  TouchWalk(&vkr_sequence_get_head, &vkr_sequence_get_next);
  TouchWalk(&vkr_sequencesegment_get_head, &vkr_sequencesegment_get_next);
  TouchWalk(&vkr_tracksolution_get_head, &vkr_tracksolution_get_next);
  TouchWalk(&vkr_tracksolutiongroup_get_head, &vkr_tracksolutiongroup_get_next);
  Touch(vkr_systemsetuppicture_get(g_app->handle));
  CVKRTimingPart& timing = g_app->client->Timing();
  for (const qbx_event_t* r = timing.GetEventHead(); r; r = timing.GetEventNext()) Touch(r);
  for (const qbx_run_t* r = timing.GetRunHead(); r; r = timing.GetRunNext()) Touch(r);
  for (const qbx_competitor_t* r = timing.GetCompetitorHead(); r; r = timing.GetCompetitorNext()) Touch(r);
  for (vkr_eventdata_t* e : g_app->events) {
    if (!e) continue;
    TouchEventWalk(e, &vkr_passing_get_head, &vkr_passing_get_next);
    TouchEventWalk(e, &vkr_manualevent_get_head, &vkr_manualevent_get_next);
    TouchEventWalk(e, &vkr_auxevent_get_head, &vkr_auxevent_get_next);
    TouchEventWalk(e, &vkr_driverinfo_get_head, &vkr_driverinfo_get_next);
    TouchEventWalk(e, &vkr_driverinfo_current_get_head, &vkr_driverinfo_current_get_next);
    TouchEventWalk(e, &vkr_beacondownloadstatus_get_head, &vkr_beacondownloadstatus_get_next);
    TouchEventWalk(e, &vkr_beacondownloadtrigger_get_head, &vkr_beacondownloadtrigger_get_next);
    // Walks backwards: the first round asks for the tail and later rounds for the previous record,
    // until null. The check comes after the touch, so at most 66 records are read, for i from 0 to
    // 65.
    for (int i = 0; const qbx_passing_t* r = i == 0 ? vkr_passing_get_tail(e) : vkr_passing_get_previous(e); ++i) {
      Touch(r);
      if (i > 64) break;
    }
  }
}

// Act passes ids from 0 to 7, the same range WriteList gives its keys, so that lookups often meet
// a delivered record. A miss is fine, since Touch takes null.
void FindSome(uint32_t id) {
  vkr_handle_t* h = g_app->handle;
  Touch(vkr_systemsetup_find(h, id));
  Touch(vkr_decoder_find(h, id));
  Touch(vkr_loop_find(h, id));
  Touch(vkr_transponder_find(h, id));
  Touch(vkr_sector_find(h, id));
  Touch(vkr_segment_find(h, id));
  Touch(vkr_sequencesegment_find(h, id));
  Touch(vkr_tracksolution_find(h, id));
  Touch(vkr_beacondownloadconfig_find(h, id));
  for (vkr_eventdata_t* e : g_app->events) {
    if (!e) continue;
    Touch(vkr_passing_find(e, id));
    Touch(vkr_manualevent_find(e, id));
    Touch(vkr_loopstatus_current_find(e, id));
    Touch(vkr_decoderstatus_current_find(e, id));
    Touch(vkr_transponderstatus_current_find(e, id));
    Touch(vkr_auxstatus_current_find(e, id));
    Touch(vkr_beaconlog_find(e, id, id));
    TouchEventWalk(e, &vkr_driverinfo_current_get_head, &vkr_driverinfo_current_get_next);
  }
}

// The application writes into the record of a pending copy: any bytes.
template <typename Record>
void Scribble(Record* record, uint8_t where, uint8_t what) {
  // Null means that the insert or update gave no pending copy, so there is nothing to write into.
  if (!record) return;
  // The remainder keeps the write inside the record: with a record of 40 bytes, a position of 130
  // changes byte 10. A mask of 0 leaves the byte as it was.
  reinterpret_cast<unsigned char*>(record)[where % sizeof(Record)] ^= what;
}

// Makes one change in a pending copy, which lasts until a commit or rollback op. For example, the
// tape bytes 11, 4, 3, 9, 255 make Act choose Edit with kind 4 and id 3, which updates loop 3 and
// flips all bits of the byte at position 9 modulo the record size.
void Edit(uint8_t which, uint32_t id) {
  vkr_handle_t* h = g_app->handle;
  // Both bytes are read before the switch, so every kind uses up the same amount of tape, even the
  // deletes that need neither.
  uint8_t where = Next(), what = Next();
  switch (which % 20) {
    case 0: Scribble(vkr_systemsetup_insert(h, id), where, what); break;
    case 1: Scribble(vkr_systemsetup_update(h, id), where, what); break;
    case 2: vkr_systemsetup_delete(h, id); break;
    case 3: Scribble(vkr_loop_insert(h, id), where, what); break;
    case 4: Scribble(vkr_loop_update(h, id), where, what); break;
    case 5: vkr_loop_delete(h, id); break;
    case 6: Scribble(vkr_transponder_insert(h, id), where, what); break;
    case 7: Scribble(vkr_transponder_update(h, id), where, what); break;
    case 8: vkr_transponder_delete(h, id); break;
    case 9: Scribble(vkr_sector_update(h, id), where, what); break;
    case 10: {
      // A sector is inserted under a track solution, so the first one known is used. Without any,
      // the case does nothing.
      const qbx_tracksolution_t* t = vkr_tracksolution_get_head(h);
      if (t) Scribble(vkr_sector_insert(h, t, id), where, what);
      break;
    }
    case 11: vkr_sector_delete(h, id); break;
    case 12: {
      qbx_segment_t* s = vkr_segment_update(h, id);
      if (s) {
        // The same two bytes serve as sizes, as coordinates and as the scribble. With what = 9 and
        // where = 20, the bits set are (4, 10) and later (9, 20). The second one is set after the
        // scribble, so it works on a record that may have been changed in any byte.
        vkr_segment_bitmask_create(h, s, 0, 0, what, where);
        vkr_segment_bitmask_set_bit(h, s, what / 2, where / 2);
        Scribble(s, where, what);
        vkr_segment_bitmask_set_bit(h, s, what, where);
      }
      break;
    }
    case 13: Scribble(vkr_beacondownloadconfig_update(h, id), where, what); break;
    case 14: vkr_beacondownloadconfig_delete(h, id); break;
    case 15: Scribble(vkr_systemsetuppicture_update(h), where, what); break;
    case 16: Scribble(g_app->client->Timing().UpdateRun(id), where, what); break;
    case 17:
      // The edit goes to both handles, with the same id and bytes. An empty slot becomes a null
      // record, which Scribble skips.
      for (vkr_eventdata_t* e : g_app->events) Scribble(e ? vkr_passing_update(e, id) : nullptr, where, what);
      break;
    case 18:
      for (vkr_eventdata_t* e : g_app->events) Scribble(e ? vkr_manualevent_insert(e) : nullptr, where, what);
      break;
    case 19:
      for (vkr_eventdata_t* e : g_app->events) Scribble(e ? vkr_twowaymessage_insert(e) : nullptr, where, what);
      break;
  }
}

void Json(uint8_t which, uint32_t id) {
  vkr_handle_t* h = g_app->handle;
  char text[4096];
  switch (which % 6) {
    case 0: vkr_systemsetup_to_json(h, id, text, sizeof(text)); break;
    case 1: vkr_loop_to_json(h, id, text, sizeof(text)); break;
    case 2: vkr_transponder_to_json(h, id, text, sizeof(text)); break;
    case 3: vkr_sector_to_json(h, id, text, sizeof(text)); break;
    case 4: vkr_segment_to_json(h, id, text, sizeof(text)); break;
    case 5: {
      // Reading JSON needs a pending copy to write into, so the loop is updated first. The 22 is
      // the length of the literal without its terminating null and must change along with the
      // text.
      qbx_loop_t* copy = vkr_loop_update(h, id);
      if (copy) vkr_loop_from_json(h, copy, "{\"name\":\"x\",\"order\":3}", 22);
      break;
    }
  }
}

// Coordinates run from 0 to 255 with no regard to the size of any segment, so points outside are
// asked for as well. With no track solution loaded, the null pointer is passed on as it is.
void Points(uint8_t x, uint8_t y) {
  vkr_handle_t* h = g_app->handle;
  const qbx_tracksolution_t* t = vkr_tracksolution_get_head(h);
  Touch(vkr_sequencesegment_get_at_point(h, t, x, y));
  vkr_sequencesegment_set_state_at_point(h, t, x, y, 1);
  if (const qbx_segment_t* s = vkr_segment_get_head(h)) vkr_segment_bitmask_bit_is_set(h, s->id, x, y);
}

// One call of the application, as the tape says.
void Act(int from_slot) {
  // Each call takes at least two tape bytes, the op and its argument, and some ops take more. This
  // steady use of tape is what ends the loop in the kEntryAct case.
  App& a = *g_app;
  uint8_t op = Next();
  uint8_t arg = Next();
  // Bit 0 of the argument picks the handle. It is read again for every call, because an earlier
  // call may have freed or made the handle in that slot.
  vkr_eventdata_t* e = a.events[arg & 1];
  switch (op % 18) {
    case 0: break;
    case 1: vkr_objectdata_subscribe(a.handle, arg % 15); break;
    case 2: vkr_objectdata_unsubscribe(a.handle, arg % 15); break;
    case 3:
      // The argument is used three ways: 133 (0x85) means slot 1, kind 66 % 14 = 10 and a true
      // last argument, as bit 7 is set.
      if (e) vkr_eventdata_subscribe(e, (arg >> 1) % 14, Next(), arg & 0x80);
      break;
    case 4:
      if (e) vkr_eventdata_unsubscribe(e, (arg >> 1) % 14);
      break;
    // In a callback of slot 0 this goes for slot 1, and the reverse. The other handle may still be
    // notifying further out in a nested callback; FreeEvents checks for that and then keeps it.
    case 5:
      // The other handle than the one whose callback this is.
      FreeEvents(from_slot >= 0 ? 1 - from_slot : (arg & 1));
      break;
    case 6: MakeEvents(arg & 1, Next()); break;
    case 7:
      // The stream-service thread then reports the forced close and the
      // initial state, through the pump, after this callback.
      vkr_disconnect(a.handle);
      a.later_states.push_back(VKR_CONNECTIONSTATE_DISCONNECT_FORCED);
      a.later_states.push_back(VKR_CONNECTIONSTATE_INITIAL);
      break;
    // Setup ids 0 to 3, the same range the list and system-setup entries use, so a switch can land
    // on a setup that has data.
    case 8: vkr_systemsetup_switch(a.handle, arg & 3); break;
    case 9: WalkAll(); break;
    case 10: FindSome(arg & 7); break;
    case 11: Edit(arg, Next() & 7); break;
    case 12: vkr_changes_commit(a.handle); break;
    case 13: vkr_changes_rollback(a.handle); break;
    case 14:
      if (e) {
        // Bit 7 chooses between the two: 0x81 commits on slot 1 and 0x01 rolls it back.
        if (arg & 0x80)
          vkr_eventdata_changes_commit(e);
        else
          vkr_eventdata_changes_rollback(e);
      }
      break;
    case 15: Json(arg, Next() & 7); break;
    case 16: Points(arg, Next()); break;
    case 17:
      if (e) vkr_beaconlog_request(e, arg & 7);
      break;
  }
}

// Makes 0 to 3 calls. A call may raise a notification at once, whose callback enters here again
// and reads on from the same tape, so nested calls take their bytes from the middle of the outer
// run.
void React(int from_slot) {
  App& a = *g_app;
  // Bounds the recursion. The return comes before any tape byte is read, so the bytes stay
  // available to the outer levels.
  if (a.depth >= 4) return;
  ++a.depth;
  uint8_t calls = Next() % 4;
  for (uint8_t i = 0; i < calls; ++i) Act(from_slot);
  --a.depth;
}

// ---- what the stream-service thread hands the pump -----------------------------

// The managers as the client's table has them, with the ids they send.
struct Manager {
  uint16_t service;
  uint32_t version;
  // A system_setup of 0 marks a manager without that message; the kEntrySystemSetup case skips it.
  uint32_t connected, disconnected, address_changed, system_setup;
};
// The order must match the enum below, because Deliver and the message tables use its values as
// indexes here.
const Manager kManagers[] = {
    {kApplianceManager, kApplianceManagerVersion, kAmConnected, kAmDisconnected, kAmAddressChanged,
     kAmSystemSetupSubscribe},
    {kBeaconManager, kBeaconManagerVersion, kBmConnected, kBmDisconnected, kBmAddressChanged, kBmSystemSetupSubscribe},
    {kDecoderManager, kDecoderManagerVersion, kDmConnected, kDmDisconnected, kDmAddressChanged,
     kDmSystemSetupSubscribe},
    {kGraphicsManager, kGraphicsManagerVersion, kGmConnected, kGmDisconnected, kGmAddressChanged, 0},
    {kTimingManager, kTimingManagerVersion, kTiConnected, kTiDisconnected, kTiAddressChanged, kTiSystemSetupSubscribe},
    {kTrackManager, kTrackManagerVersion, kTmConnected, kTmDisconnected, kTmAddressChanged, kTmSystemSetupSubscribe},
};
enum : uint8_t { kAppliance, kBeacon, kDecoder, kGraphics, kTiming, kTrack };

// Which event data of a handle a message is for.
enum class Target { kComm, kApplianceEvents, kDecoderEvents, kBeaconEvents };

// A keyed list the library's own writer makes: count entries of the
// container's object with the given keys.
using ListWriter = void (*)(CMessage& message, uint32_t system_setup_id, const uint8_t* keys, size_t count);
// Writes the count, then that many objects which have only their setup id and key set; other
// values come from the scrambling afterwards. Keys are cut to 0 to 7, so duplicates occur: key
// bytes 1 and 9 both give key 1.
template <typename C>
void WriteList(CMessage& message, uint32_t system_setup_id, const uint8_t* keys, size_t count) {
  message.WriteUInt32(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    typename C::Object object(system_setup_id, static_cast<typename C::Key>(keys[i] & 7));
    WriteObject(message, object);
  }
}

struct ListRow {
  uint8_t manager;
  // First of four ids in a row; the entry adds a change of 0 to 3 to it.
  uint32_t base;
  Target target;
  ListWriter write;
};
// An input byte picks the row by remainder: with these 34 rows, 36 gives row 2, the beacon
// configs. Adding or moving a row changes what saved inputs mean.
const ListRow kLists[] = {
    {kAppliance, kAmSystemSetups, Target::kComm, &WriteList<CSystemSetupContainer>},
    {kAppliance, kAmLogItems, Target::kApplianceEvents, &WriteList<CLogContainer>},
    {kBeacon, kBmConfigs, Target::kComm, &WriteList<CBDConfigContainer>},
    {kBeacon, kBmStatuses, Target::kBeaconEvents, &WriteList<CBDStatusContainer>},
    {kBeacon, kBmTriggers, Target::kBeaconEvents, &WriteList<CBDTriggerContainer>},
    {kDecoder, kDmDecoders, Target::kComm, &WriteList<CDecoderContainer>},
    {kDecoder, kDmIOTerminals, Target::kComm, &WriteList<CIOTerminalContainer>},
    {kDecoder, kDmLoops, Target::kComm, &WriteList<CLoopContainer>},
    {kDecoder, kDmTransponders, Target::kComm, &WriteList<CTransponderContainer>},
    {kDecoder, kDmTransponderGroups, Target::kComm, &WriteList<CTransponderGroupContainer>},
    {kDecoder, kDmAuxEvents, Target::kDecoderEvents, &WriteList<CAuxEventContainer>},
    {kDecoder, kDmAuxStatuses, Target::kDecoderEvents, &WriteList<CAuxStatusContainer>},
    {kDecoder, kDmDecoderStatuses, Target::kDecoderEvents, &WriteList<CDecoderStatusContainer>},
    {kDecoder, kDmDriverInfos, Target::kDecoderEvents, &WriteList<CDriverInfoContainer>},
    {kDecoder, kDmLoopTriggers, Target::kDecoderEvents, &WriteList<CLoopTriggerContainer>},
    {kDecoder, kDmLoopStatuses, Target::kDecoderEvents, &WriteList<CLoopStatusContainer>},
    {kDecoder, kDmManualEvents, Target::kDecoderEvents, &WriteList<CManualEventContainer>},
    {kDecoder, kDmPassings, Target::kDecoderEvents, &WriteList<CPassingContainer>},
    {kDecoder, kDmTransponderStatuses, Target::kDecoderEvents, &WriteList<CTransponderStatusContainer>},
    {kDecoder, kDmTwoWayMessages, Target::kDecoderEvents, &WriteList<CTwoWayMessageContainer>},
    {kTiming, kTiEvents, Target::kComm, &WriteList<CEventContainer>},
    {kTiming, kTiRunGroups, Target::kComm, &WriteList<CRunGroupContainer>},
    {kTiming, kTiRunRanges, Target::kComm, &WriteList<CRunRangeContainer>},
    {kTiming, kTiRuns, Target::kComm, &WriteList<CRunContainer>},
    {kTiming, kTiCompetitorGroups, Target::kComm, &WriteList<CCompetitorGroupContainer>},
    {kTiming, kTiCompetitors, Target::kComm, &WriteList<CCompetitorContainer>},
    {kTiming, kTiTimingConfigurations, Target::kComm, &WriteList<CTimingConfigurationContainer>},
    {kTrack, kTmSectors, Target::kComm, &WriteList<CSectorContainer>},
    {kTrack, kTmSegments, Target::kComm, &WriteList<CSegmentContainer>},
    {kTrack, kTmSegmentDiagSettings, Target::kComm, &WriteList<CSegmentDiagSettingsContainer>},
    {kTrack, kTmSequences, Target::kComm, &WriteList<CSequenceContainer>},
    {kTrack, kTmSequenceSegments, Target::kComm, &WriteList<CSequenceSegmentContainer>},
    {kTrack, kTmTrackSolutions, Target::kComm, &WriteList<CTrackSolutionContainer>},
    {kTrack, kTmTrackSolutionGroups, Target::kComm, &WriteList<CTrackSolutionGroupContainer>},
};

// The messages sent with raw bodies: each manager's own and those no keyed
// list covers.
struct RawRow {
  uint8_t manager;
  uint32_t id;
  Target target;
};
const RawRow kRaw[] = {
    {kAppliance, kAmTimezones, Target::kComm},
    {kAppliance, kAmPictureSubscribe, Target::kComm},
    {kAppliance, kAmPicture, Target::kComm},
    {kAppliance, kAmManagerValues, Target::kComm},
    {kBeacon, kBmTriggerUpdates, Target::kBeaconEvents},
    {kBeacon, kBmRequestedLogs, Target::kBeaconEvents},
    {kBeacon, kBmNewLogs, Target::kBeaconEvents},
    {kDecoder, kDmDiagnosticSettings, Target::kComm},
    {kDecoder, kDmTransponderActivities, Target::kDecoderEvents},
    {kDecoder, kDmHitGroups, Target::kDecoderEvents},
    {kDecoder, kDmHitGroup, Target::kDecoderEvents},
    {kDecoder, kDmFirstContacts, Target::kDecoderEvents},
    {kDecoder, kDmPassingInfo, Target::kDecoderEvents},
    {kDecoder, kDmFirmwareUpdateInfo, Target::kDecoderEvents},
    {kDecoder, kDmSystemInfo, Target::kDecoderEvents},
    {kDecoder, kDmCurrentTransponderStatuses, Target::kDecoderEvents},
    {kDecoder, kDmCurrentAuxStatuses, Target::kDecoderEvents},
    {kDecoder, kDmCurrentDecoderStatuses, Target::kDecoderEvents},
    {kDecoder, kDmCurrentLoopStatuses, Target::kDecoderEvents},
    {kGraphics, kGmChartImage, Target::kComm},
    {kGraphics, kGmChartImage2, Target::kComm},
    {kGraphics, kGmChartImageEx, Target::kComm},
};

// Returns 0 for messages to the comm itself, for an empty slot and for a handle that has no event
// data of that manager.
uint32_t EventDataIdOf(Target target, int slot) {
  vkr_eventdata_t* e = g_app->events[slot];
  if (!e) return 0;
  CVKREventDataObserver* handle = reinterpret_cast<CVKREventDataObserver*>(e);
  switch (target) {
    case Target::kApplianceEvents:
      return handle->GetApplianceEventData() ? handle->GetApplianceEventData()->GetEventDataId() : 0;
    case Target::kDecoderEvents:
      return handle->GetDecoderEventData() ? handle->GetDecoderEventData()->GetEventDataId() : 0;
    case Target::kBeaconEvents:
      return handle->GetBeaconEventData() ? handle->GetBeaconEventData()->GetEventDataId() : 0;
    case Target::kComm: break;
  }
  return 0;
}

// The message as the client receives it from the pump.
void Deliver(uint8_t manager, uint32_t id, Target target, int slot, CMessage* message) {
  // Overwrites the header from the manager table, so callers may build their messages with zeros
  // in it.
  const Manager& m = kManagers[manager];
  message->SetId(id);
  message->SetVersion(m.version);
  message->SetSource(m.service, 1);
  // Looked up at delivery, so the message is meant for the handle that is in the slot now, not for
  // one freed earlier.
  message->SetContainerId(EventDataIdOf(target, slot));
  // The body has just been written, so the position has to go back to its start before the client
  // reads.
  message->Rewind();
  // The client takes over the message here; callers release their pointer and must not use it
  // again.
  g_app->client->OnApplianceMessage(message);
}

void DeliverBody(uint8_t manager, uint32_t id, Target target, int slot, const uint8_t* body, size_t length) {
  CFuzzEntry entry{0, body, length};
  CMessage* message = NewFuzzMessage(id, kManagers[manager].service, kManagers[manager].version, 0, entry);
  if (message) Deliver(manager, id, target, slot, message);
}

// Only the level is set, low byte first, in bytes 4 and 5: 0x0102 is stored as 2, 1. The rest of
// the record stays zero.
void Login(uint16_t level) {
  uint8_t record[kLoginRecordSize] = {};
  record[4] = static_cast<uint8_t>(level);
  record[5] = static_cast<uint8_t>(level >> 8);
  g_app->client->OnLoginInfo(record);
}

// What a disconnect from inside a callback asked the stream thread for.
void FlushLaterStates() {
  while (!g_app->later_states.empty()) {
    // The state is copied and removed before it is reported, because a callback may disconnect
    // again and append to the vector. The loop picks up such additions in order, and it ends
    // because each further disconnect costs tape.
    uint32_t later = g_app->later_states.front();
    g_app->later_states.erase(g_app->later_states.begin());
    g_app->client->OnConnectionState(later);
  }
}

void State(uint32_t state) {
  g_app->client->OnConnectionState(state);
  FlushLaterStates();
}

// The kind is the selector modulo 10, and its bit 7 also picks the event-data slot: 131 is a raw
// message for slot 1. The order of the values is thus part of the input format.
enum Entry : uint8_t {
  kEntryList,         // body: row, change, system setup, keys..., then scrambles
  kEntryRaw,          // body: row, body...
  kEntryAnnounce,     // body: manager
  kEntryDisconnect,   // body: manager
  kEntryAddress,      // body: manager
  kEntrySystemSetup,  // body: manager, id
  kEntryState,        // body: state
  kEntryLogin,        // body: level
  kEntryTape,         // body: the callbacks' calls from now on
  kEntryAct,          // body: calls made between messages
  kEntryCount
};

void Handle(const CFuzzEntry& entry) {
  App& a = *g_app;
  const uint8_t* b = entry.body;
  size_t n = entry.length;
  uint8_t first = n ? b[0] : 0;
  int slot = (entry.selector >> 7) & 1;
  switch (entry.selector % kEntryCount) {
    case kEntryList: {
      // Four fixed bytes come first, then up to five keys; a body too short for either is dropped.
      // For example, 36, 1, 2, 2, 1, 9 sends the second beacon config id for setup 2 with two
      // entries, both of key 1.
      if (n < 4) return;
      const ListRow& row = kLists[b[0] % std::size(kLists)];
      uint32_t change = b[1] & 3;
      uint32_t system_setup_id = b[2] & 3;
      size_t count = b[3] % 6;
      if (n < 4 + count) return;
      std::unique_ptr<CMessage> message(new CMessage(row.base + change, 0, 0, 0));
      row.write(*message, system_setup_id, b + 4, count);
      // The rest of the entry scrambles the body: (offset, xor) pairs.
      for (size_t i = 4 + count; i + 1 < n; i += 2) {
        // The test avoids a remainder by zero. As the offset is a single byte, only the first 256
        // bytes of the body can be changed, and an odd byte at the end of the entry is ignored.
        uint32_t length = message->GetLength();
        if (length) message->GetData()[b[i] % length] ^= b[i + 1];
      }
      Deliver(row.manager, row.base + change, row.target, slot, message.release());
      break;
    }
    case kEntryRaw: {
      // The row byte is required, but the body after it may be empty.
      if (!n) return;
      const RawRow& row = kRaw[first % std::size(kRaw)];
      DeliverBody(row.manager, row.id, row.target, slot, b + 1, n - 1);
      break;
    }
    case kEntryAnnounce: {
      uint8_t manager = first % std::size(kManagers);
      std::unique_ptr<CMessage> message(new CMessage(0, 0, 0, 0));
      message->WriteString("manager").WriteUInt32(n > 1 ? b[1] : 0);
      Deliver(manager, kManagers[manager].connected, Target::kComm, slot, message.release());
      break;
    }
    case kEntryDisconnect:
    case kEntryAddress: {
      uint8_t manager = first % std::size(kManagers);
      const Manager& m = kManagers[manager];
      // Both messages have an empty body and differ only in the id.
      uint32_t id = entry.selector % kEntryCount == kEntryDisconnect ? m.disconnected : m.address_changed;
      Deliver(manager, id, Target::kComm, slot, new CMessage(0, 0, 0, 0));
      break;
    }
    case kEntrySystemSetup: {
      uint8_t manager = first % std::size(kManagers);
      if (!kManagers[manager].system_setup) return;
      std::unique_ptr<CMessage> message(new CMessage(0, 0, 0, 0));
      message->WriteUInt32(n > 1 ? b[1] & 3 : 0);
      Deliver(manager, kManagers[manager].system_setup, Target::kComm, slot, message.release());
      break;
    }
    case kEntryState: State(first % 10); break;
    case kEntryLogin: Login(first); break;
    case kEntryTape:
      // Replaces the tape, so bytes the callbacks had not read yet are dropped.
      a.tape.assign(b, b + n);
      a.at = 0;
      break;
    case kEntryAct: {
      std::vector<uint8_t> saved;
      // The callbacks' tape is set aside so that these calls, and any callbacks they raise, read
      // from this entry alone. Afterwards it goes on where it stopped.
      saved.swap(a.tape);
      size_t saved_at = a.at;
      a.tape.assign(b, b + n);
      a.at = 0;
      while (a.at < a.tape.size()) Act(-1);
      a.tape.swap(saved);
      a.at = saved_at;
      break;
    }
  }
  // Reports the states left by a disconnect in this entry before the next one is handled. In the
  // kEntryAct case the callbacks' tape is already back by now, so callbacks raised here read from
  // that one.
  FlushLaterStates();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App app;
  // Must be set before anything below, since MakeEvents and all the callbacks go through it.
  g_app = &app;
  app.client = new CVKRClientObserver(nullptr, nullptr);
  app.handle = app.client->Handle();
  SetClientCallbacks(app.handle, app.client);
  MakeEvents(0, 0);
  MakeEvents(1, 0);
  ForEachEntry(data, size, Handle);
  // With an empty tape, callbacks raised during the teardown still touch their records but make no
  // calls, so none of them can make a new handle in a slot just freed.
  app.tape.clear();
  // The event-data handles go before the client, because freeing them needs the client's handle.
  for (int slot = 0; slot < 2; ++slot) FreeEvents(slot);
  delete app.client;
  // Cleared only after the client is gone, so that a callback raised while it is being deleted
  // still finds the application.
  g_app = nullptr;
  return 0;
}
