#include "managers/decoder/decoder_comm.h"

#include <iterator>
#include <memory>

#include "foundation/trace.h"
#include "managers/decoder/decoder_protocol.h"
#include "platform/net_address.h"

namespace {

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

const CMessageHandler<CDMComm> CDMComm::kOwnMessages[1] = {
    {kDmDiagnosticSettings, &CDMComm::OnDiagnosticSettings},
};

CDMComm::CDMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : Kinds(sink, log_writer, client_name, observer_places, kDecoderManagerRow), diagnostic_settings_(0) {
  // Decoder lists reach the comm first (its index), then the observers.
  ConnectFirstHearers(this);
  ResetState(false);
}

CDMComm::~CDMComm() {
  ResetState(false);
  ReleaseAll();
}

void CDMComm::ResetState(bool unsubscribe) {
  Kinds::ResetState(unsubscribe);
  ForEachEventData([unsubscribe](CDMEventData* e) { e->Reset(unsubscribe); });
  decoders_by_ip_.clear();
  online_decoders_.clear();
}

bool CDMComm::HandleOwnMessage(CMessage& message) { return HandleByTable(*this, kOwnMessages, message); }

void CDMComm::OnSystemSetupLeft(bool reset_containers) {
  if (reset_containers) {
    comm_kinds_detail::ForEach(CDMKinds::Leave{}, [this](auto row) { Container<decltype(row)>().Reset(true); });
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

// ---- the decoder index and the online set -----------------------------------

void CDMComm::HearFirst(uint32_t kind, uint32_t /*request_id*/, CObjectVector<CDMDecoder>& list) {
  RebuildDecoderIndexes();
  UpdateOnlineDecoders(kind, list);
}

void CDMComm::RebuildDecoderIndexes() {
  decoders_by_ip_.clear();
  // A copy of the cached list, so that the application's walk keeps its
  // cursor.
  CObjectVector<CDMDecoder> cached;
  Container<CDMDecoderKind>().GetNotifyList(VKR_KIND_ALLDATA, cached);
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
      case VKR_KIND_ALLDATA:
      case VKR_KIND_INSERTED:
        if (decoder->IsOnline()) online_decoders_.insert(id);
        break;
      case VKR_KIND_UPDATED:
        if (decoder->IsOnline()) {
          online_decoders_.insert(id);
        } else if (known) {
          online_decoders_.erase(id);
          removed.push_back(id);
        }
        break;
      case VKR_KIND_DELETED:
      case VKR_KIND_CLEARED:
        if (known) {
          online_decoders_.erase(id);
          removed.push_back(id);
        }
        break;
      default: break;
    }
  }
  if (removed.empty()) return;
  ForEachEventData([&removed](CDMEventData* e) { e->OnDecoderRemoved(removed); });
}

// ---- decoder commands -------------------------------------------------------

bool CDMComm::ConnectDecoder(uint32_t ip, uint32_t port, uint32_t loop_id, uint32_t ioterminal_id) {
  if (!LevelBelow(GetUserLevel(), kLevelConnect, "connect a decoder")) return false;
  if (!Fits(port, kMaxPort, "port")) return false;
  if (ip == 0) {
    // A host that does not resolve, or a decoder without an address.
    LogSdk("[SDK] The decoder address 0.0.0.0 cannot be connected to.\n");
    return false;
  }
  const CDMLoop* loop = Container<CDMLoopKind>().Find(loop_id);
  const CDMIOTerminal* terminal = Container<CDMIOTerminalKind>().Find(ioterminal_id);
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
  return Container<CDMDecoderKind>().Connect(ip, static_cast<uint16_t>(port), system_setup_id, loop_id, ioterminal_id);
}

bool CDMComm::ConnectDecoderById(int64_t id, uint32_t loop_id, uint32_t ioterminal_id) {
  return Container<CDMDecoderKind>().ConnectById(id, GetCurrentSystemSetupId(), loop_id, ioterminal_id);
}

bool CDMComm::IdentifyDecoder(int64_t id, uint32_t first, int64_t second) {
  return Container<CDMDecoderKind>().Identify(id, first, second);
}

bool CDMComm::DisconnectDecoder(int64_t id) {
  return LevelBelow(GetUserLevel(), kLevelDisconnect, "disconnect a decoder") &&
         Container<CDMDecoderKind>().Disconnect(id);
}

bool CDMComm::SetIOTerminalOutputState(uint32_t ioterminal_id, uint32_t output, uint32_t state) {
  return SetOutput(false, ioterminal_id, output, state);
}

bool CDMComm::SetIOTerminalAnalogOutputDac(uint32_t ioterminal_id, uint32_t output, uint32_t value) {
  return SetOutput(true, ioterminal_id, output, value);
}

bool CDMComm::SetOutput(bool dac, uint32_t ioterminal_id, uint32_t output, uint32_t value) {
  if (!HasSystemSetup(GetCurrentSystemSetupId())) return false;
  if (!LevelBelow(GetUserLevel(), kLevelOutputs, "change the state of an I/O terminal")) return false;
  if (!Fits(output, kMaxByte, "output") || !Fits(value, kMaxByte, dac ? "DAC value" : "state")) return false;
  const CDMIOTerminal* terminal = Container<CDMIOTerminalKind>().Find(ioterminal_id);
  if (!terminal) {
    LogSdk("[SDK] The I/O terminal '%u' is not found.\n", ioterminal_id);
    return false;
  }
  uint8_t o = static_cast<uint8_t>(output), v = static_cast<uint8_t>(value);
  uint32_t system_setup_id = terminal->GetSystemSetupId();
  CIOTerminalContainer& terminals = Container<CDMIOTerminalKind>();
  return dac ? terminals.SetAnalogOutputDac(system_setup_id, ioterminal_id, o, v)
             : terminals.SetOutputState(system_setup_id, ioterminal_id, o, v);
}
