// What the integration tests against the fake appliance share:
//   PumpUntil           pumps a library instance's queue (each round waits up
//                       to 20 ms for a message) until a condition holds or the
//                       time is up;
//   StartFakeAppliance  the fake appliance on a loopback host of its own
//                       (port 30709) with the given responder modules and one
//                       account "race"/"control" at the given user level.
// Test thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"

namespace fake {

inline bool PumpUntil(qbx_sdk_t* sdk, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    qbx_sdk_messagequeue_process(sdk, 1, 20000);
  }
  return true;
}

inline std::unique_ptr<FakeAppliance> StartFakeAppliance(const std::vector<std::string>& modules, uint16_t user_level) {
  FakeAppliance::Options o;
  o.host = UniqueLoopbackHost();
  o.port = 30709;
  o.accounts = {{"race", "control", user_level, {}}};
  o.modules = modules;
  return std::make_unique<FakeAppliance>(o);
}

}  // namespace fake
