// The stream client's own message readers: one service-37 message whose body
// is the fuzzer's bytes, handed (as a frame, through the framer) to a stream
// client in the state where that message is read. The first byte picks it:
//   0 hello to a connect connection, 1 hello to a verify connection,
//   2 login reply, 3 verify reply, 4 clock reply, 5 leap data,
//   6 forced close, 7 appliance info.
// Whatever the body, the records handed on keep their texts inside their
// fields, and the client ends in a state of its table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "transport/stream_client.h"

namespace {

void CheckTerminated(const uint8_t* field, size_t size) {
  if (memchr(field, 0, size) == nullptr) abort();
}

// The appliance record's text fields (offset, size).
void CheckApplianceRecord(const uint8_t* record) {
  static const size_t kTexts[][2] = {{26, 64}, {90, 32}, {122, 32}, {154, 64}, {218, 64}};
  for (const auto& t : kTexts) CheckTerminated(record + t[0], t[1]);
}

class SinkOwner : public CPFUStreamClientOwner {
 public:
  CPFUStreamClient* client = nullptr;

  void SendToClient(uint32_t, uint32_t, CMessage* message) override { delete message; }
  void ForwardMessage(uint32_t, CMessage* message) override { delete message; }
  bool OpenSocket(uint32_t, uint32_t, uint16_t) override {
    client->OnTryOpen();
    return true;
  }
  void CloseSocket(uint32_t) override {}
  bool Reconnect(uint32_t, const std::string&) override { return true; }
  void NotifyVerifyResult(uint32_t, const std::string&, const uint8_t* record) override {
    if (record) CheckApplianceRecord(record);
  }
  void NotifyClockSync(uint32_t, bool, int64_t, uint32_t, int64_t) override {}
  void NotifyLeapSeconds(uint32_t, int64_t, int64_t, int64_t) override {}
  void NotifyConnectionState(uint32_t, uint32_t state) override {
    if (state > VKR_CONNECTIONSTATE_DISCONNECT_FORCED) abort();
  }
  void NotifyLoginInfo(uint32_t, const uint8_t*) override {}
  void NotifyApplianceInfo(uint32_t, const uint8_t* record) override { CheckApplianceRecord(record); }
  void NotifyForcedClose(uint32_t, uint32_t, const std::string&) override {}
};

// One frame of the stream protocol, as the appliance sends it.
void Deliver(CPFUStreamClient& client, uint32_t id, const uint8_t* body, size_t size) {
  CMessage m(id, 0, 0, kStreamProtocolVersion);
  m.SetSessionId(0x10001);
  m.WriteBytes(body, size);
  client.OnData(m.GetRawBuffer(), m.GetTotalLength());
}

void Hello(CPFUStreamClient& client) {
  const uint8_t hello[] = {4, 0, 0, 0, 'f', 'a', 'k', 'e', 1, 2, 3, 4, 5, 6, 0, 0};
  Deliver(client, kMsgHello, hello, sizeof(hello));
}

// The states in which each message is read.
void Connecting(CPFUStreamClient& client) { client.RequestConnect("appliance", 0x0100007F, "user", "password"); }
void Verifying(CPFUStreamClient& client) { client.RequestVerify("appliance", 0x0100007F); }
void Greeted(CPFUStreamClient& client) {
  Connecting(client);
  Hello(client);
}
void GreetedToVerify(CPFUStreamClient& client) {
  Verifying(client);
  Hello(client);
}
void LoggedIn(CPFUStreamClient& client) {
  Greeted(client);
  std::vector<uint8_t> reply(1 + 4 + kLoginRecordSize, 0);
  reply[0] = 1;
  Deliver(client, kMsgLogin, reply.data(), reply.size());
}

struct Reader {
  uint32_t id;
  void (*reach)(CPFUStreamClient&);
};
const Reader kReaders[] = {
    {kMsgHello, Connecting}, {kMsgHello, Verifying},   {kMsgLogin, Greeted},        {kMsgVerify, GreetedToVerify},
    {kMsgClock, LoggedIn},   {kMsgLeapData, LoggedIn}, {kMsgForcedClose, LoggedIn}, {kMsgApplianceInfo, LoggedIn},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  SinkOwner owner;
  CPFUStreamClient client(1, "fuzz", &owner);
  owner.client = &client;
  const Reader& reader = kReaders[data[0] % (sizeof(kReaders) / sizeof(kReaders[0]))];
  reader.reach(client);
  Deliver(client, reader.id, data + 1, size - 1);
  if (client.GetState() > VKR_CONNECTIONSTATE_DISCONNECT_FORCED) abort();
  client.OnSocketClosed();
  return 0;
}
