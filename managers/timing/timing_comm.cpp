#include "managers/timing/timing_comm.h"

#include <memory>

#include "foundation/package.h"
#include "foundation/trace.h"
#include "managers/timing/timing_protocol.h"

namespace {

// After a system-setup reply the requested containers subscribe again in
// this order.
const uint32_t kRequestOrder[] = {
    CTIComm::kDataEvents,           CTIComm::kDataRunGroups,   CTIComm::kDataRuns,
    CTIComm::kDataRunRanges,        CTIComm::kDataCompetitorGroups, CTIComm::kDataCompetitors,
    CTIComm::kDataTimingConfigurations,
};

}  // namespace

const CKindRights CTIComm::kRights[kDataTimingConfigurations + 1] = {
    {"", kLevelNever, kLevelNever, kLevelNever, true},
    {"a competitor", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a competitor group", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"an event", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a run", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a run-group", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a run-range", kLevelDelete, kLevelDelete, kLevelDelete, true},
    {"a timing-configuration", kLevelEdit, kLevelEdit, kLevelDelete, true},
};

CTIComm::CTIComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CSystemSetupFollowing(sink, log_writer, client_name, observer_places, kTimingManager, kTimingManagerVersion,
                            kNoId),
      events_(&places_, "event", kTiEvents),
      run_groups_(&places_, "run-group", kTiRunGroups),
      run_ranges_(&places_, "run-range", kTiRunRanges),
      runs_(&places_),
      competitor_groups_(&places_, "competitor-group", kTiCompetitorGroups),
      competitors_(&places_, "competitor", kTiCompetitors),
      configurations_(&places_),
      watchdog_(CPackage::GetMonotonicTime()) {
  // Table order: resets, commits, rollbacks and the replay to a new
  // observer walk the containers in it.
  slots_.Add(events_);
  slots_.Add(run_groups_);
  slots_.Add(run_ranges_);
  slots_.Add(runs_);
  slots_.Add(competitor_groups_);
  slots_.Add(competitors_);
  slots_.Add(configurations_);
  ResetState(false);
}

CTIComm::~CTIComm() {
  ResetState(false);
  ReleaseAll();
}

void CTIComm::ResetState(bool unsubscribe) {
  ResetFollowing();
  slots_.Reset(unsubscribe);
}

void CTIComm::OnMessage(CMessage* message) {
  if (!message) return;
  std::unique_ptr<CMessage> owned(message);
  if (HandleLinkMessage(*message, kTiConnected, kTiDisconnected, kTiAddressChanged)) return;
  if (message->GetId() == kTiSystemSetupSubscribe) {
    OnSystemSetupSubscribed(*message);
  } else if (!slots_.HandleMessage(*message)) {
    LogNotImplemented(*message);
  }
}

void CTIComm::OnAnnounced() {
  slots_.SetMessageHeader(sink_, kTimingManager, manager_address_);
  // The client handle answers by subscribing its current system setup.
  ForEachObserver([](CTICommObserver* o) { o->OnConnected(); });
}

CMessage* CTIComm::NewSubscription(uint32_t id) {
  CMessage* message = NewMessage(kTiSystemSetupSubscribe);
  message->WriteUInt32(id);
  return message;
}

void CTIComm::OnSystemSetupAccepted(uint32_t id) {
  ForEachObserver([id](CTICommObserver* o) { o->OnSystemSetupSubscribed(id); });
  // With the id current now: an observer may have switched from inside, and
  // then the containers wait for that reply (no id is current meanwhile).
  const uint32_t current = current_id_;
  for (uint32_t type : kRequestOrder) {
    WithContainer(*this, type, [current](auto& container) {
      if (container.IsRequested()) container.Request(current);
    });
  }
}

void CTIComm::OnSystemSetupLeft(bool reset_containers) {
  if (reset_containers) slots_.Reset(true);
}

template <typename Comm, typename Fn>
bool CTIComm::WithContainer(Comm& self, uint32_t type, Fn&& fn) {
  switch (type) {
    case kDataCompetitors:
      fn(self.competitors_);
      return true;
    case kDataCompetitorGroups:
      fn(self.competitor_groups_);
      return true;
    case kDataEvents:
      fn(self.events_);
      return true;
    case kDataRuns:
      fn(self.runs_);
      return true;
    case kDataRunGroups:
      fn(self.run_groups_);
      return true;
    case kDataRunRanges:
      fn(self.run_ranges_);
      return true;
    case kDataTimingConfigurations:
      fn(self.configurations_);
      return true;
    default:
      return false;
  }
}

bool CTIComm::CommitAll(uint32_t request_id) {
  slots_.Commit(request_id);
  return true;
}

void CTIComm::RollbackAll() { slots_.Rollback(); }

bool CTIComm::RequestData(bool on, uint32_t type, uint32_t /*request_id*/) {
  // The manager's subscriptions are never withdrawn.
  if (!on) return false;
  const uint32_t system_setup = current_id_;
  return WithContainer(*this, type, [system_setup](auto& container) { container.Request(system_setup); });
}

bool CTIComm::IsAllowed(uint32_t type, uint32_t operation) const {
  if (type < kDataCompetitors || type > kDataTimingConfigurations) return false;
  return IsOperationAllowed(kRights[type], operation, user_level_);
}

bool CTIComm::IsDataAvailable(uint32_t type) const {
  bool available = false;
  WithContainer(*this, type, [&available](const auto& container) { available = container.IsAvailable(); });
  return available;
}

bool CTIComm::IsRequestedDataAvailable() const {
  bool all = true;
  for (uint32_t type = kDataCompetitors; type <= kDataTimingConfigurations; ++type)
    WithContainer(*this, type, [&all](const auto& container) {
      if (container.IsRequested() && !container.IsAvailable()) all = false;
    });
  return all;
}

void CTIComm::OnServiceAvailable(uint16_t manager, uint32_t address, bool up) {
  if (manager != kTimingManager) return;
  if (!up) {
    connect_pending_ = false;
    if (address == kNoId || address == manager_address_) OnDisconnected(true);
    return;
  }
  if (address == manager_address_ || connect_pending_ || manager_address_ != kNoId) return;
  connect_pending_ = true;
  Send(new CMessage(kTiConnected, kTimingManager, address, version_));
}

void CTIComm::CheckConnection(int64_t now) {
  switch (watchdog_.Check(now, IsConnected())) {
    case CConnectionWatchdog::kNotConnected:
      if (log_writer_)
        log_writer_->Log("ticommnotconnected", 3, 0, "%s is -not- connected to the timing-manager",
                         client_name_.c_str());
      Send(new CMessage(1, 0, 0, 0));
      break;
    case CConnectionWatchdog::kConnectedAgain:
      if (log_writer_)
        log_writer_->Log("ticommconnected", 3, 0, "%s is connected to the timing-manager", client_name_.c_str());
      break;
    case CConnectionWatchdog::kNothing:
      break;
  }
}

// ---- per-kind operations ------------------------------------------------

template <typename C>
typename C::Modify* CTIComm::Insert(C& container, uint32_t type, uint32_t id, bool check) {
  if (!MayEdit(kRights[type], kOperationInsert, user_level_, current_id_)) return nullptr;
  return container.Insert(current_id_, id, check);
}

template <typename C>
typename C::Modify* CTIComm::Update(C& container, uint32_t type, uint32_t id) {
  if (!MayEdit(kRights[type], kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container.Update(id);
}

template <typename C>
bool CTIComm::Delete(C& container, uint32_t type, uint32_t id) {
  if (!MayEdit(kRights[type], kOperationDelete, user_level_, current_id_)) return false;
  return container.Delete(id);
}

template <typename C>
typename C::Modify* CTIComm::GetModify(C& container, uint32_t type, const void* handle) {
  if (!MayEdit(kRights[type], kOperationUpdate, user_level_, current_id_)) return nullptr;
  return container.GetModify(handle);
}

CTIModifyEvent* CTIComm::InsertEvent(uint32_t id) { return Insert(events_, kDataEvents, id, id != kNoId); }
CTIModifyEvent* CTIComm::UpdateEvent(uint32_t id) { return Update(events_, kDataEvents, id); }
bool CTIComm::DeleteEvent(uint32_t id) { return Delete(events_, kDataEvents, id); }
CTIModifyEvent* CTIComm::GetModifyEvent(const void* handle) { return GetModify(events_, kDataEvents, handle); }

CTIModifyRunGroup* CTIComm::InsertRunGroup(uint32_t event_id, uint32_t id) {
  CTIModifyRunGroup* copy = Insert(run_groups_, kDataRunGroups, id, id != kNoId);
  if (copy) copy->MutableRecord().eventid = event_id;
  return copy;
}
CTIModifyRunGroup* CTIComm::UpdateRunGroup(uint32_t id) { return Update(run_groups_, kDataRunGroups, id); }
bool CTIComm::DeleteRunGroup(uint32_t id) { return Delete(run_groups_, kDataRunGroups, id); }
CTIModifyRunGroup* CTIComm::GetModifyRunGroup(const void* handle) {
  return GetModify(run_groups_, kDataRunGroups, handle);
}

CTIModifyRunRange* CTIComm::InsertRunRange(uint32_t run_id, uint32_t id) {
  CTIModifyRunRange* copy = Insert(run_ranges_, kDataRunRanges, id, id != kNoId);
  if (copy) copy->SetRunId(run_id);
  return copy;
}
CTIModifyRunRange* CTIComm::UpdateRunRange(uint32_t id) { return Update(run_ranges_, kDataRunRanges, id); }
bool CTIComm::DeleteRunRange(uint32_t id) { return Delete(run_ranges_, kDataRunRanges, id); }
CTIModifyRunRange* CTIComm::GetModifyRunRange(const void* handle) {
  return GetModify(run_ranges_, kDataRunRanges, handle);
}

CTIModifyRun* CTIComm::InsertRun(uint32_t run_group_id, uint32_t id) {
  CTIModifyRun* copy = Insert(runs_, kDataRuns, id, id != kNoId);
  if (copy) copy->MutableRecord().rungroupid = run_group_id;
  return copy;
}
CTIModifyRun* CTIComm::UpdateRun(uint32_t id) { return Update(runs_, kDataRuns, id); }
bool CTIComm::DeleteRun(uint32_t id) { return Delete(runs_, kDataRuns, id); }
CTIModifyRun* CTIComm::GetModifyRun(const void* handle) { return GetModify(runs_, kDataRuns, handle); }

CTIModifyCompetitorGroup* CTIComm::InsertCompetitorGroup(uint32_t id) {
  return Insert(competitor_groups_, kDataCompetitorGroups, id, id != kNoId);
}
CTIModifyCompetitorGroup* CTIComm::UpdateCompetitorGroup(uint32_t id) {
  return Update(competitor_groups_, kDataCompetitorGroups, id);
}
bool CTIComm::DeleteCompetitorGroup(uint32_t id) { return Delete(competitor_groups_, kDataCompetitorGroups, id); }
CTIModifyCompetitorGroup* CTIComm::GetModifyCompetitorGroup(const void* handle) {
  return GetModify(competitor_groups_, kDataCompetitorGroups, handle);
}

CTIModifyCompetitor* CTIComm::InsertCompetitor(uint32_t competitor_group_id, uint32_t id) {
  CTIModifyCompetitor* copy = Insert(competitors_, kDataCompetitors, id, id != kNoId);
  if (copy) copy->MutableRecord().competitorgroupid = competitor_group_id;
  return copy;
}
CTIModifyCompetitor* CTIComm::UpdateCompetitor(uint32_t id) { return Update(competitors_, kDataCompetitors, id); }
bool CTIComm::DeleteCompetitor(uint32_t id) { return Delete(competitors_, kDataCompetitors, id); }
CTIModifyCompetitor* CTIComm::GetModifyCompetitor(const void* handle) {
  return GetModify(competitors_, kDataCompetitors, handle);
}

// A configuration's key is always checked: there is one per track solution.
CTIModifyTimingConfiguration* CTIComm::InsertTimingConfiguration(uint32_t track_solution_id) {
  return Insert(configurations_, kDataTimingConfigurations, track_solution_id, true);
}
CTIModifyTimingConfiguration* CTIComm::UpdateTimingConfiguration(uint32_t track_solution_id) {
  return Update(configurations_, kDataTimingConfigurations, track_solution_id);
}
bool CTIComm::DeleteTimingConfiguration(uint32_t track_solution_id) {
  return Delete(configurations_, kDataTimingConfigurations, track_solution_id);
}
CTIModifyTimingConfiguration* CTIComm::GetModifyTimingConfiguration(const void* handle) {
  return GetModify(configurations_, kDataTimingConfigurations, handle);
}

bool CTIComm::StartRun(uint32_t run_id) { return RunCommand("start", run_id, true); }
bool CTIComm::StopRun(uint32_t run_id) { return RunCommand("stop", run_id, false); }

bool CTIComm::RunCommand(const char* verb, uint32_t run_id, bool start) {
  if (!HasSystemSetup(current_id_)) return false;
  if (user_level_ >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to %s a run.\n", verb);
    return false;
  }
  return start ? runs_.StartRun(run_id) : runs_.StopRun(run_id);
}
