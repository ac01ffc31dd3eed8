// Container receive: a 1000-object all-data list of system setups (and of
// log items) through the keyed container, from the message to the owner's
// notification (objects built, cached, the previous list cleared), in
// objects per second, beside the floor of the same run: the bare buffer
// reads of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/ratio.h"
#include "managers/appliance/appliance_event_data.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/appliance/system_setup_container.h"

namespace {

constexpr uint32_t kObjects = 1000;

// Writes the count, then for each setup two ids, the raw record, one more number, two 64-bit
// values and three zero counts or numbers. BM_SystemSetupListBufferReads reads these fields one by
// one in this order, so a change here has to be made there too.
std::unique_ptr<CMessage> SetupList() {
  std::unique_ptr<CMessage> m(new CMessage(kAmSystemSetups, 0, 0, kApplianceManagerVersion));
  m->WriteUInt32(kObjects);
  for (uint32_t i = 0; i < kObjects; ++i) {
    qbx_systemsetup_t r;
    // The record goes out as raw bytes, so whatever is not set below, padding included, has to be
    // zero rather than stack leftovers.
    memset(&r, 0, sizeof(r));
    r.id = i;
    snprintf(r.description, sizeof(r.description), "System setup %u", i);
    strcpy(r.timezoneid, "Europe/Amsterdam");
    m->WriteUInt32(i).WriteUInt32(i).WriteBytes(&r, sizeof(r));
    m->WriteUInt32(i).WriteInt64(0).WriteInt64(INT64_MAX);
    m->WriteUInt32(0).WriteUInt32(0).WriteUInt32(0);
  }
  return m;
}

// A shorter entry than a setup's: two numbers and the raw record, with nothing after it.
// BM_LogListBufferReads follows the same layout.
std::unique_ptr<CMessage> LogList() {
  std::unique_ptr<CMessage> m(new CMessage(kAmLogItems, 0, 0, kApplianceManagerVersion));
  m->WriteUInt32(kObjects);
  for (uint32_t i = 0; i < kObjects; ++i) {
    qbx_log_t r;
    memset(&r, 0, sizeof(r));
    r.id = i;
    snprintf(r.message, sizeof(r.message), "Decoder %u is online", i);
    m->WriteUInt32(1).WriteUInt32(i).WriteBytes(&r, sizeof(r));
  }
  return m;
}

void BM_SystemSetupListReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = SetupList();
  // Declared before the container, which gets its address, and so destroyed after it.
  CAMCommObserver owner;
  CSystemSetupContainer container(&owner);
  for (auto _ : state) {
    // One message serves all rounds; without going back to its start, the next round would begin
    // reading where the last one ended.
    m->Rewind();
    container.OnAllData(*m);
    benchmark::DoNotOptimize(container.GetHead());
  }
  // Every round brings the same ids, 0 to 999, so the count has to be 1000 however many rounds
  // ran. The check stands outside the timed loop.
  if (container.GetCount() != kObjects) state.SkipWithError("list not taken");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
BENCHMARK(BM_SystemSetupListReceive);

// Takes the loop's length from the message, as a receiver must, but keeps nothing: each record
// overwrites the last.
void BM_SystemSetupListBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = SetupList();
  qbx_systemsetup_t record;
  for (auto _ : state) {
    m->Rewind();
    uint32_t count = 0, u = 0;
    int64_t t = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record));
      m->ReadUInt32(u).ReadInt64(t).ReadInt64(t).ReadUInt32(u).ReadUInt32(u).ReadUInt32(u);
      // Makes the compiler treat the record as used, so that the copy into it is not dropped.
      benchmark::DoNotOptimize(&record);
    }
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
BENCHMARK(BM_SystemSetupListBufferReads);

void BM_LogListReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = LogList();
  CAMEventDataObserver owner;
  CLogContainer container(&owner);
  for (auto _ : state) {
    m->Rewind();
    container.OnAllData(*m);
    benchmark::DoNotOptimize(container.GetHead());
  }
  if (container.GetCount() != kObjects) state.SkipWithError("list not taken");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
BENCHMARK(BM_LogListReceive);

void BM_LogListBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = LogList();
  qbx_log_t record;
  for (auto _ : state) {
    m->Rewind();
    uint32_t count = 0, u = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record));
      benchmark::DoNotOptimize(&record);
    }
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
BENCHMARK(BM_LogListBufferReads);

// Both names have to match the registered benchmarks exactly: the reporter looks them up by name
// and prints no line for a pair when either has no result, for instance when a filter left it out.
KESTRO_RATIO("BM_SystemSetupListReceive", "BM_SystemSetupListBufferReads");
KESTRO_RATIO("BM_LogListReceive", "BM_LogListBufferReads");

}  // namespace
