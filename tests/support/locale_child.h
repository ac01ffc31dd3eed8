// For integration tests whose texts are in a given code page: the library
// takes its page from the locale environment once, when it is loaded, so
// such a test runs again in a child process (this same test program, this
// one test) whose environment names the locale it wants in LC_CTYPE alone,
// LC_ALL and LANG unset. Usage, first in the test body:
//
//   if (!InLocaleChild("en_US.CP1252")) return;
//
// In the child the call answers true and the test goes on; in the parent it
// waits for the child (at most two minutes), adds the child's output as a
// failure when the child failed or ran no test, and answers false.
// Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

inline bool InLocaleChild(const std::string& lc_ctype) {
  static const char kMarker[] = "KESTRO_TEST_LOCALE_CHILD";
  const char* marker = getenv(kMarker);
  if (marker && lc_ctype == marker) return true;

  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) {
    ADD_FAILURE() << "cannot find this test program";
    return false;
  }
  exe[n] = 0;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name != "LC_ALL" && name != "LC_CTYPE" && name != "LANG" && name != kMarker) env.push_back(entry);
  }
  env.push_back("LC_CTYPE=" + lc_ctype);
  env.push_back(std::string(kMarker) + "=" + lc_ctype);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::vector<char*> argv = {exe, &filter[0], nullptr};

  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = -1;
  int spawned = posix_spawn(&child, exe, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    ADD_FAILURE() << "cannot start " << exe;
    return false;
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd readable = {out[0], POLLIN, 0};
    if (poll(&readable, 1, 1000) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(out[0], buffer, sizeof(buffer));
    if (got <= 0) {
      ended = true;
      break;
    }
    output.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  bool passed = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                output.find("[  PASSED  ] 1 test.") != std::string::npos;
  if (!passed) ADD_FAILURE() << "in a child process with LC_CTYPE=" << lc_ctype << ":\n" << output;
  return false;
}
