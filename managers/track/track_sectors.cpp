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
#include <unordered_set>
#include <utility>
#include <vector>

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
  entry_loop_index_.Clear();
  entry_loop_index_owner_ = kNoId;
  sequence_segment_ids_.clear();
  segment_lengths_.clear();
}

void CTMComm::RebuildIndexes() {
  ClearIndexes();
  if (Container<CTMTrackSolutionKind>().GetCached().IsEmpty()) return;
  for (CTMSequenceSegment* s : Container<CTMSequenceSegmentKind>().GetCached())
    sequence_segment_index_[s->GetTrackSolutionId()].push_back(s);
  for (auto& entry : sequence_segment_index_) SortSequenceSegments(entry.second);
  for (CTMSector* s : Container<CTMSectorKind>().GetCached()) sector_index_[s->GetTrackSolutionId()].push_back(s);
  for (auto& entry : sector_index_) std::stable_sort(entry.second.begin(), entry.second.end(), &CompareSectors);
  const CSequenceSegmentContainer& sequence_segments = Container<CTMSequenceSegmentKind>();
  if (sequence_segments.GetKeepIdMap())
    for (const auto& entry : sequence_segments.GetIdMap()) sequence_segment_ids_.push_back(entry);
  const CSegmentContainer& segments = Container<CTMSegmentKind>();
  if (segments.GetKeepIdMap())
    for (const auto& entry : segments.GetIdMap()) segment_lengths_.emplace_back(entry.first, entry.second->GetLength());
}

CTMComm::Span CTMComm::EntryLoopIndex::Successors(uint32_t loop) const {
  auto found =
      std::lower_bound(loops.begin(), loops.end(), loop, [](const LoopRange& r, uint32_t l) { return r.loop < l; });
  if (found == loops.end() || found->loop != loop) return Span();
  return Span{by_loop.data() + found->begin, found->size};
}

void CTMComm::EntryLoopIndex::Clear() {
  nodes.clear();
  by_loop.clear();
  loops.clear();
  facts.clear();
  path_stamp.clear();
  chain_stamp.clear();
}

// For each (key, value) of keys, sorted by key, the entry of the table,
// sorted by its unique keys, with that key: fn (value, entry). Both are
// walked once, in contiguous memory.
template <typename Entry, typename KeyOf, typename Fn>
static void Join(std::vector<std::pair<uint32_t, uint32_t>>& keys, const std::vector<Entry>& table, KeyOf key_of,
                 Fn fn) {
  // Often in order already (a track's sequence segments follow each other).
  if (!std::is_sorted(keys.begin(), keys.end())) std::stable_sort(keys.begin(), keys.end());
  size_t t = 0;
  for (const auto& k : keys) {
    while (t < table.size() && key_of(table[t]) < k.first) ++t;
    if (t < table.size() && key_of(table[t]) == k.first) fn(k.second, table[t]);
  }
}

void CTMComm::BuildEntryLoopIndex(uint32_t track_solution_id) {
  if (track_solution_id == entry_loop_index_owner_) return;
  EntryLoopIndex& index = entry_loop_index_;
  index.Clear();
  entry_loop_index_owner_ = track_solution_id;
  auto found = sequence_segment_index_.find(track_solution_id);
  if (found == sequence_segment_index_.end()) return;
  for (CTMSequenceSegment* s : found->second) {
    uint32_t node = static_cast<uint32_t>(index.nodes.size());
    index.nodes.push_back({s, node, Span()});
    index.by_loop.push_back(node);
  }
  const uint32_t count = static_cast<uint32_t>(index.nodes.size());
  // Grouped by entry loop, each group in node order, and the table of loops.
  std::stable_sort(index.by_loop.begin(), index.by_loop.end(), [&](uint32_t a, uint32_t b) {
    return index.nodes[a].segment->GetEntryLoopId() < index.nodes[b].segment->GetEntryLoopId();
  });
  for (uint32_t at = 0; at < count; ++at) {
    uint32_t loop = index.nodes[index.by_loop[at]].segment->GetEntryLoopId();
    if (index.loops.empty() || index.loops.back().loop != loop) index.loops.push_back({loop, at, 0});
    ++index.loops.back().size;
  }
  auto loop_of = [](const LoopRange& r) { return r.loop; };
  auto span_of = [&](const LoopRange& r) { return Span{index.by_loop.data() + r.begin, r.size}; };
  std::vector<std::pair<uint32_t, uint32_t>> keys;
  keys.reserve(count);
  // Each node's successors: the nodes entering at its exit loop.
  for (uint32_t node = 0; node < count; ++node) keys.emplace_back(index.nodes[node].segment->GetExitLoopId(), node);
  Join(keys, index.loops, loop_of,
       [&](uint32_t node, const LoopRange& r) { index.nodes[node].successors = span_of(r); });
  // The first node of each id: the nodes by id, each run in node order.
  keys.clear();
  for (uint32_t node = 0; node < count; ++node) keys.emplace_back(index.nodes[node].segment->GetId(), node);
  if (!std::is_sorted(keys.begin(), keys.end())) std::stable_sort(keys.begin(), keys.end());
  for (size_t at = 1; at < keys.size(); ++at)
    if (keys[at].first == keys[at - 1].first)
      index.nodes[keys[at].second].first = index.nodes[keys[at - 1].second].first;
  // What a path's length needs of each id: the sequence segment the id map
  // names (it may not be the node's own when the manager sent the id
  // twice), the nodes entering at its exit loop, its segment's length.
  index.facts.assign(count, IdFacts());
  std::vector<const CTMSequenceSegment*> mapped(count, nullptr);
  Join(
      keys, sequence_segment_ids_, [](const std::pair<uint32_t, const CTMSequenceSegment*>& e) { return e.first; },
      [&](uint32_t node, const std::pair<uint32_t, const CTMSequenceSegment*>& e) {
        uint32_t first = index.nodes[node].first;
        index.facts[first].found = true;
        mapped[first] = e.second;
      });
  keys.clear();
  for (uint32_t node = 0; node < count; ++node)
    if (mapped[node]) keys.emplace_back(mapped[node]->GetExitLoopId(), node);
  Join(keys, index.loops, loop_of,
       [&](uint32_t first, const LoopRange& r) { index.facts[first].successors = span_of(r); });
  keys.clear();
  for (uint32_t node = 0; node < count; ++node)
    if (mapped[node]) keys.emplace_back(mapped[node]->GetSegmentId(), node);
  Join(
      keys, segment_lengths_, [](const std::pair<uint32_t, int64_t>& e) { return e.first; },
      [&](uint32_t first, const std::pair<uint32_t, int64_t>& e) {
        index.facts[first].has_segment = true;
        index.facts[first].length = e.second;
      });
  index.path_stamp.assign(count, 0);
  index.chain_stamp.assign(count, 0);
  index.path_mark = index.chain_mark = 0;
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

void CTMComm::StartPath(Path& path) {
  path.nodes.clear();
  EntryLoopIndex& index = entry_loop_index_;
  // A mark that has wrapped around would meet old stamps: start them over.
  if (++index.path_mark == 0) {
    std::fill(index.path_stamp.begin(), index.path_stamp.end(), 0);
    index.path_mark = 1;
  }
}

void CTMComm::AppendToPath(Path& path, const Nodes& chain) {
  EntryLoopIndex& index = entry_loop_index_;
  for (uint32_t node : chain) {
    path.nodes.push_back(node);
    index.path_stamp[index.nodes[node].first] = index.path_mark;
  }
}

bool CTMComm::InPath(uint32_t node) const {
  const EntryLoopIndex& index = entry_loop_index_;
  return index.path_stamp[index.nodes[node].first] == index.path_mark;
}

int64_t CTMComm::FollowChain(uint32_t entry, uint32_t exit, uint32_t first, Path& path) {
  EntryLoopIndex& index = entry_loop_index_;
  chain_.clear();
  if (++index.chain_mark == 0) {
    std::fill(index.chain_stamp.begin(), index.chain_stamp.end(), 0);
    index.chain_mark = 1;
  }
  uint32_t current = first;
  for (;;) {
    const Node& node = index.nodes[current];
    // Joined a stretch collected before: the chain leads into it.
    if (InPath(current)) {
      AppendToPath(path, chain_);
      return -1;
    }
    // Ran in a circle: dropped.
    if (index.chain_stamp[node.first] == index.chain_mark) return -1;
    index.chain_stamp[node.first] = index.chain_mark;
    chain_.push_back(current);
    uint32_t exit_loop = node.segment->GetExitLoopId();
    if (exit_loop == exit) {
      AppendToPath(path, chain_);
      return current;
    }
    // A dead end, or back where the sector starts: dropped.
    if (node.successors.size == 0 || exit_loop == entry) return -1;
    // The track branches here: the stretch up to the branch stays in the
    // path, and the branches are followed from the work list. As the
    // manager's own reading has it, this holds also when a branch later
    // ends in a dead end: the stretch before it stays in the path and its
    // length counts (paths and lengths are not exported).
    if (node.successors.size >= 2) {
      AppendToPath(path, chain_);
      return current;
    }
    current = *node.successors.begin;
  }
}

void CTMComm::CollectSectorSegments(uint32_t track_solution_id, uint32_t entry, uint32_t exit, Path& path) {
  BuildEntryLoopIndex(track_solution_id);
  StartPath(path);
  const Span starts = entry_loop_index_.Successors(entry);
  // A work list read from its front by index: nothing is erased from it.
  Nodes work(starts.begin, starts.end());
  for (size_t next = 0; next < work.size(); ++next) {
    int64_t end = FollowChain(entry, exit, work[next], path);
    if (end < 0) continue;
    const Node& node = entry_loop_index_.nodes[static_cast<size_t>(end)];
    if (node.segment->GetExitLoopId() == exit) continue;
    // The branches that leave the branch point.
    work.insert(work.end(), node.successors.begin, node.successors.end());
  }
}

const CTMComm::IdFacts& CTMComm::FactsOf(uint32_t node) const {
  return entry_loop_index_.facts[entry_loop_index_.nodes[node].first];
}

int64_t CTMComm::PathLength(const Path& path) const {
  int64_t length = 0;
  for (uint32_t node : path.nodes) {
    const IdFacts& facts = FactsOf(node);
    if (!facts.found) continue;
    // Two parallel branches on the path: the stretch has no one length, as
    // the manager's own reading has it (a path that holds both branches of
    // one loop has length 0).
    if (facts.successors.size >= 2) {
      size_t on_path = 0;
      for (const uint32_t* b = facts.successors.begin; b != facts.successors.end(); ++b)
        if (InPath(*b) && ++on_path == 2) return 0;
    }
    if (facts.has_segment) length = AddWrapping(length, facts.length);
  }
  return length;
}

// ---- sectors -----------------------------------------------------------------

bool CTMComm::SectorDataAvailable() const {
  return Container<CTMSectorKind>().IsAvailable() && Container<CTMSegmentKind>().IsAvailable() &&
         Container<CTMSequenceKind>().IsAvailable() && Container<CTMSequenceSegmentKind>().IsAvailable() &&
         Container<CTMTrackSolutionKind>().IsAvailable();
}

uint64_t CTMComm::Generation() const {
  return Container<CTMSectorKind>().GetResetCount() + Container<CTMSegmentKind>().GetResetCount() +
         Container<CTMSequenceKind>().GetResetCount() + Container<CTMSequenceSegmentKind>().GetResetCount() +
         Container<CTMTrackSolutionKind>().GetResetCount();
}

void CTMComm::ComputeTrackSolutionSectors(uint32_t track_solution_id, const SectorIds* fresh) {
  if (!SectorDataAvailable()) return;
  auto found = sector_index_.find(track_solution_id);
  if (found == sector_index_.end()) return;
  CObjectVector<CTMSector> result;
  Path path;
  std::vector<uint32_t> ids;
  for (CTMSector* sector : found->second) {
    CollectSectorSegments(track_solution_id, sector->GetEntryLoopId(), sector->GetExitLoopId(), path);
    ids.clear();
    for (uint32_t node : path.nodes) ids.push_back(entry_loop_index_.nodes[node].segment->GetId());
    sector->SetPath(ids, PathLength(path));
    if (!fresh || !fresh->count(sector->GetId())) result.Add(sector);
  }
  if (result.IsEmpty()) return;
  // To the observers only (the comm's own sector work does not run for
  // it); once one of them has reset the sectors, the list's objects are
  // gone and the others are spared.
  const CSectorContainer& sectors = Container<CTMSectorKind>();
  const uint64_t resets = sectors.GetResetCount();
  uint32_t kind = VKR_KIND_UPDATED, request_id = 0;
  CReportTarget<CTMCommObserver>(&Places()).ReportUntil([&] { return sectors.GetResetCount() != resets; },
                                                        &CTMCommObserver::OnSectors, kind, request_id, result);
}

void CTMComm::RecomputeAllSectors(const SectorIds* fresh) {
  if (!SectorDataAvailable()) return;
  RebuildIndexes();
  std::vector<uint32_t> ids;
  for (CTMTrackSolution* t : Container<CTMTrackSolutionKind>().GetCached()) ids.push_back(t->GetId());
  const uint64_t generation = Generation();
  for (uint32_t id : ids) {
    if (Generation() != generation) return;
    ComputeTrackSolutionSectors(id, fresh);
  }
}

void CTMComm::Recompute(uint32_t kind, const std::set<uint32_t>& track_solution_ids, const SectorIds* fresh) {
  if (kind == VKR_KIND_ALLDATA) {
    RecomputeAllSectors(fresh);
    return;
  }
  RebuildIndexes();
  const uint64_t generation = Generation();
  for (uint32_t id : track_solution_ids) {
    if (Generation() != generation) return;
    ComputeTrackSolutionSectors(id, fresh);
  }
}

void CTMComm::HearFirst(uint32_t kind, uint32_t, CObjectVector<CTMSector>& list) {
  // Sectors of an all-data or inserted list reach the observers in that
  // list, paths computed: no id is reported updated before it was given.
  SectorIds fresh;
  if (kind == VKR_KIND_ALLDATA || kind == VKR_KIND_INSERTED)
    for (CTMSector* s : list) fresh.insert(s->GetId());
  Recompute(kind, TrackSolutionsOf(list), fresh.empty() ? nullptr : &fresh);
}

void CTMComm::HearFirst(uint32_t kind, uint32_t, CObjectVector<CTMSegment>& list) {
  // The track solutions whose sequence segments run over a listed segment.
  std::set<uint32_t> ids;
  if (kind != VKR_KIND_ALLDATA) {
    std::unordered_set<uint32_t> segments;
    for (CTMSegment* s : list) segments.insert(s->GetId());
    for (CTMSequenceSegment* s : Container<CTMSequenceSegmentKind>().GetCached())
      if (segments.count(s->GetSegmentId())) ids.insert(s->GetTrackSolutionId());
  }
  Recompute(kind, ids);
}

void CTMComm::HearFirst(uint32_t kind, uint32_t, CObjectVector<CTMSequence>& list) {
  last_sequence_ = nullptr;
  Recompute(kind, TrackSolutionsOf(list));
}

void CTMComm::HearFirst(uint32_t kind, uint32_t, CObjectVector<CTMSequenceSegment>& list) {
  Recompute(kind, TrackSolutionsOf(list));
}

void CTMComm::HearFirst(uint32_t kind, uint32_t, CObjectVector<CTMTrackSolution>&) {
  last_track_solution_ = nullptr;
  if (kind == VKR_KIND_ALLDATA) RecomputeAllSectors();
}

// ---- the point hit test -----------------------------------------------------

CTMSequenceSegment* CTMComm::FindSequenceSegmentAtPoint(uint32_t track_solution_id, uint16_t x, uint16_t y) const {
  if (!Container<CTMSequenceSegmentKind>().IsAvailable() || !Container<CTMSegmentKind>().IsAvailable()) return nullptr;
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
