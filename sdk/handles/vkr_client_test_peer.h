// CVKRClientTestPeer: what the tests read of an appliance client that the
// library itself never asks for in this form: its graphics-manager comm, as
// the client's table of comms holds it. Test code only, on the application
// thread.
#pragma once

#include "managers/graphics/graphics_comm.h"
#include "managers/graphics/graphics_protocol.h"
#include "sdk/handles/vkr_client.h"

class CVKRClientTestPeer {
 public:
  static CGMComm* GetGraphicsComm(const CVKRClient& client) {
    return dynamic_cast<CGMComm*>(client.FindComm(kGraphicsManager));
  }
};
