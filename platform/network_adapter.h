// The hardware address of the host's first network adapter (getifaddrs on
// this platform: the first interface with a six-byte link-layer address that
// is not a loopback and not all zeros). Any thread may call it.
#pragma once

#include <cstdint>

namespace platform {

// False when no adapter address can be had.
bool GetFirstAdapterAddress(uint8_t address[6]);

// Test hook: while set, the query fails.
void SetAdapterQueryFails(bool fail);

}  // namespace platform
