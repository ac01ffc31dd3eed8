/*
 * Collects debug output in a vector for as long as the object lives. The constructor installs a
 * static function with the object as its context, and that function appends under the mutex the
 * reading methods also take.
 */
#include "support/trace_capture.h"

#include "foundation/trace.h"
#include "platform/debug_output.h"

TraceCapture::TraceCapture() {
  SetTraceRedirect(0);
  platform::SetDebugOutputSink(&TraceCapture::Sink, this);
}

TraceCapture::~TraceCapture() { platform::SetDebugOutputSink(nullptr, nullptr); }

void TraceCapture::Sink(const char* text, void* context) {
  TraceCapture* self = static_cast<TraceCapture*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->lines_.emplace_back(text);
}

std::vector<std::string> TraceCapture::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copied while the lock is held, so the caller can walk the result while other threads still
  // append.
  return lines_;
}

size_t TraceCapture::Count(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const auto& l : lines_) n += l == text;
  return n;
}

bool TraceCapture::Contains(const std::string& fragment) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void TraceCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}
