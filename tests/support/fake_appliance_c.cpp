// The C face of the fake appliance launcher: converts and forwards.
#include "support/fake_appliance_c.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/fake_appliance.h"

// The error text lives in the handle because impl->error() returns a string by value:
// fake_appliance_error can then hand C a pointer that outlives the call.
struct fake_appliance {
  std::unique_ptr<fake::FakeAppliance> impl;
  std::string error;
};

namespace {

using Millis = std::chrono::milliseconds;

// Every forwarded call that can fail ends here. The launcher's reason is copied only on failure,
// so a later success leaves the older text in place; the int result, not the text, tells whether a
// call worked.
int Result(fake_appliance* f, bool ok) {
  if (!ok) f->error = f->impl->error();
  return ok ? 1 : 0;
}

// "user:password:level;..." into accounts; false on a malformed entry.
bool ParseAccounts(const char* text, std::vector<fake::Account>* accounts) {
  if (!text) return true;
  std::string all(text);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(start, end - start);
    start = end + 1;
    // Empty entries are skipped, so a trailing ';' or ";;" is accepted.
    if (entry.empty()) continue;
    size_t a = entry.find(':');
    // A missing first colon makes b npos too, so the one test below covers both colons. For
    // "bob:pw:10", a is 3 and b is 6: the user is the first 3 characters, the password the 6 - 3 -
    // 1 = 2 characters from 4, and the level text starts at 7. A password cannot contain ':',
    // since "bob:p:w:10" leaves "w:10" as the level and is refused.
    size_t b = a == std::string::npos ? a : entry.find(':', a + 1);
    if (b == std::string::npos) return false;
    fake::Account account;
    account.user = entry.substr(0, a);
    account.password = entry.substr(a + 1, b - a - 1);
    char* rest = nullptr;
    unsigned long level = strtoul(entry.c_str() + b + 1, &rest, 10);
    // Text after the digits is refused, and so is a level beyond 16 bits: 70000 would otherwise be
    // cut to 4464 by the cast below.
    if (!rest || *rest || level > 0xFFFF) return false;
    account.level = static_cast<uint16_t>(level);
    accounts->push_back(account);
  }
  return true;
}

// Id 0 stands for any message here, so the C functions need no separate call for unfiltered
// frames.
fake::FrameFilter FilterOf(uint32_t id) { return id ? fake::FrameFilter::Id(id) : fake::FrameFilter(); }

}  // namespace

extern "C" {

fake_appliance* fake_appliance_start(uint16_t port, const char* accounts) {
  return fake_appliance_start_on("127.0.0.1", port, accounts, nullptr);
}

const char* fake_appliance_unique_host(char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  std::string host = fake::UniqueLoopbackHost();
  // A host longer than the buffer is cut to size - 1 characters and still terminated.
  snprintf(buffer, size, "%s", host.c_str());
  return buffer;
}

fake_appliance* fake_appliance_start_on(const char* host, uint16_t port, const char* accounts, const char* modules) {
  fake::FakeAppliance::Options options;
  options.host = host ? host : "127.0.0.1";
  options.port = port;
  // Each turn takes the text up to the next comma. Without a comma, m + n lands on the terminator
  // and ends the loop. Empty names are dropped: "a,,b" gives "a" and "b".
  for (const char* m = modules; m && *m;) {
    const char* comma = strchr(m, ',');
    size_t n = comma ? static_cast<size_t>(comma - m) : strlen(m);
    if (n) options.modules.emplace_back(m, n);
    m = comma ? comma + 1 : m + n;
  }
  // Accounts are checked before the launcher is built, so a malformed list never starts a child.
  // Entries parsed before the bad one are discarded with options.
  if (!ParseAccounts(accounts, &options.accounts)) {
    fprintf(stderr, "fake_appliance_start: accounts are \"user:password:level\" separated by ';'\n");
    return nullptr;
  }
  // Until release() the unique_ptr owns the handle. When the start fails, returning NULL also
  // destroys the launcher, whose destructor ends whatever child there is.
  std::unique_ptr<fake_appliance> f(new fake_appliance);
  f->impl.reset(new fake::FakeAppliance(options));
  if (!f->impl->ok()) {
    fprintf(stderr, "fake_appliance_start: %s\n", f->impl->error().c_str());
    return nullptr;
  }
  return f.release();
}

void fake_appliance_stop(fake_appliance* fake) { delete fake; }

uint16_t fake_appliance_port(const fake_appliance* fake) { return fake ? fake->impl->port() : 0; }

const char* fake_appliance_error(const fake_appliance* fake) { return fake ? fake->error.c_str() : ""; }

int fake_appliance_command(fake_appliance* fake, const char* request, char* answer, size_t answer_size,
                           int timeout_ms) {
  if (!fake || !request) return 0;
  JsonValue args;
  std::string parse_error;
  // The error is set directly here, not through Result, because the launcher has not been called
  // and has no reason of its own to give.
  if (!JsonValue::Parse(request, &args, &parse_error) || !args.IsObject() || !args["cmd"].AsString().size()) {
    fake->error = "a request is a JSON object with \"cmd\": " + parse_error;
    return 0;
  }
  JsonValue reply;
  // A timeout of 0 or less means 15000 ms, the launcher's own default.
  bool ok = fake->impl->Command(args["cmd"].AsString(), args, &reply, Millis(timeout_ms > 0 ? timeout_ms : 15000));
  // The answer is copied before success is looked at, so the caller can read it after a refused
  // command too. With answer_size 8 and a 20-byte text, n is 7 and the terminator goes to
  // answer[7].
  if (answer && answer_size) {
    std::string text = reply.Serialize();
    size_t n = text.size() < answer_size - 1 ? text.size() : answer_size - 1;
    memcpy(answer, text.data(), n);
    answer[n] = '\0';
  }
  return Result(fake, ok);
}

int fake_appliance_send(fake_appliance* fake, uint32_t id, const void* body, size_t body_size, unsigned options) {
  // A null body is accepted only with size 0, which sends a frame without a body.
  if (!fake || (!body && body_size)) return 0;
  fake::Frame frame(id);
  if (body_size) frame.body.assign(static_cast<const uint8_t*>(body), static_cast<const uint8_t*>(body) + body_size);
  frame.compress = (options & FAKE_APPLIANCE_COMPRESS) != 0;
  fake::SendOptions send;
  send.each_byte = (options & FAKE_APPLIANCE_EACH_BYTE) != 0;
  return Result(fake, fake->impl->Send(frame, send));
}

size_t fake_appliance_frame_count(fake_appliance* fake, uint32_t id) {
  return fake ? fake->impl->Frames(FilterOf(id)).size() : 0;
}

int fake_appliance_wait_frames(fake_appliance* fake, uint32_t id, size_t count, int timeout_ms) {
  if (!fake) return 0;
  return Result(fake, fake->impl->WaitFrames(count, FilterOf(id), Millis(timeout_ms)));
}

int fake_appliance_get_frame(fake_appliance* fake, uint32_t id, size_t index, fake_appliance_header* header, void* body,
                             size_t body_size, size_t* body_length) {
  if (!fake) return 0;
  // The index counts only frames that match id, in a list fetched anew on each call: index 1 with
  // id 0x25000D is the second status frame, whatever arrived between the two.
  std::vector<fake::ReceivedFrame> frames = fake->impl->Frames(FilterOf(id));
  if (index >= frames.size()) {
    fake->error = "no such frame";
    return 0;
  }
  const fake::ReceivedFrame& f = frames[index];
  if (header) {
    const fake::Header& h = f.header;
    *header = fake_appliance_header{h.version,      h.session_id,     h.length,        h.id,           h.event_data_id,
                                    h.request_id,   h.inner_id,       h.connection_id, h.dest_address, h.source_address,
                                    h.dest_service, h.source_service, h.flags,         h.mask};
  }
  // The copy is cut to body_size, but body_length reports the full size. A caller can pass a null
  // body first to learn the length, then call again with a large enough buffer.
  if (body && body_size) memcpy(body, f.body.data(), f.body.size() < body_size ? f.body.size() : body_size);
  if (body_length) *body_length = f.body.size();
  return 1;
}

int fake_appliance_wait_connections(fake_appliance* fake, size_t count, int timeout_ms) {
  return fake ? Result(fake, fake->impl->WaitConnections(count, Millis(timeout_ms))) : 0;
}

int fake_appliance_refuse(fake_appliance* fake, int reset) {
  return fake ? Result(fake, fake->impl->Refuse(reset ? fake::RefuseMode::kReset : fake::RefuseMode::kClose)) : 0;
}

int fake_appliance_accept(fake_appliance* fake) { return fake ? Result(fake, fake->impl->Accept()) : 0; }

int fake_appliance_drop(fake_appliance* fake, int reset) {
  // Connection 0 means every open connection.
  return fake ? Result(fake, fake->impl->Drop(0, reset != 0)) : 0;
}

int fake_appliance_stall(fake_appliance* fake) { return fake ? Result(fake, fake->impl->Stall()) : 0; }

int fake_appliance_resume(fake_appliance* fake) { return fake ? Result(fake, fake->impl->Resume()) : 0; }

int fake_appliance_force_close(fake_appliance* fake, uint32_t code, const char* text, int close_socket) {
  if (!fake) return 0;
  return Result(fake, fake->impl->ForceClose(code, text ? text : "", close_socket != 0));
}

int fake_appliance_on_message(fake_appliance* fake, uint32_t id, uint32_t reply_id, const void* body, size_t body_size,
                              int times) {
  if (!fake || (!body && body_size)) return 0;
  fake::Frame reply(reply_id);
  if (body_size) reply.body.assign(static_cast<const uint8_t*>(body), static_cast<const uint8_t*>(body) + body_size);
  fake::ReplyOptions options;
  // Any negative count becomes -1, the launcher's value for unlimited.
  options.times = times < 0 ? -1 : times;
  // OnMessage gives the reply's number, or -1 on failure, so only a positive result counts as
  // success.
  return Result(fake, fake->impl->OnMessage(id, {reply}, options) > 0);
}

}  // extern "C"
