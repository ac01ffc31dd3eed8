/*
 * Runs a Python script as a child process and talks to it over its standard input and output, one
 * JSON object per line. Start spawns the child, waits for its ready line and sends the initial
 * settings. The public calls build a JSON argument object and go through Command, which holds the
 * mutex for the whole exchange, tags the request and reads lines until the answer with that tag
 * comes. Pipe waits are bounded by deadlines, and failures leave their reason in error_. Stop
 * closes the child's input, then kills it if it does not exit.
 */
#include "support/fake_appliance.h"

#include <unistd.h>

#include <atomic>

#include "support/source_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

// The build passes its login key as the four words, and where the sources
// and the Python interpreter are.
#define KESTRO_FAKE_TEXT_(...) #__VA_ARGS__
// The extra step expands the argument before it is turned into text; with one step the result
// would be the macro's name. Both macros are variadic so that commas in the expanded value do no
// harm.
#define KESTRO_FAKE_TEXT(...) KESTRO_FAKE_TEXT_(__VA_ARGS__)
#ifndef KESTRO_LOGIN_KEY
#error "the build defines KESTRO_LOGIN_KEY"
#endif
#ifndef KESTRO_PYTHON
// A bare name works because posix_spawnp searches PATH.
#define KESTRO_PYTHON "python3"
#endif

namespace fake {

// Mixes the process id with a counter, so that calls in one process differ and test processes
// running side by side are spread apart. Neighbouring process ids start 61 hosts apart, so they
// begin to overlap after 61 calls.
std::string UniqueLoopbackHost() {
  static std::atomic<unsigned> counter{0};
  unsigned n = static_cast<unsigned>(getpid()) * 61u + counter.fetch_add(1);
  // 127.1.0.1 up to 127.254.255.254: away from 127.0.0.1 and its neighbours.
  unsigned a = 1 + (n / (255u * 254u)) % 254u, b = (n / 254u) % 255u, c = 1 + n % 254u;
  // For n = 1000, a is 1, b is 3 and c is 239. Neither a nor c can be 0 or 255.
  return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

namespace {

using Clock = std::chrono::steady_clock;

// Gives the time left in the form poll takes. Under one millisecond counts as 0, which the callers
// treat as timed out. The cap keeps the value within int; the callers loop, so a longer deadline
// is still honoured.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1000000 ? 1000000 : static_cast<int>(left);
}

std::string ScriptPath() { return TestSourceDir() + "/tests/fake_appliance/fake_appliance.py"; }

JsonValue AccountsJson(const std::vector<Account>& accounts) {
  JsonValue list = JsonValue::Array();
  for (const auto& a : accounts) {
    JsonValue entry = JsonValue::Object();
    entry.Set("user", a.user).Set("password", a.password).Set("level", static_cast<int>(a.level));
    // An empty record leaves the key out instead of sending an empty text.
    if (!a.record.empty()) entry.Set("record", ToHex(a.record));
    list.Push(std::move(entry));
  }
  return list;
}

Header HeaderFromJson(const JsonValue& h) {
  Header out;
  out.version = static_cast<uint32_t>(h["version"].AsUint());
  out.session_id = static_cast<uint32_t>(h["session_id"].AsUint());
  out.length = static_cast<uint32_t>(h["length"].AsUint());
  out.id = static_cast<uint32_t>(h["id"].AsUint());
  out.event_data_id = static_cast<uint32_t>(h["event_data_id"].AsUint());
  out.request_id = static_cast<uint32_t>(h["request_id"].AsUint());
  out.inner_id = static_cast<uint32_t>(h["inner_id"].AsUint());
  out.connection_id = static_cast<uint32_t>(h["connection_id"].AsUint());
  out.dest_address = static_cast<uint32_t>(h["dest_address"].AsUint());
  out.source_address = static_cast<uint32_t>(h["source_address"].AsUint());
  out.dest_service = static_cast<uint16_t>(h["dest_service"].AsUint());
  out.source_service = static_cast<uint16_t>(h["source_service"].AsUint());
  out.flags = static_cast<uint16_t>(h["flags"].AsUint());
  out.mask = static_cast<uint16_t>(h["mask"].AsUint());
  return out;
}

std::vector<ReceivedFrame> FramesFromJson(const JsonValue& list) {
  std::vector<ReceivedFrame> out;
  for (size_t i = 0; i < list.size(); ++i) {
    const JsonValue& f = list[i];
    ReceivedFrame r;
    r.seq = f["seq"].AsUint();
    r.conn = static_cast<int>(f["conn"].AsInt());
    r.time_us = f["time_us"].AsInt();
    r.header = HeaderFromJson(f["header"]);
    FromHex(f["body"].AsString(), &r.body);
    r.compressed = f["compressed"].AsBool();
    r.decoded = f["decoded"];
    out.push_back(std::move(r));
  }
  return out;
}

// Leaves out the criteria that are not set. Service 0 is a real filter value and is sent, so unset
// is negative there, while for conn and since 0 means unset.
JsonValue FilterJson(const FrameFilter& filter) {
  JsonValue args = JsonValue::Object();
  if (!filter.ids.empty()) {
    JsonValue ids = JsonValue::Array();
    for (uint32_t id : filter.ids) ids.Push(id);
    args.Set("id", std::move(ids));
  }
  if (filter.service >= 0) args.Set("service", filter.service);
  if (filter.conn > 0) args.Set("conn", filter.conn);
  if (filter.since) args.Set("since", static_cast<unsigned long long>(filter.since));
  return args;
}

JsonValue FramesJson(const std::vector<Frame>& frames) {
  JsonValue list = JsonValue::Array();
  for (const auto& f : frames) list.Push(FakeAppliance::FrameJson(f));
  return list;
}

// Adds the options that are switched on or differ from one unsplit write. each_byte takes
// precedence: split_at is ignored when both are given.
void AddSendOptions(const SendOptions& options, JsonValue* args) {
  if (options.conn > 0) args->Set("conn", options.conn);
  if (options.each_byte) {
    args->Set("split", "each_byte");
  } else if (!options.split_at.empty()) {
    JsonValue points = JsonValue::Array();
    for (size_t p : options.split_at) points.Push(static_cast<unsigned long long>(p));
    args->Set("split", std::move(points));
  }
  if (!options.one_write) args->Set("batch", false);
  if (options.gap_ms > 0) args->Set("gap_ms", options.gap_ms);
}

// A conn of 0 or less is left out of the request, so the choice of connection falls to the child.
JsonValue ConnArgs(int conn) {
  JsonValue args = JsonValue::Object();
  if (conn > 0) args.Set("conn", conn);
  return args;
}

// Writes to a pipe whose reader may have died must not end the test with
// SIGPIPE: the signal is blocked on this thread for the write and a pending
// one is taken back.
ssize_t WriteNoSignal(int fd, const char* data, size_t n) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // A SIGPIPE raised by write goes to the writing thread, so blocking it on this thread is enough
  // and other threads keep their masks.
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  ssize_t written = write(fd, data, n);
  // Saved because the signal calls below may change errno, which WriteLine inspects after a failed
  // write.
  int saved = errno;
  if (written < 0 && errno == EPIPE) {
    struct timespec zero = {0, 0};
    // Takes the pending signal without waiting. Left pending, it would be delivered as soon as the
    // old mask is restored.
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  errno = saved;
  return written;
}

}  // namespace

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Accepts digits of either case: "3F" gives 3 * 16 + 15 = 63. An odd length fails with bytes
// empty; a bad digit fails with the bytes before it already stored.
bool FromHex(const std::string& text, std::vector<uint8_t>* bytes) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes->clear();
  if (text.size() % 2) return false;
  bytes->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

// Writes an optional header field just when it holds a value, so a field explicitly set to 0 is
// sent while an unset one is absent.
JsonValue FakeAppliance::FrameJson(const Frame& frame) {
  JsonValue f = JsonValue::Object();
  f.Set("id", frame.id).Set("body", ToHex(frame.body));
  if (frame.compress) f.Set("compress", true);
  auto set32 = [&f](const char* name, const std::optional<uint32_t>& v) {
    if (v) f.Set(name, *v);
  };
  auto set16 = [&f](const char* name, const std::optional<uint16_t>& v) {
    if (v) f.Set(name, static_cast<unsigned>(*v));
  };
  set32("version", frame.version);
  set32("session_id", frame.session_id);
  set32("length", frame.length);
  set32("event_data_id", frame.event_data_id);
  set32("request_id", frame.request_id);
  set32("inner_id", frame.inner_id);
  set32("connection_id", frame.connection_id);
  set32("dest_address", frame.dest_address);
  set32("source_address", frame.source_address);
  set16("dest_service", frame.dest_service);
  set16("source_service", frame.source_service);
  set16("flags", frame.flags);
  set16("mask", frame.mask);
  if (!frame.echo.empty()) {
    JsonValue echo = JsonValue::Array();
    for (const auto& name : frame.echo) echo.Push(name);
    f.Set("echo", std::move(echo));
  }
  return f;
}

FakeAppliance::FakeAppliance() : FakeAppliance(Options()) {}

// Takes the mutex because Start may call CommandLocked, which expects it held. A failed start does
// not throw: ok_ stays false, and Stop leaves error_ alone so that error() can still tell the
// reason.
FakeAppliance::FakeAppliance(const Options& options) {
  std::lock_guard<std::mutex> lock(mutex_);
  ok_ = Start(options);
  if (!ok_) Stop();
}

FakeAppliance::~FakeAppliance() {
  std::lock_guard<std::mutex> lock(mutex_);
  Stop();
}

std::string FakeAppliance::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

// Needs the mutex held. The text stays until the next failure replaces it; a later success does
// not clear it.
void FakeAppliance::Fail(const std::string& why) { error_ = why; }

// Brings the child up in order: pipes, arguments, environment, spawn, ready line, settings. Once
// the descriptors are in the members, a false return leaves the cleanup to Stop.
bool FakeAppliance::Start(const Options& options) {
  host_ = options.host;
  std::string script = ScriptPath();
  if (script.empty()) {
    Fail("KESTRO_SOURCE_DIR is not set: cannot find the fake appliance");
    return false;
  }
  int in_pipe[2], out_pipe[2];
  // Close-on-exec keeps these descriptors out of other processes the test starts. An inherited
  // copy of the write end would hold the child's input open after Stop has closed ours.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    Fail(std::string("pipe: ") + strerror(errno));
    return false;
  }
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    Fail(std::string("pipe: ") + strerror(errno));
    // The members do not hold the first pipe yet, so Stop could not close it.
    close(in_pipe[0]);
    close(in_pipe[1]);
    return false;
  }

  std::vector<std::string> args = {KESTRO_PYTHON, script,   "--host",
                                   options.host,  "--port", std::to_string(options.port)};
  for (const auto& h : options.more_hosts) {
    args.push_back("--host");
    args.push_back(h);
  }
  if (options.namespaced) args.push_back("--namespaced");
  for (const auto& m : options.modules) {
    args.push_back("--module");
    args.push_back(m);
  }
  std::vector<char*> argv;
  // argv points into the strings in args, which therefore must not change until the spawn is done.
  // The same holds for envp and env_strings.
  for (auto& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  // The child's environment: ours, with the login key and no byte-code files
  // written into the source tree.
  std::string key = options.login_key.empty() ? KESTRO_FAKE_TEXT(KESTRO_LOGIN_KEY) : options.login_key;
  std::vector<std::string> env_strings;
  for (char** e = environ; e && *e; ++e) {
    // Drops inherited values of the two variables set below, so the child sees a single definition
    // of each. 17 and 24 are the prefix lengths including the equals sign.
    if (strncmp(*e, "KESTRO_LOGIN_KEY=", 17) == 0 || strncmp(*e, "PYTHONDONTWRITEBYTECODE=", 24) == 0) continue;
    env_strings.emplace_back(*e);
  }
  env_strings.push_back("KESTRO_LOGIN_KEY=" + key);
  env_strings.push_back("PYTHONDONTWRITEBYTECODE=1");
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(&s[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 0 and 1 do not carry the close-on-exec flag, so these two ends survive into
  // the child. Its standard error stays that of the test.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Our copies of the child's ends have to go: with the output's write end still open here,
  // ReadLine would get no end of file when the child exits.
  close(in_pipe[0]);
  close(out_pipe[1]);
  // Stored before the result is examined, so that Stop closes them after a failed spawn too.
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  if (rc != 0) {
    // The process id is unspecified after a failed spawn, and Stop must not wait for or kill it.
    pid_ = -1;
    Fail(std::string("cannot start ") + KESTRO_PYTHON + ": " + strerror(rc));
    return false;
  }
  // WriteLine and ReadLine try first and poll when the pipe is not ready. On a blocking descriptor
  // they could hang past their deadline.
  fcntl(to_child_, F_SETFL, fcntl(to_child_, F_GETFL) | O_NONBLOCK);
  fcntl(from_child_, F_SETFL, fcntl(from_child_, F_GETFL) | O_NONBLOCK);

  std::string line;
  if (!ReadLine(&line, Clock::now() + options.start_timeout)) {
    // The argument is built from the reason ReadLine left in error_ before Fail overwrites it.
    Fail("the fake appliance did not get ready: " + error_);
    return false;
  }
  JsonValue ready;
  std::string parse_error;
  if (!JsonValue::Parse(line, &ready, &parse_error)) {
    Fail("bad first line from the fake appliance: " + line);
    return false;
  }
  if (ready["event"].AsString() != "ready") {
    Fail("the fake appliance did not start: " + ready["error"].AsString());
    return false;
  }
  // Taken from the child's report, not from options.port.
  port_ = static_cast<uint16_t>(ready["port"].AsUint());

  JsonValue settings = options.settings.IsObject() ? options.settings : JsonValue::Object();
  if (!options.accounts.empty()) settings.Set("accounts", AccountsJson(options.accounts));
  if (settings.size() > 0) {
    JsonValue args_json = JsonValue::Object();
    args_json.Set("settings", settings);
    // The constructor already holds the mutex, so Command, which locks it again, would deadlock.
    if (!CommandLocked("configure", args_json, nullptr, Millis(10000))) return false;
  }
  return true;
}

// May run again after a failed start, when the destructor follows: the members are set to -1 once
// released, so the second run finds nothing to do.
void FakeAppliance::Stop() {
  if (to_child_ >= 0) {
    close(to_child_);  // the fake ends when its input closes
    to_child_ = -1;
  }
  if (pid_ > 0) {
    auto deadline = Clock::now() + Millis(3000);
    bool reaped = false;
    while (Clock::now() < deadline) {
      pid_t r = waitpid(pid_, nullptr, WNOHANG);
      // ECHILD means there is no such child left to wait for, so it counts as gone.
      if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reaped = true;
        break;
      }
      // Waiting for the child's exit, bounded by the deadline above.
      std::this_thread::sleep_for(Millis(2));
    }
    if (!reaped) {
      kill(pid_, SIGKILL);
      // No deadline is needed here, since SIGKILL cannot be caught or ignored; the loop repeats
      // just for interrupted waits.
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }
  // Closed after the child is gone, so that output it writes while shutting down does not hit a
  // closed pipe.
  if (from_child_ >= 0) {
    close(from_child_);
    from_child_ = -1;
  }
  ok_ = false;
}

// Writes the whole line, continuing after partial writes. The deadline is examined when the pipe
// takes nothing, so steady progress is not cut off.
bool FakeAppliance::WriteLine(const std::string& line, Clock::time_point deadline) {
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = WriteNoSignal(to_child_, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      Fail(std::string("writing to the fake appliance: ") + strerror(errno));
      return false;
    }
    struct pollfd p = {to_child_, POLLOUT, 0};
    int left = RemainingMs(deadline);
    if (left == 0) {
      Fail("the fake appliance does not take its input");
      return false;
    }
    // The result does not matter: the write is tried again either way, and the remaining time ends
    // the loop.
    poll(&p, 1, left);
  }
  return true;
}

// Returns one line without its newline and keeps the rest in buffer_ for the next call: from
// "a\nbc" it returns "a" and keeps "bc". Reading comes before the deadline check, so data already
// in the pipe is still taken after time has run out.
bool FakeAppliance::ReadLine(std::string* line, Clock::time_point deadline) {
  while (true) {
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      line->assign(buffer_, 0, newline);
      buffer_.erase(0, newline + 1);
      return true;
    }
    char chunk[65536];
    ssize_t n = read(from_child_, chunk, sizeof(chunk));
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      continue;
    }
    // End of file: the child's output is closed. An unfinished last line stays in buffer_ and is
    // not returned.
    if (n == 0) {
      Fail("the fake appliance ended");
      return false;
    }
    if (errno != EAGAIN && errno != EINTR) {
      Fail(std::string("reading from the fake appliance: ") + strerror(errno));
      return false;
    }
    int left = RemainingMs(deadline);
    if (left == 0) {
      Fail("no answer from the fake appliance in time");
      return false;
    }
    struct pollfd p = {from_child_, POLLIN, 0};
    poll(&p, 1, left);
  }
}

// Does one request and answer; the caller must hold the mutex. False means either a pipe failure
// or an answer with ok false, and error_ tells which.
bool FakeAppliance::CommandLocked(const std::string& cmd, const JsonValue& args, JsonValue* answer, Millis timeout) {
  if (to_child_ < 0 || from_child_ < 0) {
    Fail("the fake appliance is not running");
    return false;
  }
  uint64_t tag = next_tag_++;
  // Works on a copy, so the caller's args stay as they were. Anything but an object stands for no
  // arguments.
  JsonValue request = args.IsObject() ? args : JsonValue::Object();
  request.Set("cmd", cmd).Set("req", static_cast<unsigned long long>(tag));
  // The fake bounds its own waits by timeout_ms; the pipe gets a margin more.
  Millis limit = timeout;
  // A WaitClosed of 2000 ms passes a margin of 5000 ms, so this side gives up after 7000 ms and
  // the child's own timeout answer can still arrive.
  if (request.Has("timeout_ms")) limit += Millis(request["timeout_ms"].AsInt());
  auto deadline = Clock::now() + limit;
  if (!WriteLine(request.Serialize() + "\n", deadline)) return false;
  while (true) {
    std::string line;
    if (!ReadLine(&line, deadline)) return false;
    JsonValue reply;
    std::string parse_error;
    if (!JsonValue::Parse(line, &reply, &parse_error)) {
      Fail("bad answer from the fake appliance (" + parse_error + "): " + line);
      return false;
    }
    if (reply["req"].AsUint() != tag) continue;  // an answer to a request that timed out here
    bool ok = reply["ok"].AsBool();
    if (!ok) Fail(cmd + ": " + reply["error"].AsString());
    // Filled for a refused request too, which lets the waiting calls return partial results. After
    // a pipe failure it is left untouched.
    if (answer) *answer = std::move(reply);
    return ok;
  }
}

// The mutex stays held until the answer is in, so a long wait on one thread holds up the commands
// of other threads.
bool FakeAppliance::Command(const std::string& cmd, const JsonValue& args, JsonValue* answer, Millis timeout) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CommandLocked(cmd, args, answer, timeout);
}

bool FakeAppliance::Configure(const JsonValue& settings) {
  JsonValue args = JsonValue::Object();
  args.Set("settings", settings);
  return Command("configure", args);
}

bool FakeAppliance::SetAccounts(const std::vector<Account>& accounts) {
  return Configure(JsonValue::Object().Set("accounts", AccountsJson(accounts)));
}

bool FakeAppliance::Send(const Frame& frame, const SendOptions& options) {
  return Send(std::vector<Frame>{frame}, options);
}

bool FakeAppliance::Send(const std::vector<Frame>& frames, const SendOptions& options) {
  JsonValue args = JsonValue::Object();
  args.Set("frames", FramesJson(frames));
  AddSendOptions(options, &args);
  return Command("send", args);
}

bool FakeAppliance::SendRaw(const std::vector<uint8_t>& bytes, const SendOptions& options) {
  JsonValue args = JsonValue::Object();
  args.Set("hex", ToHex(bytes));
  AddSendOptions(options, &args);
  return Command("send_raw", args);
}

// Returns the stream number to pass to WaitStream, or -1 on failure. The timeout travels as
// timeout_ms, which also lengthens the wait for the answer.
int FakeAppliance::StartStream(const std::vector<Frame>& frames, uint64_t count, int conn, Millis timeout) {
  JsonValue args = ConnArgs(conn);
  args.Set("frames", FramesJson(frames))
      .Set("count", static_cast<unsigned long long>(count))
      .Set("timeout_ms", static_cast<long long>(timeout.count()));
  JsonValue answer;
  if (!Command("stream", args, &answer)) return -1;
  return static_cast<int>(answer["stream"].AsInt());
}

// Uses the same command as StartStream, with interval_us and stamp_at added.
int FakeAppliance::StartPacedStream(const std::vector<Frame>& frames, uint64_t count, int64_t interval_us,
                                    size_t stamp_at, int conn, Millis timeout) {
  JsonValue args = ConnArgs(conn);
  args.Set("frames", FramesJson(frames))
      .Set("count", static_cast<unsigned long long>(count))
      .Set("interval_us", static_cast<long long>(interval_us))
      .Set("stamp_at", static_cast<unsigned long long>(stamp_at))
      .Set("timeout_ms", static_cast<long long>(timeout.count()));
  JsonValue answer;
  if (!Command("stream", args, &answer)) return -1;
  return static_cast<int>(answer["stream"].AsInt());
}

bool FakeAppliance::WaitStream(int stream, Millis timeout, uint64_t* sent_frames, int64_t* elapsed_us) {
  JsonValue args = JsonValue::Object();
  args.Set("stream", stream).Set("timeout_ms", static_cast<long long>(timeout.count()));
  JsonValue answer;
  bool ok = Command("stream_wait", args, &answer, Millis(5000));
  // Set whether or not the wait succeeded, so check the return value before relying on the
  // figures.
  if (sent_frames) *sent_frames = answer["sent_frames"].AsUint();
  if (elapsed_us) *elapsed_us = answer["elapsed_us"].AsInt();
  return ok;
}

// A failed command also gives an empty list, so the result alone does not tell it from no matching
// frames.
std::vector<ReceivedFrame> FakeAppliance::Frames(const FrameFilter& filter) {
  JsonValue answer;
  if (!Command("frames", FilterJson(filter), &answer)) return {};
  return FramesFromJson(answer["frames"]);
}

bool FakeAppliance::WaitFrames(size_t count, const FrameFilter& filter, Millis timeout,
                               std::vector<ReceivedFrame>* frames) {
  JsonValue args = FilterJson(filter);
  args.Set("count", static_cast<unsigned long long>(count)).Set("timeout_ms", static_cast<long long>(timeout.count()));
  JsonValue answer;
  bool ok = Command("wait_frames", args, &answer, Millis(5000));
  // Filled on failure as well: when too few frames came in time, the caller gets those the answer
  // lists.
  if (frames) *frames = FramesFromJson(answer["frames"]);
  return ok;
}

bool FakeAppliance::ClearFrames() { return Command("clear_frames"); }

bool FakeAppliance::WaitConnections(size_t count, Millis timeout) {
  JsonValue args = JsonValue::Object();
  args.Set("count", static_cast<unsigned long long>(count)).Set("timeout_ms", static_cast<long long>(timeout.count()));
  return Command("wait_connections", args, nullptr, Millis(5000));
}

bool FakeAppliance::WaitEvents(const std::string& type, size_t count, Millis timeout, const JsonValue& match,
                               JsonValue* events) {
  JsonValue args = JsonValue::Object();
  args.Set("type", type)
      .Set("count", static_cast<unsigned long long>(count))
      .Set("timeout_ms", static_cast<long long>(timeout.count()));
  // A match that is not an object is left out, so the request then carries no match condition.
  if (match.IsObject()) args.Set("match", match);
  JsonValue answer;
  bool ok = Command("wait_events", args, &answer, Millis(5000));
  if (events) *events = answer["events"];
  return ok;
}

bool FakeAppliance::WaitClosed(int conn, Millis timeout) {
  JsonValue args = ConnArgs(conn);
  args.Set("timeout_ms", static_cast<long long>(timeout.count()));
  return Command("wait_closed", args, nullptr, Millis(5000));
}

bool FakeAppliance::Refuse(RefuseMode mode) {
  return Command("refuse", JsonValue::Object().Set("mode", mode == RefuseMode::kReset ? "reset" : "close"));
}

bool FakeAppliance::Accept() { return Command("accept"); }

bool FakeAppliance::Drop(int conn, bool reset) {
  JsonValue args = JsonValue::Object();
  // Here a conn of 0 or less is sent as "all", unlike in ConnArgs, where the key is left out.
  args.Set("conn", conn > 0 ? JsonValue(conn) : JsonValue("all")).Set("reset", reset);
  return Command("drop", args);
}

bool FakeAppliance::Stall(int conn) { return Command("stall", ConnArgs(conn)); }

bool FakeAppliance::Resume(int conn) { return Command("resume", ConnArgs(conn)); }

bool FakeAppliance::ForceClose(uint32_t code, const std::string& text, bool close_socket, int conn) {
  JsonValue args = ConnArgs(conn);
  args.Set("code", code).Set("text", text).Set("close", close_socket);
  return Command("force_close", args);
}

bool FakeAppliance::SendHello(int conn) { return Command("send_hello", ConnArgs(conn)); }

// Returns the number of the new rule, or -1 on failure. A negative times is left out of the
// request, while 0 is sent as a value.
int FakeAppliance::OnMessage(uint32_t id, const std::vector<Frame>& replies, const ReplyOptions& options) {
  JsonValue args = JsonValue::Object();
  args.Set("id", id).Set("frames", FramesJson(replies));
  if (options.conn > 0) args.Set("conn", options.conn);
  if (options.times >= 0) args.Set("times", options.times);
  if (!options.then.empty()) args.Set("then", options.then);
  if (options.also_default) args.Set("also_default", true);
  JsonValue answer;
  if (!Command("on_message", args, &answer)) return -1;
  return static_cast<int>(answer["rule"].AsInt());
}

bool FakeAppliance::ClearReplies() { return Command("clear_rules"); }

}  // namespace fake
