/*
 * Writes and reads whole files through plain descriptors, retrying interrupted calls and closing
 * the descriptor on each path once it is open. The reader sorts its outcome into distinct results
 * and hands back text only for kOk.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteWholeTextFile(const char* path, const void* bytes, size_t size) {
  if (!path || !*path) return false;
  int fd;
  do {
    fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  bool ok = true;
  while (size > 0) {
    // A write may take only part of the bytes, so the pointer and the remaining size advance by
    // what was really written.
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (close(fd) != 0) ok = false;
  return ok;
}

TextFileRead ReadWholeTextFile(const char* path, size_t max_size, std::string* text) {
  text->clear();
  if (!path || !*path) return TextFileRead::kMissing;
  struct stat st;
  if (stat(path, &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TextFileRead::kMissing : TextFileRead::kCannotOpen;
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return TextFileRead::kCannotOpen;
  // Checks the opened file itself, because the path may have come to name something else since
  // stat.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return TextFileRead::kCannotOpen;
  }
  if (st.st_size == 0) {
    close(fd);
    return TextFileRead::kEmpty;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_size) {
    close(fd);
    return TextFileRead::kTooLarge;
  }
  // Read to the end (the file may have changed since fstat), bounded by max_size.
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      text->clear();
      return TextFileRead::kCannotOpen;
    }
    if (n == 0) break;
    // Tested before appending, so the text never grows past max_size even when the file does.
    if (text->size() + static_cast<size_t>(n) > max_size) {
      close(fd);
      text->clear();
      return TextFileRead::kTooLarge;
    }
    text->append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return text->empty() ? TextFileRead::kEmpty : TextFileRead::kOk;
}

}  // namespace platform
