/*
 * Models a socket library's start and stop with three atomics: a start fails or grants a version
 * as the test hook dictates, and successful starts are counted until a stop takes them back.
 */
#include "platform/socket_library.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> g_fail{false};
std::atomic<uint16_t> g_grant{0};
std::atomic<int> g_started{0};
}  // namespace

bool StartSocketLibrary(uint16_t requested, uint16_t* granted) {
  if (g_fail.load()) return false;
  uint16_t grant = g_grant.load();
  *granted = grant ? grant : requested;
  g_started.fetch_add(1);
  return true;
}

void StopSocketLibrary() {
  if (g_started.load() > 0) g_started.fetch_sub(1);
}

void SetSocketLibraryBehaviour(bool fail, uint16_t grant) {
  g_fail.store(fail);
  g_grant.store(grant);
}

}  // namespace platform
