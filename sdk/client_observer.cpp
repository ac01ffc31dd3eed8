/*
 * Connects the client handle to the appliance manager's comm. Numeric object-data codes go through
 * one table to a manager and a type; requests for the appliance manager are passed on to the comm,
 * those for other managers are answered with false. In the other direction, system setup
 * notifications either steer which setup is followed or hand records to the application's
 * callbacks.
 */
#include "sdk/client_observer.h"

#include "managers/appliance/appliance_comm.h"

namespace {

// Object-data codes and the manager that serves each.
enum class Manager { kNone, kAppliance, kDecoder, kTrack, kBeacon };
struct ObjectData {
  Manager manager;
  uint32_t type;
};

// The code is the index into the table, so moving a row changes the meaning of the codes. Code 5
// gives the appliance manager with type 2; 14 and above lie past the end and give kNone.
ObjectData MapCode(uint32_t code) {
  static const ObjectData kCodes[] = {
      {Manager::kDecoder, 1},   {Manager::kDecoder, 2}, {Manager::kDecoder, 3}, {Manager::kTrack, 2},
      {Manager::kTrack, 3},     {Manager::kAppliance, 2}, {Manager::kDecoder, 4}, {Manager::kDecoder, 5},
      {Manager::kBeacon, 1},    {Manager::kTrack, 1},   {Manager::kTrack, 4},   {Manager::kTrack, 5},
      {Manager::kTrack, 6},     {Manager::kTrack, 7}};
  if (code >= sizeof(kCodes) / sizeof(kCodes[0])) return {Manager::kNone, 0};
  return kCodes[code];
}

}  // namespace

CVKRClientObserver::CVKRClientObserver(CKestroClientSDK* sdk, void* context) : CVKRClient(sdk, context) {
  Attach(am_comm_.get());
}

// Detaches in the body because that runs before members and bases are destroyed, while the comm
// can still be reached.
CVKRClientObserver::~CVKRClientObserver() { CAMCommObserver::Detach(am_comm_.get()); }

bool CVKRClientObserver::CommitAll() {
  CVKRClient::CommitAll();
  cached_segment_edit_ = nullptr;
  return true;
}

void CVKRClientObserver::RollbackAll() {
  CVKRClient::RollbackAll();
  cached_segment_edit_ = nullptr;
}

bool CVKRClientObserver::IsTimeSynced() { return am_comm_->HasTimezones() && CVKRClient::IsTimeSynced(); }

bool CVKRClientObserver::SubscribeObjectData(bool subscribe, uint32_t code, uint32_t request_id) {
  ObjectData d = MapCode(code);
  switch (d.manager) {
    case Manager::kAppliance:
      return am_comm_->RequestData(subscribe, d.type, request_id);
    default:
      // A manager this library does not follow yet.
      return false;
  }
}

bool CVKRClientObserver::IsObjectDataAllowed(uint32_t code, uint32_t operation) {
  // Until a login record has been stored, nothing is allowed, whatever the code.
  if (!GetLoginRecord()) return false;
  ObjectData d = MapCode(code);
  switch (d.manager) {
    case Manager::kAppliance:
      return am_comm_->IsAllowed(d.type, operation);
    default:
      return false;
  }
}

bool CVKRClientObserver::IsObjectDataAvailable(uint32_t code) {
  ObjectData d = MapCode(code);
  switch (d.manager) {
    case Manager::kAppliance:
      // The type is not needed here: code 5 is the one code that maps to this manager.
      return am_comm_->IsSystemSetupPictureAvailable();
    default:
      return false;
  }
}

void CVKRClientObserver::OnConnected() {
  // A system setup chosen before the connection came up is subscribed now; with none chosen,
  // nothing is sent from here.
  if (GetCurrentSystemSetup() != kNoSystemSetup) am_comm_->SubscribeSystemSetup(GetCurrentSystemSetup());
}

void CVKRClientObserver::OnSystemSetupSubscribed(uint32_t) {
  // The other managers follow the appliance manager's system setup; this
  // library has no comm of its own for them yet.
}

void CVKRClientObserver::OnSystemSetupInUse(uint32_t system_setup_id) {
  if (IsAutoFollow()) SwitchSystemSetup(system_setup_id, false);
}

void CVKRClientObserver::OnSystemSetups(uint32_t kind, uint32_t, CObjectVector<CAMSystemSetup>& list) {
  NotifyList(systemsetup, kind, list);
}

void CVKRClientObserver::OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t) {
  // Without a registered callback or without a picture, the notification is dropped.
  if (systemsetuppicture && picture) systemsetuppicture(Handle(), kind, picture->GetRecord(), GetContext());
}
