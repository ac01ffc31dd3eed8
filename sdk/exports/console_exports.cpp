// Exported console helpers: forwarding only.
#include "platform/console.h"
#include "sdk/include/kestro_sdk.h"

QBX_API int QBX_CALL qbx_kbhit(void) { return platform::KeyboardHit(); }

QBX_API int QBX_CALL qbx_getch(void) { return platform::GetKeyNoEcho(); }
