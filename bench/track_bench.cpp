// Track manager: the receive of all-data and updated lists of 1,000
// segments with 512-byte bitmasks through the segment container, from the
// message to the owner's notification (objects built or read in place,
// bitmasks taken over, the previous list cleared), beside the floor of the
// same run: the bare buffer reads of the same bytes, with the allocations
// per segment; the recompute of sectors and the point hit test (below).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "managers/track/track_comm.h"
#include "managers/track/track_containers.h"
#include "managers/track/track_protocol.h"

namespace {

constexpr uint32_t kSegments = 1000;
constexpr uint32_t kBitmaskBytes = 512;

std::unique_ptr<CMessage> SegmentList(uint32_t id) {
  std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, kTrackManagerVersion));
  m->WriteUInt32(kSegments);
  std::vector<uint8_t> bits(kBitmaskBytes);
  for (uint32_t i = 0; i < kSegments; ++i) {
    qbx_segment_t r;
    memset(&r, 0, sizeof(r));
    r.id = i;
    r.systemsetupid = 1;
    r.length = 1000 + i;
    r.bitmaskwidth = 64;
    r.bitmaskheight = 63;  // 64 rows of 8 bytes
    snprintf(r.name, sizeof(r.name), "Segment %u", i);
    for (uint32_t k = 0; k < kBitmaskBytes; ++k) bits[k] = static_cast<uint8_t>(i + k);
    m->WriteUInt32(1).WriteUInt32(i).WriteBytes(&r, sizeof(r));
    m->WriteUInt32(i).WriteInt64(INT64_MAX).WriteInt64(INT64_MAX);
    m->WriteUInt32(0).WriteUInt32(0);  // no user data
    m->WriteUInt32(kBitmaskBytes).WriteBytes(bits.data(), bits.size());
  }
  return m;
}

void Report(benchmark::State& state, uint64_t allocations) {
  uint64_t segments = static_cast<uint64_t>(state.iterations()) * kSegments;
  state.SetItemsProcessed(static_cast<int64_t>(segments));
  state.counters["allocs_per_segment"] = segments ? static_cast<double>(allocations) / segments : 0;
}

// Runs the container's handler over the message, list after list, counting
// the allocations; the container holds the 1,000 segments after each.
template <typename Handler>
void Receive(benchmark::State& state, CSegmentContainer& container, CMessage& message, Handler handler) {
  uint64_t before = AllocationCount();
  for (auto _ : state) {
    message.Rewind();
    (container.*handler)(message);
    benchmark::DoNotOptimize(container.GetHead());
  }
  uint64_t allocations = AllocationCount() - before;
  if (container.GetCount() != kSegments) state.SkipWithError("list not taken");
  Report(state, allocations);
}

void BM_SegmentAllDataReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = SegmentList(kTmSegments);
  CTMCommObserver owner;
  CSegmentContainer container(&owner);
  Receive(state, container, *m, &CSegmentContainer::OnAllData);
}
BENCHMARK(BM_SegmentAllDataReceive);

// The segments are known: each is read in place, its bitmask replaced.
void BM_SegmentUpdatedReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> all = SegmentList(kTmSegments);
  std::unique_ptr<CMessage> updated = SegmentList(kTmSegments + 2);
  CTMCommObserver owner;
  CSegmentContainer container(&owner);
  all->Rewind();
  container.OnAllData(*all);
  Receive(state, container, *updated, &CSegmentContainer::OnUpdated);
}
BENCHMARK(BM_SegmentUpdatedReceive);

void BM_SegmentBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = SegmentList(kTmSegments);
  qbx_segment_t record;
  std::vector<uint8_t> bits(kBitmaskBytes);
  for (auto _ : state) {
    m->Rewind();
    uint32_t count = 0, u = 0, n = 0;
    int64_t t = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record));
      m->ReadUInt32(u).ReadInt64(t).ReadInt64(t).ReadUInt32(u).ReadUInt32(u);
      m->ReadUInt32(n).ReadBytes(bits.data(), n);
      benchmark::DoNotOptimize(&record);
      benchmark::DoNotOptimize(bits.data());
    }
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSegments);
}
BENCHMARK(BM_SegmentBufferReads);

KESTRO_RATIO("BM_SegmentAllDataReceive", "BM_SegmentBufferReads");
KESTRO_RATIO("BM_SegmentUpdatedReceive", "BM_SegmentBufferReads");

}  // namespace

// ---- sectors and the point hit test ------------------------------------------
//
// The recompute after one sequence-segment update: a ring of N sequence
// segments (loop i to loop i + 1) in one track solution and one sequence,
// N / 10 sectors of ten sequence segments each (with 4,000 the last of them
// a whole lap); beside the floor of a bare pass over the same objects plus
// one sort of their keys. The ratio must not grow with N.

namespace {

class Discard : public CBaseMessageQueue {
 public:
  void Post(CMessage* message) override { delete message; }
  uint64_t GetQueuedBytes() override { return 0; }
};

template <typename T>
std::unique_ptr<CMessage> ListMessage(uint32_t id, uint32_t count,
                                      const std::function<void(uint32_t, typename T::RecordType&)>& shape) {
  std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, kTrackManagerVersion));
  m->SetSource(kTrackManager, 0x30);
  m->WriteUInt32(count);
  for (uint32_t i = 0; i < count; ++i) {
    T object(1, i + 1);
    shape(i, object.MutableRecord());
    WriteObject(*m, object);
  }
  m->Rewind();
  return m;
}

// A comm with everything requested and system setup 1 current.
struct TrackComm {
  TrackComm() : comm(&sink, nullptr, "bench", 16) {
    comm.SetMessageHeader(kTrackManager, 0);
    std::unique_ptr<CMessage> hello(new CMessage(kTmConnected, 0, 0, kTrackManagerVersion));
    hello->SetSource(kTrackManager, 0x30);
    hello->WriteString("track-manager").WriteUInt32(1);
    hello->Rewind();
    comm.OnMessage(hello.release());
    for (uint32_t type = 1; type <= CTMComm::kDataTypeCount; ++type) comm.RequestData(true, type, 0);
    comm.SubscribeSystemSetup(1);
    std::unique_ptr<CMessage> reply(new CMessage(kTmSystemSetupSubscribe, 0, 0, kTrackManagerVersion));
    reply->SetSource(kTrackManager, 0x30);
    reply->WriteUInt32(1);
    reply->Rewind();
    comm.OnMessage(reply.release());
  }
  void Deliver(std::unique_ptr<CMessage> m) { comm.OnMessage(m.release()); }
  Discard sink;
  CTMComm comm;
};

void Ring(TrackComm& t, uint32_t n, bool lap) {
  t.Deliver(ListMessage<CTMTrackSolution>(kTmTrackSolutions, 1, [](uint32_t, qbx_tracksolution_t&) {}));
  t.Deliver(ListMessage<CTMSequence>(kTmSequences, 1, [](uint32_t, qbx_sequence_t& r) {
    r.tracksolutionid = 1;
    r.weight = 1;
  }));
  t.Deliver(ListMessage<CTMSequenceSegment>(kTmSequenceSegments, n, [n](uint32_t i, qbx_sequencesegment_t& r) {
    r.tracksolutionid = 1;
    r.sequenceid = 1;
    r.segmentid = i + 1;
    r.order = i;
    r.entryloopid = i;
    r.exitloopid = (i + 1) % n;
  }));
  t.Deliver(ListMessage<CTMSegment>(kTmSegments, n, [](uint32_t i, qbx_segment_t& r) { r.length = 100 + i; }));
  // With lap, the last sector runs from loop 0 round to loop 0.
  const uint32_t sectors = n / 10;
  t.Deliver(ListMessage<CTMSector>(kTmSectors, sectors, [n, lap, sectors](uint32_t i, qbx_sector_t& r) {
    bool whole = lap && i == sectors - 1;
    r.tracksolutionid = 1;
    r.order = i;
    r.entryloopid = whole ? 0 : 10 * i;
    r.exitloopid = whole ? 0 : (10 * i + 10) % n;
  }));
}

void BM_SectorRecompute(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  TrackComm t;
  Ring(t, n, n >= 4000);
  // One sequence segment updated as it was.
  std::unique_ptr<CMessage> update =
      ListMessage<CTMSequenceSegment>(kTmSequenceSegments + 2, 1, [n](uint32_t, qbx_sequencesegment_t& r) {
        r.tracksolutionid = 1;
        r.sequenceid = 1;
        r.segmentid = 1;
        r.order = 0;
        r.entryloopid = 0;
        r.exitloopid = 1 % n;
      });
  CSequenceSegmentContainer& container = t.comm.Container<CTMSequenceSegmentKind>();
  for (auto _ : state) {
    update->Rewind();
    container.OnUpdated(*update);
  }
  CTMSector* first = t.comm.Container<CTMSectorKind>().GetHead();
  if (!first || first->GetPath().size() != 10) state.SkipWithError("sectors not computed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_SectorRecompute)->Arg(1000)->Arg(4000);

void BM_SectorRecomputeFloor(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  TrackComm t;
  Ring(t, n, n >= 4000);
  std::vector<int64_t> keys;
  for (auto _ : state) {
    keys.clear();
    for (CTMSequenceSegment* s : t.comm.Container<CTMSequenceSegmentKind>().GetCached())
      keys.push_back(static_cast<int64_t>(uint64_t{1} << 32 | s->GetOrder()));
    for (CTMSector* s : t.comm.Container<CTMSectorKind>().GetCached()) keys.push_back(s->GetOrder());
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_SectorRecomputeFloor)->Arg(1000)->Arg(4000);

KESTRO_RATIO("BM_SectorRecompute/1000", "BM_SectorRecomputeFloor/1000");
KESTRO_RATIO("BM_SectorRecompute/4000", "BM_SectorRecomputeFloor/4000");

// The hit test over 500 segments, 20 of whose rectangles hold the point; the
// last of the 20 has its bit set there and a sequence segment.
constexpr uint32_t kHitSegments = 500;
constexpr uint16_t kPointX = 300, kPointY = 40;

void HitSegments(TrackComm& t) {
  t.Deliver(ListMessage<CTMTrackSolution>(kTmTrackSolutions, 1, [](uint32_t, qbx_tracksolution_t&) {}));
  std::unique_ptr<CMessage> m(new CMessage(kTmSegments, 0, 0, kTrackManagerVersion));
  m->SetSource(kTrackManager, 0x30);
  m->WriteUInt32(kHitSegments);
  for (uint32_t i = 0; i < kHitSegments; ++i) {
    CTMModifySegment s(1, i + 1);
    bool holds = i % 25 == 0;  // 20 of them
    s.BitmaskCreate(holds ? kPointX - 10 : static_cast<uint16_t>(i * 8 % 200), holds ? kPointY - 5 : 100, 64, 32);
    if (i == 475) s.BitmaskSetBit(10, 5);
    WriteObject(*m, static_cast<CTMSegment&>(s));
  }
  m->Rewind();
  t.Deliver(std::move(m));
  t.Deliver(ListMessage<CTMSequenceSegment>(kTmSequenceSegments, 1, [](uint32_t, qbx_sequencesegment_t& r) {
    r.tracksolutionid = 1;
    r.segmentid = 476;
  }));
}

void BM_HitTest(benchmark::State& state) {
  TrackComm t;
  HitSegments(t);
  CTMSequenceSegment* found = nullptr;
  for (auto _ : state) {
    found = t.comm.FindSequenceSegmentAtPoint(1, kPointX, kPointY);
    benchmark::DoNotOptimize(found);
  }
  if (!found) state.SkipWithError("no hit");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHitSegments);
}
BENCHMARK(BM_HitTest);

void BM_HitTestRectangles(benchmark::State& state) {
  TrackComm t;
  HitSegments(t);
  for (auto _ : state) {
    uint32_t inside = 0;
    for (const CTMSegment* s : t.comm.Container<CTMSegmentKind>().GetCached()) {
      const qbx_segment_t& r = *s->GetRecord();
      inside += kPointX >= r.bitmaskx && kPointX <= r.bitmaskx + r.bitmaskwidth && kPointY >= r.bitmasky &&
                kPointY <= r.bitmasky + r.bitmaskheight;
    }
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kHitSegments);
}
BENCHMARK(BM_HitTestRectangles);

KESTRO_RATIO("BM_HitTest", "BM_HitTestRectangles");

}  // namespace
