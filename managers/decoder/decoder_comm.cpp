#include "managers/decoder/decoder_comm.h"

#include <iterator>
#include <memory>

#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"
#include "platform/net_address.h"

namespace {

// After a system-setup reply the setup containers that are requested
// subscribe again in this order.
const uint32_t kSetupRequestOrder[] = {
    CDMComm::kDataDecoders, CDMComm::kDataIOTerminals, CDMComm::kDataLoops, CDMComm::kDataTransponderGroups,
    CDMComm::kDataTransponders,
};

// The slots by their registration order, and the orders in which the
// operations that differ from it walk them.
enum : size_t { kSlotDecoders, kSlotIOTerminals, kSlotLoops, kSlotTransponders, kSlotTransponderGroups };
const size_t kCommitOrder[] = {kSlotIOTerminals, kSlotLoops, kSlotTransponderGroups, kSlotTransponders};
const size_t kReplayOrder[] = {kSlotLoops, kSlotIOTerminals, kSlotDecoders, kSlotTransponderGroups, kSlotTransponders};
const size_t kLeaveOrder[] = {kSlotTransponderGroups, kSlotTransponders, kSlotIOTerminals, kSlotLoops, kSlotDecoders};

// The user levels below which the decoder commands are allowed.
constexpr uint32_t kLevelConnect = 51;
constexpr uint32_t kLevelDisconnect = 31;
constexpr uint32_t kLevelOutputs = kLevelEdit;
// What one byte of a command can carry, and the port's two.
constexpr uint32_t kMaxByte = 0xFF;
constexpr uint32_t kMaxPort = 0xFFFF;

// The level gate of a command: false, with its line, unless the user's
// level is below the limit.
bool LevelBelow(uint32_t user_level, uint32_t limit, const char* what) {
  if (user_level < limit) return true;
  LogSdk("[SDK] The user is not allowed to %s.\n", what);
  return false;
}

// A command's value that does not fit its field is refused, not cut.
bool Fits(uint32_t value, uint32_t max, const char* what) {
  if (value <= max) return true;
  LogSdk("[SDK] The %s %u is above %u; nothing is sent.\n", what, value, max);
  return false;
}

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
      diagnostic_settings_(0),
      // Decoder lists reach the comm first (its index), then the observers.
      decoders_(CReportTarget<CDMCommObserver>(&places_, this)),
      io_terminals_(CReportTarget<CDMCommObserver>(&places_)),
      loops_(CReportTarget<CDMCommObserver>(&places_), "loop", kDmLoops, kDecoderManagerVersion),
      transponders_(CReportTarget<CDMCommObserver>(&places_), "transponder", kDmTransponders, kDecoderManagerVersion),
      transponder_groups_(CReportTarget<CDMCommObserver>(&places_), "transponder-group", kDmTransponderGroups,
                          kDecoderManagerVersion) {
  slots_.Add(decoders_);
  slots_.Add(io_terminals_);
  slots_.Add(loops_);
  slots_.Add(transponders_);
  slots_.Add(transponder_groups_);
  setup_subscriptions_[kDataDecoders].reset(new COwnSubscription<CDecoderContainer>(decoders_));
  setup_subscriptions_[kDataIOTerminals].reset(new COwnSubscription<CIOTerminalContainer>(io_terminals_));
  setup_subscriptions_[kDataLoops].reset(new COwnSubscription<CLoopContainer>(loops_));
  setup_subscriptions_[kDataTransponders].reset(new COwnSubscription<CTransponderContainer>(transponders_));
  setup_subscriptions_[kDataTransponderGroups].reset(
      new COwnSubscription<CTransponderGroupContainer>(transponder_groups_));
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
  decoders_by_ip_.clear();
  online_decoders_.clear();
}

void CDMComm::ReplayTo(CDMCommObserver* observer) {
  for (size_t slot : kReplayOrder) slots_.At(slot).Replay(observer);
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
  if (reset_containers) {
    for (size_t slot : kLeaveOrder) slots_.At(slot).Reset(true);
    // The decoders of that system setup are gone with it.
    online_decoders_.clear();
  }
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
  for (size_t slot : kCommitOrder) slots_.At(slot).Commit(request_id);
  return true;
}

void CDMComm::RollbackAll() {
  for (size_t slot : kCommitOrder) slots_.At(slot).Rollback();
}

bool CDMComm::RequestData(bool on, uint32_t type, uint32_t request_id) {
  if (type >= std::size(setup_subscriptions_) || !setup_subscriptions_[type]) return false;
  setup_subscriptions_[type]->Request(on, current_id_, kOpenTime, kOpenTime, request_id, 0);
  return true;
}

bool CDMComm::IsAllowed(uint32_t type, uint32_t operation) const {
  if (type < kDataDecoders || type > kDataTransponderGroups) return false;
  return IsOperationAllowed(kSetupRights[type], operation, user_level_);
}

bool CDMComm::IsDataAvailable(uint32_t type) const {
  switch (type) {
    case kDataDecoders:
      return decoders_.IsAvailable();
    case kDataIOTerminals:
      return io_terminals_.IsAvailable();
    case kDataLoops:
      return loops_.IsAvailable();
    case kDataTransponders:
      return transponders_.IsAvailable();
    case kDataTransponderGroups:
      return transponder_groups_.IsAvailable();
    default:
      return false;
  }
}

// ---- the decoder index and the online set -----------------------------------

void CDMComm::OnDecoders(uint32_t kind, uint32_t /*request_id*/, CObjectVector<CDMDecoder>& list) {
  RebuildDecoderIndexes();
  UpdateOnlineDecoders(kind, list);
}

void CDMComm::RebuildDecoderIndexes() {
  decoders_by_ip_.clear();
  // A copy of the cached list, so that the application's walk keeps its
  // cursor.
  CObjectVector<CDMDecoder> cached;
  decoders_.GetNotifyList(kChangeAllData, cached);
  for (CDMDecoder* decoder : cached)
    if (decoder->GetConnectionIp() != kNoId) decoders_by_ip_[decoder->GetConnectionIp()] = decoder;
}

CDMDecoder* CDMComm::FindDecoderByIp(uint32_t ip) const {
  auto it = decoders_by_ip_.find(ip);
  return it == decoders_by_ip_.end() ? nullptr : it->second;
}

void CDMComm::UpdateOnlineDecoders(uint32_t kind, CObjectVector<CDMDecoder>& list) {
  // Ids: the event datas' callbacks may free the decoders of the list.
  std::vector<int64_t> removed;
  for (CDMDecoder* decoder : list) {
    int64_t id = decoder->GetId();
    bool known = online_decoders_.count(id) != 0;
    switch (kind) {
      case kChangeAllData:
      case kChangeInserted:
        if (decoder->IsOnline()) online_decoders_.insert(id);
        break;
      case kChangeUpdated:
        if (decoder->IsOnline()) {
          online_decoders_.insert(id);
        } else if (known) {
          online_decoders_.erase(id);
          removed.push_back(id);
        }
        break;
      case kChangeDeleted:
      case kChangeCleared:
        if (known) {
          online_decoders_.erase(id);
          removed.push_back(id);
        }
        break;
      default:
        break;
    }
  }
  if (removed.empty()) return;
  ForEachEventData([&removed](CDMEventData* e) { e->OnDecoderRemoved(removed); });
}

// ---- decoder commands -------------------------------------------------------

bool CDMComm::ConnectDecoder(uint32_t ip, uint32_t port, uint32_t loop_id, uint32_t ioterminal_id) {
  if (!LevelBelow(user_level_, kLevelConnect, "connect a decoder")) return false;
  if (!Fits(port, kMaxPort, "port")) return false;
  if (ip == 0) {
    // A host that does not resolve, or a decoder without an address.
    LogSdk("[SDK] The decoder address 0.0.0.0 cannot be connected to.\n");
    return false;
  }
  const CDMLoop* loop = loops_.Find(loop_id);
  const CDMIOTerminal* terminal = io_terminals_.Find(ioterminal_id);
  if (!loop && !terminal) {
    LogSdk("[SDK] The loop ID '%u' and I/O terminal ID '%u' are not found.\n", loop_id, ioterminal_id);
    return false;
  }
  uint32_t system_setup_id = loop ? loop->GetSystemSetupId() : terminal->GetSystemSetupId();
  const CDMDecoder* known = FindDecoderByIp(ip);
  if (known && known->GetConnectionPort() == static_cast<uint16_t>(port) && known->IsOnline()) {
    char text[16];
    platform::FormatIPv4(ip, text, sizeof(text));
    LogSdk("[SDK] The decoder is already online (%s).\n", text);
    return false;
  }
  return decoders_.Connect(ip, static_cast<uint16_t>(port), system_setup_id, loop_id, ioterminal_id);
}

bool CDMComm::ConnectDecoderById(int64_t id, uint32_t loop_id, uint32_t ioterminal_id) {
  return decoders_.ConnectById(id, current_id_, loop_id, ioterminal_id);
}

bool CDMComm::IdentifyDecoder(int64_t id, uint32_t first, int64_t second) {
  return decoders_.Identify(id, first, second);
}

bool CDMComm::DisconnectDecoder(int64_t id) {
  return LevelBelow(user_level_, kLevelDisconnect, "disconnect a decoder") && decoders_.Disconnect(id);
}

bool CDMComm::SetIOTerminalOutputState(uint32_t ioterminal_id, uint32_t output, uint32_t state) {
  return SetOutput(false, ioterminal_id, output, state);
}

bool CDMComm::SetIOTerminalAnalogOutputDac(uint32_t ioterminal_id, uint32_t output, uint32_t value) {
  return SetOutput(true, ioterminal_id, output, value);
}

bool CDMComm::SetOutput(bool dac, uint32_t ioterminal_id, uint32_t output, uint32_t value) {
  if (!HasSystemSetup(current_id_)) return false;
  if (!LevelBelow(user_level_, kLevelOutputs, "change the state of an I/O terminal")) return false;
  if (!Fits(output, kMaxByte, "output") || !Fits(value, kMaxByte, dac ? "DAC value" : "state")) return false;
  const CDMIOTerminal* terminal = io_terminals_.Find(ioterminal_id);
  if (!terminal) {
    LogSdk("[SDK] The I/O terminal '%u' is not found.\n", ioterminal_id);
    return false;
  }
  uint8_t o = static_cast<uint8_t>(output), v = static_cast<uint8_t>(value);
  uint32_t system_setup_id = terminal->GetSystemSetupId();
  return dac ? io_terminals_.SetAnalogOutputDac(system_setup_id, ioterminal_id, o, v)
             : io_terminals_.SetOutputState(system_setup_id, ioterminal_id, o, v);
}
