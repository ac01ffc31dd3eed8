/*
 * Tracks the appliance manager for a client: its system setups and picture, the setup in use and
 * three manager values. An announcement requests the time zones and setups afresh and drops the
 * old picture. Setup lists are scanned for the one in use, and observers hear of it only when its
 * id differs from the last one reported.
 */
#include "managers/appliance/appliance_comm.h"

#include <memory>

#include "foundation/trace.h"
#include "managers/appliance/appliance_protocol.h"

const CMessageHandler<CAMComm> CAMComm::kOwnMessages[1] = {
    {kAmManagerValues, &CAMComm::OnManagerValues},
};

CAMComm::CAMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : Kinds(sink, log_writer, client_name, observer_places, kApplianceManagerRow) {
  GetContainer().SetFollower(this);
  GetContainer().Reset(false);
  GetContainer().ClearPicture();
}

CAMComm::~CAMComm() {
  ResetState(false);
  ReleaseAll();
}

// Forgetting the in-use id also means that the same setup is reported to observers again when it
// next arrives.
void CAMComm::ResetState(bool unsubscribe) {
  in_use_id_ = kNoId;
  manager_values_[0] = manager_values_[1] = manager_values_[2] = 0;
  Kinds::ResetState(unsubscribe);
  GetContainer().ClearPicture();
}

bool CAMComm::HandleOwnMessage(CMessage& message) { return HandleByTable(*this, kOwnMessages, message); }

void CAMComm::OnAnnounced() {
  Kinds::OnAnnounced();
  CSystemSetupContainer& container = GetContainer();
  container.RequestTimezones(0xFFFFFFFFu);
  container.Request(true, 0, kOpenTime, kOpenTime, 0, 0);
  container.ClearPicture();
}

void CAMComm::OnSystemSetupLeft(bool drop_picture) {
  if (drop_picture) GetContainer().ClearPicture();
}

void CAMComm::OnManagerValues(CMessage& message) {
  // Read into locals first, so a message that is too short is logged and leaves the previous three
  // values whole.
  uint32_t values[3] = {0, 0, 0};
  message.ReadUInt32(values[0]).ReadUInt32(values[1]).ReadUInt32(values[2]);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  for (int i = 0; i < 3; ++i) manager_values_[i] = values[i];
}

void CAMComm::AfterSystemSetups(uint32_t kind, CObjectVector<CAMSystemSetup>& list) {
  // A clear forgets the id without calling observers.
  if (kind == VKR_KIND_CLEARED) {
    in_use_id_ = kNoId;
    return;
  }
  for (CAMSystemSetup* setup = list.GetHead(); setup; setup = list.GetNext()) {
    // With 5 already reported, a list holding 5 and 7, both in use, reports 7. A list with no
    // setup in use leaves the id as it was.
    if (!setup->IsInUse() || setup->GetId() == in_use_id_) continue;
    uint32_t id = setup->GetId();
    // Stored before the callbacks, so an observer that leads back here does not get the same id
    // twice. The break then leaves the list untouched after they ran.
    in_use_id_ = id;
    ForEachObserver([id](CAMCommObserver* o) { o->OnSystemSetupInUse(id); });
    break;
  }
}

CAMModifySystemSetupPicture* CAMComm::UpdateSystemSetupPicture() {
  if (!MayEditKind<CAMPictureKind>(VKR_OPERATION_UPDATE)) return nullptr;
  return GetContainer().UpdatePicture();
}

// The update right is checked on every call, so callers must expect null even for a handle that
// worked before.
CAMModifySystemSetupPicture* CAMComm::GetModifySystemSetupPicture(const void* handle) {
  if (!MayEditKind<CAMPictureKind>(VKR_OPERATION_UPDATE)) return nullptr;
  return GetContainer().GetModifyPicture(handle);
}
