/*
 * Runs a Python script in a shell with its input redirected from a file and collects what it
 * prints. Script and input each go to a temporary file, because popen in read mode offers a pipe
 * for the output only; both files are removed once the command has ended.
 */
#include "support/python.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool WriteTemporary(const std::string& text, std::string* path) {
  char name[] = "/tmp/kestro_python_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take only part of the text, so the loop continues from the bytes already done.
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      close(fd);
      unlink(name);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  *path = name;
  return true;
}

}  // namespace

bool RunPython(const std::string& script, const std::string& input, std::string* output) {
  std::string script_path, input_path;
  if (!WriteTemporary(script, &script_path)) return false;
  if (!WriteTemporary(input, &input_path)) {
    unlink(script_path.c_str());
    return false;
  }
  std::string command = "python3 " + script_path + " < " + input_path;
  FILE* pipe = popen(command.c_str(), "r");
  bool ok = pipe != nullptr;
  output->clear();
  if (pipe) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output->append(chunk, n);
    int status = pclose(pipe);
    // Output read before a failing exit stays in *output, though the result is false.
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  unlink(script_path.c_str());
  unlink(input_path.c_str());
  return ok;
}
