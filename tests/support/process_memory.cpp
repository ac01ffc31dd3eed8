/*
 * Reads and resets this process's peak resident memory through /proc/self, and spins on the steady
 * clock to use up a given time.
 */
#include "support/process_memory.h"

#include <chrono>
#include <cstdio>

namespace fake {

long PeakResidentBytes() {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (fgets(line, sizeof(line), f))
    if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  fclose(f);
  // A line "VmHWM: 2048 kB" gives 2097152; without such a line kb stays 0.
  return kb * 1024;
}

void ResetPeakResident() {
  FILE* f = fopen("/proc/self/clear_refs", "w");
  if (!f) return;
  fputs("5", f);
  fclose(f);
}

void BusyWork(int64_t microseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

}  // namespace fake
