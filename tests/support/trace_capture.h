// Captures the library's trace lines in place of the debugger channel, so
// tests compare them byte for byte. One capture at a time; any thread may
// write while it is installed.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::string> Lines();
  // Number of captured lines equal to text.
  size_t Count(const std::string& text);
  // Whether any captured line contains the fragment.
  bool Contains(const std::string& fragment);
  void Clear();

 private:
  static void Sink(const char* text, void* context);
  std::mutex mutex_;
  std::vector<std::string> lines_;
};
