// Load and unload of the shared object. At process exit the atexit handlers
// run before the destructors of the loaded objects; at dlclose this object's
// destructor runs before its own atexit handlers. So the flag tells an
// unload while the process goes on from the end of the process.
#include <cstdlib>

#include "sdk/handles/library.h"

namespace {
bool g_process_exiting = false;
void MarkProcessExiting() { g_process_exiting = true; }
}  // namespace

__attribute__((constructor)) static void KestroLibraryLoad() {
  atexit(MarkProcessExiting);
  InitLibrary();
}

__attribute__((destructor)) static void KestroLibraryUnload() { TerminateLibrary(g_process_exiting); }
