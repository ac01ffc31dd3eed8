#include "sdk/handles/client_observer.h"

#include <cstdlib>

#include "foundation/trace.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/decoder/decoder_comm.h"
#include "sdk/handles/event_data_observer.h"

namespace {

// Object-data codes and the manager that serves each.
enum class Manager { kNone, kAppliance, kDecoder, kTrack, kBeacon };
struct ObjectData {
  Manager manager;
  uint32_t type;
};

ObjectData MapCode(uint32_t code) {
  static const ObjectData kCodes[] = {
      {Manager::kDecoder, 1}, {Manager::kDecoder, 2},   {Manager::kDecoder, 3}, {Manager::kTrack, 2},
      {Manager::kTrack, 3},   {Manager::kAppliance, 2}, {Manager::kDecoder, 4}, {Manager::kDecoder, 5},
      {Manager::kBeacon, 1},  {Manager::kTrack, 1},     {Manager::kTrack, 4},   {Manager::kTrack, 5},
      {Manager::kTrack, 6},   {Manager::kTrack, 7}};
  if (code >= sizeof(kCodes) / sizeof(kCodes[0])) return {Manager::kNone, 0};
  return kCodes[code];
}

}  // namespace

CVKRClientObserver::CVKRClientObserver(CKestroClientSDK* sdk, void* context) : CVKRClient(sdk, context) {
  appliance_observer_.Attach(am_comm_);
  decoder_observer_.Attach(dm_comm_);
}

CVKRClientObserver::~CVKRClientObserver() {
  // Event-data handles the application did not free go with their client.
  for (CVKREventDataObserver* e : event_datas_) delete e;
  event_datas_.RemoveAll();
  appliance_observer_.Detach(am_comm_);
  decoder_observer_.Detach(dm_comm_);
}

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
    case Manager::kDecoder:
      return dm_comm_->RequestData(subscribe, d.type, request_id);
    default:
      // A manager this library does not follow yet.
      return false;
  }
}

bool CVKRClientObserver::IsObjectDataAllowed(uint32_t code, uint32_t operation) {
  if (!GetLoginRecord()) return false;
  ObjectData d = MapCode(code);
  switch (d.manager) {
    case Manager::kAppliance:
      return am_comm_->IsAllowed(d.type, operation);
    case Manager::kDecoder:
      return dm_comm_->IsAllowed(d.type, operation);
    default:
      return false;
  }
}

bool CVKRClientObserver::IsObjectDataAvailable(uint32_t code) {
  ObjectData d = MapCode(code);
  switch (d.manager) {
    case Manager::kAppliance:
      return am_comm_->IsSystemSetupPictureAvailable();
    default:
      // The decoder manager's setup data has no container in this library.
      return false;
  }
}

CVKREventDataObserver* CVKRClientObserver::FindOrCreateEventData(int64_t begin, int64_t end, void* context) {
  for (CVKREventDataObserver* e = event_datas_.GetHead(); e; e = event_datas_.GetNext())
    if (e->GetBeginTime() == begin && e->GetEndTime() == end) return e;
  CVKREventDataObserver* e = new CVKREventDataObserver(this, begin, end, am_comm_, dm_comm_, context);
  event_datas_.Add(e);
  return e;
}

bool CVKRClientObserver::DeallocEventData(const void* handle) {
  if (!handle) return false;
  CVKREventDataObserver* found = nullptr;
  for (CVKREventDataObserver* e : event_datas_)
    if (static_cast<const void*>(e) == handle) found = e;
  if (!found) return false;
  if (found->IsBusy()) {
    LogSdk(
        "[SDK] Attempt to deallocate VKR event data handle while handling notifications in message queue. This is a "
        "client programming error. Aborting..\n");
    abort();
  }
  event_datas_.Remove(found);
  delete found;
  return true;
}

// ---- appliance manager ------------------------------------------------------

void CVKRClientObserver::ApplianceObserver::OnConnected() {
  if (owner_->GetCurrentSystemSetup() != kNoSystemSetup)
    owner_->am_comm_->SubscribeSystemSetup(owner_->GetCurrentSystemSetup());
}

void CVKRClientObserver::ApplianceObserver::OnSystemSetupSubscribed(uint32_t system_setup_id) {
  // The other managers follow the appliance manager's system setup.
  owner_->dm_comm_->SubscribeSystemSetup(system_setup_id);
}

void CVKRClientObserver::ApplianceObserver::OnSystemSetupInUse(uint32_t system_setup_id) {
  if (owner_->IsAutoFollow()) owner_->SwitchSystemSetup(system_setup_id, false);
}

void CVKRClientObserver::ApplianceObserver::OnSystemSetups(uint32_t kind, uint32_t,
                                                          CObjectVector<CAMSystemSetup>& list) {
  NotifyRecordList(owner_->systemsetup, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::ApplianceObserver::OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture,
                                                                uint32_t) {
  if (owner_->systemsetuppicture && picture)
    owner_->systemsetuppicture(owner_->Handle(), kind, picture->GetRecord(), owner_->GetContext());
}

// ---- decoder manager --------------------------------------------------------

void CVKRClientObserver::DecoderObserver::OnConnected() {
  if (owner_->GetCurrentSystemSetup() != kNoSystemSetup)
    owner_->dm_comm_->SubscribeSystemSetup(owner_->GetCurrentSystemSetup());
}

void CVKRClientObserver::DecoderObserver::OnSystemSetupSubscribed(uint32_t system_setup_id) {
  if (owner_->systemsetup_switched)
    owner_->systemsetup_switched(owner_->Handle(), system_setup_id, owner_->GetContext());
}
