// The text of a system error number, as the original platform's message
// lookup gave it: one line, at most size - 1 bytes, empty when there is none.
// Any thread may call it.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The error number of the calling thread's last failed system call.
int LastSystemError();
// The message of error, cut to at most max_bytes bytes and before its first
// carriage return or line feed.
std::string SystemErrorText(int error, size_t max_bytes);

}  // namespace platform
