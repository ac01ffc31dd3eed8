// CKestroClientSDKTestPeer: what the tests read of a library instance that
// the library itself never asks for (the application name it keeps). Test
// code only, on the application thread.
#pragma once

#include "sdk/kestro_client_sdk.h"

class CKestroClientSDKTestPeer {
 public:
  static const char* GetApplicationName(const CKestroClientSDK& sdk) { return sdk.name_; }
};
