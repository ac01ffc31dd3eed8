/*
 * Runs a shell command with its input taken from a temporary file, and returns its output and exit
 * status; status stays -1 if the command could not be started.
 */
#include "support/run_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

CommandResult RunCommand(const std::string& command, const std::string& input) {
  CommandResult r;
  char path[] = "/tmp/kestro_cmd_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return r;
  if (!input.empty() && write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    close(fd);
    unlink(path);
    return r;
  }
  close(fd);
  // The parentheses make the redirection cover the whole command line, not just its last part.
  std::string line = "(" + command + ") < " + path;
  FILE* p = popen(line.c_str(), "r");
  if (p) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  unlink(path);
  return r;
}
