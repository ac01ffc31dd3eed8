// Library load and unload, and the process-wide state the instances share.
// InitLibrary runs when the shared object is loaded, TerminateLibrary when it
// is unloaded (ELF constructor and destructor); both on the loading thread,
// before or after any instance exists.
#pragma once

#include <cstdint>

// Starts the socket library and the monotonic clock, writing the load lines.
void InitLibrary();
// Writes the unload line; when the library is unloaded while the process
// goes on, frees the process-wide package object.
void TerminateLibrary(bool process_exiting);

class CKestroClientSDK;

// qbx_sdk_alloc and qbx_sdk_dealloc: count the instance and make or free it.
// Alloc returns nullptr (and undoes the count) when the instance cannot be
// made. Dealloc from inside a notification of that instance writes the
// programming-error line and aborts the process.
CKestroClientSDK* AllocInstance(const char* name, void* context);
void DeallocInstance(CKestroClientSDK* instance);

// Number of library instances alive in the process (application thread).
int32_t GetInstanceCount();
void IncrementInstanceCount();
// Returns the count before the decrement.
int32_t DecrementInstanceCount();
