// Counts the allocations of the bench binary: its global operator new is
// replaced by one that bumps a relaxed counter (every benchmark pays it
// alike), so a benchmark reads the count before and after its work. The
// library's own allocations go through it too.
#pragma once

#include <cstdint>

uint64_t AllocationCount();
