// The list readers of the timing manager's seven containers (events, run
// groups, run ranges, runs, competitor groups, competitors, timing
// configurations; all data, inserted, updated, deleted) over arbitrary
// bodies. The input is a run of messages, each a selector byte (the kind in
// bits 0-2, the change in bits 3-4), a u16 body length and the body,
// handled in order by one comm, so updates and deletes meet cached objects.
// After each message every cache must be consistent, every text of every
// cached record must end inside its field, a configuration's id sets must be
// ascending with each id once, and what is cached must write and read back
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/timing/timing_comm.h"
#include "managers/timing/timing_protocol.h"

namespace {

bool Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

bool Ascending(const CTIIdSet& set) {
  const CTIIdSet::Ids& ids = set.GetIds();
  for (size_t i = 1; i < ids.size(); ++i)
    if (ids[i - 1] >= ids[i]) return false;
  return true;
}

bool TextsEnd(const qbx_event_t& r) {
  return Terminated(r.name, 32) && Terminated(r.shortname, 16) && Terminated(r.description, 64);
}
bool TextsEnd(const qbx_rungroup_t& r) {
  return Terminated(r.name, 32) && Terminated(r.shortname, 16) && Terminated(r.description, 64);
}
bool TextsEnd(const qbx_runrange_t&) { return true; }
bool TextsEnd(const qbx_run_t& r) {
  return Terminated(r.name, 32) && Terminated(r.shortname, 16) && Terminated(r.description, 64);
}
bool TextsEnd(const qbx_competitorgroup_t& r) { return Terminated(r.name, 32) && Terminated(r.description, 48); }
bool TextsEnd(const qbx_competitor_t& r) {
  return Terminated(r.number, 8) && Terminated(r.registration, 32) && Terminated(r.firstname, 32) &&
         Terminated(r.lastname, 32) && Terminated(r.classname, 32);
}
bool TextsEnd(const qbx_timingconfiguration_t&) { return true; }

// The id sets of a configuration; nothing for the other kinds.
bool SetsSound(const CTITimingConfiguration& c) {
  return Ascending(c.GetLapCounterLoopIds()) && Ascending(c.GetPitSequenceIds());
}
template <typename T>
bool SetsSound(const T&) {
  return true;
}
bool SameSets(const CTITimingConfiguration& a, const CTITimingConfiguration& b) {
  return a.GetLapCounterLoopIds().GetIds() == b.GetLapCounterLoopIds().GetIds() &&
         a.GetPitSequenceIds().GetIds() == b.GetPitSequenceIds().GetIds();
}
template <typename T>
bool SameSets(const T&, const T&) {
  return true;
}

template <typename C>
void Check(C& container) {
  using T = typename C::Object;
  uint32_t walked = 0;
  for (T* object = container.GetHead(); object; object = container.GetNext()) {
    ++walked;
    if (!TextsEnd(*object->GetRecord()) || !SetsSound(*object)) abort();
    // A list that named a key twice keeps the earlier object in the walk
    // while the id map names the later one (or, after a delete, none).
    T* found = container.Find(object->GetId());
    if (found && found->GetId() != object->GetId()) abort();
    std::unique_ptr<T> back = ReadBack(*object);
    if (memcmp(back->GetRecord(), object->GetRecord(), sizeof(*object->GetRecord())) != 0 ||
        back->GetDatabaseId() != object->GetDatabaseId() || !SameSets(*back, *object))
      abort();
  }
  if (walked != container.GetCount()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t kBases[] = {
      kTiEvents, kTiRunGroups, kTiRunRanges, kTiRuns, kTiCompetitorGroups, kTiCompetitors, kTiTimingConfigurations,
      kTiEvents};
  NullSender sender;
  CTIComm comm(&sender, nullptr, "fuzz", 16);
  comm.SetMessageHeader(kTimingManager, 0);
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    uint32_t id = kBases[entry.selector & 7] + ((entry.selector >> 3) & 3);
    CMessage* m = NewFuzzMessage(id, kTimingManager, kTimingManagerVersion, 0, entry);
    if (!m) {
      failed = true;
      return;
    }
    comm.OnMessage(m);
    Check(comm.Container<CTIEventKind>());
    Check(comm.Container<CTIRunGroupKind>());
    Check(comm.Container<CTIRunRangeKind>());
    Check(comm.Container<CTIRunKind>());
    Check(comm.Container<CTICompetitorGroupKind>());
    Check(comm.Container<CTICompetitorKind>());
    Check(comm.Container<CTITimingConfigurationKind>());
  });
  return 0;
}
