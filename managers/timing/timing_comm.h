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
// (its wish survives resets and disconnects). A system-setup subscription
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

#include "managers/connection_watchdog.h"
#include "managers/edit_rights.h"
#include "managers/system_setup_following.h"
#include "managers/timing/timing_comm_observer.h"
#include "managers/timing/timing_containers.h"
#include "transport/message_queue.h"

class CTIComm : public CSystemSetupFollowing<CTICommObserver> {
 public:
  // Data types of RequestData, IsAllowed and IsDataAvailable.
  enum : uint32_t {
    kDataCompetitors = 1,
    kDataCompetitorGroups = 2,
    kDataEvents = 3,
    kDataRuns = 4,
    kDataRunGroups = 5,
    kDataRunRanges = 6,
    kDataTimingConfigurations = 7,
  };
  // The rights of the kinds, by data type.
  static const CKindRights kRights[kDataTimingConfigurations + 1];

  CTIComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CTIComm() override;
  CTIComm(const CTIComm&) = delete;
  CTIComm& operator=(const CTIComm&) = delete;

  // Dispatches by message id and deletes the message.
  void OnMessage(CMessage* message) override;
  // Every container's pending inserts, updates and deletes, in kind order.
  bool CommitAll(uint32_t request_id) override;
  void RollbackAll() override;
  // Asks for the data of the type (on only): the container's subscription
  // goes out now when a system setup is current, else after the next
  // system-setup reply. False for a type the manager lacks and for on
  // false, and then nothing changes.
  bool RequestData(bool on, uint32_t type, uint32_t request_id) override;
  // Read is always allowed; insert, update and delete by the kind's levels;
  // false for any other operation or type.
  bool IsAllowed(uint32_t type, uint32_t operation) const override;
  bool IsDataAvailable(uint32_t type) const override;
  // Every requested container has its data (those not requested count not).
  bool IsRequestedDataAvailable() const;

  // For a caller that follows the managers' presence: manager 20 at the
  // address came up (a connect request goes out unless one is pending or the
  // manager is known) or went away (the comm disconnects when it is the
  // manager's address or all ones).
  void OnServiceAvailable(uint16_t manager, uint32_t address, bool up);
  // For a caller that ticks the comm (monotonic microseconds): once a
  // minute, a log item while the manager is not connected and once when it
  // is again.
  void CheckConnection(int64_t now);
  const CConnectionWatchdog& GetWatchdog() const { return watchdog_; }
  // Every container with data hands it to the observer (kind 0, request id
  // 0), as for a new observer.
  void ReplayToObserver(CTICommObserver* observer) { ReplayTo(observer); }

  // Per kind: data available, walk (head sets the cursor, next moves it;
  // none at the end and without a head first), count, find by id (a timing
  // configuration by its track-solution id).
  bool IsEventDataAvailable() const { return events_.IsAvailable(); }
  CTIEvent* GetEventHead() { return events_.GetHead(); }
  CTIEvent* GetEventNext() { return events_.GetNext(); }
  uint32_t GetEventCount() const { return events_.GetCount(); }
  CTIEvent* FindEvent(uint32_t id) const { return events_.Find(id); }
  bool IsRunGroupDataAvailable() const { return run_groups_.IsAvailable(); }
  CTIRunGroup* GetRunGroupHead() { return run_groups_.GetHead(); }
  CTIRunGroup* GetRunGroupNext() { return run_groups_.GetNext(); }
  uint32_t GetRunGroupCount() const { return run_groups_.GetCount(); }
  CTIRunGroup* FindRunGroup(uint32_t id) const { return run_groups_.Find(id); }
  bool IsRunRangeDataAvailable() const { return run_ranges_.IsAvailable(); }
  CTIRunRange* GetRunRangeHead() { return run_ranges_.GetHead(); }
  CTIRunRange* GetRunRangeNext() { return run_ranges_.GetNext(); }
  uint32_t GetRunRangeCount() const { return run_ranges_.GetCount(); }
  CTIRunRange* FindRunRange(uint32_t id) const { return run_ranges_.Find(id); }
  bool IsRunDataAvailable() const { return runs_.IsAvailable(); }
  CTIRun* GetRunHead() { return runs_.GetHead(); }
  CTIRun* GetRunNext() { return runs_.GetNext(); }
  uint32_t GetRunCount() const { return runs_.GetCount(); }
  CTIRun* FindRun(uint32_t id) const { return runs_.Find(id); }
  bool IsCompetitorGroupDataAvailable() const { return competitor_groups_.IsAvailable(); }
  CTICompetitorGroup* GetCompetitorGroupHead() { return competitor_groups_.GetHead(); }
  CTICompetitorGroup* GetCompetitorGroupNext() { return competitor_groups_.GetNext(); }
  uint32_t GetCompetitorGroupCount() const { return competitor_groups_.GetCount(); }
  CTICompetitorGroup* FindCompetitorGroup(uint32_t id) const { return competitor_groups_.Find(id); }
  bool IsCompetitorDataAvailable() const { return competitors_.IsAvailable(); }
  CTICompetitor* GetCompetitorHead() { return competitors_.GetHead(); }
  CTICompetitor* GetCompetitorNext() { return competitors_.GetNext(); }
  uint32_t GetCompetitorCount() const { return competitors_.GetCount(); }
  CTICompetitor* FindCompetitor(uint32_t id) const { return competitors_.Find(id); }
  bool IsTimingConfigurationDataAvailable() const { return configurations_.IsAvailable(); }
  CTITimingConfiguration* GetTimingConfigurationHead() { return configurations_.GetHead(); }
  CTITimingConfiguration* GetTimingConfigurationNext() { return configurations_.GetNext(); }
  uint32_t GetTimingConfigurationCount() const { return configurations_.GetCount(); }
  CTITimingConfiguration* FindTimingConfiguration(uint32_t track_solution_id) const {
    return configurations_.Find(track_solution_id);
  }

  // Per kind, the edits: each needs a subscribed system setup and the
  // kind's user level (refusals write their line and give none or false),
  // then the container's own checks. An insert with the id all ones asks
  // the manager for an id and skips the container's checks, except for
  // timing configurations, which are always checked. The inserts of kinds
  // with a parent write its id into the copy (no check that it exists).
  // Update and get-modify need the update level; delete its own.
  CTIModifyEvent* InsertEvent(uint32_t id);
  CTIModifyEvent* UpdateEvent(uint32_t id);
  bool DeleteEvent(uint32_t id);
  CTIModifyEvent* GetModifyEvent(const void* handle);
  CTIModifyRunGroup* InsertRunGroup(uint32_t event_id, uint32_t id);
  CTIModifyRunGroup* UpdateRunGroup(uint32_t id);
  bool DeleteRunGroup(uint32_t id);
  CTIModifyRunGroup* GetModifyRunGroup(const void* handle);
  CTIModifyRunRange* InsertRunRange(uint32_t run_id, uint32_t id);
  CTIModifyRunRange* UpdateRunRange(uint32_t id);
  bool DeleteRunRange(uint32_t id);
  CTIModifyRunRange* GetModifyRunRange(const void* handle);
  CTIModifyRun* InsertRun(uint32_t run_group_id, uint32_t id);
  CTIModifyRun* UpdateRun(uint32_t id);
  bool DeleteRun(uint32_t id);
  CTIModifyRun* GetModifyRun(const void* handle);
  CTIModifyCompetitorGroup* InsertCompetitorGroup(uint32_t id);
  CTIModifyCompetitorGroup* UpdateCompetitorGroup(uint32_t id);
  bool DeleteCompetitorGroup(uint32_t id);
  CTIModifyCompetitorGroup* GetModifyCompetitorGroup(const void* handle);
  CTIModifyCompetitor* InsertCompetitor(uint32_t competitor_group_id, uint32_t id);
  CTIModifyCompetitor* UpdateCompetitor(uint32_t id);
  bool DeleteCompetitor(uint32_t id);
  CTIModifyCompetitor* GetModifyCompetitor(const void* handle);
  CTIModifyTimingConfiguration* InsertTimingConfiguration(uint32_t track_solution_id);
  CTIModifyTimingConfiguration* UpdateTimingConfiguration(uint32_t track_solution_id);
  bool DeleteTimingConfiguration(uint32_t track_solution_id);
  CTIModifyTimingConfiguration* GetModifyTimingConfiguration(const void* handle);

  // The start and stop of a cached run: a subscribed system setup and a
  // user level below 90, then the run container's send (false without a
  // line when the run is not cached).
  bool StartRun(uint32_t run_id);
  bool StopRun(uint32_t run_id);

  CEventContainer& GetEventContainer() { return events_; }
  CRunGroupContainer& GetRunGroupContainer() { return run_groups_; }
  CRunRangeContainer& GetRunRangeContainer() { return run_ranges_; }
  CRunContainer& GetRunContainer() { return runs_; }
  CCompetitorGroupContainer& GetCompetitorGroupContainer() { return competitor_groups_; }
  CCompetitorContainer& GetCompetitorContainer() { return competitors_; }
  CTimingConfigurationContainer& GetTimingConfigurationContainer() { return configurations_; }

 private:
  // The containers connected and the observers told.
  void OnAnnounced() override;
  // The manager's message is 0x140004 (the id).
  CMessage* NewSubscription(uint32_t id) override;
  // The observers first, then the requested containers.
  void OnSystemSetupAccepted(uint32_t id) override;
  void OnSystemSetupLeft(bool reset_containers) override;
  // Manager address and system setup none, nothing pending; the containers
  // reset with the flag.
  void ResetState(bool unsubscribe) override;

  // fn (container) for the container of the data type; false for a type
  // the manager lacks.
  template <typename Comm, typename Fn>
  static bool WithContainer(Comm& self, uint32_t type, Fn&& fn);
  // The gates of the per-kind operations, then the container's.
  template <typename C>
  typename C::Modify* Insert(C& container, uint32_t type, uint32_t id, bool check);
  template <typename C>
  typename C::Modify* Update(C& container, uint32_t type, uint32_t id);
  template <typename C>
  bool Delete(C& container, uint32_t type, uint32_t id);
  template <typename C>
  typename C::Modify* GetModify(C& container, uint32_t type, const void* handle);
  // Start or stop: the gate with its verb, then the run container.
  bool RunCommand(const char* verb, uint32_t run_id, bool start);

  CEventContainer events_;
  CRunGroupContainer run_groups_;
  CRunRangeContainer run_ranges_;
  CRunContainer runs_;
  CCompetitorGroupContainer competitor_groups_;
  CCompetitorContainer competitors_;
  CTimingConfigurationContainer configurations_;
  CConnectionWatchdog watchdog_;
};
