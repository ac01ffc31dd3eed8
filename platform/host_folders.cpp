/*
 * Finds the running executable and the user's folders, and creates directories. GetShellFolder
 * builds a candidate path from the environment and accepts it only if it is an existing directory;
 * the output is written on success alone.
 */
#include "platform/host_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute path from the environment, without trailing separators.
bool AbsoluteFromEnvironment(const char* variable, std::string* path) {
  const char* value = getenv(variable);
  if (!value || value[0] != '/') return false;
  std::string p(value);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  *path = p;
  return true;
}

bool UnderHome(const char* relative, std::string* path) {
  std::string home;
  if (!AbsoluteFromEnvironment("HOME", &home)) return false;
  *path = (home == "/" ? std::string() : home) + "/" + relative;
  return true;
}

}  // namespace

bool GetExecutablePath(std::string* path) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return false;
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer may
    // hold only part of it. The buffer then doubles from 256 bytes, up to 1 MiB.
    if (static_cast<size_t>(n) < buf.size()) {
      path->assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    if (buf.size() >= (1u << 20)) return false;
    buf.resize(buf.size() * 2);
  }
}

bool GetShellFolder(ShellFolder folder, std::string* path) {
  std::string p;
  bool known = false;
  switch (folder) {
    case ShellFolder::kDocuments:
      // HOME is consulted only when the variable is unset or not absolute. An absolute path to a
      // missing directory does not fall back; it fails the check below.
      known = AbsoluteFromEnvironment("XDG_DOCUMENTS_DIR", &p) || UnderHome("Documents", &p);
      break;
    case ShellFolder::kProgramFiles: known = UnderHome(".local/bin", &p); break;
    case ShellFolder::kCommonAppData:
      known = AbsoluteFromEnvironment("XDG_DATA_HOME", &p) || UnderHome(".local/share", &p);
      break;
  }
  if (!known || !IsDirectory(p)) return false;
  *path = p;
  return true;
}

// The process umask takes its bits away from mode 0777.
bool CreateDirectory(const std::string& path) { return !path.empty() && mkdir(path.c_str(), 0777) == 0; }

}  // namespace platform
