/*
 * Connects one client handle to its timing comm in both directions. Lists arriving from the comm
 * go through NotifyRecordList to the callback stored for that kind, with the client's handle and
 * context. In the other direction each member names a kind and hands the part to a shared
 * template, which reaches the comm and the streaming test through Access. The part keeps no timing
 * objects of its own, so an edit starts with an insert or update, whose returned pointer then
 * identifies the pending copy for the user-data members.
 */
#include "sdk/handles/client_timing.h"

#include "managers/timing/timing_comm.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/comm_kind.h"
#include "sdk/handles/export_shapes.h"
#include "sdk/handles/vkr_client.h"

// The timing kinds as the shapes take them: the part is its own handle and
// owner, its comm the client's timing comm, and edits need the connection to
// stream.
struct CVKRTimingPart::Access {
  using Handle = CVKRTimingPart;
  using OwnerType = CVKRTimingPart;
  // The templates ask for an owner behind a handle; here the conversion is the identity, so the
  // pointer passes through unchanged and untested.
  static CVKRTimingPart* Owner(CVKRTimingPart* part) { return part; }
  // Fetches the comm from the client on every call, so no reference is kept here that could
  // outlive a change in the client.
  static CTIComm& CommOf(CVKRTimingPart& part) { return part.Comm(); }
  static bool IsStreaming(CVKRTimingPart& part) { return part.Streaming(); }
};

namespace {

using exports::AddUserData;
using exports::Command;
using exports::CommKind;
using exports::Delete;
using exports::Find;
using exports::GetCount;
using exports::GetHead;
using exports::GetNext;
using exports::GetUserData;
using exports::Insert;
using exports::RemoveUserData;
using exports::Update;
using Access = CVKRTimingPart::Access;

using EventKind = CommKind<CTIEventKind, Access>;
using RunGroupKind = CommKind<CTIRunGroupKind, Access>;
using RunRangeKind = CommKind<CTIRunRangeKind, Access>;
using CompetitorGroupKind = CommKind<CTICompetitorGroupKind, Access>;
using CompetitorKind = CommKind<CTICompetitorKind, Access>;
// Runs are the one kind with commands besides the edits, so this kind derives from CommKind
// instead of being a plain alias. Both functions are static and take the part and an id, the form
// in which StartRun and StopRun below pass them to Command by address.
struct RunKind : CommKind<CTIRunKind, Access> {
  static bool StartRun(CVKRTimingPart& part, uint32_t id) { return Access::CommOf(part).StartRun(id); }
  static bool StopRun(CVKRTimingPart& part, uint32_t id) { return Access::CommOf(part).StopRun(id); }
};

}  // namespace

// Dereferences the client's pointer without a test, so the client must have its timing comm before
// any member here that reaches the comm is used.
CTIComm& CVKRTimingPart::Comm() const { return *client_->GetTimingComm(); }

bool CVKRTimingPart::Streaming() const { return client_->IsStreaming(); }

// A system setup may have been chosen before the timing manager connects, and this catches the
// comm up with it. With kNoSystemSetup there is nothing to follow yet and no request goes out.
void CVKRTimingPart::OnConnected() {
  if (client_->GetCurrentSystemSetup() != CVKRClient::kNoSystemSetup)
    Comm().SubscribeSystemSetup(client_->GetCurrentSystemSetup());
}

// The request id is dropped, since the callback type has no place for it. Three events arrive as
// count 3 with three record pointers; an empty list still makes the call with count 0, and then
// the array must not be read. With no callback set, NotifyRecordList returns before it builds
// anything.
void CVKRTimingPart::OnEvents(uint32_t kind, uint32_t, CObjectVector<CTIEvent>& list) {
  NotifyRecordList(client_->CallOuts(), events, client_->Handle(), kind, list, client_->GetContext());
}
// The kept array exists per record type, so a run-group list delivered while an events callback is
// pumping uses its own storage. Only a second run-group list inside a run-group callback finds
// in_use set and builds a local array.
void CVKRTimingPart::OnRunGroups(uint32_t kind, uint32_t, CObjectVector<CTIRunGroup>& list) {
  NotifyRecordList(client_->CallOuts(), rungroups, client_->Handle(), kind, list, client_->GetContext());
}
void CVKRTimingPart::OnRunRanges(uint32_t kind, uint32_t, CObjectVector<CTIRunRange>& list) {
  NotifyRecordList(client_->CallOuts(), runranges, client_->Handle(), kind, list, client_->GetContext());
}
// For a list of 5000 runs the array grows past kKeptRecordArray (4096), so its storage is released
// after the callback; a list of 3 leaves the storage in place for the next one. Either way the
// application must copy the pointers it wants beyond the call.
void CVKRTimingPart::OnRuns(uint32_t kind, uint32_t, CObjectVector<CTIRun>& list) {
  NotifyRecordList(client_->CallOuts(), runs, client_->Handle(), kind, list, client_->GetContext());
}
void CVKRTimingPart::OnCompetitors(uint32_t kind, uint32_t, CObjectVector<CTICompetitor>& list) {
  NotifyRecordList(client_->CallOuts(), competitors, client_->Handle(), kind, list, client_->GetContext());
}
void CVKRTimingPart::OnCompetitorGroups(uint32_t kind, uint32_t, CObjectVector<CTICompetitorGroup>& list) {
  NotifyRecordList(client_->CallOuts(), competitorgroups, client_->Handle(), kind, list, client_->GetContext());
}

// ---- events ---------------------------------------------------------------

const qbx_event_t* CVKRTimingPart::GetEventHead() { return GetHead<EventKind>(this); }
// The caller passes no position, so a walk starts with GetEventHead and continues here until NULL.
// Code run between two steps should not start another walk over events, as both would share the
// position.
const qbx_event_t* CVKRTimingPart::GetEventNext() { return GetNext<EventKind>(this); }
const qbx_event_t* CVKRTimingPart::FindEvent(uint32_t id) { return Find<EventKind>(this, id); }
uint32_t CVKRTimingPart::GetEventCount() { return GetCount<EventKind>(this); }
qbx_event_t* CVKRTimingPart::InsertEvent(uint32_t id) { return Insert<EventKind>(this, id); }
qbx_event_t* CVKRTimingPart::UpdateEvent(uint32_t id) { return Update<EventKind>(this, id); }
bool CVKRTimingPart::DeleteEvent(uint32_t id) { return Delete<EventKind>(this, id); }
// The modify argument is the pointer returned by InsertEvent or UpdateEvent, not a record from
// FindEvent or the walk. The change lands in that pending copy.
bool CVKRTimingPart::AddEventUserData(const void* modify, const char* key, const char* value) {
  return AddUserData<EventKind>(this, modify, key, value);
}
bool CVKRTimingPart::RemoveEventUserData(const void* modify, const char* key) {
  return RemoveUserData<EventKind>(this, modify, key);
}

// ---- run groups -----------------------------------------------------------

const qbx_rungroup_t* CVKRTimingPart::GetRunGroupHead() { return GetHead<RunGroupKind>(this); }
const qbx_rungroup_t* CVKRTimingPart::GetRunGroupNext() { return GetNext<RunGroupKind>(this); }
const qbx_rungroup_t* CVKRTimingPart::FindRunGroup(uint32_t id) { return Find<RunGroupKind>(this, id); }
uint32_t CVKRTimingPart::GetRunGroupCount() { return GetCount<RunGroupKind>(this); }
// The parent comes first and the new group's id second. The event's record type is checked by the
// compiler, so a record of another kind cannot be passed as parent.
qbx_rungroup_t* CVKRTimingPart::InsertRunGroup(const qbx_event_t* event, uint32_t id) {
  return Insert<RunGroupKind>(this, event, id);
}
qbx_rungroup_t* CVKRTimingPart::UpdateRunGroup(uint32_t id) { return Update<RunGroupKind>(this, id); }
bool CVKRTimingPart::DeleteRunGroup(uint32_t id) { return Delete<RunGroupKind>(this, id); }
bool CVKRTimingPart::AddRunGroupUserData(const void* modify, const char* key, const char* value) {
  return AddUserData<RunGroupKind>(this, modify, key, value);
}
bool CVKRTimingPart::RemoveRunGroupUserData(const void* modify, const char* key) {
  return RemoveUserData<RunGroupKind>(this, modify, key);
}
// Takes an id rather than a modify handle because it reads the cached group; a value just added to
// a pending copy is not looked up there.
bool CVKRTimingPart::GetRunGroupUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData<RunGroupKind>(this, id, key, buffer, size);
}

// ---- run ranges -----------------------------------------------------------

const qbx_runrange_t* CVKRTimingPart::GetRunRangeHead() { return GetHead<RunRangeKind>(this); }
const qbx_runrange_t* CVKRTimingPart::GetRunRangeNext() { return GetNext<RunRangeKind>(this); }
const qbx_runrange_t* CVKRTimingPart::FindRunRange(uint32_t id) { return Find<RunRangeKind>(this, id); }
uint32_t CVKRTimingPart::GetRunRangeCount() { return GetCount<RunRangeKind>(this); }
// The manager gives the range its id.
qbx_runrange_t* CVKRTimingPart::InsertRunRange(const qbx_run_t* run) { return Insert<RunRangeKind>(this, run, kNoId); }
// Inserting passed kNoId, so the id wanted here is one read from a cached range, not one the
// caller chose.
qbx_runrange_t* CVKRTimingPart::UpdateRunRange(uint32_t id) { return Update<RunRangeKind>(this, id); }
bool CVKRTimingPart::DeleteRunRange(uint32_t id) { return Delete<RunRangeKind>(this, id); }

// ---- runs -----------------------------------------------------------------

const qbx_run_t* CVKRTimingPart::GetRunHead() { return GetHead<RunKind>(this); }
const qbx_run_t* CVKRTimingPart::GetRunNext() { return GetNext<RunKind>(this); }
const qbx_run_t* CVKRTimingPart::FindRun(uint32_t id) { return Find<RunKind>(this, id); }
uint32_t CVKRTimingPart::GetRunCount() { return GetCount<RunKind>(this); }
qbx_run_t* CVKRTimingPart::InsertRun(const qbx_rungroup_t* run_group, uint32_t id) {
  return Insert<RunKind>(this, run_group, id);
}
qbx_run_t* CVKRTimingPart::UpdateRun(uint32_t id) { return Update<RunKind>(this, id); }
bool CVKRTimingPart::DeleteRun(uint32_t id) { return Delete<RunKind>(this, id); }
bool CVKRTimingPart::AddRunUserData(const void* modify, const char* key, const char* value) {
  return AddUserData<RunKind>(this, modify, key, value);
}
bool CVKRTimingPart::RemoveRunUserData(const void* modify, const char* key) {
  return RemoveUserData<RunKind>(this, modify, key);
}
// Acts on the run by id at once through Command, without a modify handle or a pending copy.
bool CVKRTimingPart::StartRun(uint32_t id) { return Command<RunKind>(this, &RunKind::StartRun, id); }
bool CVKRTimingPart::StopRun(uint32_t id) { return Command<RunKind>(this, &RunKind::StopRun, id); }

// ---- competitor groups ----------------------------------------------------

const qbx_competitorgroup_t* CVKRTimingPart::GetCompetitorGroupHead() { return GetHead<CompetitorGroupKind>(this); }
const qbx_competitorgroup_t* CVKRTimingPart::GetCompetitorGroupNext() { return GetNext<CompetitorGroupKind>(this); }
const qbx_competitorgroup_t* CVKRTimingPart::FindCompetitorGroup(uint32_t id) {
  return Find<CompetitorGroupKind>(this, id);
}
uint32_t CVKRTimingPart::GetCompetitorGroupCount() { return GetCount<CompetitorGroupKind>(this); }
// Groups have no parent, so the id is enough, as for events; competitors and runs need a parent
// record as well.
qbx_competitorgroup_t* CVKRTimingPart::InsertCompetitorGroup(uint32_t id) {
  return Insert<CompetitorGroupKind>(this, id);
}
qbx_competitorgroup_t* CVKRTimingPart::UpdateCompetitorGroup(uint32_t id) {
  return Update<CompetitorGroupKind>(this, id);
}
bool CVKRTimingPart::DeleteCompetitorGroup(uint32_t id) { return Delete<CompetitorGroupKind>(this, id); }
bool CVKRTimingPart::AddCompetitorGroupUserData(const void* modify, const char* key, const char* value) {
  return AddUserData<CompetitorGroupKind>(this, modify, key, value);
}
bool CVKRTimingPart::RemoveCompetitorGroupUserData(const void* modify, const char* key) {
  return RemoveUserData<CompetitorGroupKind>(this, modify, key);
}
bool CVKRTimingPart::GetCompetitorGroupUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData<CompetitorGroupKind>(this, id, key, buffer, size);
}

// ---- competitors ----------------------------------------------------------

const qbx_competitor_t* CVKRTimingPart::GetCompetitorHead() { return GetHead<CompetitorKind>(this); }
const qbx_competitor_t* CVKRTimingPart::GetCompetitorNext() { return GetNext<CompetitorKind>(this); }
const qbx_competitor_t* CVKRTimingPart::FindCompetitor(uint32_t id) { return Find<CompetitorKind>(this, id); }
uint32_t CVKRTimingPart::GetCompetitorCount() { return GetCount<CompetitorKind>(this); }
qbx_competitor_t* CVKRTimingPart::InsertCompetitor(const qbx_competitorgroup_t* competitor_group, uint32_t id) {
  return Insert<CompetitorKind>(this, competitor_group, id);
}
qbx_competitor_t* CVKRTimingPart::UpdateCompetitor(uint32_t id) { return Update<CompetitorKind>(this, id); }
bool CVKRTimingPart::DeleteCompetitor(uint32_t id) { return Delete<CompetitorKind>(this, id); }
// Competitors have no user-data read member in this class, unlike their groups, so what is written
// here cannot be fetched back through the part.
bool CVKRTimingPart::AddCompetitorUserData(const void* modify, const char* key, const char* value) {
  return AddUserData<CompetitorKind>(this, modify, key, value);
}
bool CVKRTimingPart::RemoveCompetitorUserData(const void* modify, const char* key) {
  return RemoveUserData<CompetitorKind>(this, modify, key);
}
