// CVKRClientObserver: the object behind a vkr_handle_t. It is the appliance
// client of the handle and, at the same time, the observer of its manager
// comms: every notification of a comm reaches it here and becomes a call of
// the application's callback for that kind of object, or a follow-up request
// to the other comms (re-subscription after a manager connects, system-setup
// following between the managers). It keeps the application's callback
// pointers and the object-data operations behind vkr_objectdata_*.
//
// Threads: application thread only; callbacks run inside the pump.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/object_vector.h"
#include "managers/appliance/appliance_comm_observer.h"
#include "sdk/vkr_client.h"

class CVKRClientObserver : public CVKRClient, public CAMCommObserver {
 public:
  CVKRClientObserver(CKestroClientSDK* sdk, void* context);
  ~CVKRClientObserver() override;

  // Commit or roll back every comm, then drop the cached segment edit.
  bool CommitAll() override;
  void RollbackAll() override;
  // A synchronised clock and at least one time zone.
  bool IsTimeSynced() override;

  bool SubscribeObjectData(bool subscribe, uint32_t code, uint32_t request_id);
  bool IsObjectDataAllowed(uint32_t code, uint32_t operation);
  bool IsObjectDataAvailable(uint32_t code);

  // Appliance manager.
  void OnConnected() override;
  void OnSystemSetupSubscribed(uint32_t system_setup_id) override;
  void OnSystemSetupInUse(uint32_t system_setup_id) override;
  void OnSystemSetups(uint32_t kind, uint32_t request_id, CObjectVector<CAMSystemSetup>& list) override;
  void OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t request_id) override;

  // Callback fields (vkr_notify_*).
  vkr_notify_systemsetup_switched_t systemsetup_switched = nullptr;
  vkr_notify_systemsetup_t systemsetup = nullptr;
  vkr_notify_systemsetuppicture_t systemsetuppicture = nullptr;
  vkr_notify_decoder_t decoder = nullptr;
  vkr_notify_ioterminal_t ioterminal = nullptr;
  vkr_notify_loop_t loop = nullptr;
  vkr_notify_segment_t segment = nullptr;
  vkr_notify_segmentdiagsettings_t segmentdiagsettings = nullptr;
  vkr_notify_transponder_t transponder = nullptr;
  vkr_notify_transpondergroup_t transpondergroup = nullptr;
  vkr_notify_beacondownloadconfig_t beacondownloadconfig = nullptr;
  vkr_notify_tracksolution_t tracksolution = nullptr;
  vkr_notify_tracksolutiongroup_t tracksolutiongroup = nullptr;
  vkr_notify_sequence_t sequence = nullptr;
  vkr_notify_sequencesegment_t sequencesegment = nullptr;
  vkr_notify_sector_t sector = nullptr;

 protected:
  // The list notification every list callback shares: an array of the
  // public record pointers, alive for the one call.
  template <typename Record, typename T>
  void NotifyList(void (*callback)(vkr_handle_t*, uint32_t, const Record* const*, uint32_t, void*), uint32_t kind,
                  CObjectVector<T>& list) {
    if (!callback) return;
    std::vector<const Record*> records;
    records.reserve(list.GetCount());
    for (T* object : list) records.push_back(object->GetRecord());
    callback(Handle(), kind, records.data(), static_cast<uint32_t>(records.size()), GetContext());
  }

 private:
  // The editable segment copy the last bitmask edit found (track manager).
  const void* cached_segment_edit_ = nullptr;
};
