#include "sdk/handles/client_timing.h"

#include "managers/timing/timing_comm.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/record_pointers.h"
#include "sdk/handles/vkr_client.h"

namespace {

using record_pointers::ModifyHandleOf;
using record_pointers::RecordOf;

// The user-data edits of the copy that find (modify handle) gives; the
// arguments are checked first, so that a refused call writes no line.
template <typename Find>
bool AddUserData(const void* modify, const char* key, const char* value, Find find) {
  if (!modify || !key || !value) return false;
  auto* copy = find(modify);
  if (!copy) return false;
  copy->AddUserData(key, value);
  return true;
}
template <typename Find>
bool RemoveUserData(const void* modify, const char* key, Find find) {
  if (!modify || !key) return false;
  auto* copy = find(modify);
  return copy && copy->RemoveUserData(key);
}
template <typename T>
bool GetUserData(T* object, const char* key, char* buffer, uint32_t size) {
  return object && key && buffer && size != 0 && object->GetUserData(key, buffer, size);
}

}  // namespace

CTIComm& CVKRTimingPart::Comm() const { return *client_->GetTimingComm(); }

bool CVKRTimingPart::Streaming() const { return client_->IsStreaming(); }

void CVKRTimingPart::OnConnected() {
  if (client_->GetCurrentSystemSetup() != CVKRClient::kNoSystemSetup)
    Comm().SubscribeSystemSetup(client_->GetCurrentSystemSetup());
}

void CVKRTimingPart::OnEvents(uint32_t kind, uint32_t, CObjectVector<CTIEvent>& list) {
  NotifyRecordList(client_->CallOuts(), events, client_->Handle(), kind, list, client_->GetContext());
}
void CVKRTimingPart::OnRunGroups(uint32_t kind, uint32_t, CObjectVector<CTIRunGroup>& list) {
  NotifyRecordList(client_->CallOuts(), rungroups, client_->Handle(), kind, list, client_->GetContext());
}
void CVKRTimingPart::OnRunRanges(uint32_t kind, uint32_t, CObjectVector<CTIRunRange>& list) {
  NotifyRecordList(client_->CallOuts(), runranges, client_->Handle(), kind, list, client_->GetContext());
}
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

const qbx_event_t* CVKRTimingPart::GetEventHead() { return RecordOf(Comm().GetEventHead()); }
const qbx_event_t* CVKRTimingPart::GetEventNext() { return RecordOf(Comm().GetEventNext()); }
const qbx_event_t* CVKRTimingPart::FindEvent(uint32_t id) { return RecordOf(Comm().FindEvent(id)); }
uint32_t CVKRTimingPart::GetEventCount() { return Comm().GetEventCount(); }
qbx_event_t* CVKRTimingPart::InsertEvent(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().InsertEvent(id)) : nullptr;
}
qbx_event_t* CVKRTimingPart::UpdateEvent(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().UpdateEvent(id)) : nullptr;
}
bool CVKRTimingPart::DeleteEvent(uint32_t id) { return Streaming() && Comm().DeleteEvent(id); }
bool CVKRTimingPart::AddEventUserData(const void* modify, const char* key, const char* value) {
  return AddUserData(modify, key, value, [this](const void* h) { return Comm().GetModifyEvent(h); });
}
bool CVKRTimingPart::RemoveEventUserData(const void* modify, const char* key) {
  return RemoveUserData(modify, key, [this](const void* h) { return Comm().GetModifyEvent(h); });
}
bool CVKRTimingPart::GetEventUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData(Comm().FindEvent(id), key, buffer, size);
}

// ---- run groups -----------------------------------------------------------

const qbx_rungroup_t* CVKRTimingPart::GetRunGroupHead() { return RecordOf(Comm().GetRunGroupHead()); }
const qbx_rungroup_t* CVKRTimingPart::GetRunGroupNext() { return RecordOf(Comm().GetRunGroupNext()); }
const qbx_rungroup_t* CVKRTimingPart::FindRunGroup(uint32_t id) { return RecordOf(Comm().FindRunGroup(id)); }
uint32_t CVKRTimingPart::GetRunGroupCount() { return Comm().GetRunGroupCount(); }
qbx_rungroup_t* CVKRTimingPart::InsertRunGroup(const qbx_event_t* event, uint32_t id) {
  return event && Streaming() ? ModifyHandleOf(Comm().InsertRunGroup(event->id, id)) : nullptr;
}
qbx_rungroup_t* CVKRTimingPart::UpdateRunGroup(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().UpdateRunGroup(id)) : nullptr;
}
bool CVKRTimingPart::DeleteRunGroup(uint32_t id) { return Streaming() && Comm().DeleteRunGroup(id); }
bool CVKRTimingPart::AddRunGroupUserData(const void* modify, const char* key, const char* value) {
  return AddUserData(modify, key, value, [this](const void* h) { return Comm().GetModifyRunGroup(h); });
}
bool CVKRTimingPart::RemoveRunGroupUserData(const void* modify, const char* key) {
  return RemoveUserData(modify, key, [this](const void* h) { return Comm().GetModifyRunGroup(h); });
}
bool CVKRTimingPart::GetRunGroupUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData(Comm().FindRunGroup(id), key, buffer, size);
}

// ---- run ranges -----------------------------------------------------------

const qbx_runrange_t* CVKRTimingPart::GetRunRangeHead() { return RecordOf(Comm().GetRunRangeHead()); }
const qbx_runrange_t* CVKRTimingPart::GetRunRangeNext() { return RecordOf(Comm().GetRunRangeNext()); }
const qbx_runrange_t* CVKRTimingPart::FindRunRange(uint32_t id) { return RecordOf(Comm().FindRunRange(id)); }
uint32_t CVKRTimingPart::GetRunRangeCount() { return Comm().GetRunRangeCount(); }
qbx_runrange_t* CVKRTimingPart::InsertRunRange(const qbx_run_t* run) {
  return run && Streaming() ? ModifyHandleOf(Comm().InsertRunRange(run->id, kNoId)) : nullptr;
}
qbx_runrange_t* CVKRTimingPart::UpdateRunRange(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().UpdateRunRange(id)) : nullptr;
}
bool CVKRTimingPart::DeleteRunRange(uint32_t id) { return Streaming() && Comm().DeleteRunRange(id); }

// ---- runs -----------------------------------------------------------------

const qbx_run_t* CVKRTimingPart::GetRunHead() { return RecordOf(Comm().GetRunHead()); }
const qbx_run_t* CVKRTimingPart::GetRunNext() { return RecordOf(Comm().GetRunNext()); }
const qbx_run_t* CVKRTimingPart::FindRun(uint32_t id) { return RecordOf(Comm().FindRun(id)); }
uint32_t CVKRTimingPart::GetRunCount() { return Comm().GetRunCount(); }
qbx_run_t* CVKRTimingPart::InsertRun(const qbx_rungroup_t* run_group, uint32_t id) {
  return run_group && Streaming() ? ModifyHandleOf(Comm().InsertRun(run_group->id, id)) : nullptr;
}
qbx_run_t* CVKRTimingPart::UpdateRun(uint32_t id) { return Streaming() ? ModifyHandleOf(Comm().UpdateRun(id)) : nullptr; }
bool CVKRTimingPart::DeleteRun(uint32_t id) { return Streaming() && Comm().DeleteRun(id); }
bool CVKRTimingPart::AddRunUserData(const void* modify, const char* key, const char* value) {
  return AddUserData(modify, key, value, [this](const void* h) { return Comm().GetModifyRun(h); });
}
bool CVKRTimingPart::RemoveRunUserData(const void* modify, const char* key) {
  return RemoveUserData(modify, key, [this](const void* h) { return Comm().GetModifyRun(h); });
}
bool CVKRTimingPart::GetRunUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData(Comm().FindRun(id), key, buffer, size);
}
bool CVKRTimingPart::StartRun(uint32_t id) { return Streaming() && Comm().StartRun(id); }
bool CVKRTimingPart::StopRun(uint32_t id) { return Streaming() && Comm().StopRun(id); }

// ---- competitor groups ----------------------------------------------------

const qbx_competitorgroup_t* CVKRTimingPart::GetCompetitorGroupHead() {
  return RecordOf(Comm().GetCompetitorGroupHead());
}
const qbx_competitorgroup_t* CVKRTimingPart::GetCompetitorGroupNext() {
  return RecordOf(Comm().GetCompetitorGroupNext());
}
const qbx_competitorgroup_t* CVKRTimingPart::FindCompetitorGroup(uint32_t id) {
  return RecordOf(Comm().FindCompetitorGroup(id));
}
uint32_t CVKRTimingPart::GetCompetitorGroupCount() { return Comm().GetCompetitorGroupCount(); }
qbx_competitorgroup_t* CVKRTimingPart::InsertCompetitorGroup(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().InsertCompetitorGroup(id)) : nullptr;
}
qbx_competitorgroup_t* CVKRTimingPart::UpdateCompetitorGroup(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().UpdateCompetitorGroup(id)) : nullptr;
}
bool CVKRTimingPart::DeleteCompetitorGroup(uint32_t id) { return Streaming() && Comm().DeleteCompetitorGroup(id); }
bool CVKRTimingPart::AddCompetitorGroupUserData(const void* modify, const char* key, const char* value) {
  return AddUserData(modify, key, value, [this](const void* h) { return Comm().GetModifyCompetitorGroup(h); });
}
bool CVKRTimingPart::RemoveCompetitorGroupUserData(const void* modify, const char* key) {
  return RemoveUserData(modify, key, [this](const void* h) { return Comm().GetModifyCompetitorGroup(h); });
}
bool CVKRTimingPart::GetCompetitorGroupUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData(Comm().FindCompetitorGroup(id), key, buffer, size);
}

// ---- competitors ----------------------------------------------------------

const qbx_competitor_t* CVKRTimingPart::GetCompetitorHead() { return RecordOf(Comm().GetCompetitorHead()); }
const qbx_competitor_t* CVKRTimingPart::GetCompetitorNext() { return RecordOf(Comm().GetCompetitorNext()); }
const qbx_competitor_t* CVKRTimingPart::FindCompetitor(uint32_t id) { return RecordOf(Comm().FindCompetitor(id)); }
uint32_t CVKRTimingPart::GetCompetitorCount() { return Comm().GetCompetitorCount(); }
qbx_competitor_t* CVKRTimingPart::InsertCompetitor(const qbx_competitorgroup_t* competitor_group, uint32_t id) {
  return competitor_group && Streaming() ? ModifyHandleOf(Comm().InsertCompetitor(competitor_group->id, id)) : nullptr;
}
qbx_competitor_t* CVKRTimingPart::UpdateCompetitor(uint32_t id) {
  return Streaming() ? ModifyHandleOf(Comm().UpdateCompetitor(id)) : nullptr;
}
bool CVKRTimingPart::DeleteCompetitor(uint32_t id) { return Streaming() && Comm().DeleteCompetitor(id); }
bool CVKRTimingPart::AddCompetitorUserData(const void* modify, const char* key, const char* value) {
  return AddUserData(modify, key, value, [this](const void* h) { return Comm().GetModifyCompetitor(h); });
}
bool CVKRTimingPart::RemoveCompetitorUserData(const void* modify, const char* key) {
  return RemoveUserData(modify, key, [this](const void* h) { return Comm().GetModifyCompetitor(h); });
}
bool CVKRTimingPart::GetCompetitorUserData(uint32_t id, const char* key, char* buffer, uint32_t size) {
  return GetUserData(Comm().FindCompetitor(id), key, buffer, size);
}
