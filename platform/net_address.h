// IPv4 address texts and host-name lookup (getaddrinfo, AF_INET only).
// Thread-safe: no static buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Dotted decimal text of an address in network byte order; false when it
// does not fit (buf then holds an empty text).
bool FormatIPv4(uint32_t address_network_order, char* buf, size_t size);

// First IPv4 address of a host name or dotted text, in network byte order.
// False when the name does not resolve; a name never resolves to 0.0.0.0.
bool ResolveIPv4(const char* host, uint32_t* address_network_order);

}  // namespace platform
