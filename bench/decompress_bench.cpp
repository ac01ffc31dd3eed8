// CRKBuffer::Decompress beside zlib's own raw inflate of the same data into a
// ready output block, in the same run (aim: within 10% of bare zlib).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "foundation/buffer.h"
#include "support/raw_deflate.h"

namespace {

// Passing-like records: compressible, but not trivially.
std::vector<uint8_t> Body(size_t size) {
  // Starts as zeros. The loop fills whole 16-byte records only, so a size that is no multiple of
  // 16 would end in zeros; 65536 gives 4096 full records.
  std::vector<uint8_t> body(size);
  uint32_t x = 12345;
  for (size_t i = 0; i + 16 <= size; i += 16) {
    // Wraps modulo 2^32 from a fixed seed, so both benchmarks get the same bytes. The first step
    // gives 3554416254: its top byte is 211, hence transponder 1211, and its bits 16 and 17 give
    // loop 0.
    x = x * 1103515245u + 12345u;
    uint64_t time = 1700000000000000ull + i * 37;
    uint32_t transponder = 1000 + (x >> 24);
    uint32_t loop = (x >> 16) & 3;
    memcpy(&body[i], &time, 8);
    memcpy(&body[i + 8], &transponder, 4);
    memcpy(&body[i + 12], &loop, 4);
  }
  return body;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& body) { return test_zlib::RawDeflate(body); }

void BM_Decompress(benchmark::State& state) {
  std::vector<uint8_t> body = Body(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> deflated = Deflate(body);
  CRKBuffer b(0);
  for (auto _ : state) {
    state.PauseTiming();
    // Decompress works on the buffer itself, so each round lays out its input anew while the timer
    // is paused: four bytes of inflated size, then the deflate stream.
    uint8_t* p = b.Allocate(static_cast<uint32_t>(deflated.size() + 4), true);
    uint32_t n = static_cast<uint32_t>(body.size());
    memcpy(p, &n, 4);
    memcpy(p + 4, deflated.data(), deflated.size());
    b.SetCompressed(true);
    state.ResumeTiming();
    if (!b.Decompress()) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(b.GetData());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_Decompress)->Arg(65536)->Arg(1 << 20);

void BM_ZlibInflateFloor(benchmark::State& state) {
  std::vector<uint8_t> body = Body(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> deflated = Deflate(body);
  std::vector<uint8_t> out(body.size());
  for (auto _ : state) {
    z_stream zs{};
    // Negative window bits select raw deflate, without zlib's header and checksum, with a 32 KB
    // window. Setting up and ending the stream are part of the measured time.
    inflateInit2(&zs, -15);
    zs.next_in = deflated.data();
    zs.avail_in = static_cast<uInt>(deflated.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // The output block has exactly the inflated size, so one call can finish the stream.
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_ZlibInflateFloor)->Arg(65536)->Arg(1 << 20);
// The argument is part of a benchmark's name: 1 << 20 appears as 1048576.
KESTRO_RATIO("BM_Decompress/65536", "BM_ZlibInflateFloor/65536");
KESTRO_RATIO("BM_Decompress/1048576", "BM_ZlibInflateFloor/1048576");

}  // namespace
