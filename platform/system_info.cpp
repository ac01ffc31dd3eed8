/*
 * Reads processor times and memory use from /proc and the system's name from uname, afresh on each
 * call and without shared state.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

bool GetSystemTimes(uint64_t* idle, uint64_t* kernel, uint64_t* user) {
  FILE* f = fopen("/proc/stat", "re");
  if (!f) return false;
  unsigned long long u = 0, n = 0, s = 0, i = 0, w = 0, irq = 0, sirq = 0, steal = 0;
  int got = fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &u, &n, &s, &i, &w, &irq, &sirq, &steal);
  fclose(f);
  // The first four counters are required; later ones that are absent stay 0 and add nothing.
  if (got < 4) return false;
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0) hz = 100;
  // At 100 ticks per second one tick is 100000 units.
  const uint64_t unit = 10000000ull / static_cast<uint64_t>(hz);  // 100 ns per tick
  uint64_t idle_ticks = i + w;
  uint64_t system_ticks = s + irq + sirq + steal;
  *idle = idle_ticks * unit;
  *kernel = (system_ticks + idle_ticks) * unit;
  *user = (u + n) * unit;
  return true;
}

uint32_t GetMemoryLoad() {
  FILE* f = fopen("/proc/meminfo", "re");
  if (!f) return 0;
  char line[256];
  unsigned long long total = 0, available = 0;
  while (fgets(line, sizeof(line), f)) {
    // A line that does not match leaves the value untouched, so both can be tried on every line.
    sscanf(line, "MemTotal: %llu kB", &total);
    sscanf(line, "MemAvailable: %llu kB", &available);
  }
  fclose(f);
  if (total == 0 || available > total) return 0;
  // With 8000 kB in total and 2000 available this gives 75.
  return static_cast<uint32_t>((total - available) * 100 / total);
}

bool GetOsName(char* buf, size_t size) {
  if (!buf || size == 0) return false;
  struct utsname u;
  if (uname(&u) != 0) {
    buf[0] = 0;
    return false;
  }
  int n = snprintf(buf, size, "%s %s %s", u.sysname, u.release, u.machine);
  if (n < 0) buf[0] = 0;
  return n > 0;
}

}  // namespace platform
