// The passing road end to end: the fake appliance (Python, streaming
// prepared frames as fast as the socket takes them) sends lists of 100
// passings over loopback to a logged-in client; the benchmark counts the
// passings that reach the application's passing callback, with the
// library's threads, framing, pump, client, comm, event data and handle in
// between. Beside it, in the same run, the floor: the same bytes drained
// from a bare socket by a plain recv loop, and for compressed lists that
// drain plus zlib's raw inflate of every body. Also: allocations per
// passing (caching off and on), resident memory per cached passing, the
// latency from the appliance's send to the callback for single passings at
// 1 kHz beside its two floors (the same stream to a bare socket; one thread
// waking another at that pace), and a flood
// to a slow application (the library holds the appliance back): its peak
// memory beside the bound, and its passing rate beside the bare drain and
// beside what the application's own work allows.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "foundation/monotonic_clock.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/passing.h"
#include "platform/net_address.h"
#include "platform/sockets.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/event_data_observer.h"
#include "sdk/handles/library.h"
#include "sdk/kestro_client_sdk.h"
#include "support/fake_appliance.h"
#include "support/process_memory.h"
#include "support/raw_deflate.h"

namespace {

using Millis = std::chrono::milliseconds;
constexpr uint32_t kPerList = 100;
constexpr uint64_t kLists = 2000;  // 200,000 passings a round
// The appliance numbers its connections from 1: the library's is the first.
constexpr int kLibraryConnection = 1;

struct Counters {
  uint64_t passings = 0;
  std::vector<int64_t> latencies;  // microseconds, when measuring latency
  int64_t work_us = 0;             // the application's own work per list
};

void QBX_CALL CountPassings(vkr_eventdata_t*, uint32_t kind, const qbx_passing_t* const* records, uint32_t count,
                            void* context) {
  Counters* c = static_cast<Counters*>(context);
  if (kind != 1) return;
  c->passings += count;
  if (c->work_us > 0) fake::BusyWork(c->work_us);
  if (!c->latencies.empty() || c->latencies.capacity()) {
    int64_t now = static_cast<int64_t>(GetMonotonicMicroseconds());
    for (uint32_t i = 0; i < count; ++i) c->latencies.push_back(now - records[i]->utctime);
  }
}

// One logged-in client with two event-data handles (caching off and on),
// shared by the benchmarks of this file.
class Road {
 public:
  static Road& Get() {
    static Road road;
    return road;
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  CKestroClientSDK* sdk = nullptr;
  CVKRClientObserver* client = nullptr;
  CVKREventDataObserver* live = nullptr;    // caching off
  CVKREventDataObserver* cached = nullptr;  // caching on
  uint32_t live_id = 0, cached_id = 0;      // their event-data ids
  Counters live_counters, cached_counters;
  std::unique_ptr<fake::FakeAppliance> appliance;
  std::string host;

  // Pumps until pred holds or the time is up.
  template <typename Pred>
  bool Pump(Pred pred, Millis timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      sdk->ProcessMessageQueue(true, 2000);
    }
    return true;
  }

  // A list of 100 passings for an event data, as the appliance sends it.
  std::vector<uint8_t> ListBody(uint32_t count, uint32_t first_id = 0) const {
    CMessage m(kDmPassings + 1, 0, 0, kDecoderManagerVersion);
    m.WriteUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
      CDMPassing p(1, first_id + i);
      qbx_passing_t& r = p.MutableRecord();
      r.loopid = 1 + i % 4;
      r.transponderid = 1000 + i % 20;
      r.utctime = 1767225600000000ll + i * 1000;
      r.flags = (1u << 24) | (4u << 16);
      r.hits = 10;
      WriteObject(m, p);
    }
    return std::vector<uint8_t>(m.GetData(), m.GetData() + m.GetLength());
  }
  fake::Frame ListFrame(uint32_t event_data_id, bool compress, uint32_t count = kPerList, uint32_t first_id = 0) const {
    fake::Frame f(kDmPassings + 1, ListBody(count, first_id));
    f.event_data_id = event_data_id;
    f.compress = compress;
    return f;
  }

  // A bare socket to the appliance, its greeting skipped: the floors'
  // drain; -1 when it cannot be had. The appliance's newest connection.
  int OpenDrain() {
    if (drain_ >= 0) return drain_;
    uint32_t address = 0;
    platform::ResolveIPv4(host.c_str(), &address);
    int fd = platform::CreateTcpSocket();
    if (fd < 0 || !platform::StartConnect(fd, address, kAppliancePort) ||
        !appliance->WaitConnections(2, Millis(5000))) {
      if (fd >= 0) platform::CloseSocket(fd);
      return -1;
    }
    std::vector<uint8_t> buffer(1 << 16);
    pollfd p = {fd, POLLIN, 0};
    while (platform::Poll(&p, 1, 200) == 1 && platform::Receive(fd, buffer.data(), buffer.size()) > 0) {
    }
    drain_ = fd;
    return fd;
  }

 private:
  int drain_ = -1;

  Road() {
    fake::FakeAppliance::Options o;
    o.host = host = fake::UniqueLoopbackHost();
    o.port = kAppliancePort;
    o.accounts = {{"road", "bench", 10, {}}};
    o.modules = {"appliance_manager", "decoder_manager"};
    appliance.reset(new fake::FakeAppliance(o));
    if (!appliance->ok()) {
      error_ = appliance->error();
      return;
    }
    sdk = AllocInstance("road-bench", nullptr);
    client = AllocClient(sdk, nullptr);
    if (!client->Connect(host.c_str(), "road", "bench", true) ||
        !Pump([&] { return client->GetState() == 5 && client->GetCurrentSystemSetup() != CVKRClient::kNoSystemSetup; },
              Millis(15000))) {
      error_ = "no streaming connection";
      return;
    }
    live = client->FindOrCreateEventData(INT64_MAX, INT64_MAX, &live_counters);
    cached = client->FindOrCreateEventData(1, INT64_MAX, &cached_counters);
    live->passing = &CountPassings;
    cached->passing = &CountPassings;
    live->Subscribe(true, VKR_EVENTDATA_PASSING, 0xFFFFFFFFu, 0);
    cached->Subscribe(true, VKR_EVENTDATA_PASSING, 0xFFFFFFFFu, 1);
    live_id = live->GetDecoderEventData()->GetEventDataId();
    cached_id = cached->GetDecoderEventData()->GetEventDataId();
    // Both subscriptions reach the appliance once the decoder manager has
    // confirmed the system setup.
    if (!Pump([&] { return appliance->Frames(fake::FrameFilter::Id(kDmPassings)).size() >= 2; }, Millis(15000))) {
      error_ = "the passing subscriptions did not go out";
      return;
    }
    ok_ = true;
  }

  bool ok_ = false;
  std::string error_;
};

long ResidentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  if (fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
  fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

void RoadToCallback(benchmark::State& state, bool compress) {
  Road& road = Road::Get();
  if (!road.ok()) {
    state.SkipWithError(road.error().c_str());
    return;
  }
  std::vector<fake::Frame> frames = {road.ListFrame(road.live_id, compress)};
  uint64_t allocations = 0, passings = 0;
  for (auto _ : state) {
    uint64_t target = road.live_counters.passings + kLists * kPerList;
    uint64_t before = AllocationCount();
    auto start = std::chrono::steady_clock::now();
    int stream = road.appliance->StartStream(frames, kLists, kLibraryConnection);
    if (stream < 0 || !road.Pump([&] { return road.live_counters.passings >= target; }, Millis(60000))) {
      state.SkipWithError("passings lost or late");
      return;
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    allocations += AllocationCount() - before;
    passings += kLists * kPerList;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    road.appliance->WaitStream(stream, Millis(5000));
  }
  state.SetItemsProcessed(static_cast<int64_t>(passings));
  state.counters["allocs_per_passing"] = passings ? static_cast<double>(allocations) / passings : 0;
}

// The floors' drain socket; -1 (the benchmark skipped, with the reason)
// without a road or a drain.
int DrainOrSkip(benchmark::State& state, Road& road) {
  if (!road.ok()) {
    state.SkipWithError(road.error().c_str());
    return -1;
  }
  int fd = road.OpenDrain();
  if (fd < 0) state.SkipWithError("no drain connection");
  return fd;
}

// The same stream drained by a plain socket: connect, skip the hello, recv;
// with work_us, the application's work on every list as its bytes arrive.
void DrainFloor(benchmark::State& state, bool compress, uint64_t lists = kLists, int64_t work_us = 0) {
  Road& road = Road::Get();
  int fd = DrainOrSkip(state, road);
  if (fd < 0) return;
  std::vector<fake::Frame> frames = {road.ListFrame(0, compress)};
  std::vector<uint8_t> body = road.ListBody(kPerList);
  std::vector<uint8_t> deflated;
  if (compress) deflated = test_zlib::RawDeflate(body, Z_DEFAULT_COMPRESSION);
  std::vector<uint8_t> buffer(1 << 16), out(body.size());
  uint64_t passings = 0;
  for (auto _ : state) {
    size_t frame_size = CRKBuffer::kHeaderSize + (compress ? 4 + deflated.size() : body.size());
    size_t want = frame_size * lists;
    auto start = std::chrono::steady_clock::now();
    // The newest connection: the drain.
    int stream = road.appliance->StartStream(frames, lists, 0, Millis(120000));
    size_t got = 0, worked = 0;
    while (got < want) {
      pollfd q = {fd, POLLIN, 0};
      if (platform::Poll(&q, 1, 5000) != 1) break;
      long n = platform::Receive(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      for (; work_us > 0 && worked < got / frame_size; ++worked) fake::BusyWork(work_us);
    }
    if (compress) {
      for (uint64_t i = 0; i < lists; ++i) {
        z_stream zs{};
        inflateInit2(&zs, -15);
        zs.next_in = deflated.data();
        zs.avail_in = static_cast<uInt>(deflated.size());
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
      }
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    road.appliance->WaitStream(stream, Millis(5000));
    if (got < want) {
      state.SkipWithError("drain cut short");
      break;
    }
    passings += lists * kPerList;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(passings));
}

void BM_PassingRoad(benchmark::State& state) { RoadToCallback(state, false); }
void BM_PassingRoadCompressed(benchmark::State& state) { RoadToCallback(state, true); }
void BM_PassingRoadDrainFloor(benchmark::State& state) { DrainFloor(state, false); }
void BM_PassingRoadDrainInflateFloor(benchmark::State& state) { DrainFloor(state, true); }

constexpr uint64_t kFloodLists = 20000;
constexpr int64_t kWorkUs = 100;

void BM_PassingRoadSlowApplicationFloor(benchmark::State& state) { DrainFloor(state, false, kFloodLists, kWorkUs); }

// A flood of 2,000,000 passings in lists of 100 (121 MB on the wire) to an
// application that spends 100 us on each list: the network is far faster,
// so the library's queue reaches its high-water mark and the library stops
// reading until the application has caught up. Peak memory (the process's,
// and the queue's own count) beside the bound; the rate beside its floor:
// the same bytes drained from a bare socket by the same application, doing
// the same work per list as they arrive (about the application's own limit,
// 100 passings per 100 us).
void BM_PassingRoadSlowApplication(benchmark::State& state) {
  Road& road = Road::Get();
  if (!road.ok()) {
    state.SkipWithError(road.error().c_str());
    return;
  }
  std::vector<fake::Frame> frames = {road.ListFrame(road.live_id, false)};
  long peak = 0, growth = 0;
  uint64_t passings = 0;
  for (auto _ : state) {
    long before = ResidentBytes();
    fake::ResetPeakResident();
    road.live_counters.work_us = kWorkUs;
    uint64_t target = road.live_counters.passings + kFloodLists * kPerList;
    auto start = std::chrono::steady_clock::now();
    int stream = road.appliance->StartStream(frames, kFloodLists, kLibraryConnection, Millis(120000));
    bool done = stream >= 0 && road.Pump([&] { return road.live_counters.passings >= target; }, Millis(120000));
    auto elapsed = std::chrono::steady_clock::now() - start;
    road.live_counters.work_us = 0;
    if (!done) {
      state.SkipWithError("passings lost or late");
      return;
    }
    road.appliance->WaitStream(stream, Millis(5000));
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    passings += kFloodLists * kPerList;
    peak = std::max(peak, fake::PeakResidentBytes());
    growth = std::max(growth, fake::PeakResidentBytes() - before);
  }
  state.SetItemsProcessed(static_cast<int64_t>(passings));
  const double kMB = 1024.0 * 1024.0;
  state.counters["peak_rss_MB"] = peak / kMB;
  state.counters["rss_growth_MB"] = growth / kMB;
  state.counters["bound_MB"] = 64;
  state.counters["queue_peak_MB"] = road.sdk->GetPeakAllocatedBytes() / kMB;
  state.counters["queue_high_MB"] = CKestroClientSDK::kQueueHighWaterBytes / kMB;
}

// Resident memory per cached passing: 200,000 passings kept by the caching
// handle.
void BM_PassingRoadCachedMemory(benchmark::State& state) {
  Road& road = Road::Get();
  if (!road.ok()) {
    state.SkipWithError(road.error().c_str());
    return;
  }
  std::vector<fake::Frame> frames;
  // Distinct ids over the frames the stream cycles through.
  for (uint32_t k = 0; k < 100; ++k) frames.push_back(road.ListFrame(road.cached_id, false, kPerList, k * kPerList));
  for (auto _ : state) {
    long before = ResidentBytes();
    uint32_t count_before = road.cached->GetDecoderEventData()->GetPassingCount();
    uint64_t target = road.cached_counters.passings + kLists * kPerList;
    uint64_t allocations_before = AllocationCount();
    auto start = std::chrono::steady_clock::now();
    uint64_t before_start = AllocationCount();
    int stream = road.appliance->StartStream(frames, kLists, kLibraryConnection);
    // What describing the hundred frames to the appliance took is the
    // benchmark's own, not the library's (which is barely at work yet).
    allocations_before += AllocationCount() - before_start;
    if (stream < 0 || !road.Pump([&] { return road.cached_counters.passings >= target; }, Millis(60000))) {
      state.SkipWithError("passings lost or late");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    uint64_t allocations = AllocationCount() - allocations_before;
    road.appliance->WaitStream(stream, Millis(5000));
    uint32_t cached = road.cached->GetDecoderEventData()->GetPassingCount() - count_before;
    long grown = ResidentBytes() - before;
    state.counters["cached_passings"] = cached;
    // At most one per cached passing (the passing itself) and one per list.
    state.counters["allocs_per_cached_passing"] = cached ? static_cast<double>(allocations) / cached : 0;
    state.counters["allocs_per_list_beyond_passings"] =
        cached ? (static_cast<double>(allocations) - cached) / static_cast<double>(kLists) : 0;
    state.counters["bytes_per_cached_passing"] = cached ? static_cast<double>(grown) / cached : 0;
  }
}

// Single passings at 1 kHz: send (stamped by the appliance on the monotonic
// clock) to callback.
void BM_PassingRoadLatency(benchmark::State& state) {
  Road& road = Road::Get();
  if (!road.ok()) {
    state.SkipWithError(road.error().c_str());
    return;
  }
  const uint64_t kCount = 2000;
  // utctime of the first passing: header, count, system-setup id, key.
  const size_t kStampAt = CRKBuffer::kHeaderSize + 12;
  std::vector<fake::Frame> frames = {road.ListFrame(road.live_id, false, 1)};
  for (auto _ : state) {
    road.live_counters.latencies.clear();
    road.live_counters.latencies.reserve(kCount);
    uint64_t target = road.live_counters.passings + kCount;
    auto start = std::chrono::steady_clock::now();
    int stream = road.appliance->StartPacedStream(frames, kCount, 1000, kStampAt, kLibraryConnection);
    if (stream < 0 || !road.Pump([&] { return road.live_counters.passings >= target; }, Millis(30000))) {
      state.SkipWithError("passings lost or late");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    road.appliance->WaitStream(stream, Millis(5000));
    std::vector<int64_t> l = road.live_counters.latencies;
    road.live_counters.latencies = std::vector<int64_t>();
    std::sort(l.begin(), l.end());
    if (l.empty()) continue;
    state.counters["p50_us"] = static_cast<double>(l[l.size() / 2]);
    state.counters["p99_us"] = static_cast<double>(l[l.size() * 99 / 100]);
    state.counters["max_us"] = static_cast<double>(l.back());
  }
}

// The floor of the latency: the same paced stream read from a bare socket,
// send to the return of the read that completes each frame (the appliance's
// own send path and loopback, without the library).
void BM_PassingRoadLatencyFloor(benchmark::State& state) {
  Road& road = Road::Get();
  int fd = DrainOrSkip(state, road);
  if (fd < 0) return;
  const uint64_t kCount = 2000;
  const size_t kStampAt = CRKBuffer::kHeaderSize + 12;
  std::vector<fake::Frame> frames = {road.ListFrame(0, false, 1)};
  const size_t frame_size = CRKBuffer::kHeaderSize + road.ListBody(1).size();
  std::vector<uint8_t> pending, buffer(1 << 16);
  for (auto _ : state) {
    std::vector<int64_t> l;
    l.reserve(kCount);
    pending.clear();
    auto start = std::chrono::steady_clock::now();
    int stream = road.appliance->StartPacedStream(frames, kCount, 1000, kStampAt, 0);
    while (l.size() < kCount) {
      pollfd q = {fd, POLLIN, 0};
      if (platform::Poll(&q, 1, 5000) != 1) break;
      long n = platform::Receive(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      int64_t now = static_cast<int64_t>(GetMonotonicMicroseconds());
      pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
      size_t at = 0;
      for (; pending.size() - at >= frame_size; at += frame_size) {
        int64_t stamp;
        memcpy(&stamp, pending.data() + at + kStampAt, sizeof(stamp));
        l.push_back(now - stamp);
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    road.appliance->WaitStream(stream, Millis(5000));
    if (l.size() < kCount) {
      state.SkipWithError("paced stream cut short");
      return;
    }
    std::sort(l.begin(), l.end());
    state.counters["p50_us"] = static_cast<double>(l[l.size() / 2]);
    state.counters["p99_us"] = static_cast<double>(l[l.size() * 99 / 100]);
    state.counters["max_us"] = static_cast<double>(l.back());
  }
}

// The other floor of the latency: one thread waking another that waits on a
// condition variable, at the same pace: the crossing every message makes
// from the stream-service thread to the application's, on this machine.
void BM_PassingRoadLatencyCrossingFloor(benchmark::State& state) {
  const int kCount = 2000;
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable woken;
    int64_t stamp = 0;
    int posts = 0;  // a post the waiter was too late for counts all the same
    std::vector<int64_t> l;
    l.reserve(kCount);
    auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] {
      for (int seen = 0; seen < kCount;) {
        std::unique_lock<std::mutex> lock(mutex);
        woken.wait(lock, [&] { return posts > seen; });
        seen = posts;
        l.push_back(static_cast<int64_t>(GetMonotonicMicroseconds()) - stamp);
      }
    });
    for (int i = 0; i < kCount; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * (i + 1)));
      {
        std::lock_guard<std::mutex> lock(mutex);
        stamp = static_cast<int64_t>(GetMonotonicMicroseconds());
        ++posts;
      }
      woken.notify_one();
    }
    waiter.join();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::sort(l.begin(), l.end());
    state.counters["p50_us"] = static_cast<double>(l[l.size() / 2]);
    state.counters["p99_us"] = static_cast<double>(l[l.size() * 99 / 100]);
    state.counters["max_us"] = static_cast<double>(l.back());
  }
}

BENCHMARK(BM_PassingRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassingRoadDrainFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassingRoadCompressed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassingRoadDrainInflateFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassingRoadSlowApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PassingRoadSlowApplicationFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PassingRoadCachedMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PassingRoadLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PassingRoadLatencyFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PassingRoadLatencyCrossingFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
KESTRO_RATIO("BM_PassingRoad/iterations:3/manual_time", "BM_PassingRoadDrainFloor/iterations:3/manual_time");
KESTRO_RATIO("BM_PassingRoadCompressed/iterations:3/manual_time",
             "BM_PassingRoadDrainInflateFloor/iterations:3/manual_time");
KESTRO_RATIO("BM_PassingRoadSlowApplication/iterations:1/manual_time",
             "BM_PassingRoadSlowApplicationFloor/iterations:1/manual_time");

}  // namespace
