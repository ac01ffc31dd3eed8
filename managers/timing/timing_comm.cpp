/*
 * Gates the start and stop of a run through one shared path: system setup first, then user level,
 * then the run container, which alone sends.
 */
#include "managers/timing/timing_comm.h"

#include <memory>

#include "foundation/package.h"
#include "foundation/trace.h"
#include "managers/timing/timing_protocol.h"

CTIComm::CTIComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : Kinds(sink, log_writer, client_name, observer_places, kTimingManagerRow) {
  ResetState(false);
}

CTIComm::~CTIComm() {
  // Done in this body because a virtual call made from a base destructor would no longer reach the
  // layers above it.
  ResetState(false);
  ReleaseAll();
}

bool CTIComm::StartRun(uint32_t run_id) { return RunCommand("start", run_id, true); }
bool CTIComm::StopRun(uint32_t run_id) { return RunCommand("stop", run_id, false); }

bool CTIComm::RunCommand(const char* verb, uint32_t run_id, bool start) {
  if (!HasSystemSetup(GetCurrentSystemSetupId())) return false;
  // Lower levels carry more rights: 89 passes, 90 is refused, and so is a new comm's 100.
  if (GetUserLevel() >= kLevelEdit) {
    LogSdk("[SDK] The user is not allowed to %s a run.\n", verb);
    return false;
  }
  CRunContainer& runs = Container<CTIRunKind>();
  return start ? runs.StartRun(run_id) : runs.StopRun(run_id);
}
