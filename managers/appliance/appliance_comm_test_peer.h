// CAMCommTestPeer: what the tests read of the appliance-manager comm that
// the library itself does not: the system setup the manager reports in
// use, and the three manager values.
//
// Test-only; application thread, like the comm.
#pragma once

#include <cstdint>

#include "managers/appliance/appliance_comm.h"

class CAMCommTestPeer {
 public:
  static uint32_t GetInUseSystemSetupId(const CAMComm& comm) { return comm.in_use_id_; }
  static const uint32_t* GetManagerValues(const CAMComm& comm) { return comm.manager_values_; }
};
