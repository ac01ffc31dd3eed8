// CTwoWayMessageContainer: the 2-way messages of one decoder event data, an
// editable keyed container (base id 0x3004A, type name "2-way message", u32
// message id) that reports every list to its observers' OnTwoWayMessages. The
// event data offers inserts only; a commit sends them as 0x3004B.
//
// Ownership: the owner (the event data) owns the container; the container
// owns its cached messages and pending copies.
//
// Application thread only; no locks.
#pragma once

#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/two_way_message.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

class CTwoWayMessageContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, CDMTwoWayMessage, CDMModifyTwoWayMessage>,
                                 CDMEventDataObserver, &CDMEventDataObserver::OnTwoWayMessages> {
 public:
  explicit CTwoWayMessageContainer(CReportTarget<CDMEventDataObserver> target)
      : CNotifyingContainer(target, "2-way message", kDmTwoWayMessages, kDecoderManagerVersion) {}
};
