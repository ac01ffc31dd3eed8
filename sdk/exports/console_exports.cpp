// Exported console helpers: forwarding only.
#include "kestro_sdk.h"
#include "platform/console.h"

QBX_API int QBX_CALL qbx_kbhit(void) { return platform::KeyboardHit(); }

QBX_API int QBX_CALL qbx_getch(void) { return platform::GetKeyNoEcho(); }
