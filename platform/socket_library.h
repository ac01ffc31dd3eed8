// Start and stop of the host's socket library. The original platform needed
// an explicit start granting a version; POSIX sockets need none, so the start
// grants what was asked. Tests can make the start fail or grant another
// version to drive the loader's refusal paths.
// Called at library load and unload, and by the package's adapter lookup.
#pragma once

#include <cstdint>

namespace platform {

// Version words are major in the low byte, minor in the high byte (1.1 = 0x0101).
// Returns false when the library could not be started; granted is set on success.
bool StartSocketLibrary(uint16_t requested, uint16_t* granted);
void StopSocketLibrary();

// Test hook: the next starts fail (fail true) or grant the given version
// (nonzero); both zero restores normal behaviour.
void SetSocketLibraryBehaviour(bool fail, uint16_t grant);

}  // namespace platform
