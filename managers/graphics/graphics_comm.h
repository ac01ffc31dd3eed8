// CGMComm: the client side of the graphics manager (service 42, protocol
// 1.0.4) for one appliance client, on the link layer only: it follows the
// manager's announcement, disconnect and address change, sends the chart-
// image requests and hands every chart image that arrives to its
// observers. It keeps no containers, follows no system setup and holds no
// data between messages: an image lives only while the observers are
// called (they get it by reference; one that needs it later copies it).
//
// Requests are allowed up to user level 90 included (the other managers'
// limits refuse 90) and go to the manager's address as it stands, all ones
// before the manager has announced itself.
//
// Ownership: the comm does not own its observers or its sink (the client),
// whose Post takes over every message the comm sends. OnMessage takes over
// the message it is given.
//
// Application thread only; no locks. Observers are called synchronously in
// place order and may call back into the comm or remove themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "managers/comm_link.h"
#include "managers/graphics/chart_image.h"
#include "managers/graphics/graphics_comm_observer.h"
#include "managers/graphics/graphics_protocol.h"
#include "transport/message_handlers.h"

class CGMComm : public CCommLink<CGMCommObserver> {
 public:
  // The highest user level that may request an image.
  static constexpr uint32_t kRequestLevel = 90;

  CGMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CGMComm() override;
  CGMComm(const CGMComm&) = delete;
  CGMComm& operator=(const CGMComm&) = delete;

  // 0x2A0004 with the request id in the header and the body; false (with
  // the refusal line, nothing sent) above level 90.
  bool RequestChartImage(uint32_t request_id, uint8_t type, uint16_t width, uint16_t height);
  // 0x2A0005, the values in argument order; nothing in the library calls it.
  bool RequestChartImage2(uint32_t value1, uint32_t value2, uint16_t width, uint16_t height);
  // 0x2A0006, the values in argument order.
  bool RequestChartImageEx(uint32_t value1, uint32_t value2, uint32_t value3, int64_t time, uint16_t width,
                           uint16_t height);

 private:
  // The rights test, then a message with the header request id and the
  // values written in order, posted to the sink.
  template <typename... Values>
  bool SendRequest(uint32_t id, uint32_t header_request_id, Values... values);
  // The chart images, by the table of the manager's own messages.
  bool HandleOwnMessage(CMessage& message) override;
  // Reads the image and calls every observer with it; a body that runs
  // short or names more image bytes than it holds is dropped with the line.
  void HandleChartImage(CMessage& message);

  static const CMessageHandler<CGMComm> kOwnMessages[2];
};
