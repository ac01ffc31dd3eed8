/*
 * Keeps ascending id sets in flat vectors, searched by bisection, and lets a timing configuration
 * carry two of them through its binary, JSON and copy steps. Edits go through Changed, which drops
 * the remembered membership answer. Reading has two stages: ReadExtra fills plain vectors, and
 * CommitExtra later turns them into the live sets, so a failed read leaves the live sets as they
 * were.
 */
#include "managers/timing/timing_configuration.h"

#include <algorithm>
#include <utility>

// ---- CTIIdSet -------------------------------------------------------------

uint32_t CTIIdSet::GetFirst() {
  walking_ = !ids_.empty();
  if (!walking_) return kNoId;
  cursor_ = ids_.front();
  return cursor_;
}

uint32_t CTIIdSet::GetNext() {
  if (!walking_) return kNoId;
  // The walk holds the id it stands on, not a place, so that ids added
  // meanwhile neither end it nor make it skip.
  auto next = std::upper_bound(ids_.begin(), ids_.end(), cursor_);
  // The walk is over for good here: a larger id added afterwards is not returned until GetFirst
  // starts a new walk.
  if (next == ids_.end()) {
    walking_ = false;
    return kNoId;
  }
  cursor_ = *next;
  return cursor_;
}

bool CTIIdSet::Contains(uint32_t id) const {
  // The memo knows whether it holds an answer, so that all ones is a
  // question like any other.
  if (memo_known_ && memo_id_ == id) return memo_answer_;
  memo_known_ = true;
  memo_id_ = id;
  memo_answer_ = std::binary_search(ids_.begin(), ids_.end(), id);
  return memo_answer_;
}

void CTIIdSet::Add(uint32_t id) {
  auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
  // A duplicate leaves before Changed, since the remembered answer still holds for an unchanged
  // set.
  if (at != ids_.end() && *at == id) return;
  ids_.insert(at, id);
  Changed();
}

void CTIIdSet::Remove(uint32_t id) {
  auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (at == ids_.end() || *at != id) return;
  ids_.erase(at);
  // Removing another id leaves the walk alone, because GetNext searches by value: standing on 1 in
  // {1, 5, 7}, with 5 removed, it goes on to 7.
  if (walking_ && cursor_ == id) walking_ = false;
  Changed();
}

void CTIIdSet::Clear() {
  ids_.clear();
  walking_ = false;
  Changed();
}

void CTIIdSet::Assign(Ids ids) {
  // Sorting must come first, as unique drops only neighbouring repeats: 7, 3, 7 becomes 3, 7, 7
  // and then 3, 7.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  ids_ = std::move(ids);
  walking_ = false;
  Changed();
}

void CTIIdSet::Changed() {
  memo_known_ = false;
  memo_id_ = kNoId;
  memo_answer_ = false;
}

void CTIIdSet::Write(CRKBuffer& buffer) const {
  buffer.WriteUInt32(GetCount());
  for (uint32_t id : ids_) buffer.WriteUInt32(id);
}

bool CTIIdSet::Read(CRKBuffer& buffer, Ids& ids) {
  uint32_t count = 0;
  buffer.ReadUInt32(count);
  if (buffer.HasFailed()) return false;
  // Every id takes four bytes: a count the bytes left cannot hold is refused
  // before anything is allocated.
  if (count > buffer.GetRemaining() / 4) {
    // With 8 bytes left, 8 / 4 allows two ids, so a count of 3 ends here. Multiplying the count
    // instead could wrap in 32 bits: 1073741824 * 4 gives 0.
    buffer.MarkFailed();
    return false;
  }
  ids.resize(count);
  for (uint32_t& id : ids) buffer.ReadUInt32(id);
  return !buffer.HasFailed();
}

CParameters::Bytes* CTIIdSet::NewBinary() const {
  CRKBuffer b(0);
  Write(b);
  return new CParameters::Bytes(b.GetData(), b.GetData() + b.GetLength());
}

// ---- CTITimingConfiguration -----------------------------------------------

CTITimingConfiguration::CTITimingConfiguration(uint32_t system_setup_id, uint32_t track_solution_id)
    : CTIObject(system_setup_id, track_solution_id) {
  SetDatabaseId(kNoId);
}

void CTITimingConfiguration::ClearIdSets() {
  lap_counter_loops_.Clear();
  pit_sequences_.Clear();
}

void CTITimingConfiguration::WriteKindExtra(CParameters& parameters) const {
  if (!(parameters.GetFieldMask() & CTITimingConfigurationRow::kTailBit)) return;
  parameters.SetBinary("lapcounterloopids", lap_counter_loops_.NewBinary());
  parameters.SetBinary("pitsequenceids", pit_sequences_.NewBinary());
}

void CTITimingConfiguration::WriteExtra(CRKBuffer& buffer) const {
  lap_counter_loops_.Write(buffer);
  pit_sequences_.Write(buffer);
}

bool CTITimingConfiguration::ReadExtra(CRKBuffer& buffer) {
  // The order must match WriteExtra. If the second set fails, the first is discarded too.
  if (CTIIdSet::Read(buffer, read_lap_counter_loops_) && CTIIdSet::Read(buffer, read_pit_sequences_)) return true;
  read_lap_counter_loops_.clear();
  read_pit_sequences_.clear();
  return false;
}

void CTITimingConfiguration::CommitExtra() {
  lap_counter_loops_.Assign(std::move(read_lap_counter_loops_));
  pit_sequences_.Assign(std::move(read_pit_sequences_));
  read_lap_counter_loops_.clear();
  read_pit_sequences_.clear();
}

void CTITimingConfiguration::CopyExtraFrom(const CSetupRecordObject& source) {
  // Only timing configurations share this base.
  const auto& other = static_cast<const CTITimingConfiguration&>(source);
  // Assign takes its vector by value, so the source keeps its ids, and its walk and memo are not
  // carried over.
  lap_counter_loops_.Assign(other.lap_counter_loops_.GetIds());
  pit_sequences_.Assign(other.pit_sequences_.GetIds());
}
