// The parameter set's forms for a 30-key set (the size of a large object's
// parameter form), in objects per second, beside floors measured in the same
// run: a bare yajl generate and parse of the same text, and a memcpy of the
// same bytes for the binary form.
#include <benchmark/benchmark.h>
#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "foundation/buffer.h"
#include "foundation/parameters.h"

namespace {

// Gives field00 to field29, ten of each kind of value, all set as text. For example, field03 is
// 1023757, field04 is 1700000000000004 and field05 a name whose quotes JSON has to escape.
CParameters Sample() {
  CParameters p;
  char key[32], value[64];
  for (int i = 0; i < 30; ++i) {
    snprintf(key, sizeof(key), "field%02d", i);
    switch (i % 3) {
      case 0: snprintf(value, sizeof(value), "%d", 1000000 + i * 7919); break;
      case 1: snprintf(value, sizeof(value), "%lld", 1700000000000000ll + i); break;
      default: snprintf(value, sizeof(value), "Name of object %d \"quoted\"", i); break;
    }
    p.SetString(key, value);
  }
  return p;
}

// The sample with an accented letter in every text value: of code page
// 1252, or in UTF-8.
CParameters AccentedSample(bool utf8) {
  CParameters p = Sample();
  // A copy, since SetString changes the set while the loop walks its values. The accent goes on
  // the digit texts too.
  const CParameters::TextValues plain = p.GetTextValues();
  for (const auto& e : plain) p.SetString(e.first.c_str(), e.second + (utf8 ? " caf\xC3\xA9" : " caf\xE9"));
  return p;
}

// The set's texts as UTF-8 (range 0), in the ANSI code page, which is
// UTF-8 here (1: ASCII texts, 3: accented texts, checked and kept), or in
// code page 1252 (2: accented texts, converted).
CParameters BenchSample(int64_t range) { return range >= 2 ? AccentedSample(range == 3) : Sample(); }
// Has to stay in step with BenchSample: range 2 holds the single byte E9, which is an accented
// letter in code page 1252 but not valid UTF-8 on its own, while range 3 holds the two-byte UTF-8
// form and goes with page 0.
uint32_t BenchPage(int64_t range) { return range == 0 ? CParameters::kUtf8Texts : range == 2 ? 1252 : 0; }

void BM_ParametersToJson(benchmark::State& state) {
  CParameters p = BenchSample(state.range(0));
  uint32_t page = BenchPage(state.range(0));
  std::string text;
  for (auto _ : state) {
    text.clear();
    if (!p.ToJson(text, page)) state.SkipWithError("ToJson failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParametersToJson)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// Makes a new generator each round and walks the plain sample's texts, so its allocation and
// release are in the measured time.
void BM_YajlGenerateFloor(benchmark::State& state) {
  CParameters p = Sample();
  std::string text;
  for (auto _ : state) {
    yajl_gen g = yajl_gen_alloc(nullptr);
    yajl_gen_map_open(g);
    for (const auto& e : p.GetTextValues()) {
      yajl_gen_string(g, reinterpret_cast<const unsigned char*>(e.first.data()), e.first.size());
      yajl_gen_string(g, reinterpret_cast<const unsigned char*>(e.second.data()), e.second.size());
    }
    yajl_gen_map_close(g);
    const unsigned char* out;
    size_t n;
    yajl_gen_get_buf(g, &out, &n);
    // The bytes belong to the generator, so they have to be copied before yajl_gen_free.
    text.assign(reinterpret_cast<const char*>(out), n);
    yajl_gen_free(g);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_YajlGenerateFloor);

void BM_ParametersFromJson(benchmark::State& state) {
  std::string text;
  uint32_t page = BenchPage(state.range(0));
  // The input is written once, before the timing, and with the same page that FromJson is given;
  // another page would have the accented texts read in the wrong encoding.
  BenchSample(state.range(0)).ToJson(text, page);
  // One set takes every round's result, so from the second round on the parse meets a set that is
  // already filled.
  CParameters p;
  for (auto _ : state) {
    if (!p.FromJson(text.data(), text.size(), page)) state.SkipWithError("FromJson failed");
    benchmark::DoNotOptimize(&p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParametersFromJson)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// yajl goes on parsing while a callback returns nonzero; zero would cancel the parse and fail the
// benchmark.
int Ignore(void*) { return 1; }
int IgnoreText(void*, const unsigned char*, size_t) { return 1; }

void BM_YajlParseFloor(benchmark::State& state) {
  std::string text;
  Sample().ToJson(text);
  // Callbacks that look at nothing: the parse alone.
  yajl_callbacks callbacks = {};
  // Callbacks left null, such as the end of the map, are skipped by yajl.
  callbacks.yajl_start_map = &Ignore;
  callbacks.yajl_map_key = &IgnoreText;
  callbacks.yajl_string = &IgnoreText;
  for (auto _ : state) {
    yajl_handle h = yajl_alloc(&callbacks, nullptr, nullptr);
    yajl_config(h, yajl_allow_comments, 1);
    // yajl_parse also returns ok for text that stops halfway; only yajl_complete_parse tells that
    // the document was whole. It is called only when the first call succeeded.
    if (yajl_parse(h, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != yajl_status_ok ||
        yajl_complete_parse(h) != yajl_status_ok)
      state.SkipWithError("parse failed");
    yajl_free(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_YajlParseFloor);

void BM_ParametersBinaryWrite(benchmark::State& state) {
  CParameters p = Sample();
  CRKBuffer buffer(4096);
  for (auto _ : state) {
    // Inside the timed loop, so the cost of readying the buffer counts towards the write.
    buffer.Allocate(4096, false);
    p.SerializeBinary(buffer, false);
    benchmark::DoNotOptimize(buffer.GetData());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParametersBinaryWrite);

void BM_ParametersBinaryRead(benchmark::State& state) {
  CParameters p = Sample();
  CRKBuffer buffer(4096);
  // The flag gives the direction: false writes the set into the buffer, true fills the set from
  // it.
  p.SerializeBinary(buffer, false);
  CParameters q;
  for (auto _ : state) {
    // The form is written once, so each read has to start again from its first byte.
    buffer.Rewind();
    q.SerializeBinary(buffer, true);
    benchmark::DoNotOptimize(&q);
  }
  // Compares the result of the last round only, after the timing, so the check costs the
  // measurement nothing.
  if (!q.Equals(p)) state.SkipWithError("read back differs");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParametersBinaryRead);

void BM_BinaryFormMemcpyFloor(benchmark::State& state) {
  CParameters p = Sample();
  CRKBuffer buffer(4096);
  p.SerializeBinary(buffer, false);
  // Sized by the form's actual length, not the 4096 bytes asked for, so that the copy moves just
  // the bytes the set takes.
  std::vector<uint8_t> out(buffer.GetLength());
  for (auto _ : state) {
    memcpy(out.data(), buffer.GetData(), out.size());
    benchmark::DoNotOptimize(out.data());
    // Counts as a read of all memory, which keeps the compiler from dropping the repeated copies.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BinaryFormMemcpyFloor);

// The floors use the plain sample throughout, so the ratio for range 2 also holds the longer
// accented texts. Range 3 is measured but has no pair, so only its own time is printed.
KESTRO_RATIO("BM_ParametersToJson/0", "BM_YajlGenerateFloor");
KESTRO_RATIO("BM_ParametersToJson/1", "BM_YajlGenerateFloor");
KESTRO_RATIO("BM_ParametersToJson/2", "BM_YajlGenerateFloor");
KESTRO_RATIO("BM_ParametersFromJson/0", "BM_YajlParseFloor");
KESTRO_RATIO("BM_ParametersFromJson/1", "BM_YajlParseFloor");
KESTRO_RATIO("BM_ParametersFromJson/2", "BM_YajlParseFloor");
KESTRO_RATIO("BM_ParametersBinaryWrite", "BM_BinaryFormMemcpyFloor");
KESTRO_RATIO("BM_ParametersBinaryRead", "BM_BinaryFormMemcpyFloor");

}  // namespace
