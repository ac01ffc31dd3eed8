// CTMComm's indexes over the cached track objects, the sector paths and
// lengths computed from them, and the point hit test (track_comm.h).
//
// Every walk here goes over the containers' caches themselves (GetCached),
// never through the cursors the application walks with. The computations
// call out to the observers; a callback may reset a kind (the application
// unsubscribes it), which frees its objects and rebuilds the indexes from
// inside the call: every loop that calls out works on ids collected before
// and stops once a reset has happened.
#include <algorithm>
#include <set>

#include "managers/track/track_comm.h"

namespace {

// Wrapping addition: lengths come from the network, and a sum that leaves
// the signed 64-bit range must not be undefined.
int64_t AddWrapping(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// The track solutions a list of sectors, sequences or sequence segments
// names, ascending; collected before anything calls out.
template <typename T>
std::set<uint32_t> TrackSolutionsOf(const CObjectVector<T>& list) {
  std::set<uint32_t> ids;
  for (T* object : list) ids.insert(object->GetTrackSolutionId());
  return ids;
}

}  // namespace

// ---- sort orders -------------------------------------------------------------

CTMComm::SequenceSegmentKey CTMComm::KeyOf(const CTMSequenceSegment& s) {
  // Through the lookup cache: consecutive sequence segments of one sequence
  // find it without a map search.
  const CTMSequence* sequence = FindSequence(s.GetSequenceId());
  if (!sequence) return {false, 0};
  // Weight above order, both unsigned 32-bit, the whole read as signed.
  uint64_t key = static_cast<uint64_t>(sequence->GetWeight()) << 32 | s.GetOrder();
  return {true, static_cast<int64_t>(key)};
}

bool CTMComm::CompareSequenceSegments(CTMSequenceSegment* a, CTMSequenceSegment* b) {
  SequenceSegmentKey ka = KeyOf(*a), kb = KeyOf(*b);
  // A sequence segment without a known sequence sorts first. The keys are
  // compared directly, never as a wrapped difference, so that the order is
  // strict and weak whatever weights the manager sends.
  if (ka.known != kb.known) return !ka.known;
  return ka.key < kb.key;
}

bool CTMComm::CompareSectors(const CTMSector* a, const CTMSector* b) {
  // As signed: the default order all ones sorts before 0.
  return static_cast<int32_t>(a->GetOrder()) < static_cast<int32_t>(b->GetOrder());
}

void CTMComm::SortSequenceSegments(SequenceSegments& list) {
  struct Entry {
    SequenceSegmentKey key;
    CTMSequenceSegment* segment;
  };
  std::vector<Entry> entries;
  entries.reserve(list.size());
  for (CTMSequenceSegment* s : list) entries.push_back({KeyOf(*s), s});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.key.known != b.key.known) return !a.key.known;
    return a.key.key < b.key.key;
  });
  for (size_t i = 0; i < entries.size(); ++i) list[i] = entries[i].segment;
}

// ---- indexes -----------------------------------------------------------------

void CTMComm::ClearIndexes() {
  sequence_segment_index_.clear();
  sector_index_.clear();
  entry_loop_index_.clear();
  entry_loop_index_owner_ = kNoId;
}

void CTMComm::RebuildIndexes() {
  ClearIndexes();
  if (Container<CTMTrackSolutionKind>().GetCached().IsEmpty()) return;
  for (CTMSequenceSegment* s : Container<CTMSequenceSegmentKind>().GetCached())
    sequence_segment_index_[s->GetTrackSolutionId()].push_back(s);
  for (auto& entry : sequence_segment_index_) SortSequenceSegments(entry.second);
  for (CTMSector* s : Container<CTMSectorKind>().GetCached()) sector_index_[s->GetTrackSolutionId()].push_back(s);
  for (auto& entry : sector_index_) std::stable_sort(entry.second.begin(), entry.second.end(), &CompareSectors);
}

void CTMComm::BuildEntryLoopIndex(uint32_t track_solution_id) {
  if (track_solution_id == entry_loop_index_owner_) return;
  entry_loop_index_.clear();
  entry_loop_index_owner_ = track_solution_id;
  auto found = sequence_segment_index_.find(track_solution_id);
  if (found == sequence_segment_index_.end()) return;
  for (CTMSequenceSegment* s : found->second) entry_loop_index_[s->GetEntryLoopId()].push_back(s);
}

const CTMComm::SequenceSegments* CTMComm::EntryLoopList(uint32_t loop_id) const {
  auto found = entry_loop_index_.find(loop_id);
  return found == entry_loop_index_.end() || found->second.empty() ? nullptr : &found->second;
}

bool CTMComm::GetTrackSolutionSectors(uint32_t track_solution_id, CObjectVector<CTMSector>& out) const {
  out.RemoveAll();
  auto found = sector_index_.find(track_solution_id);
  if (found != sector_index_.end())
    for (CTMSector* s : found->second) out.Add(s);
  return !out.IsEmpty();
}

bool CTMComm::GetTrackSolutionSequenceSegments(uint32_t track_solution_id,
                                               CObjectVector<CTMSequenceSegment>& out) const {
  out.RemoveAll();
  auto found = sequence_segment_index_.find(track_solution_id);
  if (found != sequence_segment_index_.end())
    for (CTMSequenceSegment* s : found->second) out.Add(s);
  return !out.IsEmpty();
}

// ---- paths -------------------------------------------------------------------

CTMSequenceSegment* CTMComm::FollowChain(uint32_t entry, uint32_t exit, CTMSequenceSegment* first, Path& path) {
  std::vector<uint32_t> chain;
  IdSet in_chain;
  CTMSequenceSegment* current = first;
  for (;;) {
    uint32_t id = current->GetId();
    // Joined a stretch collected before: the chain leads into it.
    if (path.members.count(id)) {
      path.Append(chain);
      return nullptr;
    }
    // Ran in a circle: dropped.
    if (!in_chain.insert(id).second) return nullptr;
    chain.push_back(id);
    if (current->GetExitLoopId() == exit) {
      path.Append(chain);
      return current;
    }
    const SequenceSegments* successors = EntryLoopList(current->GetExitLoopId());
    // A dead end, or back where the sector starts: dropped.
    if (!successors || current->GetExitLoopId() == entry) return nullptr;
    // The track branches here: the stretch up to the branch stays in the
    // path, and the branches are followed from the work list. As the
    // manager's own reading has it, this holds also when a branch later
    // ends in a dead end: the stretch before it stays in the path and its
    // length counts (paths and lengths are not exported).
    if (successors->size() >= 2) {
      path.Append(chain);
      return current;
    }
    current = successors->front();
  }
}

void CTMComm::CollectSectorSegments(uint32_t track_solution_id, uint32_t entry, uint32_t exit, Path& path) {
  BuildEntryLoopIndex(track_solution_id);
  const SequenceSegments* starts = EntryLoopList(entry);
  if (!starts) return;
  // A work list read from its front by index: nothing is erased from it.
  SequenceSegments work(*starts);
  for (size_t next = 0; next < work.size(); ++next) {
    CTMSequenceSegment* end = FollowChain(entry, exit, work[next], path);
    if (!end || end->GetExitLoopId() == exit) continue;
    // The branches that leave the branch point.
    if (const SequenceSegments* branches = EntryLoopList(end->GetExitLoopId()))
      work.insert(work.end(), branches->begin(), branches->end());
  }
}

int64_t CTMComm::PathLength(const Path& path) const {
  const auto& sequence_segments = Container<CTMSequenceSegmentKind>();
  const auto& segments = Container<CTMSegmentKind>();
  int64_t length = 0;
  for (uint32_t id : path.ids) {
    const CTMSequenceSegment* s = sequence_segments.Find(id);
    if (!s) continue;
    // Two parallel branches on the path: the stretch has no one length, as
    // the manager's own reading has it (a path that holds both branches of
    // one loop has length 0).
    if (const SequenceSegments* successors = EntryLoopList(s->GetExitLoopId())) {
      if (successors->size() >= 2) {
        size_t on_path = 0;
        for (const CTMSequenceSegment* b : *successors)
          if (path.members.count(b->GetId()) && ++on_path == 2) return 0;
      }
    }
    if (const CTMSegment* segment = segments.Find(s->GetSegmentId()))
      length = AddWrapping(length, segment->GetLength());
  }
  return length;
}

// ---- sectors -----------------------------------------------------------------

bool CTMComm::SectorDataAvailable() const {
  return IsDataAvailable<CTMSectorKind>() && IsDataAvailable<CTMSegmentKind>() &&
         IsDataAvailable<CTMSequenceKind>() && IsDataAvailable<CTMSequenceSegmentKind>() &&
         IsDataAvailable<CTMTrackSolutionKind>();
}

uint64_t CTMComm::Generation() const {
  return Container<CTMSectorKind>().GetResetCount() + Container<CTMSegmentKind>().GetResetCount() +
         Container<CTMSequenceKind>().GetResetCount() + Container<CTMSequenceSegmentKind>().GetResetCount() +
         Container<CTMTrackSolutionKind>().GetResetCount();
}

void CTMComm::ComputeTrackSolutionSectors(uint32_t track_solution_id) {
  if (!SectorDataAvailable()) return;
  auto found = sector_index_.find(track_solution_id);
  if (found == sector_index_.end()) return;
  CObjectVector<CTMSector> result;
  for (CTMSector* sector : found->second) {
    Path path;
    CollectSectorSegments(track_solution_id, sector->GetEntryLoopId(), sector->GetExitLoopId(), path);
    sector->SetPath(path.ids, PathLength(path));
    result.Add(sector);
  }
  if (result.IsEmpty()) return;
  // To the observers only (the comm's own sector work does not run for
  // it); once one of them has reset the sectors, the list's objects are
  // gone and the others are spared.
  const CSectorContainer& sectors = Container<CTMSectorKind>();
  const uint64_t resets = sectors.GetResetCount();
  uint32_t kind = kChangeUpdated, request_id = 0;
  CReportTarget<CTMCommObserver>(&places_).ReportUntil([&] { return sectors.GetResetCount() != resets; },
                                                       &CTMCommObserver::OnSectors, kind, request_id, result);
}

void CTMComm::RecomputeAllSectors() {
  if (!SectorDataAvailable()) return;
  RebuildIndexes();
  std::vector<uint32_t> ids;
  for (CTMTrackSolution* t : Container<CTMTrackSolutionKind>().GetCached()) ids.push_back(t->GetId());
  const uint64_t generation = Generation();
  for (uint32_t id : ids) {
    if (Generation() != generation) return;
    ComputeTrackSolutionSectors(id);
  }
}

void CTMComm::Recompute(uint32_t kind, const std::set<uint32_t>& track_solution_ids) {
  if (kind == kChangeAllData) {
    RecomputeAllSectors();
    return;
  }
  RebuildIndexes();
  const uint64_t generation = Generation();
  for (uint32_t id : track_solution_ids) {
    if (Generation() != generation) return;
    ComputeTrackSolutionSectors(id);
  }
}

void CTMComm::OnSectors(uint32_t kind, uint32_t, CObjectVector<CTMSector>& list) {
  Recompute(kind, TrackSolutionsOf(list));
}

void CTMComm::OnSegments(uint32_t kind, uint32_t, CObjectVector<CTMSegment>& list) {
  // The track solutions whose sequence segments run over a listed segment.
  std::set<uint32_t> ids;
  if (kind != kChangeAllData) {
    std::unordered_set<uint32_t> segments;
    for (CTMSegment* s : list) segments.insert(s->GetId());
    for (CTMSequenceSegment* s : Container<CTMSequenceSegmentKind>().GetCached())
      if (segments.count(s->GetSegmentId())) ids.insert(s->GetTrackSolutionId());
  }
  Recompute(kind, ids);
}

void CTMComm::OnSequences(uint32_t kind, uint32_t, CObjectVector<CTMSequence>& list) {
  last_sequence_ = nullptr;
  Recompute(kind, TrackSolutionsOf(list));
}

void CTMComm::OnSequenceSegments(uint32_t kind, uint32_t, CObjectVector<CTMSequenceSegment>& list) {
  Recompute(kind, TrackSolutionsOf(list));
}

void CTMComm::OnTrackSolutions(uint32_t kind, uint32_t, CObjectVector<CTMTrackSolution>&) {
  last_track_solution_ = nullptr;
  if (kind == kChangeAllData) RecomputeAllSectors();
}

// ---- the point hit test -----------------------------------------------------

CTMSequenceSegment* CTMComm::FindSequenceSegmentAtPoint(uint32_t track_solution_id, uint16_t x, uint16_t y) const {
  if (!IsDataAvailable<CTMSequenceSegmentKind>() || !IsDataAvailable<CTMSegmentKind>()) return nullptr;
  for (const CTMSegment* segment : Container<CTMSegmentKind>().GetCached()) {
    const qbx_segment_t& r = *segment->GetRecord();
    // In 32 bits: a rectangle that reaches past 65535 still holds the point.
    if (x < r.bitmaskx || static_cast<uint32_t>(x) > static_cast<uint32_t>(r.bitmaskx) + r.bitmaskwidth) continue;
    if (y < r.bitmasky || static_cast<uint32_t>(y) > static_cast<uint32_t>(r.bitmasky) + r.bitmaskheight) continue;
    CTMSequenceSegment* s = FindSequenceSegmentBySegment(track_solution_id, segment->GetId());
    if (s && segment->BitmaskBitIsSet(static_cast<uint16_t>(x - r.bitmaskx), static_cast<uint16_t>(y - r.bitmasky)))
      return s;
  }
  return nullptr;
}
