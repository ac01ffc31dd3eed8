// Track-manager receive: all-data and updated lists of 1,000 segments with
// 512-byte bitmasks through the segment container, from the message to the
// owner's notification (objects built or read in place, bitmasks taken
// over, the previous list cleared), beside the floor of the same run: the
// bare buffer reads of the same bytes. Allocations per segment are counted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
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
