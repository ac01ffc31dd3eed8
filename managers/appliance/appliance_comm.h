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

#include "managers/appliance/appliance_comm_observer.h"
#include "managers/appliance/appliance_event_data.h"
#include "managers/appliance/system_setup_container.h"
#include "managers/edit_rights.h"
#include "managers/event_data_comm.h"
#include "transport/message_queue.h"

class CAMComm : public CEventDataComm<CAMCommObserver, CAMEventData>, private CSystemSetupFollower {
 public:
  // Data types of RequestData and IsAllowed.
  static constexpr uint32_t kDataSystemSetups = 1;
  static constexpr uint32_t kDataPicture = 2;
  // The rights of the two kinds.
  static const CKindRights kSystemSetupRights;
  static const CKindRights kPictureRights;

  CAMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CAMComm() override;
  CAMComm(const CAMComm&) = delete;
  CAMComm& operator=(const CAMComm&) = delete;

  // Dispatches by message id and deletes the message (log-item lists go to
  // their event data, which deletes them).
  void OnMessage(CMessage* message) override;
  bool CommitAll(uint32_t request_id) override;
  // Throws every pending edit away: the system-setup lists and the edited
  // picture.
  void RollbackAll() override;
  bool RequestData(bool subscribe, uint32_t type, uint32_t request_id) override;
  bool IsAllowed(uint32_t type, uint32_t operation) const override;
  bool IsDataAvailable(uint32_t type) const override;

  // The data, for the exported functions.
  CAMSystemSetup* GetSystemSetupHead() { return container_.GetHead(); }
  CAMSystemSetup* GetSystemSetupNext() { return container_.GetNext(); }
  uint32_t GetSystemSetupCount() const { return container_.GetCount(); }
  CAMSystemSetup* FindSystemSetup(uint32_t id) const { return container_.Find(id); }
  CAMSystemSetup* GetCurrentSystemSetup() const { return container_.Find(current_id_); }
  CAMModifySystemSetup* InsertSystemSetup(uint32_t id);
  CAMModifySystemSetup* UpdateSystemSetup(uint32_t id);
  bool DeleteSystemSetup(uint32_t id);
  CAMModifySystemSetup* GetModifySystemSetup(const void* handle);
  CAMSystemSetupPicture* GetSystemSetupPicture() const { return container_.GetPicture(); }
  bool IsSystemSetupPictureAvailable() const { return container_.IsPictureAvailable(); }
  CAMModifySystemSetupPicture* UpdateSystemSetupPicture();
  CAMModifySystemSetupPicture* GetModifySystemSetupPicture(const void* handle);
  CAMTimezone* GetTimezoneHead() { return container_.GetTimezoneHead(); }
  CAMTimezone* GetTimezoneNext() { return container_.GetTimezoneNext(); }
  uint32_t GetTimezoneCount() const { return container_.GetTimezoneCount(); }
  bool HasTimezones() const { return container_.GetTimezoneCount() != 0; }
  CAMTimezone* FindTimezone(const char* name) const { return container_.FindTimezone(name); }
  // The local time of the appliance is UTC plus this correction.
  int64_t GetTimezoneCorrection(int64_t utc_time) {
    return container_.GetTimezoneCorrection(current_id_, utc_time);
  }

  uint32_t GetInUseSystemSetupId() const { return in_use_id_; }
  const uint32_t* GetManagerValues() const { return manager_values_; }
  CSystemSetupContainer& GetContainer() { return container_; }

 private:
  void OnAnnounced() override;
  // The manager's message is 0x100007 (id, open window).
  CMessage* NewSubscription(uint32_t id) override;
  // Observers first, then the picture, then the event datas.
  void OnSystemSetupAccepted(uint32_t id) override;
  // The picture goes with the system setup when asked.
  void OnSystemSetupLeft(bool drop_picture) override;
  void OnManagerValues(CMessage& message);
  // A list showed another system setup in use: the observers hear of it.
  void AfterSystemSetups(uint32_t kind, CObjectVector<CAMSystemSetup>& list) override;

  // Manager address, in-use and current id none, nothing pending, manager
  // values zero; then the container reset and the picture dropped.
  void ResetState(bool unsubscribe) override;

  uint32_t manager_values_[3] = {0, 0, 0};
  CSystemSetupContainer container_;
  uint32_t in_use_id_ = kNoId;
};
