// CVKRTimingPartTestPeer: the user-data reads of the timing part's events,
// runs and competitors, which only the tests make: the value of a key of a
// cached object in the caller's buffer, by the same shape as the part's own
// reads (export_shapes.h GetUserData over the client's timing comm). Test
// code only, on the application thread.
#pragma once

#include <cstdint>

#include "managers/timing/timing_comm.h"
#include "sdk/handles/client_timing.h"
#include "sdk/handles/comm_kind.h"
#include "sdk/handles/export_shapes.h"

class CVKRTimingPartTestPeer {
 public:
  static bool GetEventUserData(CVKRTimingPart& part, uint32_t id, const char* key, char* buffer, uint32_t size) {
    return exports::GetUserData<Kind<CTIEventKind>>(&part, id, key, buffer, size);
  }
  static bool GetRunUserData(CVKRTimingPart& part, uint32_t id, const char* key, char* buffer, uint32_t size) {
    return exports::GetUserData<Kind<CTIRunKind>>(&part, id, key, buffer, size);
  }
  static bool GetCompetitorUserData(CVKRTimingPart& part, uint32_t id, const char* key, char* buffer, uint32_t size) {
    return exports::GetUserData<Kind<CTICompetitorKind>>(&part, id, key, buffer, size);
  }

 private:
  // How the shapes reach the part's comm, as the part's own access does.
  struct Access {
    using Handle = CVKRTimingPart;
    using OwnerType = CVKRTimingPart;
    static CVKRTimingPart* Owner(CVKRTimingPart* part) { return part; }
    static CTIComm& CommOf(CVKRTimingPart& part) { return CVKRTimingPartTestPeer::Comm(part); }
  };
  template <typename Row>
  using Kind = exports::CommKind<Row, Access>;

  static CTIComm& Comm(CVKRTimingPart& part) { return part.Comm(); }
};
