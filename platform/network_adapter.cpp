/*
 * Walks the host's network interfaces and copies the first usable six-byte hardware address. An
 * atomic flag, set through SetAdapterQueryFails, makes the query fail before the system is asked.
 */
#include "platform/network_adapter.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {
std::atomic<bool> g_fail{false};
}  // namespace

bool GetFirstAdapterAddress(uint8_t address[6]) {
  if (g_fail.load()) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
    // An interface may come without an address, so the null test must precede the family test.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK)) continue;
    const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (link->sll_halen != 6) continue;
    static const uint8_t kZero[6] = {0, 0, 0, 0, 0, 0};
    if (memcmp(link->sll_addr, kZero, 6) == 0) continue;
    memcpy(address, link->sll_addr, 6);
    found = true;
  }
  // Ending the loop through found, not a return, lets this release run either way.
  freeifaddrs(list);
  return found;
}

void SetAdapterQueryFails(bool fail) { g_fail.store(fail); }

}  // namespace platform
