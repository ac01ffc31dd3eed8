/*
 * Keeps received beacon logs in a map of maps and tells the observers about them. A message goes
 * from HandleMessage through the id table to a handler, then to ReadLogs, which checks the list,
 * merges it and fills a batch, and from there to Report. RequestLogs sends nothing until
 * SetMessageHeader has supplied a sender. Reset and Report share reset_count_, by which a running
 * report notices that its logs are gone.
 */
#include "managers/beacon/beacon_log_container.h"

#include <memory>

#include "foundation/trace.h"
#include "managers/beacon/beacon_protocol.h"
#include "managers/edit_rights.h"
#include "transport/message_handlers.h"

CBDLogContainer::CBDLogContainer(CReportTarget<CBMEventDataObserver> target) : target_(target) {}

CBDLogContainer::~CBDLogContainer() { Free(triggers_); }

// The logs go first, while the inner maps that point to them still exist; the outer DeleteAll then
// frees those maps.
void CBDLogContainer::Free(Triggers& triggers) {
  for (const auto& entry : triggers)
    if (entry.second) entry.second->DeleteAll();
  triggers.DeleteAll();
}

void CBDLogContainer::SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) {
  sender_ = sender;
  manager_ = manager;
  address_ = address;
}

void CBDLogContainer::Reset(bool /*unsubscribe*/) {
  // Raised before the report below: a Report already running further up the call stack sees a new
  // value and stops, while the one started here captures the raised value and goes on.
  ++reset_count_;
  // Nothing is held any more while the report runs; the logs go after it.
  Triggers doomed(triggers_);
  // Drops the pointers without deleting anything; doomed still has them, so logs the application
  // holds stay readable until the report returns.
  triggers_.RemoveAll();
  answered_.clear();
  CObjectVector<CBMBeaconLog> none;
  Report(VKR_KIND_CLEARED, 0xFFFFFFFFu, none);
  Free(doomed);
}

namespace {
const CMessageHandler<CBDLogContainer> kLogMessages[] = {
    {kBmRequestedLogs, &CBDLogContainer::OnRequestedLogs},
    {kBmNewLogs, &CBDLogContainer::OnNewLogs},
};
}  // namespace

bool CBDLogContainer::HandleMessage(CMessage& message) { return HandleByTable(*this, kLogMessages, message); }

void CBDLogContainer::AddMessageIds(std::vector<uint32_t>& ids) const { AddTableIds(kLogMessages, ids); }

bool CBDLogContainer::RequestLogs(uint32_t system_setup_id, uint32_t trigger_id, uint32_t request_id,
                                  uint32_t event_data_id) {
  if (!HasSystemSetup(system_setup_id)) return false;
  if (IsAnswered(trigger_id)) {
    LogSdk("[SDK] Beacon-log(s) already requested for trigger with ID: %d.\n", static_cast<int>(trigger_id));
    return false;
  }
  if (!sender_) return false;
  CMessage* message = new CMessage(kBmRequestedLogs, manager_, address_, kBeaconManagerVersion);
  message->SetRequestId(request_id);
  message->SetContainerId(event_data_id);
  message->WriteUInt32(system_setup_id).WriteUInt32(trigger_id);
  sender_->Post(message);
  return true;
}

void CBDLogContainer::OnRequestedLogs(CMessage& message) {
  CObjectVector<CBMBeaconLog> batch;
  if (!ReadLogs(message, true, batch) || batch.IsEmpty()) return;
  Report(VKR_KIND_ALLDATA, message.GetRequestId(), batch);
}

void CBDLogContainer::OnNewLogs(CMessage& message) {
  CObjectVector<CBMBeaconLog> batch;
  if (!ReadLogs(message, false, batch)) return;
  Report(VKR_KIND_INSERTED, message.GetRequestId(), batch);
}

bool CBDLogContainer::ReadLogs(CMessage& message, bool requested, CObjectVector<CBMBeaconLog>& batch) {
  // The whole list is checked first: every entry takes at least its ids,
  // its record and its count, and no body may run past the end.
  uint32_t count = 0;
  message.ReadUInt32(count);
  // Two entries need at least 2 * 80 = 160 bytes, so a count of 2 with 150 bytes left fails here
  // without a walk. The same test bounds the Reserve below.
  bool fits =
      !message.HasFailed() && static_cast<uint64_t>(count) * CBMBeaconLog::kMinEntrySize <= message.GetRemaining();
  uint32_t first = message.GetPosition();
  for (uint32_t i = 0; fits && i < count; ++i) {
    uint32_t ids[3];
    message.ReadBytes(ids, sizeof(ids));
    fits = CBMBeaconLog::SkipBody(message);
  }
  if (!fits) {
    LogSdk("[SDK] The %s list of message 0x%08X runs past the end of its body; dropped.\n", "beacon-log",
           message.GetId());
    return false;
  }
  // Back to the first entry for the second pass. The walk has proved that the bodies fit, so the
  // reads below go unchecked.
  message.SetPosition(first);
  batch.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t system_setup_id = 0, trigger_id = 0, log_id = 0;
    message.ReadUInt32(system_setup_id).ReadUInt32(trigger_id).ReadUInt32(log_id);
    TriggerLogs* logs = triggers_.Find(trigger_id);
    if (!logs) {
      logs = new TriggerLogs();
      triggers_.SetAt(trigger_id, logs);
    }
    if (requested) answered_.insert(trigger_id);
    // A log id that comes twice for one trigger in the same list finds the log its first entry
    // made and updates it. In a list sent unasked that log is then added to the batch twice.
    CBMBeaconLog* log = logs->Find(log_id);
    if (log) {
      log->SerializeBinary(message, true);
      if (!requested) batch.Add(log);
      continue;
    }
    std::unique_ptr<CBMBeaconLog> fresh(new CBMBeaconLog(system_setup_id, log_id));
    fresh->SerializeBinary(message, true);
    // The map becomes the owner before the unique_ptr lets go; the batch only borrows the pointer
    // for the report.
    logs->SetAt(log_id, fresh.get());
    batch.Add(fresh.release());
  }
  return true;
}

void CBDLogContainer::Report(uint32_t kind, uint32_t request_id, CObjectVector<CBMBeaconLog>& list) {
  // A receiver that resets the container frees the logs in this list, so the next receiver must
  // not be handed it.
  const uint64_t resets = reset_count_;
  target_.ReportUntil([&] { return reset_count_ != resets; }, &CBMEventDataObserver::OnBeaconLogs, kind, request_id,
                      list);
}

// The cursor belongs to the trigger's map: walks over two triggers can be interleaved, but nested
// walks over the same trigger disturb each other.
CBMBeaconLog* CBDLogContainer::GetLogHead(uint32_t trigger_id) {
  TriggerLogs* logs = FindTrigger(trigger_id);
  return logs ? logs->GetHead() : nullptr;
}

CBMBeaconLog* CBDLogContainer::GetLogNext(uint32_t trigger_id) {
  TriggerLogs* logs = FindTrigger(trigger_id);
  return logs ? logs->GetNext() : nullptr;
}

uint32_t CBDLogContainer::GetLogCount(uint32_t trigger_id) const {
  const TriggerLogs* logs = FindTrigger(trigger_id);
  return logs ? logs->GetCount() : 0;
}

CBMBeaconLog* CBDLogContainer::FindLog(uint32_t trigger_id, uint32_t log_id) const {
  const TriggerLogs* logs = FindTrigger(trigger_id);
  return logs ? logs->Find(log_id) : nullptr;
}
