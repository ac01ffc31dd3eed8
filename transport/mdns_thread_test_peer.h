// CMDNSThreadTestPeer: what the tests read of a discovery thread that the
// library itself never asks for (the registration name it made). Test code
// only; the name is set before Start and only read after it, so any thread
// may read it.
#pragma once

#include <string>

#include "transport/mdns_thread.h"

class CMDNSThreadTestPeer {
 public:
  static const std::string& GetRegistrationName(const CMDNSThread& thread) { return thread.registration_name_; }
};
