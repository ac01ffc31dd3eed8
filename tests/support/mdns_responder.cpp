/*
 * Runs a private D-Bus daemon and, in a network namespace, a private avahi-daemon, and publishes
 * DNS-SD services there through the avahi client library. Construction goes through Prepare,
 * StartDbus, StartAvahi and ConnectClient; the first step that fails cleans up through Fail and
 * leaves a status and a reason. Publish returns an id that the wait, update and unpublish calls
 * take. Avahi's poll thread reports state changes through Hooks, which store them under mutex_ and
 * wake the waiting test thread. The poll lock guards the avahi objects, and mutex_ is never held
 * while that lock is being taken.
 */
#include "support/mdns_responder.h"

#include "support/source_dir.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/wait.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBusVariable = "DBUS_SYSTEM_BUS_ADDRESS";
// Used twice: as the interface avahi-daemon is allowed to use and as an argument of the namespace
// script, so both get the same name.
constexpr const char* kLink = "kestro0";
constexpr const char* kAddressWithPrefix = "169.254.77.1/24";

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Daemons live in /usr/sbin, which a test's PATH may lack.
std::string FindProgram(const std::string& name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  // The caller's PATH comes first, so a program found there wins over the one in a system folder.
  // The result is empty when no folder has it.
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The flush forces buffered text out, so that a full disk counts as a failure here and not
  // unnoticed in the destructor.
  return static_cast<bool>(out.flush());
}

std::string NamespaceScript() {
  std::string path = TestSourceDir() + "/tests/support/mdns_namespace.sh";
  return access(path.c_str(), R_OK) == 0 ? path : "";
}

// The process environment with the bus variable replaced and the system
// folders on the path (the namespace script runs `ip` and avahi-daemon).
std::vector<std::string> ChildEnvironment(const std::string& bus_address) {
  std::vector<std::string> env;
  // The "=" is part of the comparison, so a variable whose name merely begins the same way is
  // kept. With an empty bus_address the child gets no bus variable at all.
  const std::string bus = std::string(kBusVariable) + "=";
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, bus.c_str(), bus.size()) != 0 && strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
  const char* path = getenv("PATH");
  env.push_back(std::string("PATH=") + (path && *path ? std::string(path) + ":" : "") +
                "/usr/sbin:/usr/bin:/sbin:/bin");
  if (!bus_address.empty()) env.push_back(bus + bus_address);
  return env;
}

// Starts a program with standard input from /dev/null, output and errors to
// the log, and pass_fd (if any) as descriptor 3. The child gets SIGTERM when
// the starting thread dies, so a crashed test leaves no daemon behind.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
            int pass_fd = -1) {
  // Both arrays are built before the fork, because allocating memory in the child could hang on a
  // lock another thread held. They point into args and env, which outlive the exec.
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  // The parent leaves here with the child's id, or with -1 when fork failed; callers check for
  // that.
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls until exec.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent died between fork and prctl, the death signal would never come; a changed parent
  // id reveals that case.
  if (getppid() != parent) _exit(126);
  int in = open("/dev/null", O_RDONLY);
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (in < 0 || out < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (pass_fd >= 0) {
    // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so for 3
    // the flag is cleared by hand. In the other case the copy made by dup2 has the flag off.
    // Everything from 4 up is closed, the original of pass_fd included.
    if (pass_fd == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(pass_fd, 3);
    close_range(4, ~0U, 0);
  } else {
    close_range(3, ~0U, 0);
  }
  // execve does not search PATH, so args[0] must be a full path, as FindProgram returns. On
  // failure _exit skips the exit handlers and stdio buffers copied from the test process.
  execve(argv[0], argv.data(), envp.data());
  static const char kMessage[] = "exec failed\n";
  ssize_t ignored = write(2, kMessage, sizeof kMessage - 1);
  (void)ignored;
  _exit(127);
}

// Reaps the child if it has exited; status gets its wait status.
bool Exited(pid_t pid, int* status) { return waitpid(pid, status, WNOHANG) == pid; }

// SIGTERM, a bounded wait, then SIGKILL.
void StopProcess(pid_t* pid) {
  if (*pid <= 0) return;
  int status = 0;
  // A process that has already ended is reaped here and gets no signal. Once it is reaped its id
  // may be reused, which is why *pid ends as -1 and a second call does nothing.
  if (!Exited(*pid, &status)) {
    kill(*pid, SIGTERM);
    if (!WaitFor([&] { return Exited(*pid, &status); }, std::chrono::seconds(3))) {
      kill(*pid, SIGKILL);
      // SIGKILL cannot be ignored, so this wait without a limit ends and leaves no zombie.
      waitpid(*pid, &status, 0);
    }
  }
  *pid = -1;
}

// Callback for nftw. With FTW_DEPTH a folder comes after its contents, so remove() finds it empty;
// with FTW_PHYS a symbolic link is itself removed and not followed. A nonzero result stops the
// walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// avahi_string_list_add prepends and serialising reverses, so adding in order
// gives the record in the order given (as avahi-publish does).
AvahiStringList* MakeTxt(const std::vector<std::string>& items) {
  // No items give a null list, which avahi takes as an empty one. The strings are copied, and the
  // caller frees the list.
  AvahiStringList* list = nullptr;
  for (const auto& item : items) list = avahi_string_list_add(list, item.c_str());
  return list;
}

std::string AvahiError(AvahiClient* client) { return avahi_strerror(avahi_client_errno(client)); }

// One directory, so one bus address, per process: libdbus reads
// DBUS_SYSTEM_BUS_ADDRESS once, at its first system-bus connection, and keeps
// it, so every responder of a process must listen at the same path. A short
// base, since the socket path must fit a sockaddr_un.
constexpr const char* kDirectoryPrefix = "kestro-mdns-";

const std::string& BaseDirectory() {
  static const std::string base = [] {
    const char* tmp = getenv("TMPDIR");
    // With a base of 59 characters the socket path takes 59 + 1 + 12 (prefix) + 7 (a long process
    // id) + 4 ("/bus") = 83, below the 108 bytes Linux has for it. A longer TMPDIR falls back to
    // /tmp.
    return std::string(tmp && *tmp && strlen(tmp) < 60 ? tmp : "/tmp");
  }();
  return base;
}

const std::string& ProcessDirectory() {
  static const std::string directory = BaseDirectory() + "/" + kDirectoryPrefix + std::to_string(getpid());
  return directory;
}

// The daemons of a test process that was killed die with it, but its
// directory stays: remove those of processes that are gone.
void RemoveStaleDirectories() {
  DIR* dir = opendir(BaseDirectory().c_str());
  if (!dir) return;
  const size_t prefix = strlen(kDirectoryPrefix);
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (strncmp(name, kDirectoryPrefix, prefix) != 0 || !name[prefix]) continue;
    char* end = nullptr;
    long pid = strtol(name + prefix, &end, 10);
    // Only names that are the prefix plus a whole positive number count. This process's own
    // directory is left to Prepare.
    if (*end || pid <= 0 || pid == getpid()) continue;
    // Signal 0 only tests for existence. ESRCH alone means gone; EPERM would mean a live process
    // of another user. Paths are collected first, so the folder does not change while readdir
    // walks it.
    if (kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) stale.push_back(BaseDirectory() + "/" + name);
  }
  closedir(dir);
  for (const auto& path : stale) nftw(path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ProcessBusAddress() { return "unix:path=" + ProcessDirectory() + "/bus"; }

// Set before main, so that nothing in a test process (the library's discovery
// included) reaches a system bus, and with it a system avahi and the real
// network, whether a responder runs or not.
const bool kBusVariableSet = setenv(kBusVariable, ProcessBusAddress().c_str(), 1) == 0;

}  // namespace

// One published service and its avahi group. Its address is the context of the group's callback,
// so it must stay put and outlive the group; the map holds it by unique_ptr for that reason. The
// state is written by the callback under the owner's mutex_, while group stays null until the
// commit succeeded.
struct MdnsResponder::Publication {
  int id = 0;
  Service service;
  AvahiEntryGroup* group = nullptr;
  int state = -1;  // AvahiEntryGroupState; -1 before the first callback
  MdnsResponder* owner = nullptr;
};

// Callbacks from avahi, run with the poll lock held once the poll thread is going. They take
// mutex_ inside that lock, so code that took the poll lock while holding mutex_ could deadlock
// with them. They only store the state and wake the waiters, which do the judging.
struct MdnsResponder::Hooks {
  static void Client(AvahiClient*, AvahiClientState state, void* context) {
    auto* self = static_cast<MdnsResponder*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->client_state_ = state;
    self->changed_.notify_all();
  }
  static void Group(AvahiEntryGroup*, AvahiEntryGroupState state, void* context) {
    auto* p = static_cast<Publication*>(context);
    std::lock_guard<std::mutex> lock(p->owner->mutex_);
    p->state = state;
    p->owner->changed_.notify_all();
  }
};

MdnsResponder::MdnsResponder() : MdnsResponder(Options()) {}

// A failed start does not throw: the object exists either way, and the status and reason tell how
// it went.
MdnsResponder::MdnsResponder(Options options) : options_(std::move(options)) { Start(); }

MdnsResponder::~MdnsResponder() { Stop(); }

std::string MdnsResponder::reason() const { return reason_; }

void MdnsResponder::SetReason(const std::string& why) { reason_ = why; }

bool MdnsResponder::Fail(Status status, const std::string& why) {
  // The log tails are read before Stop, which deletes the directory they are in. Status and reason
  // are set after it, so they are what the caller finds. The result is false in every case, so a
  // step can fail and return in one statement.
  std::string text = why;
  if (!directory_.empty()) {
    for (const char* log : {"dbus-daemon.log", "avahi-daemon.log"}) {
      std::string tail = LogTail(log);
      if (!tail.empty()) text += std::string("\n--- ") + log + ":\n" + tail;
    }
  }
  Stop();
  status_ = status;
  reason_ = text;
  return false;
}

std::string MdnsResponder::LogTail(const std::string& file) const {
  std::ifstream in(directory_ + "/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  // Keeps the last 15 lines: of 40 lines it takes indexes 25 to 39. The size is compared first
  // because subtracting 15 from a smaller unsigned size would wrap round. A missing file gives an
  // empty text.
  for (size_t i = lines.size() > 15 ? lines.size() - 15 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
  return tail;
}

void MdnsResponder::Start() {
  const auto start = Clock::now();
  // Each step needs what the one before it set up, and && stops at the first failure, which has
  // already cleaned up through Fail.
  if (Prepare() && StartDbus() && StartAvahi() && ConnectClient()) {
    status_ = Status::kReady;
    start_time_ = Since(start);
  }
}

// Separates two kinds of failure. Without root, `ip`, `unshare` or the right to make namespaces
// the status is kUnavailable; a missing daemon, mount program or script, or a file that cannot be
// written, is kFailed.
bool MdnsResponder::Prepare() {
  if (geteuid() != 0) return Fail(Status::kUnavailable, "needs root to make a network namespace");
  const std::string ip = FindProgram("ip"), unshare = FindProgram("unshare");
  if (ip.empty() || unshare.empty()) return Fail(Status::kUnavailable, "no `ip` or `unshare` program");
  for (const char* program : {"mount", "dbus-daemon", "avahi-daemon"})
    if (FindProgram(program).empty())
      return Fail(Status::kFailed, std::string("no ") + program + " (scripts/install-deps.sh installs it)");
  if (NamespaceScript().empty()) return Fail(Status::kFailed, "mdns_namespace.sh not found");

  // A directory left by a dead process that had this process id goes first.
  RemoveStaleDirectories();
  // The path is the same for every responder of this process, so one must be stopped before the
  // next is built: the removal below would take a running one's socket and files away.
  const std::string& directory = ProcessDirectory();
  nftw(directory.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (mkdir(directory.c_str(), 0700) != 0) return Fail(Status::kFailed, "mkdir " + directory + ": " + strerror(errno));
  // Set only once the directory exists, since Fail reads logs from it and Stop deletes it whenever
  // it is not empty.
  directory_ = directory;

  // Can this process make namespaces at all (containers often forbid it)?
  pid_t probe =
      Spawn({unshare, "--net", "--mount", "--", "/bin/true"}, ChildEnvironment(""), directory_ + "/probe.log");
  int status = 0;
  if (probe < 0) return Fail(Status::kFailed, "fork failed");
  if (!WaitFor([&] { return Exited(probe, &status); }, options_.timeout)) {
    kill(probe, SIGKILL);
    waitpid(probe, &status, 0);
    return Fail(Status::kFailed, "unshare did not finish");
  }
  // An exec that failed in the child ends here too, with exit code 126 or 127. The probe's log is
  // added by hand because Fail looks only at the logs of the two daemons.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail(Status::kUnavailable, "cannot make a network namespace: " + LogTail("probe.log"));

  const std::string bus_socket = directory_ + "/bus";
  // Everything allowed: only root can reach the socket (the directory is 0700).
  bool ok = WriteFile(directory_ + "/dbus.conf",
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <type>system</type>\n"
                      "  <listen>unix:path=" +
                          bus_socket +
                          "</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow user=\"*\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow receive_sender=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n");
  const char* ipv6 = options_.ipv6 ? "yes" : "no";
  // Only the veth; no wide-area, no reflector, nothing published but the
  // host's addresses and the services added here.
  ok = ok && WriteFile(directory_ + "/avahi-daemon.conf",
                       "[server]\n"
                       "host-name=" +
                           options_.host_name +
                           "\n"
                           "domain-name=local\n"
                           "use-ipv4=yes\n"
                           "use-ipv6=" +
                           std::string(ipv6) +
                           "\n"
                           "allow-interfaces=" +
                           std::string(kLink) +
                           "\n"
                           "enable-dbus=yes\n"
                           "ratelimit-interval-usec=1000000\n"
                           "ratelimit-burst=1000\n"
                           "[wide-area]\n"
                           "enable-wide-area=no\n"
                           "[publish]\n"
                           "publish-addresses=yes\n"
                           "publish-hinfo=no\n"
                           "publish-workstation=no\n"
                           "publish-domain=no\n"
                           "publish-aaaa-on-ipv4=no\n"
                           "publish-a-on-ipv6=no\n"
                           "add-service-cookie=no\n"
                           "[reflector]\n"
                           "enable-reflector=no\n");
  // Each write runs only if those before it succeeded, so one check covers them all.
  ok = ok && WriteFile(directory_ + "/hosts", "") && mkdir((directory_ + "/services").c_str(), 0755) == 0;
  if (!ok) return Fail(Status::kFailed, "cannot write the daemons' configuration in " + directory_);
  return true;
}

bool MdnsResponder::StartDbus() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail(Status::kFailed, "pipe failed");
  dbus_pid_ = Spawn({FindProgram("dbus-daemon"), "--config-file=" + directory_ + "/dbus.conf", "--nofork",
                     "--nopidfile", "--print-address=3"},
                    ChildEnvironment(""), directory_ + "/dbus-daemon.log", fds[1]);
  // The parent's copy of the write end must go: with it open, read would never see the end of the
  // stream when the daemon dies, and the loop would run to its deadline. If fork failed, no writer
  // is left and the loop ends at once.
  close(fds[1]);
  // The daemon prints its address once it listens.
  std::string line;
  const auto deadline = Clock::now() + options_.timeout;
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    // A negative timeout would make poll wait for ever, so a deadline that has just passed counts
    // as 0.
    if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (dbus_pid_ < 0 || line.find('\n') == std::string::npos) return Fail(Status::kFailed, "dbus-daemon did not start");
  // Without the daemon's guid: the address stays the same for the process.
  bus_address_ = ProcessBusAddress();
  return true;
}

bool MdnsResponder::StartAvahi() {
  // Without --fork, unshare turns into the shell instead of starting a child, so avahi_pid_ is the
  // process that runs the script. Only a failed fork shows here; a script or daemon that ends
  // early is noticed in ConnectClient.
  avahi_pid_ = Spawn({FindProgram("unshare"), "--net", "--mount", "--propagation", "private", "--", "/bin/sh",
                      NamespaceScript(), directory_, kLink, kAddressWithPrefix, options_.ipv6 ? "1" : "0"},
                     ChildEnvironment(bus_address_), directory_ + "/avahi-daemon.log");
  if (avahi_pid_ < 0) return Fail(Status::kFailed, "fork failed");
  return true;
}

bool MdnsResponder::ConnectClient() {
  (void)kBusVariableSet;
  const char* current = getenv(kBusVariable);
  if (!current || bus_address_ != current) setenv(kBusVariable, bus_address_.c_str(), 1);

  // The client is created before the poll thread starts, so that call needs no poll lock. Later
  // calls on the client take the lock or, in Stop, come after the thread has ended.
  poll_ = avahi_threaded_poll_new();
  if (!poll_) return Fail(Status::kFailed, "avahi_threaded_poll_new failed");
  int error = 0;
  // No-fail: the client waits for the daemon to appear on the bus.
  client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &Hooks::Client, this, &error);
  if (!client_) return Fail(Status::kFailed, std::string("avahi_client_new: ") + avahi_strerror(error));
  if (avahi_threaded_poll_start(poll_) != 0) return Fail(Status::kFailed, "avahi_threaded_poll_start failed");

  // Running: the daemon has probed and announced its host name (about 0.8 s).
  const auto deadline = Clock::now() + options_.timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  while (client_state_ != AVAHI_CLIENT_S_RUNNING) {
    int status = 0;
    if (Exited(avahi_pid_, &status)) {
      // Already reaped by Exited, so Stop must not signal this id again.
      avahi_pid_ = -1;
      // Fail calls Stop, which locks mutex_ itself and waits for the poll thread, whose callbacks
      // want it as well; keeping it here would deadlock.
      lock.unlock();
      // This is the raw wait status, not the exit code: exit code 1 shows as 256.
      return Fail(Status::kFailed, "avahi-daemon exited with status " + std::to_string(status));
    }
    if (Clock::now() >= deadline) {
      lock.unlock();
      return Fail(Status::kFailed, "avahi-daemon not running after " + std::to_string(options_.timeout.count()) +
                                       " ms (client state " + std::to_string(client_state_) + ")");
    }
    // Short slices: the daemon's exit wakes nobody.
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  lock.unlock();
  // libdbus keeps the first bus address it used: a process that reached
  // another bus before would publish there, so make sure it is ours.
  avahi_threaded_poll_lock(poll_);
  const char* host = avahi_client_get_host_name(client_);
  // Copied while the poll lock is held, because the text belongs to the client.
  const std::string host_name = host ? host : "";
  avahi_threaded_poll_unlock(poll_);
  if (host_name != options_.host_name)
    return Fail(Status::kFailed, "connected to an avahi with host name '" + host_name +
                                     "', not the private one; this process used another D-Bus system bus before "
                                     "(" +
                                     std::string(kBusVariable) + " changed after its first use?)");
  return true;
}

// The pointer is used after mutex_ is released. It stays valid until Unpublish or Stop, so neither
// may run while another call still works with it.
MdnsResponder::Publication* MdnsResponder::Find(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = publications_.find(id);
  return it == publications_.end() ? nullptr : it->second.get();
}

// Returns an id above 0 once the daemon has accepted the group, or 0 with the reason set. It does
// not wait for the name to be probed and announced; WaitEstablished does.
int MdnsResponder::Publish(const Service& service) {
  if (!ready()) {
    SetReason("Publish: the responder is not ready");
    return 0;
  }
  auto owned = std::make_unique<Publication>();
  Publication* p = owned.get();
  p->owner = this;
  p->service = service;
  {
    // The record is stored before the group is created, because the group's callback writes to it
    // at once.
    std::lock_guard<std::mutex> lock(mutex_);
    p->id = next_id_++;
    publications_[p->id] = std::move(owned);
  }
  // An address needs a host name to hang on. For host_name "box" and id 3 it becomes
  // "box-3.local". Without an address the host may stay empty, and avahi then uses the daemon's
  // own host name.
  if (!p->service.address.empty() && p->service.host.empty())
    p->service.host = options_.host_name + "-" + std::to_string(p->id) + ".local";

  std::string error;
  avahi_threaded_poll_lock(poll_);
  // The group's callback runs inside avahi_entry_group_new already.
  AvahiEntryGroup* group = avahi_entry_group_new(client_, &Hooks::Group, p);
  // From here on each step runs only while error is empty, so the first failure is the one
  // reported. Its text is fetched under the poll lock, before another call can change the client's
  // last error.
  if (!group) error = "avahi_entry_group_new: " + AvahiError(client_);
  if (error.empty() && !p->service.address.empty()) {
    AvahiAddress address;
    if (!avahi_address_parse(p->service.address.c_str(), AVAHI_PROTO_INET, &address))
      error = "not an IPv4 address: " + p->service.address;
    // No reverse record: several services may share one address.
    else if (avahi_entry_group_add_address(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AVAHI_PUBLISH_NO_REVERSE,
                                           p->service.host.c_str(), &address) < 0)
      error = "add address: " + AvahiError(client_);
  }
  if (error.empty()) {
    AvahiStringList* txt = MakeTxt(p->service.txt);
    int result = avahi_entry_group_add_service_strlst(
        group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), p->service.name.c_str(),
        p->service.type.c_str(), nullptr, p->service.host.empty() ? nullptr : p->service.host.c_str(), p->service.port,
        txt);
    // The call has put the entries into its message, so the list is freed whether it succeeded or
    // not.
    avahi_string_list_free(txt);
    if (result < 0) error = "add service: " + AvahiError(client_);
  }
  // Nothing is announced before the commit; it hands over address and service together.
  if (error.empty() && avahi_entry_group_commit(group) < 0) error = "commit: " + AvahiError(client_);
  if (error.empty()) {
    p->group = group;
  } else if (group) {
    // Freed while the poll lock is still held, so no callback can reach the record once it is
    // erased below.
    avahi_entry_group_free(group);
  }
  avahi_threaded_poll_unlock(poll_);

  if (!error.empty()) {
    SetReason("Publish '" + service.name + "': " + error);
    std::lock_guard<std::mutex> lock(mutex_);
    publications_.erase(p->id);
    return 0;
  }
  return p->id;
}

bool MdnsResponder::WaitPublication(Publication* p) {
  const auto deadline = Clock::now() + options_.timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  // A state reached earlier satisfies the condition at once, so a late call does not hang.
  // Collision and failure end the wait too, since neither turns into established by waiting.
  bool done = changed_.wait_until(lock, deadline, [&] {
    return p->state == AVAHI_ENTRY_GROUP_ESTABLISHED || p->state == AVAHI_ENTRY_GROUP_COLLISION ||
           p->state == AVAHI_ENTRY_GROUP_FAILURE;
  });
  if (done && p->state == AVAHI_ENTRY_GROUP_ESTABLISHED) return true;
  // Copied under the lock, because the callback may change the state once it is released.
  const int state = p->state;
  lock.unlock();
  SetReason("publication '" + p->service.name + "' " +
            (!done                                  ? "not established in time"
             : state == AVAHI_ENTRY_GROUP_COLLISION ? "collides with another name"
                                                    : "failed"));
  return false;
}

bool MdnsResponder::WaitEstablished(int id) {
  Publication* p = Find(id);
  if (!p) {
    SetReason("no publication " + std::to_string(id));
    return false;
  }
  return WaitPublication(p);
}

bool MdnsResponder::UpdateTxt(int id, const std::vector<std::string>& txt) {
  Publication* p = Find(id);
  if (!p) {
    SetReason("no publication " + std::to_string(id));
    return false;
  }
  // The update goes to a service that is already registered, so a publication still being probed
  // is waited for first.
  if (!WaitPublication(p)) return false;
  AvahiStringList* list = MakeTxt(txt);
  avahi_threaded_poll_lock(poll_);
  // Group, name and type pick out the service. The new list replaces the whole TXT record; entries
  // not repeated in txt are gone.
  int result = avahi_entry_group_update_service_txt_strlst(p->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                           static_cast<AvahiPublishFlags>(0), p->service.name.c_str(),
                                                           p->service.type.c_str(), nullptr, list);
  std::string error = result < 0 ? AvahiError(client_) : "";
  avahi_threaded_poll_unlock(poll_);
  avahi_string_list_free(list);
  if (result < 0) {
    SetReason("UpdateTxt '" + p->service.name + "': " + error);
    return false;
  }
  // The stored copy changes only after the daemon has accepted the update.
  p->service.txt = txt;
  return true;
}

bool MdnsResponder::Unpublish(int id) {
  Publication* p = Find(id);
  if (!p) {
    SetReason("no publication " + std::to_string(id));
    return false;
  }
  // With the poll lock held no callback for the group is running or pending.
  avahi_threaded_poll_lock(poll_);
  // The group goes before its record, which its callback points to.
  avahi_entry_group_free(p->group);
  avahi_threaded_poll_unlock(poll_);
  std::lock_guard<std::mutex> lock(mutex_);
  publications_.erase(id);
  return true;
}

// Called by Fail and the destructor, and may run again: each part is skipped once its handle,
// process id or directory has been cleared. The client goes first, while its daemons still run,
// then avahi-daemon, then the bus it talks over, and last the files they use.
void MdnsResponder::Stop() {
  const auto start = Clock::now();
  const bool was_ready = status_ == Status::kReady;
  if (poll_) {
    // After the thread stops no callback runs; freeing the client frees its groups.
    avahi_threaded_poll_stop(poll_);
    if (client_) avahi_client_free(client_);
    client_ = nullptr;
    avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared only after the client is gone, since its groups hold pointers to these records. Ids
    // given out earlier are then no longer found.
    publications_.clear();
  }
  // The namespace and its veth go with avahi-daemon, its only process.
  StopProcess(&avahi_pid_);
  StopProcess(&dbus_pid_);
  bus_address_.clear();
  if (!directory_.empty()) {
    nftw(directory_.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    directory_.clear();
  }
  // Only a responder that was ready becomes kStopped, so after a failed start the failure status
  // survives the destructor's call.
  if (was_ready) {
    status_ = Status::kStopped;
    stop_time_ = Since(start);
  }
}
