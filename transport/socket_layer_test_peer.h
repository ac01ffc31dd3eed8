// CHWLSocketLayerTestPeer: what the tests read of a socket layer that the
// library itself never asks for (how many connection records it holds).
// Test code only, on the layer's thread.
#pragma once

#include <cstdint>

#include "transport/socket_layer.h"

class CHWLSocketLayerTestPeer {
 public:
  static uint32_t GetConnectionCount(const CHWLSocketLayer& layer) { return layer.connections_.GetCount(); }
};
