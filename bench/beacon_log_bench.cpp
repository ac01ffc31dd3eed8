// Beacon-log receive: lists of 10 logs of 1,000 samples each sent by the
// manager unasked (0x290013), from the message to the owner's report (the
// whole list checked first, each log and each sample read and kept under its
// trigger), in samples per second and allocations per sample, beside the
// floor of the same run: the bare buffer reads of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "managers/beacon/beacon_log_container.h"
#include "managers/beacon/beacon_protocol.h"

namespace {

constexpr uint32_t kLogs = 10;
constexpr uint32_t kSamples = 1000;
constexpr uint32_t kEntrySize = 3 * 4 + sizeof(qbx_beaconlog_t) + 4 + kSamples * sizeof(qbx_beacondata_t);
// Logs held before the container is reset, so that memory stays bounded.
constexpr uint32_t kHeldLimit = 200;

std::unique_ptr<CMessage> LogList() {
  std::unique_ptr<CMessage> m(new CMessage(kBmNewLogs, 0, 0, kBeaconManagerVersion));
  m->WriteUInt32(kLogs);
  for (uint32_t i = 0; i < kLogs; ++i) {
    qbx_beaconlog_t r;
    memset(&r, 0, sizeof(r));
    r.id = i;
    r.systemsetupid = 1;
    r.triggerid = 7;
    r.utcbegintime = 1700000000000000;
    r.utcendtime = r.utcbegintime + 10000000;
    m->WriteUInt32(1).WriteUInt32(7).WriteUInt32(i).WriteBytes(&r, sizeof(r)).WriteUInt32(kSamples);
    for (uint32_t s = 0; s < kSamples; ++s) {
      qbx_beacondata_t d;
      memset(&d, 0, sizeof(d));
      d.utcoffset = s * 1000;
      d.rssi = static_cast<uint8_t>(1 + s % 250);
      m->WriteBytes(&d, sizeof(d));
    }
  }
  return m;
}

// New log ids for every list, so that every log is a new one.
void Renumber(CMessage& m, uint32_t first) {
  uint8_t* body = m.GetData();
  for (uint32_t i = 0; i < kLogs; ++i) {
    uint32_t id = first + i;
    memcpy(body + 4 + i * kEntrySize + 8, &id, 4);
  }
}

class CountingOwner : public CBMEventDataObserver {
 public:
  void OnBeaconLogs(uint32_t, uint32_t, CObjectVector<CBMBeaconLog>& list) override {
    for (CBMBeaconLog* log : list) samples += log->GetBeaconDataCount();
  }
  uint64_t samples = 0;
};

void BM_BeaconLogReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = LogList();
  CountingOwner owner;
  CBDLogContainer logs(&owner);
  uint32_t next = 0;
  uint64_t before = AllocationCount();
  for (auto _ : state) {
    Renumber(*m, next);
    next += kLogs;
    m->Rewind();
    logs.OnNewLogs(*m);
    if (logs.GetLogCount(7) >= kHeldLimit) logs.Reset(false);
  }
  uint64_t samples = static_cast<uint64_t>(state.iterations()) * kLogs * kSamples;
  uint64_t allocations = AllocationCount() - before;
  if (owner.samples < samples) state.SkipWithError("samples not reported");
  state.counters["allocs_per_sample"] = samples ? static_cast<double>(allocations) / samples : 0;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
}
BENCHMARK(BM_BeaconLogReceive);

void BM_BeaconLogBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = LogList();
  qbx_beaconlog_t record;
  qbx_beacondata_t sample;
  uint32_t next = 0;
  for (auto _ : state) {
    Renumber(*m, next);
    next += kLogs;
    m->Rewind();
    uint32_t count = 0, u = 0, samples = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record)).ReadUInt32(samples);
      benchmark::DoNotOptimize(&record);
      for (uint32_t s = 0; s < samples; ++s) {
        m->ReadBytes(&sample, sizeof(sample));
        benchmark::DoNotOptimize(&sample);
      }
    }
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLogs * kSamples);
}
BENCHMARK(BM_BeaconLogBufferReads);

KESTRO_RATIO("BM_BeaconLogReceive", "BM_BeaconLogBufferReads");

}  // namespace
