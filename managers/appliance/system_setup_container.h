// CSystemSetupContainer: for one appliance-manager comm, the appliance's
// system setups (an editable keyed container: base id 0x100009, type name
// "system-setup"), the picture of the current system setup with its
// subscription, reception and edit, and the appliance's time zones with the
// local-time correction of a system setup.
//
// The comm owns the container; its lists and pictures reach the comm's
// observers directly, and after each list the comm's follower hears of it
// (the comm follows the system setup the appliance runs with it). The
// container owns the cached system setups, the pending copies, the
// picture, the edited picture and the time zones.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/object_map.h"
#include "managers/appliance/appliance_comm_observer.h"
#include "managers/appliance/system_setup.h"
#include "managers/appliance/system_setup_picture.h"
#include "managers/appliance/timezone.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

using CSystemSetupContainerBase = CNotifyingContainer<CModifyContainer<uint32_t, CAMSystemSetup, CAMModifySystemSetup>,
                                                      CAMCommObserver, &CAMCommObserver::OnSystemSetups>;

// Hears of every system-setup list after the observers have.
class CSystemSetupFollower {
 public:
  virtual void AfterSystemSetups(uint32_t kind, CObjectVector<CAMSystemSetup>& list) = 0;

 protected:
  ~CSystemSetupFollower() = default;
};

class CSystemSetupContainer : public CSystemSetupContainerBase {
 public:
  explicit CSystemSetupContainer(CReportTarget<CAMCommObserver> target, CSystemSetupFollower* follower = nullptr);
  // The comm that hears of every list after the observers.
  void SetFollower(CSystemSetupFollower* follower) { follower_ = follower; }
  ~CSystemSetupContainer() override;

  // The list to the observers, then to the follower unless an observer
  // reset the container meanwhile.
  void Notify(uint32_t kind, uint32_t request_id) override;
  // The system-setup lists, time zones and pictures; false for any other id.
  bool HandleMessage(CMessage& message) override;
  void AddMessageIds(std::vector<uint32_t>& ids) const override;

  // Replays to a new observer: the list (VKR_KIND_ALLDATA) when it is
  // available, then the held picture (VKR_KIND_ALLDATA).
  void NotifyObserver(CAMCommObserver* observer);

  // The template's commit of the pending lists, then the edited picture
  // (0x100006), which is deleted afterwards.
  void Commit(uint32_t request_id) override;
  // Throws the pending lists and the edited picture away, so that a later
  // commit never sends a rolled-back picture.
  void Rollback();

  // Time zones.
  void RequestTimezones(uint32_t which);
  // Replaces the time zones by those of a 0x100004 reply; a body that runs
  // short is dropped with a trace line and the held time zones stay.
  void OnTimezones(CMessage& message);
  CAMTimezone* FindTimezone(const char* name) const;
  // The correction of a UTC time (microseconds) for the system setup's time
  // zone; 0 when the setup or its time zone is not known.
  int64_t GetTimezoneCorrection(uint32_t system_setup_id, int64_t utc_time);
  CAMTimezone* GetTimezoneHead() { return timezones_.GetHead(); }
  CAMTimezone* GetTimezoneNext() { return timezones_.GetNext(); }
  uint32_t GetTimezoneCount() const { return timezones_.GetCount(); }

  // Picture.
  void RequestPicture(bool subscribe, uint32_t system_setup_id, int64_t time, uint32_t request_id);
  void OnPicture(CMessage& message);
  // Tells the observers (VKR_KIND_CLEARED, the held picture or null, request
  // id all ones), then deletes the edited picture and the picture; subscribed
  // false.
  void ClearPicture();
  CAMModifySystemSetupPicture* UpdatePicture();
  CAMModifySystemSetupPicture* GetModifyPicture(const void* handle) const;
  bool IsPictureAvailable() const { return picture_ != nullptr; }
  CAMSystemSetupPicture* GetPicture() const { return picture_.get(); }
  bool IsPictureRequested() const { return picture_requested_; }

 private:
  friend class CSystemSetupContainerTestPeer;

  void Post(CMessage* message);

  CSystemSetupFollower* follower_;
  bool picture_requested_ = false;
  bool picture_subscribed_ = false;
  // Counts the clears of the picture, so that a report can tell that a
  // receiver dropped it.
  uint64_t picture_clears_ = 0;
  std::unique_ptr<CAMSystemSetupPicture> picture_;
  std::unique_ptr<CAMModifySystemSetupPicture> edited_picture_;
  CObjectMap<std::string, CAMTimezone> timezones_;
};
