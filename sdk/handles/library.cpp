#include "sdk/handles/library.h"

#include <cstdlib>
#include <new>

#include "foundation/monotonic_clock.h"
#include "foundation/package.h"
#include "foundation/trace.h"
#include "platform/code_page.h"
#include "platform/socket_library.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/live_handles.h"
#include "sdk/kestro_client_sdk.h"

namespace {
// Instances are created and freed on one thread; the count is plain.
int32_t g_instance_count = 0;
bool g_fail_next_alloc = false;
}  // namespace

void library_internal::FailNextAlloc() { g_fail_next_alloc = true; }

void InitLibrary() {
  SetTraceRedirect(0);
  // Record texts are in the code page the process's locale names, taken
  // once, whatever becomes of the socket library.
  platform::SetAnsiCodePage(platform::LocaleCodePage());
  const uint16_t kVersion11 = 0x0101;
  uint16_t granted = 0;
  if (!platform::StartSocketLibrary(kVersion11, &granted)) {
    LogSdk("[SDK] Failed to initialize the DLL.\n");
    return;
  }
  if (granted != kVersion11) {
    platform::StopSocketLibrary();
    return;
  }
  LogSdk("[SDK] KestroSDK.dll Initializing...\n");
  if (InitMonotonicClock())
    LogSdk("[SDK] Using GetTickCount() instead of QueryPerformanceCounter() because of system-limitations.\n");
}

void TerminateLibrary(bool process_exiting) {
  LogSdk("[SDK] KestroSDK.dll Terminating...\n");
  // At process exit the package is left to the end of the process.
  if (!process_exiting) DeletePackage();
}

void DeletePackage() {
  CPackage* package = GetPackage();
  SetPackage(nullptr);
  delete package;
}

int32_t GetInstanceCount() { return g_instance_count; }
void IncrementInstanceCount() { ++g_instance_count; }
int32_t DecrementInstanceCount() { return g_instance_count--; }

CKestroClientSDK* AllocInstance(const char* name, void* context) {
  bool made_package = false;
  if (!GetPackage()) {
    try {
      SetPackage(new CKestroSDKPackage);
      made_package = true;
    } catch (...) {
      return nullptr;
    }
  }
  IncrementInstanceCount();
  CKestroClientSDK* instance = nullptr;
  try {
    if (g_fail_next_alloc) {
      g_fail_next_alloc = false;
      throw std::bad_alloc();
    }
    instance = new CKestroClientSDK(name, context);
    instance->Start();
  } catch (...) {
    delete instance;
    instance = nullptr;
  }
  // Nothing was made: the count must not keep the package alive, and a
  // package made for this call goes with it.
  if (!instance) {
    DecrementInstanceCount();
    if (made_package) DeletePackage();
    return nullptr;
  }
  RegisterLiveHandle(instance, CHandleKind::kInstance);
  return instance;
}

void DeallocInstance(CKestroClientSDK* instance) {
  if (instance->IsBusy()) {
    LogSdk(
        "[SDK] Attempt to deallocate SDK while handling notifications in message queue. This is a client programming "
        "error. Aborting..\n");
    abort();
  }
  UnregisterLiveHandle(instance);
  delete instance;
  if (DecrementInstanceCount() == 1) DeletePackage();
}

CVKRClientObserver* AllocClient(CKestroClientSDK* instance, void* context) {
  CVKRClientObserver* client = nullptr;
  try {
    client = new CVKRClientObserver(instance, context);
  } catch (...) {
    return nullptr;
  }
  instance->AddClient(client);
  return client;
}

void DeallocClient(CKestroClientSDK* instance, const void* handle) {
  if (instance->IsBusy()) {
    LogSdk(
        "[SDK] Attempt to deallocate VKR while handling notifications in message queue. This is a client programming "
        "error. Aborting..\n");
    abort();
  }
  instance->RemoveClient(instance->FindClientByHandle(handle));
}
