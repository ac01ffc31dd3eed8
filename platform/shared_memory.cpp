#include "platform/shared_memory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

// ThreadSanitizer does not intercept pthread_mutex_clocklock: it is told of
// the lock by hand, or it reports every unlock as one of an unlocked mutex.
#if defined(__SANITIZE_THREAD__)
#define KESTRO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KESTRO_TSAN 1
#endif
#endif
#ifdef KESTRO_TSAN
#include <sanitizer/tsan_interface.h>
#endif
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

bool ShmName(const char* name, char* out, size_t size) {
  // shm_open wants one leading slash and no other.
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/') return false;
  int n = snprintf(out, size, "/%s", name);
  return n > 0 && static_cast<size_t>(n) < size;
}

void* OpenMapping(const char* name, size_t size) {
  char shm_name[256];
  if (!ShmName(name, shm_name, sizeof(shm_name))) return nullptr;
  int fd = shm_open(shm_name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

bool NamedSharedMemory::Open(const char* name, size_t size) {
  Close();
  data_ = OpenMapping(name, size);
  size_ = data_ ? size : 0;
  return data_ != nullptr;
}

void NamedSharedMemory::Close() {
  if (data_) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

// The mutex object: a state word (0 new, 1 being set up, 2 ready) ahead of
// the mutex, so that exactly one opener initialises it.
struct NamedMutex::Shared {
  std::atomic<uint32_t> state;
  pthread_mutex_t mutex;
};

bool NamedMutex::Open(const char* name) {
  Close();
  Shared* shared = static_cast<Shared*>(OpenMapping(name, sizeof(Shared)));
  if (!shared) return false;
  uint32_t expected = 0;
  if (shared->state.compare_exchange_strong(expected, 1)) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&shared->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    shared->state.store(2);
  } else {
    // Another opener is setting it up: give it a bounded moment.
    for (int i = 0; i < 1000 && shared->state.load() != 2; ++i) {
      struct timespec ts = {0, 1000000};
      nanosleep(&ts, nullptr);
    }
    if (shared->state.load() != 2) {
      munmap(shared, sizeof(Shared));
      return false;
    }
  }
  shared_ = shared;
  return true;
}

void NamedMutex::Close() {
  if (shared_) munmap(shared_, sizeof(Shared));
  shared_ = nullptr;
}

bool NamedMutex::Lock(uint32_t timeout_ms) {
  if (!shared_) return false;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += timeout_ms / 1000;
  ts.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000;
  if (ts.tv_nsec >= 1000000000) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000;
  }
#ifdef KESTRO_TSAN
  __tsan_mutex_pre_lock(&shared_->mutex, __tsan_mutex_try_lock);
#endif
  int rc = pthread_mutex_clocklock(&shared_->mutex, CLOCK_MONOTONIC, &ts);
#ifdef KESTRO_TSAN
  __tsan_mutex_post_lock(&shared_->mutex,
                         (rc == 0 || rc == EOWNERDEAD) ? __tsan_mutex_try_lock : __tsan_mutex_try_lock_failed, 0);
#endif
  if (rc == EOWNERDEAD) {
    // The previous owner died holding it; the data it guards are whole words
    // written under the lock, so the mutex is simply made usable again.
    pthread_mutex_consistent(&shared_->mutex);
    return true;
  }
  return rc == 0;
}

void NamedMutex::Unlock() {
  if (shared_) pthread_mutex_unlock(&shared_->mutex);
}

void RemoveNamedSharedObject(const char* name) {
  char shm_name[256];
  if (ShmName(name, shm_name, sizeof(shm_name))) shm_unlink(shm_name);
}

}  // namespace platform
