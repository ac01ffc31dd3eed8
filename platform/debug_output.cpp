/*
 * Routes text to an installed sink or, failing that, to standard error while a tracer is attached.
 * OutputDebugString looks at the sink first and asks IsDebuggerAttached only when there is none;
 * WriteStandardError skips both checks. The sink and its context change together under one mutex.
 */
#include "platform/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/clock_source.h"

namespace platform {
namespace {

std::mutex g_sink_mutex;
DebugOutputSink g_sink = nullptr;
void* g_sink_context = nullptr;

// Reading /proc on every line would be costly; the answer is kept a second.
std::atomic<int64_t> g_tracer_checked_at{INT64_MIN};
std::atomic<bool> g_tracer_attached{false};

bool ReadTracerPid() {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  // A single read suffices while the TracerPid line lies within the first 4095 bytes; the last
  // byte is kept for the terminator.
  ssize_t n = read(fd, buf, sizeof(buf) - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  const char* p = strstr(buf, "TracerPid:");
  if (!p) return false;
  // The label is 10 characters long and strtol skips the blank after it; pid 0 means no tracer.
  return strtol(p + 10, nullptr, 10) != 0;
}

void WriteAll(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
}

}  // namespace

bool IsDebuggerAttached() {
  int64_t now = MonotonicMicroseconds();
  int64_t last = g_tracer_checked_at.load(std::memory_order_relaxed);
  // INT64_MIN is tested first because subtracting it from the clock would overflow.
  if (last == INT64_MIN || now - last >= 1000000) {
    g_tracer_attached.store(ReadTracerPid(), std::memory_order_relaxed);
    g_tracer_checked_at.store(now, std::memory_order_relaxed);
  }
  return g_tracer_attached.load(std::memory_order_relaxed);
}

void OutputDebugString(const char* text) {
  {
    // The sink runs with this lock held, so it must not call OutputDebugString or
    // SetDebugOutputSink itself.
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    if (g_sink) {
      g_sink(text, g_sink_context);
      return;
    }
  }
  if (IsDebuggerAttached()) WriteAll(STDERR_FILENO, text, strlen(text));
}

void WriteStandardError(const char* text) { WriteAll(STDERR_FILENO, text, strlen(text)); }

void SetDebugOutputSink(DebugOutputSink sink, void* context) {
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  g_sink = sink;
  g_sink_context = context;
}

}  // namespace platform
