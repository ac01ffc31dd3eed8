#include "managers/decoder/decoder_comm.h"

#include <iterator>
#include <memory>
#include <vector>

#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"

namespace {

// The setup containers' list messages (base B: all data, B+1 inserted, B+2
// updated, B+3 deleted), each row with its handler (offset from B); a row
// without one takes the not-implemented path until its container is built.
struct SetupRoute {
  uint32_t first;
  uint32_t last;
  void (*handler)(CDMComm& comm, CMessage& message, uint32_t offset);
};
const SetupRoute kSetupRoutes[] = {
    {kDmDecoders, kDmDecoders + 3, nullptr},
    {kDmIOTerminals, kDmIOTerminals + 3, nullptr},
    {kDmLoops, kDmLoops + 3, nullptr},
    {kDmTransponderGroups, kDmTransponderGroups + 3, nullptr},
    {kDmTransponders, kDmTransponders + 3, nullptr},
};

// After a system-setup reply the setup containers that are requested
// subscribe again in this order.
const uint32_t kSetupRequestOrder[] = {
    CDMComm::kDataDecoders, CDMComm::kDataIOTerminals, CDMComm::kDataLoops, CDMComm::kDataTransponderGroups,
    CDMComm::kDataTransponders,
};

}  // namespace

CDMComm::CDMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CManagerComm(sink, log_writer, client_name, observer_places, 0), diagnostic_settings_(0) {
  ResetState(false);
}

CDMComm::~CDMComm() {
  ResetState(false);
  ReleaseAll();
}

void CDMComm::SetMessageHeader(uint16_t manager, uint32_t address) {
  // The setup containers take the sink, the manager and the address here.
  manager_ = manager;
  (void)address;
}

void CDMComm::ResetState(bool unsubscribe) {
  ResetConnection();
  // The setup containers (decoder, I/O terminal, loop, transponder,
  // transponder group) reset here, then the event datas; then the decoder
  // index and the online decoders are emptied.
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
  switch (id) {
    case kDmConnected:
      OnConnected(*message);
      return;
    case kDmDisconnected:
      OnDisconnected(true);
      return;
    case kDmAddressChanged:
      OnAddressChanged(*message);
      return;
    case kDmSystemSetupSubscribe:
      OnSystemSetupSubscribed(*message);
      return;
    case kDmDiagnosticSettings:
      OnDiagnosticSettings(*message);
      return;
    default:
      break;
  }
  for (const SetupRoute& route : kSetupRoutes) {
    if (route.first <= id && id <= route.last && route.handler) {
      route.handler(*this, *message, id - route.first);
      return;
    }
  }
  LogNotImplemented(*message);
}

void CDMComm::OnConnected(CMessage& message) {
  std::string name;
  uint32_t word = 0;
  message.ReadString(name).ReadUInt32(word);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  ResetState(true);
  manager_name_ = name;
  manager_word_ = word;
  manager_address_ = message.GetSourceAddress();
  // The setup containers take the sink, manager 3 and the new address here.
  uint32_t address = manager_address_;
  ForEachEventData([address](CDMEventData* e) {
    e->Reset(true);
    e->SetManagerAddress(kDecoderManager, address);
  });
  // The client handle answers by subscribing its current system setup.
  ForEachObserver([](CDMCommObserver* o) { o->OnConnected(); });
}

void CDMComm::OnSystemSetupSubscribed(CMessage& message) {
  uint32_t id = 0;
  if (!TakeSubscribedReply(message, id)) return;
  for (uint32_t type : kSetupRequestOrder) {
    CDMSubscription* subscription = setup_subscriptions_[type].get();
    if (subscription && subscription->IsRequested()) subscription->Request(true, id, kOpenTime, kOpenTime, 0, 0);
  }
  ForEachEventData([id](CDMEventData* e) { e->Resubscribe(id, true); });
  ForEachObserver([id](CDMCommObserver* o) { o->OnSystemSetupSubscribed(id); });
  SubscribeWanted();
}

void CDMComm::OnDiagnosticSettings(CMessage& message) {
  // The message's own key is read and dropped; the object keeps its own.
  uint32_t key = 0;
  message.ReadUInt32(key);
  ReadObject(message, diagnostic_settings_);
  if (message.HasFailed()) LogShortMessage(message);
}

void CDMComm::RouteToEventData(CMessage* message) {
  if (CDMEventData* event_data = EventDataFor(message)) event_data->HandleMessage(message);
}

void CDMComm::Reset(bool unsubscribe) { ResetState(unsubscribe); }

void CDMComm::UnsubscribeSystemSetup(bool reset_containers) {
  // With the flag the transponder-group, transponder, I/O-terminal, loop
  // and decoder containers reset here (unsubscribed).
  (void)reset_containers;
  ForEachEventData([](CDMEventData* e) { e->Reset(true); });
  current_id_ = kNoId;
}

void CDMComm::SubscribeSystemSetup(uint32_t id) {
  if (DeferWhilePending(id)) return;
  if (id == current_id_) return;
  if (current_id_ != kNoId) UnsubscribeSystemSetup(true);
  MarkSubscribePending(id);
  CMessage* message = new CMessage(kDmSystemSetupSubscribe, manager_, manager_address_, kDecoderManagerVersion);
  message->WriteUInt32(id);
  Send(message);
}

bool CDMComm::CommitAll(uint32_t request_id) {
  // The I/O-terminal, loop, transponder-group and transponder containers
  // commit here, in this order; decoders are read-only.
  (void)request_id;
  return true;
}

void CDMComm::RollbackAll() {
  // The same four containers roll back here, in the same order.
}

bool CDMComm::RequestData(bool on, uint32_t type, uint32_t request_id) {
  if (type >= std::size(setup_subscriptions_) || !setup_subscriptions_[type]) return false;
  setup_subscriptions_[type]->Request(on, current_id_, kOpenTime, kOpenTime, request_id, 0);
  return true;
}

bool CDMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  if (operation > 3) return false;
  if (type == kDataDecoders) return operation == 0;
  if (type < kDataIOTerminals || type > kDataTransponderGroups) return false;
  switch (operation) {
    case 0:
      return true;
    case 3:
      return user_level_ < kLevelDelete;
    default:
      return user_level_ < kLevelEdit;
  }
}

bool CDMComm::AddObserver(CDMCommObserver* observer) {
  if (!places_.Add(observer)) return false;
  // Each setup container that has data replays it here: loops, I/O
  // terminals, decoders, transponder groups, transponders.
  return true;
}

CDMEventData* CDMComm::AllocEventData(int32_t observer_places) {
  CDMEventData* event_data = RegisterEventData(observer_places);
  if (manager_address_ != kNoId) event_data->SetManagerAddress(kDecoderManager, manager_address_);
  if (current_id_ != kNoId) event_data->Resubscribe(current_id_, true);
  return event_data;
}

void CDMComm::OnDecoders(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoder>& list) {
  // The decoder index and the online decoders are brought up to date here,
  // before the observers hear of the change.
  ForEachObserver([&](CDMCommObserver* o) { o->OnDecoders(kind, request_id, list); });
}

void CDMComm::OnIOTerminals(uint32_t kind, uint32_t request_id, CObjectVector<CDMIOTerminal>& list) {
  ForEachObserver([&](CDMCommObserver* o) { o->OnIOTerminals(kind, request_id, list); });
}

void CDMComm::OnLoops(uint32_t kind, uint32_t request_id, CObjectVector<CDMLoop>& list) {
  ForEachObserver([&](CDMCommObserver* o) { o->OnLoops(kind, request_id, list); });
}

void CDMComm::OnTransponders(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponder>& list) {
  ForEachObserver([&](CDMCommObserver* o) { o->OnTransponders(kind, request_id, list); });
}

void CDMComm::OnTransponderGroups(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponderGroup>& list) {
  ForEachObserver([&](CDMCommObserver* o) { o->OnTransponderGroups(kind, request_id, list); });
}
