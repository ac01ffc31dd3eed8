// CVKRTimingPart: the timing manager's part of the client-handle object
// (CVKRClientObserver): the observer of the client's timing comm and the
// handle's members of the six timing kinds (events, run groups, run ranges,
// runs, competitor groups, competitors) over that comm. No exported function
// reaches these members and no export sets the list callbacks; they are the
// handle's interface for the library's own use (and its tests).
//
// The members are the object-kind family of the exports, each one line over
// the same shapes (sdk/handles/export_shapes.h): walks, finds and
// counts give the public record of a cached object (NULL when none); inserts,
// updates and deletes need the connection to stream
// (VKR_CONNECTIONSTATE_STREAMING or VKR_CONNECTIONSTATE_STOPPED_STREAMING; else
// NULL or false without a line) and give the modify handle of the pending
// copy; the user-data edits find the copy by its modify handle (the comm's
// get-modify, with its refusals) and test no connection; the user-data reads
// (run groups and competitor groups) find the cached object. The inserts of
// run groups, runs and competitors take the parent's record and an id, the
// run-range insert the run's record only (the manager assigns the id); a
// NULL record is refused. Start and stop of a run need the connection to
// stream too. Timing configurations have no members here.
//
// When the timing manager announces itself the part subscribes the client's
// current system setup on it; each list callback, when set, gets the public
// records of the list (also an empty one) for the span of the call.
//
// Threads: application thread only; callbacks run inside the pump.
#pragma once

#include <cstdint>

#include "kestro_sdk_timing.h"
#include "kestro_sdk_types.h"
#include "managers/timing/timing_comm_observer.h"

class CVKRClient;
class CTIComm;

class CVKRTimingPart : public CTICommObserver {
 public:
  // A list callback over the records of one timing kind.
  template <typename Record>
  using ListCallback = void (*)(vkr_handle_t* handle, uint32_t kind, const Record* const* records, uint32_t count,
                                void* context);

  explicit CVKRTimingPart(CVKRClient* client) : client_(client) {}
  ~CVKRTimingPart() override = default;

  void OnConnected() override;
  void OnEvents(uint32_t kind, uint32_t request_id, CObjectVector<CTIEvent>& list) override;
  void OnRunGroups(uint32_t kind, uint32_t request_id, CObjectVector<CTIRunGroup>& list) override;
  void OnRunRanges(uint32_t kind, uint32_t request_id, CObjectVector<CTIRunRange>& list) override;
  void OnRuns(uint32_t kind, uint32_t request_id, CObjectVector<CTIRun>& list) override;
  void OnCompetitors(uint32_t kind, uint32_t request_id, CObjectVector<CTICompetitor>& list) override;
  void OnCompetitorGroups(uint32_t kind, uint32_t request_id, CObjectVector<CTICompetitorGroup>& list) override;

  const qbx_event_t* GetEventHead();
  const qbx_event_t* GetEventNext();
  const qbx_event_t* FindEvent(uint32_t id);
  uint32_t GetEventCount();
  qbx_event_t* InsertEvent(uint32_t id);
  qbx_event_t* UpdateEvent(uint32_t id);
  bool DeleteEvent(uint32_t id);
  bool AddEventUserData(const void* modify, const char* key, const char* value);
  bool RemoveEventUserData(const void* modify, const char* key);

  const qbx_rungroup_t* GetRunGroupHead();
  const qbx_rungroup_t* GetRunGroupNext();
  const qbx_rungroup_t* FindRunGroup(uint32_t id);
  uint32_t GetRunGroupCount();
  qbx_rungroup_t* InsertRunGroup(const qbx_event_t* event, uint32_t id);
  qbx_rungroup_t* UpdateRunGroup(uint32_t id);
  bool DeleteRunGroup(uint32_t id);
  bool AddRunGroupUserData(const void* modify, const char* key, const char* value);
  bool RemoveRunGroupUserData(const void* modify, const char* key);
  bool GetRunGroupUserData(uint32_t id, const char* key, char* buffer, uint32_t size);

  const qbx_runrange_t* GetRunRangeHead();
  const qbx_runrange_t* GetRunRangeNext();
  const qbx_runrange_t* FindRunRange(uint32_t id);
  uint32_t GetRunRangeCount();
  qbx_runrange_t* InsertRunRange(const qbx_run_t* run);
  qbx_runrange_t* UpdateRunRange(uint32_t id);
  bool DeleteRunRange(uint32_t id);

  const qbx_run_t* GetRunHead();
  const qbx_run_t* GetRunNext();
  const qbx_run_t* FindRun(uint32_t id);
  uint32_t GetRunCount();
  qbx_run_t* InsertRun(const qbx_rungroup_t* run_group, uint32_t id);
  qbx_run_t* UpdateRun(uint32_t id);
  bool DeleteRun(uint32_t id);
  bool AddRunUserData(const void* modify, const char* key, const char* value);
  bool RemoveRunUserData(const void* modify, const char* key);
  bool StartRun(uint32_t id);
  bool StopRun(uint32_t id);

  const qbx_competitorgroup_t* GetCompetitorGroupHead();
  const qbx_competitorgroup_t* GetCompetitorGroupNext();
  const qbx_competitorgroup_t* FindCompetitorGroup(uint32_t id);
  uint32_t GetCompetitorGroupCount();
  qbx_competitorgroup_t* InsertCompetitorGroup(uint32_t id);
  qbx_competitorgroup_t* UpdateCompetitorGroup(uint32_t id);
  bool DeleteCompetitorGroup(uint32_t id);
  bool AddCompetitorGroupUserData(const void* modify, const char* key, const char* value);
  bool RemoveCompetitorGroupUserData(const void* modify, const char* key);
  bool GetCompetitorGroupUserData(uint32_t id, const char* key, char* buffer, uint32_t size);

  const qbx_competitor_t* GetCompetitorHead();
  const qbx_competitor_t* GetCompetitorNext();
  const qbx_competitor_t* FindCompetitor(uint32_t id);
  uint32_t GetCompetitorCount();
  qbx_competitor_t* InsertCompetitor(const qbx_competitorgroup_t* competitor_group, uint32_t id);
  qbx_competitor_t* UpdateCompetitor(uint32_t id);
  bool DeleteCompetitor(uint32_t id);
  bool AddCompetitorUserData(const void* modify, const char* key, const char* value);
  bool RemoveCompetitorUserData(const void* modify, const char* key);

  // The list callbacks (no export sets them).
  ListCallback<qbx_event_t> events = nullptr;
  ListCallback<qbx_rungroup_t> rungroups = nullptr;
  ListCallback<qbx_runrange_t> runranges = nullptr;
  ListCallback<qbx_run_t> runs = nullptr;
  ListCallback<qbx_competitorgroup_t> competitorgroups = nullptr;
  ListCallback<qbx_competitor_t> competitors = nullptr;

 public:
  // How the shapes reach the part's kinds (client_timing.cpp).
  struct Access;

 private:
  friend class CVKRTimingPartTestPeer;  // client_timing_test_peer.h
  CTIComm& Comm() const;
  // Edits may go out: the connection streams.
  bool Streaming() const;

  CVKRClient* client_;
};
