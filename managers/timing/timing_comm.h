// CTIComm: the client side of the timing manager (service 20, protocol
// 1.0.2) for one appliance client, on the shared comm layers (link and
// system-setup following; the timing manager has no event data). It takes
// every message of that manager: the announcement, disconnect and address
// change, the system-setup reply, and the lists of its seven containers
// (events, run groups, run ranges, runs, competitor groups, competitors,
// timing configurations), which report to the observers (up to the place
// count given at construction) themselves. It offers per kind the walk,
// find and edit operations behind a system-setup check and a user-level
// check, and sends the start and stop of a run.
//
// The comm asks for no data by itself: a container is subscribed only once
// RequestData has asked for it, and then after every system-setup reply
// (its wish survives resets and disconnects). The kinds are rows
// (timing_containers.h); their walks, finds, edits, rights and requests
// are the kinds layer's (managers/comm_kinds.h). A system-setup subscription
// asked for while another is pending is kept and sent after the reply, so
// the comm ends on the system setup asked for last. The manager's
// subscriptions are never withdrawn on the wire.
//
// No exported function reaches this comm's operations; the client-handle
// object's timing part uses them.
//
// Ownership: the comm owns its containers; it does not own its observers or
// its sink (the client), whose Post takes over every message the comm sends.
// OnMessage takes over the message it is given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>

#include "managers/comm_kinds.h"
#include "managers/edit_rights.h"
#include "managers/system_setup_following.h"
#include "managers/timing/timing_comm_observer.h"
#include "managers/timing/timing_containers.h"
#include "transport/message_queue.h"

class CTIComm : public CKindsComm<CSystemSetupFollowing<CTICommObserver>, CTIKinds> {
 public:
  using Kinds = CKindsComm<CSystemSetupFollowing<CTICommObserver>, CTIKinds>;

  CTIComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CTIComm() override;
  CTIComm(const CTIComm&) = delete;
  CTIComm& operator=(const CTIComm&) = delete;

  // The start and stop of a cached run: a subscribed system setup and a
  // user level below 90, then the run container's send (false without a
  // line when the run is not cached).
  bool StartRun(uint32_t run_id);
  bool StopRun(uint32_t run_id);

 private:
  // Start or stop: the gate with its verb, then the run container.
  bool RunCommand(const char* verb, uint32_t run_id, bool start);
};
