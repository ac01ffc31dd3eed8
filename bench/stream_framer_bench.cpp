// Frames per second through the stream framer (cutting, allocating and, for
// compressed bodies, inflating each message), beside the floor of the same
// bytes in the same run: a bare drain (copying them out of 4 KiB reads, as
// the socket reads them), plus zlib's raw inflate of each body for the
// compressed case.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "support/raw_deflate.h"
#include "transport/stream_framer.h"

namespace {

// Typed size_t so that std::min can take it together with the bytes left in the stream without a
// cast.
const size_t kReadSize = 4096;

// Receives the framer's finished messages and counts them, so RunFramer can check that a pass lost
// none.
class CountingFramer : public CPFUStreamFramer {
 public:
  uint64_t frames = 0;

 protected:
  // The message belongs to this override once it is handed over: without the delete, each frame of
  // each pass would leak.
  void Dispatch(CMessage* message) override {
    ++frames;
    delete message;
  }
};

// The generator starts from a fixed seed, so a given size yields the same bytes in each run. Each
// 16 bytes are eight of a rising counter, then eight small values from 0 to 3: indexes 16 to 23
// hold 16 to 23, and 24 to 31 hold the generator's top bits masked to two.
std::vector<uint8_t> Body(size_t size) {
  std::vector<uint8_t> body(size);
  uint32_t x = 7;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    body[i] = static_cast<uint8_t>((i % 16 < 8) ? i : (x >> 24) & 3);  // passing-like
  }
  return body;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& body) { return test_zlib::CompressedBody(body); }

// A stream of about 4 MB of frames of one body size.
struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> body;      // the plain body
  std::vector<uint8_t> deflated;  // the body as sent, when compressed
  size_t frames = 0;
};

// Builds one message and repeats its raw bytes, so all frames of the stream are identical. A body
// larger than 4 MB still gives one frame.
Stream MakeStream(size_t body_size, bool compressed) {
  Stream s;
  s.body = Body(body_size);
  if (compressed) s.deflated = Deflate(s.body);
  const std::vector<uint8_t>& wire = compressed ? s.deflated : s.body;
  CMessage m(0x30032, 3, 0, 0x01000042);
  m.WriteBytes(wire.data(), wire.size());
  // The bytes written are already deflated at this point; the flag only has to say so, or the
  // framer would pass them on as a plain body.
  m.SetCompressed(compressed);
  size_t frame = m.GetTotalLength();
  s.frames = std::max<size_t>(1, (4u << 20) / frame);
  for (size_t i = 0; i < s.frames; ++i) s.bytes.insert(s.bytes.end(), m.GetRawBuffer(), m.GetRawBuffer() + frame);
  return s;
}

void RunFramer(benchmark::State& state, bool compressed) {
  Stream s = MakeStream(static_cast<size_t>(state.range(0)), compressed);
  for (auto _ : state) {
    // A new framer for each pass starts with a zero count and no partial frame from the pass
    // before.
    CountingFramer f;
    // Reads ignore frame borders: a 65536-byte body spans at least 16 of them, while a single read
    // holds many 100-byte frames. The last read may be shorter.
    for (size_t at = 0; at < s.bytes.size(); at += kReadSize)
      f.OnData(s.bytes.data() + at, std::min(kReadSize, s.bytes.size() - at));
    if (f.frames != s.frames) state.SkipWithError("frames lost");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.frames));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
}

void RunFloor(benchmark::State& state, bool compressed) {
  Stream s = MakeStream(static_cast<size_t>(state.range(0)), compressed);
  // The output has room for the whole plain body and 16 bytes more, so one inflate call with
  // Z_FINISH can reach the end of the stream.
  std::vector<uint8_t> read(kReadSize), out(s.body.size() + 16);
  for (auto _ : state) {
    for (size_t at = 0; at < s.bytes.size(); at += kReadSize) {
      size_t n = std::min(kReadSize, s.bytes.size() - at);
      memcpy(read.data(), s.bytes.data() + at, n);
      benchmark::DoNotOptimize(read.data());
    }
    if (compressed) {
      // The frames are identical, so inflating the one body s.frames times does the work of the
      // whole stream.
      for (size_t i = 0; i < s.frames; ++i) {
        z_stream zs{};
        inflateInit2(&zs, -15);
        // Skips the four-byte plain length that precedes the raw deflate data.
        zs.next_in = s.deflated.data() + 4;
        zs.avail_in = static_cast<uInt>(s.deflated.size() - 4);
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.frames));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
}

void BM_Framer(benchmark::State& state) { RunFramer(state, false); }
void BM_FramerCompressed(benchmark::State& state) { RunFramer(state, true); }
void BM_DrainFloor(benchmark::State& state) { RunFloor(state, false); }
void BM_DrainInflateFloor(benchmark::State& state) { RunFloor(state, true); }

BENCHMARK(BM_Framer)->Arg(100)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainFloor)->Arg(100)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramerCompressed)->Arg(100)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainInflateFloor)->Arg(100)->Arg(65536)->Unit(benchmark::kMillisecond);
// The ratios find their benchmarks by registered name, with the argument after the slash, so a
// changed Arg above needs the same change here.
KESTRO_RATIO("BM_Framer/100", "BM_DrainFloor/100");
KESTRO_RATIO("BM_Framer/65536", "BM_DrainFloor/65536");
KESTRO_RATIO("BM_FramerCompressed/100", "BM_DrainInflateFloor/100");
KESTRO_RATIO("BM_FramerCompressed/65536", "BM_DrainInflateFloor/65536");

}  // namespace
