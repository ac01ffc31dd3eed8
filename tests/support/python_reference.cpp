#include "support/python_reference.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::string RunPythonReference(const std::string& script, const std::string& input) {
  const char* source = getenv("KESTRO_SOURCE_DIR");
  if (!source || !*source) source = KESTRO_TEST_SOURCE_DIR;
  std::string path = std::string(source) + "/tests/reference/" + script;
  const char* tmp = getenv("TMPDIR");
  std::string input_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestro_reference_XXXXXX";
  int fd = mkstemp(&input_path[0]);
  if (fd < 0) {
    ADD_FAILURE() << "cannot create " << input_path;
    return "";
  }
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(fd, input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  std::string output;
  if (written != input.size()) {
    ADD_FAILURE() << "cannot write " << input_path;
  } else {
    std::string command = "python3 '" + path + "' < '" + input_path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      ADD_FAILURE() << "cannot run " << command;
    } else {
      char chunk[65536];
      size_t n;
      while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
      int status = pclose(pipe);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << command << " failed with status " << status;
        output.clear();
      }
    }
  }
  unlink(input_path.c_str());
  return output;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
