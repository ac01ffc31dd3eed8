// A 4 MB chart image from its message to an observer of the graphics-
// manager comm (the image read into its own block, handed on by reference,
// the message and the image freed), in images per second and allocations
// per image, beside the floor of the same run: one memcpy of the same 4 MB
// into a block allocated beforehand.
//
// Each message is made while the timer is paused (the comm takes it over
// and deletes it), so the measurement holds only what the comm does. With
// glibc's default settings the heap is trimmed after the message and the
// image are freed, so every image's block is fresh pages (faulted in by
// the copy): the ratio then shows the allocator's policy more than the
// comm. GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:
// glibc.malloc.mmap_threshold=33554432 keeps the memory and shows the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/ratio.h"
#include "managers/graphics/graphics_comm.h"

namespace {

constexpr uint32_t kImageSize = 4u << 20;

std::vector<uint8_t> ImageBytes() {
  std::vector<uint8_t> bytes(kImageSize);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

class CountingObserver : public CGMCommObserver {
 public:
  void OnChartImage(uint32_t, CGMChartImage& image) override {
    ++images;
    const uint8_t* p = image.GetImageData();
    if (p) checksum += p[0] + p[image.GetImageDataLength() - 1];
    bytes += image.GetImageDataLength();
  }
  uint64_t images = 0, bytes = 0, checksum = 0;
};

void BM_ChartImageToObserver(benchmark::State& state) {
  std::vector<uint8_t> bytes = ImageBytes();
  CMessage model(kGmChartImage, 0, 0, kGraphicsManagerVersion);
  CGMChartImage image(7, 2, 640, 480, 1700000000000000, bytes.data(), kImageSize);
  WriteObject(model, image);
  CGMComm comm(nullptr, nullptr, "bench", 16);
  CountingObserver observer;
  observer.Attach(&comm);
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CMessage* m = new CMessage(kGmChartImage, 0, 0, kGraphicsManagerVersion);
    m->CopyFrom(model);
    m->SetSource(kGraphicsManager, 0);
    m->SetRequestId(7);
    state.ResumeTiming();
    uint64_t before = AllocationCount();
    comm.OnMessage(m);
    allocations += AllocationCount() - before;
  }
  observer.Detach(&comm);
  uint64_t images = static_cast<uint64_t>(state.iterations());
  if (observer.images != images || observer.bytes != images * kImageSize) state.SkipWithError("images not seen");
  benchmark::DoNotOptimize(observer.checksum);
  state.counters["allocs_per_image"] = images ? static_cast<double>(allocations) / images : 0;
  state.SetItemsProcessed(static_cast<int64_t>(images));
  state.SetBytesProcessed(static_cast<int64_t>(images * kImageSize));
}
BENCHMARK(BM_ChartImageToObserver)->Unit(benchmark::kMicrosecond);

void BM_ChartImageMemcpy(benchmark::State& state) {
  std::vector<uint8_t> bytes = ImageBytes();
  std::unique_ptr<uint8_t[]> target(new uint8_t[kImageSize]);
  memset(target.get(), 0, kImageSize);
  for (auto _ : state) {
    memcpy(target.get(), bytes.data(), kImageSize);
    benchmark::DoNotOptimize(target.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_ChartImageMemcpy)->Unit(benchmark::kMicrosecond);

KESTRO_RATIO("BM_ChartImageToObserver", "BM_ChartImageMemcpy");

}  // namespace
