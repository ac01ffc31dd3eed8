// CBDLogContainer: the beacon logs of one beacon-manager event data, kept by
// trigger id and then by log id (both ascending), each trigger's logs with a
// cursor of their own. The logs of a trigger are asked for with RequestLogs
// (0x290012: u32 system-setup id, u32 trigger id) and arrive as 0x290012; the
// manager also sends logs by itself (0x290013). A log that is held already is
// updated in place (pointers the application holds stay valid), any other is
// added. The logs asked for are reported as VKR_KIND_ALLDATA (only those new
// to the container, and nothing when none is), logs sent unasked as
// VKR_KIND_INSERTED (every log of the message, also none).
//
// A trigger's logs can be asked for until the logs asked for have arrived
// (a 0x290012 list that holds a log of that trigger): then a request is
// refused, as everything the manager holds of it is here, until the next
// reset. Logs the manager sent by itself do not count; a second request
// made before the answer goes out as well.
//
// Received lists are outside input: a list whose counts or bodies run past
// the end of the body is dropped whole with a trace line before any log is
// made or changed; nothing is reserved beyond what the bytes left can hold.
//
// Ownership: the container owns its logs (and they their samples); a reset
// reports VKR_KIND_CLEARED (an empty list) and frees them, the destructor
// frees them without a report (its event data is going away). Application
// thread only; no locks. A report stops once a receiver has reset the
// container.
#pragma once

#include <cstdint>
#include <set>

#include "foundation/object_map.h"
#include "foundation/observer.h"
#include "managers/beacon/beacon_event_data_observer.h"
#include "managers/beacon/beacon_log.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_queue.h"

class CBDLogContainer {
 public:
  // The logs of one trigger by log id, with the trigger's cursor.
  using TriggerLogs = CObjectMap<uint32_t, CBMBeaconLog>;

  explicit CBDLogContainer(CReportTarget<CBMEventDataObserver> target);
  virtual ~CBDLogContainer();
  CBDLogContainer(const CBDLogContainer&) = delete;
  CBDLogContainer& operator=(const CBDLogContainer&) = delete;

  void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address);
  // Kind 4 with request id all ones and an empty list, whether or not logs
  // were held, then every log freed and every trigger forgotten (the flag
  // changes nothing: logs have no subscription).
  void Reset(bool unsubscribe);
  // 0x290012 and 0x290013; false for any other id.
  bool HandleMessage(CMessage& message);
  void AddMessageIds(std::vector<uint32_t>& ids) const;

  // Sends the request (header request id and event-data id as given);
  // false, with its line, without a system setup or once the trigger's logs
  // asked for have arrived; false without a sender.
  bool RequestLogs(uint32_t system_setup_id, uint32_t trigger_id, uint32_t request_id, uint32_t event_data_id);
  void OnRequestedLogs(CMessage& message);
  void OnNewLogs(CMessage& message);

  // The logs of a trigger: the one with the lowest id (the trigger's cursor
  // set there), the next after the cursor (null before a head and at the
  // end), their number, one by id. Null or 0 for a trigger without logs.
  CBMBeaconLog* GetLogHead(uint32_t trigger_id);
  CBMBeaconLog* GetLogNext(uint32_t trigger_id);
  uint32_t GetLogCount(uint32_t trigger_id) const;
  CBMBeaconLog* FindLog(uint32_t trigger_id, uint32_t log_id) const;
  // The logs of a trigger; null while it has none.
  TriggerLogs* FindTrigger(uint32_t trigger_id) const { return triggers_.Find(trigger_id); }
  // Every trigger with its logs, in ascending trigger ids (the cursors stay).
  const CObjectMap<uint32_t, TriggerLogs>& GetTriggers() const { return triggers_; }

  bool IsAnswered(uint32_t trigger_id) const { return answered_.count(trigger_id) != 0; }
  uint64_t GetResetCount() const { return reset_count_; }

 private:
  using Triggers = CObjectMap<uint32_t, TriggerLogs>;

  // Reads a log list into the container; requested: the answer to a
  // request (only new logs in the batch, the triggers marked answered).
  // False, with the trace line and nothing changed, for a list that runs
  // past its body.
  bool ReadLogs(CMessage& message, bool requested, CObjectVector<CBMBeaconLog>& batch);
  void Report(uint32_t kind, uint32_t request_id, CObjectVector<CBMBeaconLog>& list);
  static void Free(Triggers& triggers);

  CReportTarget<CBMEventDataObserver> target_;
  CBaseMessageQueue* sender_ = nullptr;
  uint16_t manager_ = 0;
  uint32_t address_ = 0xFFFFFFFFu;
  Triggers triggers_;
  // Triggers whose logs asked for have arrived since the last reset.
  std::set<uint32_t> answered_;
  uint64_t reset_count_ = 0;
};
