// CAuxEventContainer: the aux events of one decoder event data, a keyed
// container (base id 0x3000A, type name "aux-event", u32 event id) that
// reports every list to its observers' OnAuxEvents, with an index of the
// latest flagged event (flags bit 8) per decoder and flags byte (bits 0-7).
//
// The index is kept only while caching is on: all-data and inserted lists
// enter their flagged events in list order (the last of a key wins,
// whatever its time); updated lists leave it as it is; a deleted event
// leaves it before the event is deleted; a clear empties it. Its key is
// (decoder id << 8) | flags byte in 64 bits, so the top 8 bits of the
// decoder id take no part.
//
// Ownership: the owner (the event data) owns the container; the container
// owns its cached events (the template's); the index owns nothing.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "foundation/object_map.h"
#include "managers/decoder/aux_event.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "transport/hwl_container.h"

using CAuxEventContainerBase =
    CNotifyingContainer<CHWLContainer<uint32_t, CDMAuxEvent>, CDMEventDataObserver, &CDMEventDataObserver::OnAuxEvents>;

class CAuxEventContainer : public CAuxEventContainerBase {
 public:
  explicit CAuxEventContainer(CReportTarget<CDMEventDataObserver> target);
  ~CAuxEventContainer() override;

  // Keeps the index, then reports to the observers' OnAuxEvents.
  void Notify(uint32_t kind, uint32_t request_id) override;

  // The latest flagged event of the decoder with the flags byte, or null.
  CDMAuxEvent* FindLatest(int64_t decoder_id, uint8_t flags_byte) const {
    return latest_.Find(IndexKey(decoder_id, flags_byte));
  }
  const CObjectMap<int64_t, CDMAuxEvent>& GetLatest() const { return latest_; }

  // The index key, shifted as an unsigned number (a negative decoder id
  // shifts like any other).
  static int64_t IndexKey(int64_t decoder_id, uint8_t flags_byte) {
    return static_cast<int64_t>((static_cast<uint64_t>(decoder_id) << 8) | flags_byte);
  }

 private:
  void ForgetDeleted(const List& deleted);

  CObjectMap<int64_t, CDMAuxEvent> latest_;
};
