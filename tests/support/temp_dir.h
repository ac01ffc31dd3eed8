// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends; plus small helpers to put files into it.
#pragma once

#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (folders below must exist); false on failure.
  bool Write(const std::string& relative, const std::vector<unsigned char>& bytes) const;
  bool MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

// Sets an environment variable (or unsets it, for nullptr) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_;
};
