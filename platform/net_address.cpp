/*
 * Converts between IPv4 addresses in network byte order and text, using inet_ntop and getaddrinfo.
 * Both functions keep their working data local and report failure by returning false.
 */
#include "platform/net_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace platform {

bool FormatIPv4(uint32_t address_network_order, char* buf, size_t size) {
  if (!buf || size == 0) return false;
  char text[INET_ADDRSTRLEN];
  in_addr a;
  a.s_addr = address_network_order;
  if (!inet_ntop(AF_INET, &a, text, sizeof(text)) || strlen(text) >= size) {
    buf[0] = 0;
    return false;
  }
  memcpy(buf, text, strlen(text) + 1);
  return true;
}

bool ResolveIPv4(const char* host, uint32_t* address_network_order) {
  if (!host || !*host) return false;
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
  bool found = false;
  for (addrinfo* ai = result; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    // A zero address is passed over, and the search goes on with the next result.
    if (sin->sin_addr.s_addr == 0) continue;
    *address_network_order = sin->sin_addr.s_addr;
    found = true;
    break;
  }
  // The list is released only after the address has been copied out of it.
  freeaddrinfo(result);
  return found;
}

}  // namespace platform
