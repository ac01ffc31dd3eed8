/*
 * Builds chart-image requests and passes arriving images to the observers. The requests go through
 * SendRequest, which checks the user level, writes the values and hands the message to the link
 * layer. Both image messages share one handler, which parses into a local image and calls the
 * observers only if the body was complete.
 */
#include "managers/graphics/graphics_comm.h"

#include "foundation/trace.h"
#include "transport/message.h"

namespace {

// The overload picked by argument type fixes the field width, so changing a request's parameter
// type changes its body.
void Write(CMessage& m, uint8_t v) { m.WriteUInt8(v); }
void Write(CMessage& m, uint16_t v) { m.WriteUInt16(v); }
void Write(CMessage& m, uint32_t v) { m.WriteUInt32(v); }
void Write(CMessage& m, int64_t v) { m.WriteInt64(v); }

}  // namespace

CGMComm::CGMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : CCommLink(sink, log_writer, client_name, observer_places, kGraphicsManagerRow) {}

CGMComm::~CGMComm() {
  ResetState(false);
  ReleaseAll();
}

// The images: asked for by the one request or the extended one.
const CMessageHandler<CGMComm> CGMComm::kOwnMessages[2] = {
    {kGmChartImage, &CGMComm::HandleChartImage},
    {kGmChartImageEx, &CGMComm::HandleChartImage},
};

bool CGMComm::HandleOwnMessage(CMessage& message) { return HandleByTable(*this, kOwnMessages, message); }

void CGMComm::HandleChartImage(CMessage& message) {
  CGMChartImage image;
  image.SerializeBinary(message, true);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  // The header's id, which may differ from the one inside the image record; observers can read
  // both.
  const uint32_t request_id = message.GetRequestId();
  ForEachObserver([&](CGMCommObserver* o) { o->OnChartImage(request_id, image); });
}

template <typename... Values>
bool CGMComm::SendRequest(uint32_t id, uint32_t header_request_id, Values... values) {
  if (GetUserLevel() > kRequestLevel) {
    LogSdk("[SDK] The user is not allowed to request an image.\n");
    return false;
  }
  std::unique_ptr<CMessage> m(NewMessage(id));
  m->SetRequestId(header_request_id);
  (Write(*m, values), ...);
  // Ownership leaves m here, so the message must be complete before this call.
  Send(m.release());
  return true;
}

bool CGMComm::RequestChartImage(uint32_t request_id, uint8_t type, uint16_t width, uint16_t height) {
  // Values 7, 2, 640, 480 give the nine body bytes 07000000 02 8002 e001.
  return SendRequest(kGmChartImage, request_id, request_id, type, width, height);
}

bool CGMComm::RequestChartImage2(uint32_t value1, uint32_t value2, uint16_t width, uint16_t height) {
  return SendRequest(kGmChartImage2, 0, value1, value2, width, height);
}

bool CGMComm::RequestChartImageEx(uint32_t value1, uint32_t value2, uint32_t value3, int64_t time, uint16_t width,
                                  uint16_t height) {
  return SendRequest(kGmChartImageEx, 0, value1, value2, value3, time, width, height);
}
