// CAMComm: the client side of the appliance manager (service 16, protocol
// 1.0.10) for one appliance client. It takes every message of that manager,
// keeps the manager's address, the current system setup (the one this client
// is subscribed to) and the one in use on the appliance, the user level, the
// system-setup container with the picture and the time zones, and the
// manager's event datas; it tells its observers (up to the place count given
// at construction) of every change and builds every message the manager
// gets from this client.
//
// A subscription switch asked for while another is pending is remembered:
// once the pending reply has come, the newest wish is subscribed, so that
// the current system setup ends as the application asked.
//
// Ownership: the comm owns its container and its event datas; it does not
// own its observers or its sink (the client), whose Post takes over every
// message the comm sends. OnMessage takes over the message it is given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <string>

#include "managers/appliance/appliance_comm_observer.h"
#include "managers/appliance/appliance_event_data.h"
#include "managers/appliance/system_setup_container.h"
#include "managers/manager_comm.h"
#include "transport/message_queue.h"

class CAMComm : public CManagerComm<CAMCommObserver, CAMEventData> {
 public:
  // Data types of RequestData and IsAllowed.
  static constexpr uint32_t kDataSystemSetups = 1;
  static constexpr uint32_t kDataPicture = 2;
  // User levels below which an edit is allowed.
  static constexpr uint32_t kLevelEdit = 90;
  static constexpr uint32_t kLevelDelete = 50;

  CAMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CAMComm() override;
  CAMComm(const CAMComm&) = delete;
  CAMComm& operator=(const CAMComm&) = delete;

  // The observer operations the comm keeps; the overloads below handle the
  // manager's messages of the same names.
  using CAMCommObserver::OnConnected;
  using CAMCommObserver::OnSystemSetupSubscribed;
  using CManagerComm::OnAddressChanged;

  // Gives the container the sink, the manager number and the address.
  void SetMessageHeader(uint16_t manager, uint32_t address);
  // Dispatches by message id and deletes the message (log-item lists go to
  // their event data, which deletes them).
  void OnMessage(CMessage* message);
  // Forgets the manager, both system setups and all cached data; with
  // unsubscribe the system-setup list counts as not subscribed. Event datas
  // are not touched.
  void Reset(bool unsubscribe);
  // Forgets the current system setup (the data stays; the picture too,
  // unless asked); nothing is sent.
  void UnsubscribeSystemSetup(bool drop_picture);
  bool CommitAll(uint32_t request_id);
  // Throws every pending edit away: the system-setup lists and the edited
  // picture.
  void RollbackAll();
  // The manager's message is 0x100007.
  void SubscribeSystemSetup(uint32_t id) override;
  bool RequestData(bool subscribe, uint32_t type, uint32_t request_id);
  bool IsAllowed(uint32_t type, uint32_t operation) const;

  bool AddObserver(CAMCommObserver* observer) override;

  CAMEventData* AllocEventData(int32_t observer_places);

  // The container's notifications, passed on to every observer.
  void OnSystemSetups(uint32_t kind, uint32_t request_id, CObjectVector<CAMSystemSetup>& list) override;
  void OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t request_id) override;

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
  const std::string& GetManagerText() const { return manager_text_; }
  uint32_t GetManagerValue() const { return manager_value_; }
  const uint32_t* GetManagerValues() const { return manager_values_; }
  CSystemSetupContainer& GetContainer() { return container_; }

 private:
  // The handlers of the manager's messages.
  void OnConnected(CMessage& message);
  void OnSystemSetupSubscribed(CMessage& message);
  void OnManagerValues(CMessage& message);
  void RouteToEventData(CMessage* message);

  // Manager address, in-use and current id none, nothing pending, manager
  // values zero; then the container reset and the picture dropped.
  void ResetState(bool unsubscribe) override;

  std::string manager_text_;
  uint32_t manager_value_ = 0xFFFFFFFFu;
  uint32_t manager_values_[3] = {0, 0, 0};
  CSystemSetupContainer container_;
  uint32_t in_use_id_ = kNoId;
  bool connect_pending_ = false;
};
