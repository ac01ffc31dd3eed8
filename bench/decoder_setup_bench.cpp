// Setup-data receive: an all-data list of 10,000 transponders, each with
// two user-data keys, through the transponder container with caching on,
// from the message to the owner's notification (objects built with their
// user data, cached under their ids, the previous list cleared), in objects
// per second and allocations per object, beside the floor of the same run:
// the bare buffer reads of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "bench/setup_list_floor.h"
#include "foundation/parameters.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/setup_containers.h"

namespace {

constexpr uint32_t kTransponders = 10000;

std::unique_ptr<CMessage> TransponderList() {
  std::unique_ptr<CMessage> m(new CMessage(kDmTransponders, 0, 0, kDecoderManagerVersion));
  m->WriteUInt32(kTransponders);
  for (uint32_t i = 0; i < kTransponders; ++i) {
    qbx_transponder_t r;
    memset(&r, 0, sizeof(r));
    r.id = 100000 + i;
    r.systemsetupid = 1;
    r.shortid = i;
    r.groupid = i % 8;
    r.lastactivitydate = 0xFFFFFFFFu;
    snprintf(r.label, sizeof(r.label), "Car %u", i);
    CParameters user_data;
    user_data.SetString("driver", "Driver " + std::to_string(i));
    user_data.SetString("team", "Team " + std::to_string(i % 20));
    m->WriteUInt32(1).WriteUInt32(r.id).WriteBytes(&r, sizeof(r));
    m->WriteUInt32(i).WriteInt64(INT64_MAX).WriteInt64(INT64_MAX);
    user_data.WriteBinary(*m);
  }
  return m;
}

class CountingOwner : public CDMCommObserver {
 public:
  void OnTransponders(uint32_t, uint32_t, CObjectVector<CDMTransponder>& list) override { received += list.GetCount(); }
  uint64_t received = 0;
};

void BM_TransponderListReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = TransponderList();
  CountingOwner owner;
  CTransponderContainer container(&owner);
  // Warm up: the first list grows the container's own arrays.
  m->Rewind();
  container.OnAllData(*m);
  uint64_t before = AllocationCount();
  for (auto _ : state) {
    m->Rewind();
    container.OnAllData(*m);
    benchmark::DoNotOptimize(container.Find(100000 + kTransponders / 2));
  }
  uint64_t allocations = AllocationCount() - before;
  uint64_t objects = static_cast<uint64_t>(state.iterations()) * kTransponders;
  if (container.GetCount() != kTransponders || owner.received < objects) state.SkipWithError("list not taken");
  state.counters["allocs_per_object"] = objects ? static_cast<double>(allocations) / objects : 0;
  state.SetItemsProcessed(static_cast<int64_t>(objects));
}
BENCHMARK(BM_TransponderListReceive)->Unit(benchmark::kMillisecond);

void BM_TransponderListBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = TransponderList();
  for (auto _ : state) ReadSetupListBare<qbx_transponder_t>(*m);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransponders);
}
BENCHMARK(BM_TransponderListBufferReads)->Unit(benchmark::kMillisecond);

KESTRO_RATIO("BM_TransponderListReceive", "BM_TransponderListBufferReads");

}  // namespace
