// Transponder-status receive: inserted lists of 100 statuses of 20
// transponders, from the message to the owner's reports (each status read,
// the latest entry per transponder kept as a copy, the list reported), in
// statuses per second and allocations per status, with caching off (the
// public current subscription) and on, beside the floor of the same run:
// the bare buffer reads of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/status_containers.h"

namespace {

constexpr uint32_t kStatuses = 100;
constexpr uint32_t kEntrySize = 8 + sizeof(qbx_transponderstatus_t);
constexpr uint32_t kCacheLimit = 10000;

// 100 statuses of 20 transponders, newer with every list.
std::unique_ptr<CMessage> StatusList() {
  std::unique_ptr<CMessage> m(new CMessage(kDmTransponderStatuses + 1, 0, 0, kDecoderManagerVersion));
  m->WriteUInt32(kStatuses);
  for (uint32_t i = 0; i < kStatuses; ++i) {
    qbx_transponderstatus_t r;
    memset(&r, 0, sizeof(r));
    r.id = i;
    r.systemsetupid = 1;
    r.transponderid = 1000 + i % 20;
    r.flags = 0x04000000;
    r.version = 24;
    m->WriteUInt32(1).WriteUInt32(i).WriteBytes(&r, sizeof(r));
  }
  return m;
}

// New ids and later times for every list.
void Next(CMessage& m, uint32_t first, int64_t time) {
  uint8_t* body = m.GetData();
  for (uint32_t i = 0; i < kStatuses; ++i) {
    uint32_t id = first + i;
    int64_t t = time + i;
    memcpy(body + 4 + i * kEntrySize + 4, &id, 4);
    memcpy(body + 4 + i * kEntrySize + 8, &t, 8);
  }
}

class CountingOwner : public CDMEventDataObserver {
 public:
  void OnTransponderStatus(uint32_t, CDMTransponderStatus*) override { ++current; }
  void OnTransponderStatuses(uint32_t, uint32_t, CObjectVector<CDMTransponderStatus>& list) override {
    received += list.GetCount();
  }
  uint64_t received = 0;
  uint64_t current = 0;
};

void Receive(benchmark::State& state, uint32_t caching) {
  std::unique_ptr<CMessage> m = StatusList();
  CountingOwner owner;
  CTransponderStatusContainer container(&owner);
  container.SetRequestOptions(1, caching, 0xFFFFFFFFu);
  uint32_t next = 0;
  int64_t time = 1700000000000000;
  uint64_t before = AllocationCount();
  for (auto _ : state) {
    Next(*m, next, time);
    next += kStatuses;
    time += kStatuses;
    m->Rewind();
    container.OnInserted(*m);
    if (container.GetCount() >= kCacheLimit) container.Reset(false);
    benchmark::DoNotOptimize(container.FindCurrent(1000));
  }
  uint64_t statuses = static_cast<uint64_t>(state.iterations()) * kStatuses;
  uint64_t allocations = AllocationCount() - before;
  if (owner.received < statuses) state.SkipWithError("statuses not reported");
  state.counters["allocs_per_status"] = statuses ? static_cast<double>(allocations) / statuses : 0;
  state.SetItemsProcessed(static_cast<int64_t>(statuses));
}

void BM_TransponderStatusReceiveUncached(benchmark::State& state) { Receive(state, 0); }
BENCHMARK(BM_TransponderStatusReceiveUncached);

void BM_TransponderStatusReceiveCached(benchmark::State& state) { Receive(state, 0xFFFFFFFFu); }
BENCHMARK(BM_TransponderStatusReceiveCached);

void BM_TransponderStatusBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = StatusList();
  qbx_transponderstatus_t record;
  uint32_t next = 0;
  int64_t time = 1700000000000000;
  for (auto _ : state) {
    Next(*m, next, time);
    next += kStatuses;
    time += kStatuses;
    m->Rewind();
    uint32_t count = 0, u = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record));
      benchmark::DoNotOptimize(&record);
    }
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatuses);
}
BENCHMARK(BM_TransponderStatusBufferReads);

KESTRO_RATIO("BM_TransponderStatusReceiveUncached", "BM_TransponderStatusBufferReads");
KESTRO_RATIO("BM_TransponderStatusReceiveCached", "BM_TransponderStatusBufferReads");

}  // namespace
