// CTMComm: the client side of the track manager (service 19, protocol
// 1.0.8) for one appliance client, on the shared comm layers (link and
// system-setup following; the track manager has no event data). It takes
// every message of that manager: the announcement, disconnect and address
// change, the system-setup reply, and the four lists of each of its seven
// containers (sectors, segments, segment diagnostic settings, sequences,
// sequence segments, track solutions, track-solution groups; the kind rows
// of track_containers.h), whose changes reach the observers (up to the
// place count given at construction) directly. It subscribes the manager to
// the client's system setup, sends the containers' subscriptions, guards
// every edit by the system setup and the user level, and keeps two lookup
// caches (the last sequence and track solution found).
//
// The operations of a kind are written once, as templates over its row:
// GetHead<CTMSectorKind>() and so on (head, next, count, find, data
// available, insert, update, delete, get-modify).
//
// Over the cached objects the comm keeps three indexes (track_sectors.cpp):
// the sequence segments and the sectors of each track solution, sorted, and
// the sequence segments of one track solution by entry loop. With them it
// computes every sector's path (the sequence segments on its stretch) and
// length whenever a sector, segment, sequence or sequence segment of its
// track solution changes, and reports the recomputed sectors as updated
// before the change that caused them. It also answers the point hit test.
//
// Ownership: the comm owns its containers; it does not own its observers or
// its sink (the client), whose Post takes over every message the comm
// sends. OnMessage takes over the message it is given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "managers/comm_kinds.h"
#include "managers/edit_rights.h"
#include "managers/system_setup_following.h"
#include "managers/track/track_comm_observer.h"
#include "managers/track/track_containers.h"
#include "transport/message_queue.h"

class CTMComm : public CKindsComm<CSystemSetupFollowing<CTMCommObserver>, CTMKinds>,
                public CListHook<CTMSector>,
                public CListHook<CTMSegment>,
                public CListHook<CTMSequence>,
                public CListHook<CTMSequenceSegment>,
                public CListHook<CTMTrackSolution> {
 public:
  using Kinds = CKindsComm<CSystemSetupFollowing<CTMCommObserver>, CTMKinds>;
  // Data types of RequestData and IsAllowed: the kind rows' kDataType.
  static constexpr uint32_t kDataTypeCount = CTMKinds::All::kCount;

  CTMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CTMComm() override;
  CTMComm(const CTMComm&) = delete;
  CTMComm& operator=(const CTMComm&) = delete;

  // Type 0 does nothing and is true; types 1 to 7 request their container
  // (true whatever it sent); others are false.
  bool RequestData(bool on, uint32_t type, uint32_t request_id) override;

  // ---- lookups the library itself uses ----

  // The sequence and track solution of an id, answered from the last one
  // found when its id matches; the caches go at every notification of the
  // kind and at every reset.
  CTMSequence* FindSequence(uint32_t id);
  CTMTrackSolution* FindTrackSolution(uint32_t id);
  // The first cached sequence segment of the track solution over the segment.
  CTMSequenceSegment* FindSequenceSegmentBySegment(uint32_t track_solution_id, uint32_t segment_id) const {
    return Container<CTMSequenceSegmentKind>().FindBySegment(track_solution_id, segment_id);
  }
  CTMTrackSolution* GetFlaggedTrackSolution() const {
    return Container<CTMTrackSolutionKind>().GetFlaggedTrackSolution();
  }
  // The first cached segment, in cache order, whose bitmask rectangle holds
  // the point (both ends included) and whose bit there is set, and which a
  // sequence segment of the track solution uses: that sequence segment.
  // None without the data of segments and sequence segments.
  CTMSequenceSegment* FindSequenceSegmentAtPoint(uint32_t track_solution_id, uint16_t x, uint16_t y) const;

  // ---- indexes and sectors ----

  // The sorted index lists of a track solution copied into the caller's
  // list; false when empty.
  bool GetTrackSolutionSectors(uint32_t track_solution_id, CObjectVector<CTMSector>& out) const;
  bool GetTrackSolutionSequenceSegments(uint32_t track_solution_id, CObjectVector<CTMSequenceSegment>& out) const;
  void RebuildIndexes();
  // Paths and lengths of the sectors of one track solution, reported to
  // the observers as updated (none without sectors or without the data of
  // the five kinds the computation reads); the sectors of fresh, which the
  // observers have not been given yet, are computed but not reported.
  using SectorIds = std::unordered_set<uint32_t>;
  void ComputeTrackSolutionSectors(uint32_t track_solution_id, const SectorIds* fresh = nullptr);
  void RecomputeAllSectors(const SectorIds* fresh = nullptr);
  // The sort orders: sequence segments by the weight of their sequence,
  // then their order (those of an unknown sequence first); sectors by
  // order. Both are strict weak orders over the signed values; a sort with
  // them is stable, so that ties keep the cache order.
  bool CompareSequenceSegments(CTMSequenceSegment* a, CTMSequenceSegment* b);
  static bool CompareSectors(const CTMSector* a, const CTMSector* b);

 private:
  using SequenceSegments = std::vector<CTMSequenceSegment*>;
  using Nodes = std::vector<uint32_t>;

  // The entry-loop index of one track solution, as dense nodes: each
  // sequence segment of the track solution's index list, in its order, with
  // the first node of its id (membership in a path or chain goes by id) and
  // the nodes that enter at its exit loop. The nodes of each entry loop lie
  // together in one array, in node order, found by loop through a sorted
  // table. Per id it also keeps what the length of a path needs: whether
  // the id map names a sequence segment, the nodes entering at that one's
  // exit loop and its segment's length. All of it is found once per build
  // by sorting and merging in contiguous memory. Stamps mark the ids of the
  // path and the chain in hand, so that a membership test is one read and
  // nothing is cleared between sectors.
  struct Span {
    const uint32_t* begin = nullptr;
    uint32_t size = 0;
    const uint32_t* end() const { return begin + size; }
  };
  struct Node {
    CTMSequenceSegment* segment;
    uint32_t first;   // the first node with this id
    Span successors;  // entering at this one's exit loop; empty: none
  };
  struct IdFacts {
    bool found = false;  // the id map names a sequence segment
    Span successors;
    bool has_segment = false;
    int64_t length = 0;
  };
  struct LoopRange {
    uint32_t loop, begin, size;
  };
  struct EntryLoopIndex {
    std::vector<Node> nodes;
    Nodes by_loop;                 // node indexes grouped by entry loop
    std::vector<LoopRange> loops;  // sorted by loop
    std::vector<IdFacts> facts;    // by first node
    std::vector<uint32_t> path_stamp, chain_stamp;
    uint32_t path_mark = 0, chain_mark = 0;
    Span Successors(uint32_t loop) const;
    void Clear();
  };
  // A sector's path as it is collected: its nodes in order, each id marked.
  struct Path {
    Nodes nodes;
  };
  // The sort key of a sequence segment: whether its sequence is known, and
  // the sequence's weight above the segment's order, read as signed.
  struct SequenceSegmentKey {
    bool known;
    int64_t key;
  };
  SequenceSegmentKey KeyOf(const CTMSequenceSegment& s);
  // Sorts one index list by the keys, each computed once.
  void SortSequenceSegments(SequenceSegments& list);

  void ClearIndexes();
  void BuildEntryLoopIndex(uint32_t track_solution_id);
  // A new path: no id marked.
  void StartPath(Path& path);
  void AppendToPath(Path& path, const Nodes& chain);
  bool InPath(uint32_t node) const;
  // The node that ended the chain (the exit reached, or a branch), or -1.
  int64_t FollowChain(uint32_t entry, uint32_t exit, uint32_t first, Path& path);
  void CollectSectorSegments(uint32_t track_solution_id, uint32_t entry, uint32_t exit, Path& path);
  const IdFacts& FactsOf(uint32_t node) const;
  int64_t PathLength(const Path& path) const;
  // The five kinds the computation reads all have their data.
  bool SectorDataAvailable() const;
  // Counts the resets of the kinds the computation reads: a change of it
  // during a call out means that what the comm was working on is gone.
  uint64_t Generation() const;
  // The index work after a change of a kind that lives in track solutions:
  // all data recomputes everything; any other change rebuilds the indexes
  // and recomputes the track solutions the ids name, ascending, until a
  // callback has reset a kind.
  void Recompute(uint32_t kind, const std::set<uint32_t>& track_solution_ids, const SectorIds* fresh = nullptr);

  // What the comm does before the observers hear of a change of the kinds
  // it indexes: the indexes and the sectors of the track solutions the
  // change touches, computed again.
  void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<CTMSector>& list) override;
  void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<CTMSegment>& list) override;
  void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequence>& list) override;
  void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequenceSegment>& list) override;
  void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<CTMTrackSolution>& list) override;

  // The lookups forgotten and the indexes emptied, after the containers.
  void ResetState(bool unsubscribe) override;

  CTMSequence* last_sequence_ = nullptr;
  CTMTrackSolution* last_track_solution_ = nullptr;
  // Track solution id -> its sequence segments, sorted; -> its sectors,
  // sorted; entry loop id -> the sequence segments of the index owner that
  // enter there, in their sorted order. The lists point into the caches.
  std::map<uint32_t, SequenceSegments> sequence_segment_index_;
  std::map<uint32_t, std::vector<CTMSector*>> sector_index_;
  EntryLoopIndex entry_loop_index_;
  uint32_t entry_loop_index_owner_ = kNoId;
  // The id maps of sequence segments and segments as they stood at the last
  // rebuild, in key order: a path's lengths look its ids up here in
  // contiguous memory rather than in the maps' trees.
  std::vector<std::pair<uint32_t, const CTMSequenceSegment*>> sequence_segment_ids_;
  std::vector<std::pair<uint32_t, int64_t>> segment_lengths_;
  Nodes chain_;  // the chain in hand, kept for its storage
};
