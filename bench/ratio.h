// Declares that the benchmark run `name` is to be reported as a ratio to the
// run `floor` (full run names as Google Benchmark prints them).
#pragma once

int RegisterRatio(const char* name, const char* floor);

#define KESTRO_BENCH_CONCAT2(a, b) a##b
#define KESTRO_BENCH_CONCAT(a, b) KESTRO_BENCH_CONCAT2(a, b)
#define KESTRO_RATIO(name, floor) static int KESTRO_BENCH_CONCAT(kestro_ratio_, __LINE__) = RegisterRatio(name, floor)
