// FakeAppliance: runs the fake appliance (tests/fake_appliance, Python) as a
// child process for one test, and drives it over its control channel: what
// it sends (any frame, compressed or not, in one write or split at chosen
// bytes, batched, or streamed), how it misbehaves (refuse, drop, stall,
// forced close), canned replies, and the frames it has received from the
// library. tests/fake_appliance/README.md describes the channel itself.
//
// The object owns the child: the destructor ends it (closing its input, then
// killing it by pid if it lingers) and reaps it. Every call waits at most
// its timeout. Calls are serialised, so any thread may call; a test normally
// drives it from its own thread. The child is given the build's login key.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/json_value.h"

namespace fake {

// Message ids of the stream protocol (service 37).
enum : uint32_t {
  kHello = 0x25000A,
  kLogin = 0x25000B,
  kVerify = 0x25000C,
  kStatus = 0x25000D,
  kClock = 0x25000E,
  kLeap = 0x25000F,
  kForcedClose = 0x250014,
  kApplianceInfo = 0x250018,
};
constexpr uint32_t kStreamVersion = 0x0100000A;
constexpr size_t kHeaderSize = 48;

struct Account {
  std::string user;
  std::string password;
  uint16_t level = 10;          // user level, byte 4 of the login record
  std::vector<uint8_t> record;  // login record bytes (zero-filled to 1360); empty: zeros
};

// A frame for the fake to send. Header fields left unset take what the
// appliance writes: the version word of the id's service, the connection's
// session id, the source service from the id, the true body length, 0.
struct Frame {
  uint32_t id = 0;
  std::vector<uint8_t> body;
  bool compress = false;  // u32 uncompressed length + raw deflate, flags bit 0
  std::optional<uint32_t> version, session_id, length, event_data_id, request_id, inner_id, connection_id, dest_address,
      source_address;
  std::optional<uint16_t> dest_service, source_service, flags, mask;
  // Canned replies only: header fields copied from the frame that triggered
  // the reply ("request_id", "event_data_id", ...).
  std::vector<std::string> echo;

  Frame() = default;
  Frame(uint32_t message_id, std::vector<uint8_t> bytes = {}) : id(message_id), body(std::move(bytes)) {}
};

struct Header {
  uint32_t version = 0, session_id = 0, length = 0, id = 0, event_data_id = 0, request_id = 0, inner_id = 0,
           connection_id = 0, dest_address = 0, source_address = 0;
  uint16_t dest_service = 0, source_service = 0, flags = 0, mask = 0;
};

// A frame the fake received, body inflated if it came compressed.
struct ReceivedFrame {
  uint64_t seq = 0;     // order of arrival over all connections, from 1
  int conn = 0;         // connection number, from 1 in accept order
  int64_t time_us = 0;  // CLOCK_MONOTONIC at arrival
  Header header;        // as it came on the wire
  std::vector<uint8_t> body;
  bool compressed = false;
  JsonValue decoded;  // fields the fake read (login, status, clock request), else null
};

struct FrameFilter {
  std::vector<uint32_t> ids;  // any of these message ids; empty: any
  int service = -1;           // this service only; -1: any
  int conn = 0;               // this connection only; 0: any
  uint64_t since = 0;         // frames with a larger seq only

  static FrameFilter Id(uint32_t id) {
    FrameFilter f;
    f.ids.push_back(id);
    return f;
  }
};

// How the bytes of a send leave: in one write (all frames together), one
// write per frame, cut at byte offsets, or one byte per write.
struct SendOptions {
  int conn = 0;  // connection number; 0: the latest open one
  bool one_write = true;
  std::vector<size_t> split_at;
  bool each_byte = false;
  int gap_ms = 0;  // pause between writes, so that the reader sees them apart
};

struct ReplyOptions {
  int conn = 0;               // only for frames on this connection; 0: any
  int times = -1;             // uses before the reply retires; -1: unlimited
  std::string then;           // after replying: "", "drop", "reset" or "stall"
  bool also_default = false;  // the fake's own answer follows as well
};

enum class RefuseMode { kClose, kReset };

// A loopback address of 127.0.0.0/8 no other test process is likely to
// use at the same time (derived from the process id and a counter).
std::string UniqueLoopbackHost();

class FakeAppliance {
 public:
  using Millis = std::chrono::milliseconds;

  struct Options {
    // The library always connects to port 30709: tests that run side by side
    // give each fake its own loopback address (UniqueLoopbackHost) instead.
    std::string host = "127.0.0.1";
    // Further addresses to listen on at the same port: one appliance each.
    std::vector<std::string> more_hosts;
    // The fake runs in a network namespace the test made (see
    // netns_pair.h): any address of it may be used, not only loopback.
    bool namespaced = false;
    uint16_t port = 0;  // 0: a free port, see port()
    std::vector<Account> accounts;
    JsonValue settings;                // further settings (an object), applied before the first connection
    std::string login_key;             // empty: the build's key
    std::vector<std::string> modules;  // further responder modules to load
    Millis start_timeout = Millis(10000);
  };

  FakeAppliance();
  explicit FakeAppliance(const Options& options);
  ~FakeAppliance();
  FakeAppliance(const FakeAppliance&) = delete;
  FakeAppliance& operator=(const FakeAppliance&) = delete;

  // Whether the child started and took its settings; error() says why not.
  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  // The loopback host it listens on.
  const std::string& host() const { return host_; }
  pid_t pid() const { return pid_; }
  // The reason of the last failure (start, command, or the fake's answer).
  std::string error() const;

  // One control command: args (an object, may be null) gain "cmd"; the answer
  // object goes to *answer. True when the fake answered ok within the time
  // (each wait command also bounds itself by its own "timeout_ms").
  bool Command(const std::string& cmd, const JsonValue& args = JsonValue(), JsonValue* answer = nullptr,
               Millis timeout = Millis(15000));

  bool Configure(const JsonValue& settings);
  bool SetAccounts(const std::vector<Account>& accounts);

  bool Send(const Frame& frame, const SendOptions& options = {});
  bool Send(const std::vector<Frame>& frames, const SendOptions& options = {});
  bool SendRaw(const std::vector<uint8_t>& bytes, const SendOptions& options = {});
  // Streams count frames cycling through the list, as fast as the library
  // reads them, in the background: the stream number, or -1.
  int StartStream(const std::vector<Frame>& frames, uint64_t count, int conn = 0, Millis timeout = Millis(60000));
  // One frame per interval, each stamped with the monotonic time of its
  // sending (little-endian i64 microseconds) at byte offset stamp_at.
  int StartPacedStream(const std::vector<Frame>& frames, uint64_t count, int64_t interval_us, size_t stamp_at,
                       int conn = 0, Millis timeout = Millis(60000));
  // Waits until the stream has sent everything: true when it has, without error.
  bool WaitStream(int stream, Millis timeout, uint64_t* sent_frames = nullptr, int64_t* elapsed_us = nullptr);

  std::vector<ReceivedFrame> Frames(const FrameFilter& filter = {});
  // Waits until at least count frames match: true when they do in time.
  bool WaitFrames(size_t count, const FrameFilter& filter, Millis timeout,
                  std::vector<ReceivedFrame>* frames = nullptr);
  bool ClearFrames();

  // Waits until count connections have been accepted in all.
  bool WaitConnections(size_t count, Millis timeout);
  // Waits until count events of a type ("accepted", "closed", "login", ...)
  // have been recorded, with fields equal to match (an object, may be null).
  bool WaitEvents(const std::string& type, size_t count, Millis timeout, const JsonValue& match = JsonValue(),
                  JsonValue* events = nullptr);
  // Waits until a connection (0: every one so far) has closed.
  bool WaitClosed(int conn, Millis timeout);

  bool Refuse(RefuseMode mode = RefuseMode::kClose);
  bool Accept();
  // conn 0: every open connection. Returns once they are closed.
  bool Drop(int conn = 0, bool reset = false);
  bool Stall(int conn = 0);
  bool Resume(int conn = 0);
  bool ForceClose(uint32_t code, const std::string& text, bool close_socket = false, int conn = 0);
  bool SendHello(int conn = 0);

  // When a frame with this id arrives, the fake sends these frames instead
  // of its own answer: the reply's number, or -1.
  int OnMessage(uint32_t id, const std::vector<Frame>& replies, const ReplyOptions& options = {});
  bool ClearReplies();

  // The control-channel form of a frame, for hand-made commands.
  static JsonValue FrameJson(const Frame& frame);

 private:
  bool Start(const Options& options);
  bool WriteLine(const std::string& line, std::chrono::steady_clock::time_point deadline);
  bool ReadLine(std::string* line, std::chrono::steady_clock::time_point deadline);
  bool CommandLocked(const std::string& cmd, const JsonValue& args, JsonValue* answer, Millis timeout);
  void Fail(const std::string& why);
  void Stop();

  mutable std::mutex mutex_;
  bool ok_ = false;
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  uint16_t port_ = 0;
  std::string host_;
  std::string buffer_;  // bytes read from the child beyond the last line
  std::string error_;
  uint64_t next_tag_ = 1;
};

// Little-endian body bytes, as the stream's fields are written.
class BodyWriter {
 public:
  BodyWriter& U8(uint8_t v) { return Raw(&v, 1); }
  BodyWriter& U16(uint16_t v) { return Le(v, 2); }
  BodyWriter& U32(uint32_t v) { return Le(v, 4); }
  BodyWriter& U64(uint64_t v) { return Le(v, 8); }
  BodyWriter& String(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    return Raw(text.data(), text.size());
  }
  BodyWriter& Raw(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  BodyWriter& Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// Hexadecimal text of bytes and back (false on a bad text).
std::string ToHex(const std::vector<uint8_t>& bytes);
bool FromHex(const std::string& text, std::vector<uint8_t>* bytes);

}  // namespace fake
