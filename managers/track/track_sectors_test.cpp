// The track indexes and sectors of the track-manager comm: the index Part's
// examples, generated tracks against the Python reference written from the
// rules alone (tests/reference/track_geometry.py), the order of the
// notifications, callbacks that unsubscribe inside the recomputed sectors'
// report, walks that leave the application's cursors alone, and the point
// hit test against the same reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "managers/track/track_test_support.h"
#include "support/python_reference.h"

namespace {

using tm_test::ListOf;
using tm_test::TrackFixture;
using Lines = std::vector<std::string>;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// A list body of objects of one kind, each shaped on its own.
template <typename T>
class ListBuilder {
 public:
  using Shape = std::function<void(typename T::RecordType&)>;
  ListBuilder& Add(uint32_t id, const Shape& shape = nullptr) {
    std::unique_ptr<T> o(new T(1, id));
    if (shape) shape(o->MutableRecord());
    objects_.push_back(std::move(o));
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    CRKBuffer b(0);
    b.WriteUInt32(static_cast<uint32_t>(objects_.size()));
    for (const auto& o : objects_) WriteObject(b, *o);
    return comm_test::Bytes(b);
  }
  bool Empty() const { return objects_.empty(); }

 private:
  std::vector<std::unique_ptr<T>> objects_;
};

// Also every sector with its path as a list carries it, recomputed
// (updated) or new (all data, inserted: those of a known track solution,
// once the five kinds the computation reads have data):
// "<ts> <sector> <length> ids".
class PathObserver : public tm_test::Observer {
 public:
  bool Computed(const CTMSector& s) const {
    return comm && comm->Container<CTMSectorKind>().IsAvailable() && comm->Container<CTMSegmentKind>().IsAvailable() &&
           comm->Container<CTMSequenceKind>().IsAvailable() &&
           comm->Container<CTMSequenceSegmentKind>().IsAvailable() &&
           comm->Container<CTMTrackSolutionKind>().IsAvailable() &&
           comm->Find<CTMTrackSolutionKind>(s.GetTrackSolutionId());
  }
  void OnSectors(uint32_t kind, uint32_t request_id, CObjectVector<CTMSector>& list) override {
    if (kind == VKR_KIND_UPDATED || kind == VKR_KIND_ALLDATA || kind == VKR_KIND_INSERTED)
      for (CTMSector* s : list) {
        if (kind != VKR_KIND_UPDATED && !Computed(*s)) continue;
        std::string line = std::to_string(s->GetTrackSolutionId()) + " " + std::to_string(s->GetId()) + " " +
                           std::to_string(s->GetComputedLength());
        for (uint32_t id : s->GetPath()) line += " " + std::to_string(id);
        paths.push_back(line);
      }
    tm_test::Observer::OnSectors(kind, request_id, list);
  }
  std::vector<std::string> paths;
  const CTMComm* comm = nullptr;
};

struct SectorFixture : tm_test::TrackFixtureOf<PathObserver> {
  SectorFixture() {
    observer.comm = &comm;
    ReadyWithEverything();
  }
  // One sequence segment a line: id, sequence, entry, exit, segment
  // length; a segment of the same id carries the length.
  void Track(const std::vector<std::vector<int64_t>>& sequence_segments, const std::vector<uint32_t>& weights = {1},
             uint32_t track_solution = 1) {
    ListBuilder<CTMTrackSolution> ts;
    ts.Add(track_solution);
    ListBuilder<CTMSequence> sequences;
    for (size_t i = 0; i < weights.size(); ++i)
      sequences.Add(static_cast<uint32_t>(i + 1), [&](qbx_sequence_t& r) {
        r.tracksolutionid = track_solution;
        r.weight = weights[i];
      });
    ListBuilder<CTMSequenceSegment> ss;
    ListBuilder<CTMSegment> segments;
    for (const auto& s : sequence_segments) {
      uint32_t id = static_cast<uint32_t>(s[0]);
      ss.Add(id, [&](qbx_sequencesegment_t& r) {
        r.tracksolutionid = track_solution;
        r.sequenceid = static_cast<uint32_t>(s[1]);
        r.segmentid = id;
        r.order = id;
        r.entryloopid = static_cast<uint32_t>(s[2]);
        r.exitloopid = static_cast<uint32_t>(s[3]);
      });
      segments.Add(id, [&](qbx_segment_t& r) { r.length = s[4]; });
    }
    Deliver(kTmTrackSolutions, ts.Bytes());
    Deliver(kTmSequences, sequences.Bytes());
    Deliver(kTmSequenceSegments, ss.Bytes());
    Deliver(kTmSegments, segments.Bytes());
  }
  void Sectors(const std::vector<std::vector<uint32_t>>& sectors, uint32_t track_solution = 1) {
    ListBuilder<CTMSector> list;
    for (const auto& s : sectors)
      list.Add(s[0], [&](qbx_sector_t& r) {
        r.tracksolutionid = track_solution;
        r.entryloopid = s[1];
        r.exitloopid = s[2];
        r.order = s.size() > 3 ? s[3] : 0;
      });
    Deliver(kTmSectors, list.Bytes());
  }
  std::vector<std::string> TakePaths() {
    std::vector<std::string> out;
    out.swap(observer.paths);
    return out;
  }
};

TEST(TrackSectors, TheExamples) {
  {
    // A chain A (loop 1 to 2), B (2 to 3), a sector from 1 to 3.
    SectorFixture f;
    f.Track({{1, 1, 1, 2, 100}, {2, 1, 2, 3, 20}});
    f.Sectors({{7, 1, 3}});
    EXPECT_EQ(f.TakePaths(), (Lines{"1 7 120 1 2"}));
  }
  {
    // The worked example: A 1-2, B1 and B2 2-3 (B1 first), D 3-4; then
    // without B2.
    SectorFixture f;
    f.Track({{1, 1, 1, 2, 100}, {2, 1, 2, 3, 20}, {3, 1, 2, 3, 30}, {4, 1, 3, 4, 4}});
    f.Sectors({{7, 1, 4}});
    EXPECT_EQ(f.TakePaths(), (Lines{"1 7 0 1 2 4 3"}));
    // A deleted list carries the objects' bodies as the manager last had them.
    f.Deliver(kTmSequenceSegments + 3,
              ListOf<CTMSequenceSegment>({3}, [](qbx_sequencesegment_t& r) { r.tracksolutionid = 1; }));
    EXPECT_EQ(f.TakePaths(), (Lines{"1 7 124 1 2 4"}));
  }
  {
    // An exit never reached: empty path, length 0, still reported; a whole
    // lap; a chain that comes back to the entry before the exit is dropped.
    SectorFixture f;
    f.Track({{1, 1, 1, 2, 5}, {2, 1, 2, 3, 6}, {3, 1, 3, 1, 7}});
    f.Sectors({{7, 1, 9, 0}, {8, 1, 1, 1}, {9, 2, 4, 2}});
    EXPECT_EQ(f.TakePaths(), (Lines{"1 7 0", "1 8 18 1 2 3", "1 9 0"}));
  }
  {
    // A track solution without sectors reports nothing; while segments have
    // no data nothing is computed, while diagnostic settings have none it is.
    SectorFixture f;
    f.Track({{1, 1, 1, 2, 5}});
    EXPECT_TRUE(f.TakePaths().empty());
    f.comm.RequestData(false, 2, 0);
    f.Sectors({{7, 1, 2}});
    EXPECT_TRUE(f.TakePaths().empty());
    f.comm.RequestData(true, 2, 0);
    f.Deliver(kTmSegments, ListOf<CTMSegment>({1}, [](qbx_segment_t& r) { r.length = 9; }));
    EXPECT_EQ(f.TakePaths(), (Lines{"1 7 9 1"}));
    EXPECT_FALSE(f.comm.Container<CTMSegmentDiagSettingsKind>().IsAvailable());
    // Updated track solutions compute nothing; all of them compute again.
    f.Deliver(kTmTrackSolutions + 2, ListOf<CTMTrackSolution>({1}));
    EXPECT_TRUE(f.TakePaths().empty());
    f.Deliver(kTmTrackSolutions, ListOf<CTMTrackSolution>({1}));
    EXPECT_EQ(f.TakePaths(), (Lines{"1 7 9 1"}));
  }
}

TEST(TrackSectors, TheSortOrdersAreStrictWithTiesInCacheOrder) {
  SectorFixture f;
  // Sequences of weight 2, 1, 0x60000000 and 0xC0000000 (a negative key as
  // signed), and sequence segments of an unknown sequence (9): those first,
  // in cache order, then by key, ties in cache order.
  f.Track({{1, 1, 1, 2, 1},
           {2, 2, 1, 2, 1},
           {3, 9, 1, 2, 1},
           {4, 3, 1, 2, 1},
           {5, 4, 1, 2, 1},
           {6, 9, 1, 2, 1},
           {7, 2, 1, 2, 1}},
          {2, 1, 0x60000000u, 0xC0000000u});
  f.Sectors({});  // the last kind's data builds the indexes
  CObjectVector<CTMSequenceSegment> list;
  ASSERT_TRUE(f.comm.GetTrackSolutionSequenceSegments(1, list));
  EXPECT_EQ(tm_test::Ids(list), "[3 6 5 2 7 1 4]");
  // Same weight and order: cache order.
  f.Deliver(kTmSequenceSegments + 2, ListOf<CTMSequenceSegment>({7}, [](qbx_sequencesegment_t& r) {
              r.tracksolutionid = 1;
              r.sequenceid = 2;
              r.order = 2;
            }));
  ASSERT_TRUE(f.comm.GetTrackSolutionSequenceSegments(1, list));
  EXPECT_EQ(tm_test::Ids(list), "[3 6 5 2 7 1 4]");
  // Sectors by order as signed: all ones, 0, 3; equal orders in cache order.
  f.Sectors({{1, 1, 2, 3}, {2, 1, 2, 0}, {3, 1, 2, kNone}, {4, 1, 2, 0}});
  CObjectVector<CTMSector> sectors;
  ASSERT_TRUE(f.comm.GetTrackSolutionSectors(1, sectors));
  EXPECT_EQ(tm_test::Ids(sectors), "[3 2 4 1]");
  // The comparisons themselves: irreflexive, and -1 before 0.
  EXPECT_FALSE(CTMComm::CompareSectors(sectors[0], sectors[0]));
  EXPECT_TRUE(CTMComm::CompareSectors(sectors[0], sectors[1]));
  EXPECT_FALSE(CTMComm::CompareSectors(sectors[1], sectors[2]));
  EXPECT_FALSE(f.comm.GetTrackSolutionSectors(2, sectors));
  EXPECT_TRUE(sectors.IsEmpty());
}

// ---- generated tracks against the reference ---------------------------------

struct Parsed {
  std::string name;
  ListBuilder<CTMTrackSolution> ts;
  ListBuilder<CTMSequence> sequences;
  ListBuilder<CTMSequenceSegment> ss;
  ListBuilder<CTMSegment> segments;
  ListBuilder<CTMSector> sectors;
  Lines expected;
  std::vector<uint8_t> update;
  Lines expected_after;
};

void ShapeSequenceSegment(std::istringstream& in, qbx_sequencesegment_t& r) {
  in >> r.tracksolutionid >> r.sequenceid >> r.segmentid >> r.order >> r.entryloopid >> r.exitloopid;
}

TEST(TrackSectors, GeneratedTracksMatchTheReference) {
  std::vector<std::string> lines = SplitLines(RunPythonReference("track_geometry.py", "sectors 20240613 180\n"));
  ASSERT_GT(lines.size(), 180u);
  size_t tracks = 0, sectors_checked = 0;
  std::unique_ptr<Parsed> t;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "track") {
      t.reset(new Parsed);
      in >> t->name;
    } else if (word == "ts") {
      uint32_t id;
      in >> id;
      t->ts.Add(id);
    } else if (word == "seq") {
      uint32_t id, ts, weight;
      in >> id >> ts >> weight;
      t->sequences.Add(id, [&](qbx_sequence_t& r) {
        r.tracksolutionid = ts;
        r.weight = weight;
      });
    } else if (word == "ss") {
      uint32_t id;
      in >> id;
      t->ss.Add(id, [&](qbx_sequencesegment_t& r) { ShapeSequenceSegment(in, r); });
    } else if (word == "seg") {
      uint32_t id;
      int64_t length;
      in >> id >> length;
      t->segments.Add(id, [&](qbx_segment_t& r) { r.length = length; });
    } else if (word == "sec") {
      uint32_t id;
      in >> id;
      t->sectors.Add(id, [&](qbx_sector_t& r) { in >> r.tracksolutionid >> r.order >> r.entryloopid >> r.exitloopid; });
    } else if (word == "expect") {
      std::string rest;
      std::getline(in, rest);
      (t->update.empty() ? t->expected : t->expected_after).push_back(rest.substr(1));
    } else if (word == "update") {
      std::string kind;
      uint32_t id;
      in >> kind >> id;
      ListBuilder<CTMSequenceSegment> one;
      one.Add(id, [&](qbx_sequencesegment_t& r) { ShapeSequenceSegment(in, r); });
      t->update = one.Bytes();
    } else if (word == "end") {
      SCOPED_TRACE(t->name);
      SectorFixture f;
      f.Deliver(kTmTrackSolutions, t->ts.Bytes());
      f.Deliver(kTmSequences, t->sequences.Bytes());
      f.Deliver(kTmSequenceSegments, t->ss.Bytes());
      f.Deliver(kTmSegments, t->segments.Bytes());
      EXPECT_TRUE(f.TakePaths().empty());
      // The last kind's data computes every track solution; the sectors
      // arrive in their all-data list (in arrival order), paths computed.
      f.Deliver(kTmSectors, t->sectors.Bytes());
      Lines taken = f.TakePaths(), expected = t->expected;
      std::sort(taken.begin(), taken.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(taken, expected);
      if (!t->update.empty()) {
        f.Deliver(kTmSequenceSegments + 2, t->update);
        EXPECT_EQ(f.TakePaths(), t->expected_after);
      }
      sectors_checked += t->expected.size() + t->expected_after.size();
      ++tracks;
    }
  }
  EXPECT_EQ(tracks, 180u);
  EXPECT_GT(sectors_checked, 400u);
}

// ---- notification order and callbacks that reset ----------------------------

TEST(TrackSectors, RecomputedSectorsReachTheObserversBeforeTheirCause) {
  SectorFixture f;
  f.Track({{1, 1, 1, 2, 5}, {2, 1, 2, 3, 6}});
  f.Sectors({{7, 1, 3}, {8, 2, 3}});
  f.observer.Take();
  f.TakePaths();
  f.Deliver(kTmSegments + 2, ListOf<CTMSegment>({2}, [](qbx_segment_t& r) { r.length = 60; }));
  EXPECT_EQ(f.observer.Take(), (Lines{"sectors 2 #0 [7 8]", "segments 2 #0 [2]"}));
  EXPECT_EQ(f.TakePaths(), (Lines{"1 7 65 1 2", "1 8 60 2"}));
  f.Deliver(kTmSectors + 1, ListOf<CTMSector>({9}, [](qbx_sector_t& r) {
              r.tracksolutionid = 1;
              r.order = 0;
              r.entryloopid = 1;
              r.exitloopid = 2;
            }));
  // The new sector is not reported updated before it is inserted; it
  // arrives with its path.
  EXPECT_EQ(f.observer.Take(), (Lines{"sectors 2 #0 [7 8]", "sectors 1 #0 [9]"}));
  EXPECT_EQ(f.TakePaths(), (Lines{"1 7 65 1 2", "1 8 60 2", "1 9 5 1"}));
  // A segment no sequence segment uses computes nothing.
  f.Deliver(kTmSegments + 1, ListOf<CTMSegment>({40}));
  EXPECT_EQ(f.observer.Take(), (Lines{"segments 1 #0 [40]"}));
}

TEST(TrackSectors, AnUnsubscribeInsideTheRecomputedSectorsReportIsClean) {
  // Two track solutions, so that a second recompute would follow; the
  // callback unsubscribes sectors, sequence segments or segments.
  for (uint32_t type : {1u, 5u, 2u}) {
    SCOPED_TRACE(type);
    SectorFixture f;
    PathObserver later;
    f.comm.AddObserver(&later);
    ListBuilder<CTMTrackSolution> ts;
    ts.Add(1).Add(2);
    f.Deliver(kTmTrackSolutions, ts.Bytes());
    f.Deliver(kTmSequences, ListOf<CTMSequence>({1}));
    ListBuilder<CTMSequenceSegment> ss;
    for (uint32_t t : {1u, 2u})
      ss.Add(t, [t](qbx_sequencesegment_t& r) {
        r.tracksolutionid = t;
        r.sequenceid = 1;
        r.segmentid = 5;
        r.entryloopid = 1;
        r.exitloopid = 2;
      });
    f.Deliver(kTmSequenceSegments, ss.Bytes());
    f.Deliver(kTmSegments, ListOf<CTMSegment>({5}));
    ListBuilder<CTMSector> sectors;
    for (uint32_t t : {1u, 2u})
      sectors.Add(10 + t, [t](qbx_sector_t& r) {
        r.tracksolutionid = t;
        r.entryloopid = 1;
        r.exitloopid = 2;
      });
    f.Deliver(kTmSectors, sectors.Bytes());
    f.observer.Take();
    later.Take();
    // A segment update recomputes both track solutions; the first report
    // makes the first observer unsubscribe.
    f.observer.ActOnce("sectors", VKR_KIND_UPDATED, [&](uint32_t) { f.comm.RequestData(false, type, 0); });
    f.Deliver(kTmSegments + 2, ListOf<CTMSegment>({5}));
    Lines seen = later.Take();
    // The later observer saw the cleared kind, and no freed list: no second
    // recompute, and no segment update when segments were reset.
    for (const std::string& e : seen) {
      if (type == 1) {
        EXPECT_EQ(e.rfind("sectors 2", 0), std::string::npos) << e;
      }
      if (type == 2) {
        EXPECT_EQ(e.rfind("segments 2", 0), std::string::npos) << e;
      }
    }
    size_t recomputes = 0;
    for (const std::string& e : f.observer.Take()) recomputes += e.rfind("sectors 2", 0) == 0;
    EXPECT_EQ(recomputes, 1u);
    f.comm.RemoveObserver(&later);
  }
}

TEST(TrackSectors, InternalWalksLeaveTheApplicationsCursorsAlone) {
  SectorFixture f;
  f.Track({{1, 1, 1, 2, 5}, {2, 1, 2, 3, 6}, {3, 1, 3, 4, 7}});
  f.Deliver(kTmSegments + 2, ListOf<CTMSegment>({1}, [](qbx_segment_t& r) {
              r.bitmaskwidth = 8;
              r.bitmaskheight = 1;
            }));
  f.Sectors({{7, 1, 4}});
  ASSERT_EQ(f.comm.Container<CTMSegmentKind>().GetHead()->GetId(), 1u);
  ASSERT_EQ(f.comm.Container<CTMSequenceSegmentKind>().GetHead()->GetId(), 1u);
  ASSERT_EQ(f.comm.Container<CTMTrackSolutionKind>().GetHead()->GetId(), 1u);
  ASSERT_EQ(f.comm.Container<CTMSectorKind>().GetHead()->GetId(), 7u);
  // A recompute, a hit test and a flagged-track-solution pass.
  f.Deliver(kTmSequenceSegments + 2, ListOf<CTMSequenceSegment>({2}, [](qbx_sequencesegment_t& r) {
              r.tracksolutionid = 1;
              r.sequenceid = 1;
              r.segmentid = 2;
              r.entryloopid = 2;
              r.exitloopid = 3;
            }));
  f.comm.FindSequenceSegmentAtPoint(1, 0, 0);
  f.Deliver(kTmTrackSolutions + 1, ListOf<CTMTrackSolution>({4}));
  EXPECT_EQ(f.comm.Container<CTMSegmentKind>().GetNext()->GetId(), 2u);
  EXPECT_EQ(f.comm.Container<CTMSequenceSegmentKind>().GetNext()->GetId(), 2u);
  EXPECT_EQ(f.comm.Container<CTMTrackSolutionKind>().GetNext()->GetId(), 4u);
  EXPECT_EQ(f.comm.Container<CTMSectorKind>().GetNext(), nullptr);
}

// ---- the point hit test against the reference -------------------------------

TEST(TrackHitTest, MatchesTheReference) {
  std::vector<std::string> lines = SplitLines(RunPythonReference("track_geometry.py", "hits 20240614 300\n"));
  ASSERT_GT(lines.size(), 300u);
  std::unique_ptr<SectorFixture> f;
  std::unique_ptr<ListBuilder<CTMSequenceSegment>> ss;
  size_t points = 0, hits = 0;
  bool delivered = false;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "hitcase") {
      f.reset(new SectorFixture);
      ss.reset(new ListBuilder<CTMSequenceSegment>);
      delivered = false;
    } else if (word == "seg") {
      uint32_t id, x, y, w, h;
      std::string bits;
      in >> id >> x >> y >> w >> h >> bits;
      // The list entry as the manager writes it: the bytes held may be
      // fewer than the rectangle's.
      CTMSegment segment(1, id);
      qbx_segment_t& r = segment.MutableRecord();
      r.bitmaskx = static_cast<uint16_t>(x);
      r.bitmasky = static_cast<uint16_t>(y);
      r.bitmaskwidth = static_cast<uint16_t>(w);
      r.bitmaskheight = static_cast<uint16_t>(h);
      std::vector<uint8_t> bytes = bits == "-" ? std::vector<uint8_t>() : tm_test::Unhex(bits);
      CRKBuffer b(0);
      b.WriteUInt32(1);
      WriteObject(b, segment);  // ends with the length word 0 of no bitmask
      std::vector<uint8_t> entry = comm_test::Bytes(b);
      entry.resize(entry.size() - 4);
      CRKBuffer tail(0);
      tail.WriteUInt32(static_cast<uint32_t>(bytes.size()));
      tail.WriteBytes(bytes.data(), bytes.size());
      std::vector<uint8_t> t = comm_test::Bytes(tail);
      entry.insert(entry.end(), t.begin(), t.end());
      f->Deliver(kTmSegments + 1, entry);
    } else if (word == "ss") {
      uint32_t id, ts, seg;
      in >> id >> ts >> seg;
      ss->Add(id, [&](qbx_sequencesegment_t& r) {
        r.tracksolutionid = ts;
        r.segmentid = seg;
      });
    } else if (word == "point") {
      if (!delivered) {
        // All data of both kinds: an empty segment list first, which keeps
        // the inserted segments, then the sequence segments.
        f->Deliver(kTmSegments, ListOf<CTMSegment>({}));
        f->Deliver(kTmSequenceSegments, ss->Bytes());
        delivered = true;
      }
      uint32_t ts, x, y;
      std::string answer;
      in >> ts >> x >> y >> answer;
      CTMSequenceSegment* found =
          f->comm.FindSequenceSegmentAtPoint(ts, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
      EXPECT_EQ(found ? std::to_string(found->GetId()) : "none", answer) << line;
      ++points;
      hits += answer != "none";
    }
  }
  EXPECT_EQ(points, 300u * 16);
  EXPECT_GT(hits, 200u);
}

}  // namespace
