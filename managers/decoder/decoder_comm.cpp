#include "managers/decoder/decoder_comm.h"

#include <iterator>
#include <memory>

#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// After a system-setup reply the setup containers that are requested
// subscribe again in this order.
const uint32_t kSetupRequestOrder[] = {
    CDMComm::kDataDecoders, CDMComm::kDataIOTerminals, CDMComm::kDataLoops, CDMComm::kDataTransponderGroups,
    CDMComm::kDataTransponders,
};

}  // namespace

const CKindRights CDMComm::kSetupRights[kDataTransponderGroups + 1] = {
    {"", kLevelNever, kLevelNever, kLevelNever, true},
    {"a decoder", kLevelNever, kLevelNever, kLevelNever, true},
    {"an I/O terminal", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a loop", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a transponder", kLevelEdit, kLevelEdit, kLevelDelete, true},
    {"a transponder-group", kLevelEdit, kLevelEdit, kLevelDelete, true},
};

CDMComm::CDMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CEventDataComm(sink, log_writer, client_name, observer_places, kDecoderManager, kDecoderManagerVersion, 0, 0),
      diagnostic_settings_(0) {
  ResetState(false);
}

CDMComm::~CDMComm() {
  ResetState(false);
  ReleaseAll();
}

void CDMComm::ResetState(bool unsubscribe) {
  ResetFollowing();
  slots_.Reset(unsubscribe);
  ForEachEventData([unsubscribe](CDMEventData* e) { e->Reset(unsubscribe); });
}

void CDMComm::OnMessage(CMessage* message) {
  if (!message) return;
  uint32_t id = message->GetId();
  if (CDMEventData::IsEventDataMessage(id)) {
    RouteToEventData(message);
    return;
  }
  std::unique_ptr<CMessage> owned(message);
  if (HandleLinkMessage(*message, kDmConnected, kDmDisconnected, kDmAddressChanged)) return;
  if (id == kDmSystemSetupSubscribe) {
    OnSystemSetupSubscribed(*message);
  } else if (id == kDmDiagnosticSettings) {
    OnDiagnosticSettings(*message);
  } else if (!slots_.HandleMessage(*message)) {
    LogNotImplemented(*message);
  }
}

void CDMComm::OnAnnounced() {
  slots_.SetMessageHeader(sink_, kDecoderManager, manager_address_);
  uint32_t address = manager_address_;
  ForEachEventData([address](CDMEventData* e) {
    e->Reset(true);
    e->SetMessageHeader(kDecoderManager, address);
  });
  // The client handle answers by subscribing its current system setup.
  ForEachObserver([](CDMCommObserver* o) { o->OnConnected(); });
}

CMessage* CDMComm::NewSubscription(uint32_t id) {
  CMessage* message = NewMessage(kDmSystemSetupSubscribe);
  message->WriteUInt32(id);
  return message;
}

void CDMComm::OnSystemSetupAccepted(uint32_t id) {
  for (uint32_t type : kSetupRequestOrder) {
    CSubscription* subscription = setup_subscriptions_[type].get();
    if (subscription && subscription->IsRequested()) subscription->Request(true, id, kOpenTime, kOpenTime, 0, 0);
  }
  ForEachEventData([id](CDMEventData* e) { e->Resubscribe(id, true); });
  ForEachObserver([id](CDMCommObserver* o) { o->OnSystemSetupSubscribed(id); });
}

void CDMComm::OnSystemSetupLeft(bool reset_containers) {
  if (reset_containers) slots_.Reset(true);
  ForEachEventData([](CDMEventData* e) { e->Reset(true); });
}

void CDMComm::OnDiagnosticSettings(CMessage& message) {
  // The message's own key is read and dropped; the object keeps its own.
  uint32_t key = 0;
  message.ReadUInt32(key);
  ReadObject(message, diagnostic_settings_);
  if (message.HasFailed()) LogShortMessage(message);
}

bool CDMComm::CommitAll(uint32_t request_id) {
  slots_.Commit(request_id);
  return true;
}

void CDMComm::RollbackAll() { slots_.Rollback(); }

bool CDMComm::RequestData(bool on, uint32_t type, uint32_t request_id) {
  if (type >= std::size(setup_subscriptions_) || !setup_subscriptions_[type]) return false;
  setup_subscriptions_[type]->Request(on, current_id_, kOpenTime, kOpenTime, request_id, 0);
  return true;
}

bool CDMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  if (type < kDataDecoders || type > kDataTransponderGroups) return false;
  return IsOperationAllowed(kSetupRights[type], operation, user_level_);
}

bool CDMComm::IsDataAvailable(uint32_t /*type*/) const {
  // The setup containers answer here once they are built.
  return false;
}
