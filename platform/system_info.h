// System facts for the status reports and the login body: processor times,
// memory load, operating-system name and build. Read from /proc and uname on
// this platform. Any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Cumulative idle, kernel and user times in 100-nanosecond units, with the
// kernel time including the idle time (the shape the load formula expects).
bool GetSystemTimes(uint64_t* idle, uint64_t* kernel, uint64_t* user);

// Share of physical memory in use, in percent (0 to 100); 0 when unknown.
uint32_t GetMemoryLoad();

// Operating-system name, release and machine (uname) as one text, such as
// "Linux 6.1.0-18-amd64 x86_64"; false when unknown.
bool GetOsName(char* buf, size_t size);

}  // namespace platform
