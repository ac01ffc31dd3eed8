// Reading whole files and listing a folder, for the package's language
// files. Any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class FileRead { kOk, kCannotOpen, kTooLarge };

// Reads a whole regular file of at most max_size bytes into bytes.
FileRead ReadWholeFile(const std::string& path, size_t max_size, std::vector<uint8_t>* bytes);

// The names of the regular files in a folder whose names end with the
// suffix, in byte order; false when the folder cannot be read.
bool ListFiles(const std::string& folder, const char* suffix, std::vector<std::string>* names);

}  // namespace platform
