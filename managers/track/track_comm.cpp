#include "managers/track/track_comm.h"

#include <memory>
#include <type_traits>

#include "managers/track/track_protocol.h"

namespace {

// After a system-setup reply the requested kinds subscribe again in this
// order (by data type): group, track solution, sector, segment, segment
// diagnostic settings, sequence, sequence segment.
const uint32_t kResubscribeOrder[] = {
    CTMTrackSolutionGroupKind::kDataType, CTMTrackSolutionKind::kDataType, CTMSectorKind::kDataType,
    CTMSegmentKind::kDataType,            CTMSegmentDiagSettingsKind::kDataType, CTMSequenceKind::kDataType,
    CTMSequenceSegmentKind::kDataType,
};

template <typename C>
using KindOf = typename std::decay_t<C>::KindRow;

}  // namespace

CTMComm::CTMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CSystemSetupFollowing(sink, log_writer, client_name, observer_places, kTrackManager, kTrackManagerVersion,
                            kNoId),
      // The comm hears first of the kinds it keeps lookups and indexes over.
      containers_(CReportTarget<CTMCommObserver>(&places_, this), CReportTarget<CTMCommObserver>(&places_, this),
                  CReportTarget<CTMCommObserver>(&places_), CReportTarget<CTMCommObserver>(&places_, this),
                  CReportTarget<CTMCommObserver>(&places_, this), CReportTarget<CTMCommObserver>(&places_, this),
                  CReportTarget<CTMCommObserver>(&places_)) {
  ForEachContainer([this](auto& c) { slots_.Add(c); });
  ResetState(false);
}

CTMComm::~CTMComm() {
  ResetState(false);
  ReleaseAll();
}

void CTMComm::ResetState(bool unsubscribe) {
  ResetFollowing();
  slots_.Reset(unsubscribe);
  last_sequence_ = nullptr;
  last_track_solution_ = nullptr;
  ClearIndexes();
}

void CTMComm::OnMessage(CMessage* message) {
  if (!message) return;
  std::unique_ptr<CMessage> owned(message);
  if (HandleLinkMessage(*message, kTmConnected, kTmDisconnected, kTmAddressChanged)) return;
  if (message->GetId() == kTmSystemSetupSubscribe)
    OnSystemSetupSubscribed(*message);
  else if (!slots_.HandleMessage(*message))
    LogNotImplemented(*message);
}

void CTMComm::OnAnnounced() {
  slots_.SetMessageHeader(sink_, kTrackManager, manager_address_);
  // The client handle answers by subscribing its current system setup.
  ForEachObserver([](CTMCommObserver* o) { o->OnConnected(); });
}

CMessage* CTMComm::NewSubscription(uint32_t id) {
  CMessage* message = NewMessage(kTmSystemSetupSubscribe);
  message->WriteUInt32(id);
  return message;
}

void CTMComm::OnSystemSetupAccepted(uint32_t id) {
  ForEachObserver([id](CTMCommObserver* o) { o->OnSystemSetupSubscribed(id); });
  // With the id current now: an observer may have switched from inside.
  const uint32_t current = current_id_;
  for (uint32_t type : kResubscribeOrder) {
    ForEachContainer([&](auto& c) {
      if (KindOf<decltype(c)>::kDataType == type && c.IsRequested())
        c.Request(true, current, kOpenTime, kOpenTime, 0, 0);
    });
  }
}

void CTMComm::OnSystemSetupLeft(bool reset_containers) {
  if (reset_containers) slots_.Reset(true);
}

bool CTMComm::CommitAll(uint32_t request_id) {
  slots_.Commit(request_id);
  return true;
}

void CTMComm::RollbackAll() { slots_.Rollback(); }

bool CTMComm::RequestData(bool on, uint32_t type, uint32_t request_id) {
  if (type == 0) return true;
  bool known = false;
  ForEachContainer([&](auto& c) {
    if (KindOf<decltype(c)>::kDataType != type) return;
    known = true;
    c.Request(on, current_id_, kOpenTime, kOpenTime, request_id, 0);
  });
  return known;
}

bool CTMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  bool allowed = false;
  ForEachContainer([&](const auto& c) {
    using K = KindOf<decltype(c)>;
    if (K::kDataType == type) allowed = IsOperationAllowed(K::kRights, operation, user_level_);
  });
  return allowed;
}

bool CTMComm::IsDataAvailable(uint32_t type) const {
  bool available = false;
  ForEachContainer([&](const auto& c) {
    if (KindOf<decltype(c)>::kDataType == type) available = c.IsAvailable();
  });
  return available;
}

bool CTMComm::AreRequestedDataAvailable() const {
  bool all = true;
  ForEachContainer([&](const auto& c) {
    if (c.IsRequested() && !c.IsAvailable()) all = false;
  });
  return all;
}

CTMSequence* CTMComm::FindSequence(uint32_t id) {
  if (!last_sequence_ || last_sequence_->GetId() != id) last_sequence_ = Find<CTMSequenceKind>(id);
  return last_sequence_;
}

CTMTrackSolution* CTMComm::FindTrackSolution(uint32_t id) {
  if (!last_track_solution_ || last_track_solution_->GetId() != id)
    last_track_solution_ = Find<CTMTrackSolutionKind>(id);
  return last_track_solution_;
}

