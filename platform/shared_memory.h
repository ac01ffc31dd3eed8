// Machine-wide named shared memory and a named mutex, for the clock offsets
// that every process using the same name shares. POSIX shared memory objects
// (shm_open, mode 0600: only the same user's processes share them). The mutex
// is a robust, process-shared pthread mutex in a shared object of its own:
// waits are bounded on the monotonic clock, and a mutex whose owner died
// while holding it is recovered for the next owner.
// An object is used by one thread at a time; the mutex serialises processes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class NamedSharedMemory {
 public:
  NamedSharedMemory() = default;
  ~NamedSharedMemory() { Close(); }
  NamedSharedMemory(const NamedSharedMemory&) = delete;
  NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;

  // Opens or creates the named block of size bytes (new bytes read as zero)
  // and maps it read-write. Names are plain words ("timememory_00000000").
  bool Open(const char* name, size_t size);
  void Close();
  void* data() const { return data_; }
  bool IsOpen() const { return data_ != nullptr; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex() { Close(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Opens or creates the named mutex (not owned).
  bool Open(const char* name);
  void Close();
  bool IsOpen() const { return shared_ != nullptr; }
  // Waits at most timeout_ms; false when the mutex was not obtained.
  bool Lock(uint32_t timeout_ms);
  void Unlock();

 private:
  struct Shared;
  Shared* shared_ = nullptr;
};

// Removes a named object (tests use this to start from a clean state).
void RemoveNamedSharedObject(const char* name);

}  // namespace platform
