/*
 * Stands in for the DNS-SD client library, with no daemon behind it. Each started call becomes an
 * operation whose address serves as the DNSServiceRef and whose position gives tests its number. A
 * test queues replies by that number; a byte on the operation's socket pair makes its descriptor
 * readable, and ProcessResult then runs the stored callbacks on the calling thread. Tests can also
 * inject errors, hold back wake-ups and stop a thread at a gate. One mutex guards the shared state
 * and is released while callbacks run; changed_ wakes the waiting functions.
 */
#include "support/fake_dnssd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FakeDnssd::FakeDnssd() = default;

FakeDnssd::~FakeDnssd() {
  // Deallocated operations have their descriptors set to -1, so only those still open are closed
  // here.
  for (Operation& o : operations_) {
    if (o.read_fd >= 0) close(o.read_fd);
    if (o.write_fd >= 0) close(o.write_fd);
  }
}

// Failures queue up and each is used once, by the first later start that matches it. An rrtype of
// 0 matches a query of any type. With null_ref the start reports success but yields a null ref.
void FakeDnssd::FailNext(Kind kind, DNSServiceErrorType error, uint16_t rrtype, bool null_ref) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.push_back({kind, error, rrtype, null_ref});
}

void FakeDnssd::FailNextProcessResult(DNSServiceErrorType error) {
  std::lock_guard<std::mutex> lock(mutex_);
  process_failure_ = error;
}

void FakeDnssd::FailNextUpdate(DNSServiceErrorType error) {
  std::lock_guard<std::mutex> lock(mutex_);
  update_failure_ = error;
}

// The caller holds mutex_. The ref is only compared with element addresses, never dereferenced, so
// a null or unknown ref gives nullptr. This relies on operations keeping their addresses while
// others are added.
FakeDnssd::Operation* FakeDnssd::Get(DNSServiceRef ref) {
  for (Operation& o : operations_)
    if (reinterpret_cast<DNSServiceRef>(&o) == ref) return &o;
  return nullptr;
}

// The caller holds mutex_. Numbers run from 1, so operation 3 is element 2, and 0 is free to mean
// "none". Operations are not removed when deallocated, which keeps the numbers valid.
FakeDnssd::Operation* FakeDnssd::Get(int op) {
  if (op < 1 || static_cast<size_t>(op) > operations_.size()) return nullptr;
  return &operations_[static_cast<size_t>(op) - 1];
}

// Common path of the four starting calls. A matching injected failure is consumed first and
// records no operation, so it does not show up in Calls(). Otherwise the callback and context are
// stored for the reply functions, and threads in WaitFor are woken.
DNSServiceErrorType FakeDnssd::Start(Kind kind, DNSServiceRef* ref, Call call, void* reply, void* context,
                                     uint16_t rrtype) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < failures_.size(); ++i) {
    // Copied, because the erase below destroys the element while its fields are still needed.
    const Failure f = failures_[i];
    // The record type matters for queries only: a failure set for rrtype 16 lets a query for 33
    // start normally and stays queued.
    if (f.kind != kind || (kind == Kind::kQuery && f.rrtype != 0 && f.rrtype != rrtype)) continue;
    failures_.erase(failures_.begin() + static_cast<long>(i));
    *ref = nullptr;
    return f.null_ref ? kDNSServiceErr_NoError : f.error;
  }
  operations_.emplace_back();
  Operation& o = operations_.back();
  call.op = static_cast<int>(operations_.size());
  call.kind = kind;
  o.call = call;
  o.reply = reply;
  o.context = context;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
    o.read_fd = fds[0];
    o.write_fd = fds[1];
    // Non-blocking, so that the draining loop in ProcessResult ends when the socket is empty
    // instead of hanging with the mutex held.
    fcntl(o.read_fd, F_SETFL, O_NONBLOCK);
    // This copy keeps the descriptor number after deallocation, when read_fd becomes -1: Calls()
    // still shows it, while Socket() gives -1.
    o.call.socket = o.read_fd;
  }
  *ref = reinterpret_cast<DNSServiceRef>(&o);
  changed_.notify_all();
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType FakeDnssd::Browse(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                      const char* type, const char* domain, DNSServiceBrowseReply reply,
                                      void* context) {
  Call c;
  c.flags = flags;
  c.interface_index = interface_index;
  c.type = type ? type : "";
  c.domain = domain ? domain : "";
  return Start(Kind::kBrowse, ref, c, reinterpret_cast<void*>(reply), context, 0);
}

DNSServiceErrorType FakeDnssd::Resolve(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                       const char* name, const char* type, const char* domain,
                                       DNSServiceResolveReply reply, void* context) {
  Call c;
  c.flags = flags;
  c.interface_index = interface_index;
  c.name = name ? name : "";
  c.type = type ? type : "";
  c.domain = domain ? domain : "";
  return Start(Kind::kResolve, ref, c, reinterpret_cast<void*>(reply), context, 0);
}

DNSServiceErrorType FakeDnssd::QueryRecord(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                           const char* full_name, uint16_t rrtype, uint16_t rrclass,
                                           DNSServiceQueryRecordReply reply, void* context) {
  Call c;
  c.flags = flags;
  c.interface_index = interface_index;
  c.name = full_name ? full_name : "";
  c.rrtype = rrtype;
  c.rrclass = rrclass;
  return Start(Kind::kQuery, ref, c, reinterpret_cast<void*>(reply), context, rrtype);
}

DNSServiceErrorType FakeDnssd::Register(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                        const char* name, const char* type, const char* domain, const char*,
                                        uint16_t port_network_order, uint16_t txt_length, const void* txt,
                                        DNSServiceRegisterReply reply, void* context) {
  Call c;
  c.flags = flags;
  c.interface_index = interface_index;
  c.name = name ? name : "";
  c.type = type ? type : "";
  c.domain = domain ? domain : "";
  // Kept in host order, so tests compare plain port numbers; ResolveReply converts the other way.
  c.port = ntohs(port_network_order);
  if (txt && txt_length) c.txt.assign(static_cast<const char*>(txt), txt_length);
  return Start(Kind::kRegister, ref, c, reinterpret_cast<void*>(reply), context, 0);
}

DNSServiceErrorType FakeDnssd::UpdateRecord(DNSServiceRef ref, DNSRecordRef, DNSServiceFlags, uint16_t length,
                                            const void* data, uint32_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  Operation* o = Get(ref);
  // An update is valid only on an open registration. An injected failure is left for the next
  // valid update when this check refuses the call.
  if (!o || !o->call.open || o->call.kind != Kind::kRegister) return kDNSServiceErr_BadReference;
  if (update_failure_) {
    DNSServiceErrorType e = update_failure_;
    update_failure_ = 0;
    return e;
  }
  // Only accepted updates are recorded, in one list across registrations.
  updates_.emplace_back(data ? std::string(static_cast<const char*>(data), length) : std::string());
  return kDNSServiceErr_NoError;
}

std::vector<std::string> FakeDnssd::Updates() {
  std::lock_guard<std::mutex> lock(mutex_);
  return updates_;
}

int FakeDnssd::RefSockFD(DNSServiceRef ref) {
  std::lock_guard<std::mutex> lock(mutex_);
  Operation* o = Get(ref);
  return o && o->call.open ? o->read_fd : -1;
}

// The caller holds mutex_. One byte is enough to make read_fd readable for the code polling it and
// for the check in ProcessResult.
void FakeDnssd::Wake(Operation& o) {
  const char byte = 1;
  if (o.write_fd >= 0 && write(o.write_fd, &byte, 1) != 1) {
  }
}

// Delivers what is pending for one operation, on the calling thread. The ref is looked up after
// the gate, so an operation deallocated while this thread was stopped there gives
// kDNSServiceErr_BadReference.
DNSServiceErrorType FakeDnssd::ProcessResult(DNSServiceRef ref) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (gate_closed_) {
    at_gate_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !gate_closed_; });
    at_gate_ = false;
  }
  ++process_calls_;
  Operation* o = Get(ref);
  if (!o || !o->call.open) return kDNSServiceErr_BadReference;
  struct pollfd p = {o->read_fd, POLLIN, 0};
  // The real call would block when nothing is readable. The fake polls without waiting, counts the
  // call for BlockingCalls() and returns an error, so a test can detect it without hanging.
  if (poll(&p, 1, 0) <= 0) {
    ++blocking_calls_;
    return kDNSServiceErr_Unknown;
  }
  char byte;
  // Takes every wake byte, since the whole batch is delivered at once: three queued replies leave
  // three bytes, and one call consumes them all.
  while (read(o->read_fd, &byte, 1) == 1) {
  }
  if (process_failure_) {
    DNSServiceErrorType e = process_failure_;
    process_failure_ = 0;
    // The bytes are already drained, so without a new one the replies still pending would leave
    // the socket silent.
    if (!o->pending.empty()) Wake(*o);
    return e;
  }
  std::deque<std::function<void(DNSServiceRef)>> batch;
  // The batch is taken under the lock and run without it, so a callback may call back into the
  // fake, for example to deallocate its own ref. Replies queued meanwhile go to pending with a
  // wake byte of their own and wait for the next call.
  batch.swap(o->pending);
  o->in_reply = true;
  lock.unlock();
  for (auto& deliver : batch) {
    {
      std::lock_guard<std::mutex> check(mutex_);
      // Clearing pending in RefDeallocate does not reach the batch already taken, so each delivery
      // checks again that the operation is open.
      if (!o->call.open) break;  // deallocated by an earlier reply
    }
    deliver(ref);
  }
  lock.lock();
  o->in_reply = false;
  changed_.notify_all();
  return kDNSServiceErr_NoError;
}

void FakeDnssd::RefDeallocate(DNSServiceRef ref) {
  std::lock_guard<std::mutex> lock(mutex_);
  Operation* o = Get(ref);
  // A second deallocation or an unknown ref does nothing, so descriptors are not closed twice.
  if (!o || !o->call.open) return;
  o->call.open = false;
  // Records whether a reply was being delivered at that moment, so tests can tell a deallocation
  // during delivery from a later one.
  o->call.deallocated_in_reply = o->in_reply;
  o->pending.clear();
  // The socket is closed, so its number may go to the next operation.
  if (o->read_fd >= 0) close(o->read_fd);
  if (o->write_fd >= 0) close(o->write_fd);
  o->read_fd = o->write_fd = -1;
  changed_.notify_all();
}

bool FakeDnssd::Queue(int op, std::function<void(DNSServiceRef)> deliver) {
  std::lock_guard<std::mutex> lock(mutex_);
  Operation* o = Get(op);
  if (!o || !o->call.open) return false;
  o->pending.push_back(std::move(deliver));
  // While held, replies collect without a wake byte; Release sends it.
  if (!held_) Wake(*o);
  return true;
}

// The callback and context are copied in an inner scope, because Queue takes the same
// non-recursive mutex. The lambda captures by value, so the strings live until delivery even if
// the caller's are gone. A null type or domain repeats what the browse asked for.
bool FakeDnssd::BrowseReply(int op, bool add, const std::string& name, DNSServiceErrorType error, const char* type,
                            const char* domain, uint32_t interface_index) {
  std::string t, d;
  DNSServiceBrowseReply reply;
  void* context;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Operation* o = Get(op);
    if (!o || o->call.kind != Kind::kBrowse) return false;
    t = type ? type : o->call.type;
    d = domain ? domain : o->call.domain;
    reply = reinterpret_cast<DNSServiceBrowseReply>(o->reply);
    context = o->context;
  }
  DNSServiceFlags flags = add ? kDNSServiceFlagsAdd : 0;
  return Queue(op, [=](DNSServiceRef ref) {
    reply(ref, flags, interface_index, error, name.c_str(), t.c_str(), d.c_str(), context);
  });
}

bool FakeDnssd::ResolveReply(int op, const std::string& full_name, const std::string& host, uint16_t port,
                             const std::string& txt, DNSServiceErrorType error, uint32_t interface_index) {
  DNSServiceResolveReply reply;
  void* context;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Operation* o = Get(op);
    if (!o || o->call.kind != Kind::kResolve) return false;
    reply = reinterpret_cast<DNSServiceResolveReply>(o->reply);
    context = o->context;
  }
  return Queue(op, [=](DNSServiceRef ref) {
    // The port parameter is in host order, while the callback expects network order.
    reply(ref, 0, interface_index, error, full_name.c_str(), host.c_str(), htons(port),
          static_cast<uint16_t>(txt.size()), reinterpret_cast<const unsigned char*>(txt.data()), context);
  });
}

bool FakeDnssd::QueryReply(int op, bool add, uint16_t rrtype, const std::string& data, DNSServiceErrorType error) {
  DNSServiceQueryRecordReply reply;
  void* context;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Operation* o = Get(op);
    if (!o || o->call.kind != Kind::kQuery) return false;
    reply = reinterpret_cast<DNSServiceQueryRecordReply>(o->reply);
    context = o->context;
    name = o->call.name;
  }
  DNSServiceFlags flags = add ? kDNSServiceFlagsAdd : 0;
  return Queue(op, [=](DNSServiceRef ref) {
    // The name is the one the query asked for, but rrtype comes from the test and may differ from
    // the query's. The interface index is fixed at 2 and the time to live at 120.
    reply(ref, flags, 2, error, name.c_str(), rrtype, kDNSServiceClass_IN, static_cast<uint16_t>(data.size()),
          data.data(), 120, context);
  });
}

// The test chooses the reported name, so it can differ from the one registered, as after a name
// conflict. Type and domain repeat the registration's.
bool FakeDnssd::RegisterReply(int op, DNSServiceErrorType error, const std::string& name) {
  DNSServiceRegisterReply reply;
  void* context;
  std::string type, domain;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Operation* o = Get(op);
    if (!o || o->call.kind != Kind::kRegister) return false;
    reply = reinterpret_cast<DNSServiceRegisterReply>(o->reply);
    context = o->context;
    type = o->call.type;
    domain = o->call.domain;
  }
  return Queue(op,
               [=](DNSServiceRef ref) { reply(ref, 0, error, name.c_str(), type.c_str(), domain.c_str(), context); });
}

void FakeDnssd::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void FakeDnssd::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = false;
  // One byte per operation is enough, however many replies collected, because ProcessResult takes
  // them together.
  for (Operation& o : operations_)
    if (o.call.open && !o.pending.empty()) Wake(o);
}

void FakeDnssd::CloseGate() {
  std::lock_guard<std::mutex> lock(mutex_);
  gate_closed_ = true;
}

// Used between CloseGate and OpenGate: true once a thread has stopped inside ProcessResult, before
// it looks up its operation. The test can then change state, such as deallocating the ref, at a
// known point.
bool FakeDnssd::WaitAtGate(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return at_gate_; });
}

void FakeDnssd::OpenGate() {
  std::lock_guard<std::mutex> lock(mutex_);
  gate_closed_ = false;
  changed_.notify_all();
}

std::vector<FakeDnssd::Call> FakeDnssd::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Call> calls;
  for (const Operation& o : operations_) calls.push_back(o.call);
  return calls;
}

int FakeDnssd::Find(Kind kind, const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Searches from the newest, so a restarted browse or query hides earlier ones with the same key.
  // Browses are matched by type, the other kinds by name.
  for (size_t i = operations_.size(); i > 0; --i) {
    const Call& c = operations_[i - 1].call;
    if (c.kind == kind && (kind == Kind::kBrowse ? c.type : c.name) == key) return c.op;
  }
  return 0;
}

// Waits for an operation numbered above after. Passing the last number seen finds a restart: with
// after 2, an old match numbered 2 is ignored and a new one numbered 3 is returned. An after of 0
// accepts any match; a result of 0 means the time ran out.
int FakeDnssd::WaitFor(Kind kind, const std::string& key, int after, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int op = Find(kind, key);
    if (op > after) return op;
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      lock.unlock();
      // The last look finds an operation started between the previous Find and the wait, whose
      // notification this thread did not receive.
      op = Find(kind, key);
      return op > after ? op : 0;
    }
  }
}

bool FakeDnssd::WaitClosed(int op, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    Operation* o = Get(op);
    // An unknown number counts as not closed, so waiting on it lasts until the timeout unless that
    // operation is started and closed meanwhile.
    return o && !o->call.open;
  });
}

bool FakeDnssd::IsOpen(int op) {
  std::lock_guard<std::mutex> lock(mutex_);
  Operation* o = Get(op);
  return o && o->call.open;
}

int FakeDnssd::Socket(int op) {
  std::lock_guard<std::mutex> lock(mutex_);
  Operation* o = Get(op);
  return o ? o->read_fd : -1;
}

int FakeDnssd::OpenCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  // open is a bool, so each open operation adds 1. A result of 0 at the end of a test means every
  // ref was deallocated.
  for (const Operation& o : operations_) n += o.call.open;
  return n;
}

int FakeDnssd::BlockingCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return blocking_calls_;
}

int FakeDnssd::ProcessCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return process_calls_;
}
