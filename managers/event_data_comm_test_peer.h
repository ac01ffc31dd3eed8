// CEventDataCommTestPeer: what the tests read of a comm's event-data layer
// that the library itself does not: an event data by id, and how many the
// comm holds.
//
// Test-only; application thread, like the comm.
#pragma once

#include <cstdint>

#include "managers/event_data_comm.h"

class CEventDataCommTestPeer {
 public:
  template <typename TObserver, typename TEventData>
  static TEventData* FindEventData(const CEventDataComm<TObserver, TEventData>& comm, uint32_t event_data_id) {
    return comm.event_datas_.Find(event_data_id);
  }
  template <typename TObserver, typename TEventData>
  static uint32_t GetEventDataCount(const CEventDataComm<TObserver, TEventData>& comm) {
    return comm.event_datas_.GetCount();
  }
};
