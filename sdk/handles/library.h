// Library load and unload, and the process-wide state the instances share.
// InitLibrary runs when the shared object is loaded, TerminateLibrary when it
// is unloaded (ELF constructor and destructor); both on the loading thread,
// before or after any instance exists.
#pragma once

#include <cstdint>

// Takes the ANSI code page from the process's locale environment
// (platform::LocaleCodePage), starts the socket library and the monotonic
// clock, writing the load lines.
void InitLibrary();
// Writes the unload line; when the library is unloaded while the process
// goes on, frees the process-wide package object.
void TerminateLibrary(bool process_exiting);

class CKestroClientSDK;

// qbx_sdk_alloc and qbx_sdk_dealloc: count the instance and make or free it.
// Alloc makes the process-wide package object when there is none (GetPackage,
// foundation/package.h), and returns nullptr, undoing the count and deleting a
// package made for it, when the instance cannot be made. Dealloc from inside a
// notification of that instance writes the programming-error line and aborts
// the process; the dealloc that brings the count to 0 deletes the package.
CKestroClientSDK* AllocInstance(const char* name, void* context);
void DeallocInstance(CKestroClientSDK* instance);

class CVKRClientObserver;

// vkr_handle_alloc and vkr_handle_dealloc: a client handle made on the
// instance and registered with it, or removed and freed. Dealloc from inside
// a notification of the instance writes the programming-error line and
// aborts the process; a handle that is not the instance's is left alone.
CVKRClientObserver* AllocClient(CKestroClientSDK* instance, void* context);
// The handle is compared with the instance's clients before anything is read
// through it: a handle freed already, or of another instance, is only
// refused (no downcast, which would read its type).
void DeallocClient(CKestroClientSDK* instance, const void* handle);

// Number of library instances alive in the process (application thread).
int32_t GetInstanceCount();
void IncrementInstanceCount();
// Returns the count before the decrement.
int32_t DecrementInstanceCount();

// Deletes the process-wide package object, if there is one.
void DeletePackage();

namespace library_internal {
// Test hook: the next AllocInstance fails as if the instance could not be made.
void FailNextAlloc();
}  // namespace library_internal
