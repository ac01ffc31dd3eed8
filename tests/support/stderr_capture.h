// Captures what the process writes to its standard error (file descriptor
// 2) into a temporary file while it lives, so that a test through the
// public C interface can read the library's trace lines after
// qbx_sdk_redirect_to_stderr: the lines the library wrote, one per entry.
// One capture at a time; the descriptor is restored on destruction.
// Test thread only.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

class StderrCapture {
 public:
  StderrCapture() {
    file_ = tmpfile();
    saved_ = dup(STDERR_FILENO);
    if (file_ && saved_ >= 0) dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
    if (file_) fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Every line written since the start or the last Clear, each with its
  // line end.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    if (!file_) return lines;
    std::string text;
    char chunk[4096];
    ssize_t n;
    for (off_t at = start_; (n = pread(fileno(file_), chunk, sizeof(chunk), at)) > 0; at += n) text.append(chunk, n);
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      end = end == std::string::npos ? text.size() : end + 1;
      lines.push_back(text.substr(from, end - from));
      from = end;
    }
    return lines;
  }
  // The lines that begin "[SDK] " (the library's own), in order.
  std::vector<std::string> SdkLines() const {
    std::vector<std::string> all = Lines(), sdk;
    for (const std::string& line : all)
      if (line.compare(0, 6, "[SDK] ") == 0) sdk.push_back(line);
    return sdk;
  }
  size_t Count(const std::string& line) const {
    std::vector<std::string> all = Lines();
    return static_cast<size_t>(std::count(all.begin(), all.end(), line));
  }
  // Later reads start after what was written so far.
  void Clear() {
    if (file_) start_ = lseek(fileno(file_), 0, SEEK_END);
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
  off_t start_ = 0;
};
