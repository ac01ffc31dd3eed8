// The library's main job, as far as it stands: a library instance whose
// queue receives notifications from a second thread; the application's
// thread is woken, pumps the queue and frees the instance.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "foundation/trace.h"
#include "sdk/kestro_client_sdk.h"
#include "transport/message.h"

namespace {

std::atomic<int> g_wakeups{0};

void OnWakeup(qbx_sdk_t*, void*) { g_wakeups.fetch_add(1); }

class DemoInstance : public CKestroClientSDK {
 public:
  DemoInstance() : CKestroClientSDK("kestro-demo", nullptr) {}
  int handled = 0;
  void HandleMessage(CMessage* message) override {
    uint32_t value = 0;
    message->ReadUInt32(value);
    printf("notification %u from the worker thread (value %u)\n", message->GetId(), value);
    ++handled;
    delete message;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 5;
  if (count <= 0) count = 5;
  SetTraceRedirect(1);
  DemoInstance sdk;
  sdk.SetMessageQueueCallback(&OnWakeup);
  std::thread worker([&] {
    for (int i = 0; i < count; ++i) {
      CMessage* m = new CMessage(1000 + i, 0, 0, 0);
      m->WriteUInt32(static_cast<uint32_t>(i * i));
      sdk.Post(m);
    }
  });
  // Pump until every notification was handled; each wait is bounded.
  for (int round = 0; round < 100 && sdk.handled < count; ++round) sdk.ProcessMessageQueue(true, 100000);
  worker.join();
  printf("handled %d notifications, woken %d times\n", sdk.handled, g_wakeups.load());
  return sdk.handled == count ? 0 : 1;
}
