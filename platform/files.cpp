/*
 * Reads a regular file into memory under a size limit, and lists the regular files of a folder by
 * suffix. Both functions empty the caller's container before they touch the file system, so old
 * contents never survive a failure.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

FileRead ReadWholeFile(const std::string& path, size_t max_size, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileRead::kCannotOpen;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return FileRead::kCannotOpen;
  }
  // Refusing by the reported size comes before the reserve, so an oversized file costs no
  // allocation.
  if (static_cast<uint64_t>(st.st_size) > max_size) {
    close(fd);
    return FileRead::kTooLarge;
  }
  bytes->reserve(static_cast<size_t>(st.st_size));
  // The file may change while it is read: the limit holds for what is read.
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      if (n < 0) bytes->clear();
      return n < 0 ? FileRead::kCannotOpen : FileRead::kOk;
    }
    // The stored size never exceeds max_size, so this subtraction cannot wrap. With a limit of 3
    // and 3 bytes stored, one more byte gives 1 > 0 and fails.
    if (static_cast<size_t>(n) > max_size - bytes->size()) {
      close(fd);
      bytes->clear();
      return FileRead::kTooLarge;
    }
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
}

bool ListFiles(const std::string& folder, const char* suffix, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  size_t suffix_length = suffix ? strlen(suffix) : 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() < suffix_length ||
        name.compare(name.size() - suffix_length, suffix_length, suffix ? suffix : "") != 0)
      continue;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is listed; an entry that has
    // vanished meanwhile is skipped.
    if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names->push_back(name);
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return true;
}

}  // namespace platform
