/*
 * Builds two network namespaces joined by a veth pair and keeps a descriptor for each, plus one
 * for the namespace the thread came from. The constructor checks the address count and the user,
 * makes both namespaces, then has the ip tool create the link and its addresses through Run; ok_
 * turns true only after the last step. Membership of a namespace belongs to a thread, so
 * construction, InFar, SetLinkUp and destruction act on the calling thread alone.
 */
#include "support/netns_pair.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace fake {

namespace {

constexpr const char* kNearLink = "kestro-n0";
constexpr const char* kFarLink = "kestro-f0";
constexpr size_t kMaxFarAddresses = 250;

// Opens the calling thread's own entry, since unshare and setns move one thread and not the whole
// process.
int OpenThreadNamespace() { return open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }

}  // namespace

NetnsPair::NetnsPair(size_t far_addresses) : far_addresses_(far_addresses) {
  if (far_addresses_ == 0 || far_addresses_ > kMaxFarAddresses) {
    Fail("between 1 and 250 far addresses");
    return;
  }
  if (geteuid() != 0) {
    Fail("making network namespaces needs root");
    return;
  }
  original_ = OpenThreadNamespace();
  if (original_ < 0) {
    Fail(std::string("no namespace of this thread: ") + strerror(errno));
    return;
  }
  // The far namespace first, then the near one, which this thread keeps.
  for (int* ns : {&far_, &near_}) {
    // Each pass moves this thread into a new namespace; the descriptor opened next keeps the far
    // one alive once the second pass has left it.
    if (unshare(CLONE_NEWNET) != 0) {
      Fail(std::string("network namespaces are unavailable: ") + strerror(errno));
      return;
    }
    *ns = OpenThreadNamespace();
    if (*ns < 0 || !Run({"ip", "link", "set", "lo", "up"})) {
      Fail("cannot set up a namespace (is the ip tool there?)");
      return;
    }
  }
  // The path names this process by pid because ip resolves it in its own process, where the
  // close-on-exec descriptor does not exist.
  std::string far_path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(far_);
  if (!Run({"ip", "link", "add", kNearLink, "type", "veth", "peer", "name", kFarLink, "netns", far_path}) ||
      !Run({"ip", "addr", "add", NearAddress() + "/16", "dev", kNearLink}) ||
      !Run({"ip", "link", "set", kNearLink, "up"})) {
    Fail("cannot make the link between the namespaces");
    return;
  }
  std::string batch;
  for (const std::string& a : FarAddresses()) batch += "addr add " + a + "/16 dev " + kFarLink + "\n";
  batch += std::string("link set ") + kFarLink + " up\n";
  if (!InFar([&] { return Run({"ip", "-batch", "-"}, batch); })) {
    Fail("cannot give the far end its addresses");
    return;
  }
  ok_ = true;
}

NetnsPair::~NetnsPair() {
  if (original_ >= 0) Enter(original_);
  for (int fd : {near_, far_, original_})
    if (fd >= 0) close(fd);
}

bool NetnsPair::Fail(const std::string& why) {
  why_ = why;
  ok_ = false;
  return false;
}

std::string NetnsPair::FarAddress(size_t i) const {
  return "10.23." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
}

std::vector<std::string> NetnsPair::FarAddresses() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < far_addresses_; ++i) out.push_back(FarAddress(i));
  return out;
}

bool NetnsPair::Enter(int ns) { return ns >= 0 && setns(ns, CLONE_NEWNET) == 0; }

bool NetnsPair::SetLinkUp(bool up) {
  return ok_ && InFar([&] { return Run({"ip", "link", "set", kFarLink, up ? "up" : "down"}); });
}

bool NetnsPair::Run(const std::vector<std::string>& argv, const std::string& input) {
  int in[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
  // open and never see it end.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(&a[0]);
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (rc != 0) {
    close(in[1]);
    return false;
  }
  // Writes to a reader that died must not end the test: SIGPIPE is blocked
  // on this thread for them.
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  for (size_t at = 0; at < input.size();) {
    ssize_t n = write(in[1], input.data() + at, input.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  close(in[1]);
  struct timespec zero = {0, 0};
  // Takes a SIGPIPE left pending by a failed write; restoring the old mask with it still pending
  // would deliver it.
  sigtimedwait(&pipe_set, nullptr, &zero);
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  // The command is short; it is killed by its pid should it hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace fake
