/*
 * Makes a temporary folder that is deleted with its contents on destruction, and overrides an
 * environment variable until the end of a scope.
 */
#include "support/temp_dir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
}  // namespace

TempDir::TempDir() {
  char name[] = "/tmp/kestro_test_XXXXXX";
  if (mkdtemp(name)) path_ = name;
}

TempDir::~TempDir() {
  // FTW_DEPTH visits a folder after its contents, as remove needs it empty; FTW_PHYS removes
  // symbolic links themselves without following them.
  if (!path_.empty()) nftw(path_.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool TempDir::Write(const std::string& relative, const std::vector<unsigned char>& bytes) const {
  FILE* f = fopen((path_ + "/" + relative).c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs first so that the file is closed even after a short write, and its own flush
  // errors count.
  return fclose(f) == 0 && ok;
}

bool TempDir::MakeDir(const std::string& relative) const { return mkdir((path_ + "/" + relative).c_str(), 0700) == 0; }

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = getenv(name);
  had_ = old != nullptr;
  // Copied, since setenv may invalidate the pointer from getenv; had_ tells an empty value from an
  // unset one.
  if (had_) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}
