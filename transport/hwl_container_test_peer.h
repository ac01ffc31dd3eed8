// CHWLContainerTestPeer: what the tests read of a keyed container that the
// library itself never asks for (the option word its subscribe requests
// carry). Test code only, on the container's thread.
#pragma once

#include <cstdint>

#include "transport/hwl_container.h"

class CHWLContainerTestPeer {
 public:
  template <typename K, typename T>
  static uint32_t GetOption(const CHWLContainer<K, T>& container) {
    return container.option_;
  }
};
