// Whole-file writing and reading for small text files (the leap-seconds
// file). Any thread may call these.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Creates the file or truncates an existing one (mode 0600 when created) and
// writes all bytes. False when the file cannot be opened or written.
bool WriteWholeTextFile(const char* path, const void* bytes, size_t size);

enum class TextFileRead { kOk, kMissing, kCannotOpen, kEmpty, kTooLarge };

// Reads a whole regular file of at most max_size bytes.
TextFileRead ReadWholeTextFile(const char* path, size_t max_size, std::string* text);

}  // namespace platform
