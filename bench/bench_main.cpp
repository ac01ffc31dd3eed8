// Benchmark driver: Google Benchmark's console output, then one line per
// registered pair giving the ratio of a measurement to its floor measured in
// the same run (these machines are shared; a lone absolute time means little).
#include "bench/ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Pair {
  std::string name, floor;
};

std::vector<Pair>& Pairs() {
  static std::vector<Pair> pairs;
  return pairs;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0) continue;
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (Pairs().empty()) return;
    printf("\nRatios (time of the measurement / time of its floor, same run; 1.00 = as fast as the floor)\n");
    for (const Pair& p : Pairs()) {
      auto a = times_.find(p.name), b = times_.find(p.floor);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      printf("  %-48s / %-40s = %6.3f\n", p.name.c_str(), p.floor.c_str(), a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int RegisterRatio(const char* name, const char* floor) {
  Pairs().push_back({name, floor});
  return 0;
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
