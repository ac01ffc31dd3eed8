// CManualEventContainer: the manual events of one decoder event data, an
// editable keyed container (base id 0x3002E, type name "manual-event", u32
// event id) that reports every list to its observers' OnManualEvents. The
// event data offers inserts and updates of manual events; commits send the
// pending copies as 0x3002F (inserts) and 0x30030 (updates).
//
// Ownership: the owner (the event data) owns the container; the container
// owns its cached events and pending copies.
//
// Application thread only; no locks.
#pragma once

#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/manual_event.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

class CManualEventContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, CDMManualEvent, CDMModifyManualEvent>, CDMEventDataObserver,
                                 &CDMEventDataObserver::OnManualEvents> {
 public:
  explicit CManualEventContainer(CReportTarget<CDMEventDataObserver> target)
      : CNotifyingContainer(target, "manual-event", kDmManualEvents, kDecoderManagerVersion) {}
};
