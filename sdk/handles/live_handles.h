// The handles the library has given out and not yet taken back, so that an
// exported function can refuse a freed or foreign handle before it reads
// through it. Instances, client handles and event-data handles are kept
// apart: one passed as another is foreign too.
//
// Any thread (one lock for the process; instances may live on different
// application threads).
#pragma once

enum class CHandleKind { kInstance, kClient, kEventData };

// The handle objects register themselves when made and leave when freed.
void RegisterLiveHandle(const void* handle, CHandleKind kind);
void UnregisterLiveHandle(const void* handle);
// False for NULL, a handle freed already, or one of the other kind.
bool IsLiveHandle(const void* handle, CHandleKind kind);
