// Console key polling for the demo and for applications that want it:
// whether a key press waits on standard input, and reading one key without
// echo. Standard input is put into non-canonical mode without echo for the
// duration of each call and restored afterwards, so the terminal is never
// left changed. On input that is not a terminal, the bytes are read as
// they come. Application thread.
#pragma once

namespace platform {

// Non-zero when a key press (a byte) is waiting on standard input.
int KeyboardHit();
// One key without echo; blocks until one arrives. -1 at the end of input.
int GetKeyNoEcho();

}  // namespace platform
