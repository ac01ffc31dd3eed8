// Passing container receive: inserted lists of 100 passings (the live
// road), from the message to the owner's notification (passings built,
// cached and indexed by id, the latest maps kept), in passings per second
// and allocations per passing, with caching on and off, beside the floor of
// the same run: the bare buffer reads of the same bytes.
//
// Allocations are counted by the bench binary's own operator new
// (bench/alloc_counter.h).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/passing_container.h"

namespace {

constexpr uint32_t kPassings = 100;
constexpr uint32_t kEntrySize = 60;
// A live event data keeps what arrives; the cache is dropped now and then
// (inside the measurement) so that the run stays bounded in memory.
constexpr uint32_t kCacheLimit = 10000;

// 100 passings of 20 transponders over 4 loops, ids from 0.
std::unique_ptr<CMessage> PassingList() {
  std::unique_ptr<CMessage> m(new CMessage(kDmPassings + 1, 0, 0, kDecoderManagerVersion));
  m->WriteUInt32(kPassings);
  for (uint32_t i = 0; i < kPassings; ++i) {
    qbx_passing_t r;
    memset(&r, 0, sizeof(r));
    r.utctime = 1700000000000000 + i * 1000;
    r.id = i;
    r.systemsetupid = 1;
    r.loopid = 1 + i % 4;
    r.transponderid = 1000 + i % 20;
    r.transpondershortid = 0xFFFFFFFFu;
    r.flags = 0x06040000;
    r.strength = static_cast<int16_t>(i * 7);
    r.hits = static_cast<uint16_t>(i);
    m->WriteUInt32(1).WriteUInt32(i).WriteBytes(&r, sizeof(r)).WriteUInt32(0);
  }
  return m;
}

// Each list carries new ids (the entries' keys), as live passings do.
void NextIds(CMessage& m, uint32_t first) {
  uint8_t* body = m.GetData();
  for (uint32_t i = 0; i < kPassings; ++i) {
    uint32_t id = first + i;
    memcpy(body + 4 + i * kEntrySize + 4, &id, 4);
  }
}

class CountingOwner : public CDMEventDataObserver {
 public:
  void OnPassings(uint32_t, uint32_t, CObjectVector<CDMPassing>& list) override { received += list.GetCount(); }
  uint64_t received = 0;
};

void Receive(benchmark::State& state, uint32_t caching) {
  std::unique_ptr<CMessage> m = PassingList();
  CountingOwner owner;
  CPassingContainer container(&owner);
  container.SetRequestOptions(1, caching, 0xFFFFFFFFu);
  uint32_t next = 0;
  // Warm up: the first lists grow the containers' own arrays.
  for (int i = 0; i < 3; ++i) {
    NextIds(*m, next);
    next += kPassings;
    m->Rewind();
    container.OnInserted(*m);
  }
  uint64_t before = AllocationCount();
  for (auto _ : state) {
    NextIds(*m, next);
    next += kPassings;
    m->Rewind();
    container.OnInserted(*m);
    if (container.GetCount() >= kCacheLimit) container.Reset(false);
    benchmark::DoNotOptimize(container.FindLatestPassing(1000));
  }
  uint64_t allocations = AllocationCount() - before;
  uint64_t passings = static_cast<uint64_t>(state.iterations()) * kPassings;
  if (owner.received < passings) state.SkipWithError("passings not reported");
  state.counters["allocs_per_passing"] = passings ? static_cast<double>(allocations) / passings : 0;
  state.SetItemsProcessed(static_cast<int64_t>(passings));
}

void BM_PassingListReceiveCached(benchmark::State& state) { Receive(state, 0xFFFFFFFFu); }
BENCHMARK(BM_PassingListReceiveCached);

void BM_PassingListReceiveUncached(benchmark::State& state) { Receive(state, 0); }
BENCHMARK(BM_PassingListReceiveUncached);

void BM_PassingListBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = PassingList();
  qbx_passing_t record;
  uint32_t next = 0;
  for (auto _ : state) {
    NextIds(*m, next);
    next += kPassings;
    m->Rewind();
    uint32_t count = 0, u = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record)).ReadUInt32(u);
      benchmark::DoNotOptimize(&record);
    }
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPassings);
}
BENCHMARK(BM_PassingListBufferReads);

KESTRO_RATIO("BM_PassingListReceiveCached", "BM_PassingListBufferReads");
KESTRO_RATIO("BM_PassingListReceiveUncached", "BM_PassingListBufferReads");

}  // namespace
