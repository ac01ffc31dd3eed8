// CHWLMessageQueue Post/Get: an uncontended pair on one thread, and one
// consumer draining three posting threads; the floor is a bare mutex-guarded
// deque doing the same in the same run.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ratio.h"
#include "transport/message_queue.h"

namespace {

void BM_QueuePair(benchmark::State& state) {
  CHWLMessageQueue queue;
  queue.Init();
  CMessage* m = new CMessage(1, 0, 0, 0);
  for (auto _ : state) {
    queue.Post(m);
    m = queue.Get(false, 0);
    benchmark::DoNotOptimize(m);
  }
  delete m;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuePair);

void BM_QueuePairFloor(benchmark::State& state) {
  std::mutex mutex;
  std::deque<CMessage*> deque;
  CMessage* m = new CMessage(1, 0, 0, 0);
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      deque.push_back(m);
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      m = deque.front();
      deque.pop_front();
    }
    benchmark::DoNotOptimize(m);
  }
  delete m;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueuePairFloor);
KESTRO_RATIO("BM_QueuePair", "BM_QueuePairFloor");

// Posters post preallocated messages; the consumer takes them all.
void BM_QueueThreePosters(benchmark::State& state) {
  const int kPosters = 3, kEach = 20000;
  std::vector<CMessage*> pool;
  for (int i = 0; i < kPosters * kEach; ++i) pool.push_back(new CMessage(1, 0, 0, 0));
  for (auto _ : state) {
    CHWLMessageQueue queue;
    queue.Init();
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t)
      posters.emplace_back([&queue, &pool, t] {
        for (int i = 0; i < kEach; ++i) queue.Post(pool[static_cast<size_t>(t * kEach + i)]);
      });
    for (int i = 0; i < kPosters * kEach; ++i) benchmark::DoNotOptimize(queue.Get(true, CHWLMessageQueue::kNoDeadline));
    for (auto& p : posters) p.join();
  }
  for (CMessage* m : pool) delete m;
  state.SetItemsProcessed(state.iterations() * kPosters * kEach);
}
BENCHMARK(BM_QueueThreePosters)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
