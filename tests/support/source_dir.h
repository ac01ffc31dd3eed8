// The project's source folder, where tests find the fake appliance, the
// Python references and the fixture scripts: $KESTRO_SOURCE_DIR when set,
// else the folder this build was configured from.
#pragma once

#include <cstdlib>
#include <string>

inline std::string TestSourceDir() {
  const char* dir = getenv("KESTRO_SOURCE_DIR");
  if (dir && *dir) return dir;
  return KESTRO_TEST_SOURCE_DIR;
}
