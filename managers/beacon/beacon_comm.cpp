/*
 * Sets up the beacon manager's comm on the shared kinds layer and adds two download requests,
 * which are sent only if HasSystemSetup accepts the current system-setup id.
 */
#include "managers/beacon/beacon_comm.h"

#include <memory>

#include "foundation/trace.h"
#include "managers/beacon/beacon_protocol.h"

CBDConfigContainer::CBDConfigContainer(CReportTarget<CBMCommObserver> target)
    : CNotifyingContainer(target, CBMConfigKind::kName, CBMConfigKind::kBaseId, kBeaconManagerVersion) {}

CBMComm::CBMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : Kinds(sink, log_writer, client_name, observer_places, kBeaconManagerRow) {
  Container<CBMConfigKind>().Reset(false);
}

CBMComm::~CBMComm() {
  // While this destructor runs, virtual calls still reach CBMComm's overrides; from a base
  // destructor they no longer would.
  ResetState(false);
  ReleaseAll();
}

void CBMComm::OnSystemSetupLeft(bool reset_containers) {
  if (!reset_containers) return;
  Kinds::OnSystemSetupLeft(true);
  ForEachEventData([](CBMEventData* e) { e->Reset(true); });
}

bool CBMComm::CancelBeaconDownload() {
  if (!HasSystemSetup(GetCurrentSystemSetupId())) return false;
  Send(NewMessage(kBmCancelDownload));
  return true;
}

bool CBMComm::StartManualBeaconDownload(uint32_t first, int64_t second) {
  if (!HasSystemSetup(GetCurrentSystemSetupId())) return false;
  CMessage* message = NewMessage(kBmManualDownload);
  // The write order is the wire order: the u32, then the i64.
  message->WriteUInt32(first).WriteInt64(second);
  Send(message);
  return true;
}
