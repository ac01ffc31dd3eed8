#include "sdk/handles/live_handles.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
// Made on first use and never destroyed, so that handles freed while the
// process exits still find it.
std::unordered_map<const void*, CHandleKind>& Handles() {
  static auto* handles = new std::unordered_map<const void*, CHandleKind>();
  return *handles;
}

}  // namespace

void RegisterLiveHandle(const void* handle, CHandleKind kind) {
  if (!handle) return;
  std::lock_guard<std::mutex> hold(Lock());
  Handles()[handle] = kind;
}

void UnregisterLiveHandle(const void* handle) {
  std::lock_guard<std::mutex> hold(Lock());
  Handles().erase(handle);
}

bool IsLiveHandle(const void* handle, CHandleKind kind) {
  if (!handle) return false;
  std::lock_guard<std::mutex> hold(Lock());
  auto found = Handles().find(handle);
  return found != Handles().end() && found->second == kind;
}
