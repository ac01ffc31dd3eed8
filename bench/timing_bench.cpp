// Timing-manager lists through their containers, from the message to the
// observers' notification (objects built, cached, the previous list
// cleared), in objects per second with the allocations per object, beside
// the floor of the same run: the bare buffer reads of the same bytes.
//   competitors: 1000 competitors with three user-data values each;
//   configurations: 100 timing configurations with 1000-id sets (1000
//   lap-counter loop ids, 1000 pit sequence ids).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "bench/setup_list_floor.h"
#include "managers/timing/timing_containers.h"

namespace {

constexpr uint32_t kCompetitors = 1000;
constexpr uint32_t kConfigurations = 100;
constexpr uint32_t kSetIds = 1000;

// Writes a count of three, the key and value pairs, and a closing zero word. Competitor 7 gets
// "club 7", "licence 7" and "team 7", so values differ between competitors while keys repeat.
void WriteUserData(CMessage& m, uint32_t i) {
  static const char* const kKeys[] = {"club", "licence", "team"};
  m.WriteUInt32(3);
  for (const char* key : kKeys) {
    std::string value = std::string(key) + " " + std::to_string(i);
    m.WriteString(key).WriteString(value);
  }
  m.WriteUInt32(0);
}

// Builds the list once, outside the timed loops. Each entry is two words, the raw record, the id
// again with two 64-bit values, and then the user data; a reader has to follow exactly this order.
std::unique_ptr<CMessage> CompetitorList() {
  std::unique_ptr<CMessage> m(new CMessage(kTiCompetitors, 0, 0, kTimingManagerVersion));
  m->WriteUInt32(kCompetitors);
  for (uint32_t i = 0; i < kCompetitors; ++i) {
    qbx_competitor_t r;
    // The record is sent as raw bytes, so padding and the unused ends of the text fields must be
    // zero, not leftovers from the stack.
    memset(&r, 0, sizeof(r));
    r.id = i;
    r.systemsetupid = 1;
    r.competitorgroupid = i % 8;
    r.transponderid = 100000 + i;
    snprintf(r.number, sizeof(r.number), "%u", i);
    snprintf(r.firstname, sizeof(r.firstname), "Driver %u", i);
    strcpy(r.lastname, "Lovelace");
    strcpy(r.classname, "Juniors");
    // The two words ahead of the record repeat its systemsetupid and id.
    m->WriteUInt32(1).WriteUInt32(i).WriteBytes(&r, sizeof(r));
    m->WriteUInt32(i).WriteInt64(0).WriteInt64(INT64_MAX);
    WriteUserData(*m, i);
  }
  return m;
}

std::unique_ptr<CMessage> ConfigurationList() {
  std::unique_ptr<CMessage> m(new CMessage(kTiTimingConfigurations, 0, 0, kTimingManagerVersion));
  m->WriteUInt32(kConfigurations);
  for (uint32_t i = 0; i < kConfigurations; ++i) {
    qbx_timingconfiguration_t r = {1, i, 3, 300, 120};
    m->WriteUInt32(1).WriteUInt32(i).WriteBytes(&r, sizeof(r));
    m->WriteUInt32(i).WriteInt64(0).WriteInt64(INT64_MAX);
    // No user data: these two zeros stand where WriteUserData would write its count and its
    // closing word.
    m->WriteUInt32(0).WriteUInt32(0);
    for (int set = 0; set < 2; ++set) {
      m->WriteUInt32(kSetIds);
      // The two sets share no id and both ascend: the first holds 0, 3, 6 up to 2997, the second
      // 1, 4, 7 up to 2998.
      for (uint32_t id = 0; id < kSetIds; ++id) m->WriteUInt32(id * 3 + static_cast<uint32_t>(set));
    }
  }
  return m;
}

// Feeds one message to one container again and again. The container outlives the passes, so the
// first fills an empty container and each later one also pays for clearing the list before it.
// Container needs a constructor taking the observer, and OnAllData, GetHead and GetCount.
template <typename Container>
void Receive(benchmark::State& state, CMessage& m, uint32_t objects) {
  CTICommObserver owner;
  Container container(&owner);
  uint64_t allocations = 0, received = 0;
  for (auto _ : state) {
    // Reading leaves the cursor at the end of the message; without the rewind, the second pass
    // would find no list.
    m.Rewind();
    // The counter runs on through the whole process, so only the difference around OnAllData
    // belongs to the container.
    uint64_t before = AllocationCount();
    container.OnAllData(m);
    allocations += AllocationCount() - before;
    received += objects;
    benchmark::DoNotOptimize(container.GetHead());
  }
  // The count must equal one list, not the sum over the passes: this catches both a refused list
  // and one that was added to the last instead of replacing it.
  if (container.GetCount() != objects) state.SkipWithError("list not taken");
  state.SetItemsProcessed(static_cast<int64_t>(received));
  state.counters["allocs_per_object"] = received ? static_cast<double>(allocations) / received : 0;
}

// The competitor container as the comm builds it.
class Competitors : public CCompetitorContainer {
 public:
  // Gives the container the public one-argument constructor that Receive calls.
  explicit Competitors(CTICommObserver* owner) : CCompetitorContainer(owner) {}
};

void BM_CompetitorListReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = CompetitorList();
  Receive<Competitors>(state, *m, kCompetitors);
}
BENCHMARK(BM_CompetitorListReceive);

void BM_CompetitorListBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = CompetitorList();
  for (auto _ : state) ReadSetupListBare<qbx_competitor_t>(*m);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCompetitors);
}
BENCHMARK(BM_CompetitorListBufferReads);

void BM_ConfigurationListReceive(benchmark::State& state) {
  std::unique_ptr<CMessage> m = ConfigurationList();
  Receive<CTimingConfigurationContainer>(state, *m, kConfigurations);
}
BENCHMARK(BM_ConfigurationListReceive);

// Reads by hand what ConfigurationList writes, field by field, and stores nothing but the last
// values. A change to the layout there must be repeated here, or the reads fall out of step.
void BM_ConfigurationListBufferReads(benchmark::State& state) {
  std::unique_ptr<CMessage> m = ConfigurationList();
  qbx_timingconfiguration_t record;
  for (auto _ : state) {
    m->Rewind();
    uint32_t count = 0, u = 0, sum = 0;
    int64_t t = 0;
    m->ReadUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      m->ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record));
      // The last two words are the user-data zeros. They can be read as plain words only because
      // the list carries no user data.
      m->ReadUInt32(u).ReadInt64(t).ReadInt64(t).ReadUInt32(u).ReadUInt32(u);
      for (int set = 0; set < 2; ++set) {
        uint32_t ids = 0;
        m->ReadUInt32(ids);
        for (uint32_t k = 0; k < ids; ++k) {
          m->ReadUInt32(u);
          // The sum gives each id a use, and DoNotOptimize below keeps the sum, so the compiler
          // cannot drop the reads. It may wrap, which is harmless for an unsigned value.
          sum += u;
        }
      }
      benchmark::DoNotOptimize(&record);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kConfigurations);
}
BENCHMARK(BM_ConfigurationListBufferReads);

KESTRO_RATIO("BM_CompetitorListReceive", "BM_CompetitorListBufferReads");
KESTRO_RATIO("BM_ConfigurationListReceive", "BM_ConfigurationListBufferReads");

}  // namespace
