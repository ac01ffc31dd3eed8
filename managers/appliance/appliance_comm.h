// CAMComm: the client side of the appliance manager (service 16, protocol
// 1.0.10) for one appliance client, on the shared comm layers (link,
// system-setup following, event datas). It takes every message of that
// manager, keeps the current system setup (the one this client is
// subscribed to) and the one in use on the appliance, the system-setup
// container with the picture and the time zones, and the manager's event
// datas; the container's lists and pictures reach the observers (up to the
// place count given at construction) directly, and the comm builds every
// message the manager gets from this client.
//
// Ownership: the comm owns its container and its event datas; it does not
// own its observers or its sink (the client), whose Post takes over every
// message the comm sends. OnMessage takes over the message it is given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>

#include "kestro_sdk_client.h"
#include "managers/appliance/appliance_comm_observer.h"
#include "managers/appliance/appliance_event_data.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/appliance/system_setup_container.h"
#include "managers/comm_kinds.h"
#include "managers/edit_rights.h"
#include "managers/event_data_comm.h"
#include "transport/message_handlers.h"
#include "transport/message_queue.h"

// The appliance manager's kinds: the system setups (no export subscribes
// them: the comm asks for them when the manager announces itself), and the
// picture of the current one, held in the same container.
struct CAMSystemSetupKind : CKindRow<CAMSystemSetup, CAMModifySystemSetup, CSystemSetupContainer> {
  static constexpr const char* kName = "system-setup";
  static constexpr uint32_t kBaseId = kAmSystemSetups;
  static constexpr uint32_t kDataType = 1;
  static constexpr CKindRights kRights = {"a system-setup", kLevelEdit, kLevelEdit, kLevelDelete, false};
  // Leaves out the status flags, the replayer times, the master connection
  // state and the database group (database id, validity window, master
  // password, user data).
  static constexpr uint64_t kJsonMask =
      JsonMaskWithout(CAMSystemSetup::kFieldStatusFlags | CAMSystemSetup::kFieldReplayerStartTime |
                      CAMSystemSetup::kFieldReplayerBeginTime | CAMSystemSetup::kFieldReplayerEndTime |
                      CAMSystemSetup::kFieldMasterConnectionState | CAMSystemSetup::kFieldDatabase);
  static bool Request(Container&, bool, uint32_t, uint32_t) { return false; }
  // A new system setup belongs to none.
  static uint32_t InsertSystemSetup(uint32_t) { return kNoId; }
};
struct CAMPictureKind : CKindRow<CAMSystemSetupPicture, CAMModifySystemSetupPicture, CSystemSetupContainer> {
  static constexpr uint32_t kDataType = 2;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_SYSTEMSETUPPICTURE;
  static constexpr CKindRights kRights = {"the system-setup picture", kLevelNever, kLevelEdit, kLevelNever, true};
  // Leaves out the database group (database id, validity window).
  static constexpr uint64_t kJsonMask = JsonMaskWithout(CAMSystemSetupPicture::kFieldDatabase);
  static bool Request(Container& container, bool on, uint32_t system_setup_id, uint32_t request_id) {
    container.RequestPicture(on, system_setup_id, kOpenTime, request_id);
    return true;
  }
  static bool IsRequested(const Container& container) { return container.IsPictureRequested(); }
  static bool IsAvailable(const Container& container) { return container.IsPictureAvailable(); }
};
struct CAMKinds {
  using All = CKindList<CAMSystemSetupKind>;
  using Requests = CKindList<CAMSystemSetupKind, CAMPictureKind>;
  using Resubscribe = CKindList<CAMPictureKind>;
};

class CAMComm : public CKindsComm<CEventDataComm<CAMCommObserver, CAMEventData>, CAMKinds>,
                private CSystemSetupFollower {
 public:
  using Kinds = CKindsComm<CEventDataComm<CAMCommObserver, CAMEventData>, CAMKinds>;

  CAMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CAMComm() override;
  CAMComm(const CAMComm&) = delete;
  CAMComm& operator=(const CAMComm&) = delete;

  CSystemSetupContainer& GetContainer() { return Container<CAMSystemSetupKind>(); }
  CAMSystemSetup* FindSystemSetup(uint32_t id) const { return Find<CAMSystemSetupKind>(id); }
  CAMSystemSetup* GetCurrentSystemSetup() const { return Find<CAMSystemSetupKind>(GetCurrentSystemSetupId()); }
  // The picture's edit (the update right).
  CAMModifySystemSetupPicture* UpdateSystemSetupPicture();
  CAMModifySystemSetupPicture* GetModifySystemSetupPicture(const void* handle);
  bool HasTimezones() const { return Container<CAMSystemSetupKind>().GetTimezoneCount() != 0; }
  // The local time of the appliance is UTC plus this correction.
  int64_t GetTimezoneCorrection(int64_t utc_time) {
    return GetContainer().GetTimezoneCorrection(GetCurrentSystemSetupId(), utc_time);
  }

 private:
  friend class CAMCommTestPeer;

  // Besides the event datas: the time zones and the system setups asked
  // for, the picture dropped.
  void OnAnnounced() override;
  // The picture goes with the system setup when asked.
  void OnSystemSetupLeft(bool drop_picture) override;
  bool HandleOwnMessage(CMessage& message) override;
  void OnManagerValues(CMessage& message);
  // A list showed another system setup in use: the observers hear of it.
  void AfterSystemSetups(uint32_t kind, CObjectVector<CAMSystemSetup>& list) override;

  // In-use id none, manager values zero; then the container reset and the
  // picture dropped.
  void ResetState(bool unsubscribe) override;

  uint32_t manager_values_[3] = {0, 0, 0};
  uint32_t in_use_id_ = kNoId;

  static const CMessageHandler<CAMComm> kOwnMessages[1];
};
