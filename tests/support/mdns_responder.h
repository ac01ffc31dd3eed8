// A private mDNS responder for tests: a real avahi-daemon that answers the
// DNS-SD clients of this process, and services published into it.
//
// It makes its own network namespace holding both ends of a veth pair (avahi
// ignores loopback and this kernel has no dummy links; traffic never leaves the
// namespace), starts its own dbus-daemon (config and socket in a private
// directory) and an avahi-daemon on that veth (tests/support/mdns_namespace.sh),
// and publishes services through avahi's client library, as avahi-publish does;
// unlike avahi-publish it can replace a TXT record in place, as an appliance
// does. The test process stays in its own network namespace: the bus socket is
// a file path, so the DNS-SD client library here reaches the private daemons
// through it. A system avahi or dbus, running or not, is neither used nor
// disturbed.
//
// Linking this fixture sets DBUS_SYSTEM_BUS_ADDRESS, before main, to the one
// socket path that every responder of the process listens at (libdbus reads
// the variable once per process and keeps it). So nothing in a test process
// that uses the fixture reaches the system bus: without a running responder,
// DNS-SD calls fail (kDNSServiceErr_Unknown) as with no daemon at all.
//
// What a DNS-SD client sees (avahi 0.8 and its compatibility library):
// - With IPv6 (the default) every instance is announced once per protocol on
//   the one interface: a browse reports two adds with the same name and
//   interface, and later two removals; a TXT query reports each record twice.
//   With Options::ipv6 false, one of each.
// - The resolve answers once; its TXT record lists the items in reverse order,
//   the TXT query in wire order (the order given here).
// - UpdateTxt: an open TXT query reports the new record as added within about
//   0.25 s and the old one as removed about 1 s later; the browse reports
//   nothing. A query started in between may get both records.
// - Unpublish: the browse reports the removal 1 s later (the goodbye's time to
//   live), as does the TXT query; an address query for the responder's own
//   host reports nothing (the host stays).
// - Start-up takes about 0.9 s (avahi probes its host name), a publication
//   about 0.8 s until it resolves (probing); the browse may report it earlier.
//
// Needs root (network namespaces). Without it, or without `ip`/`unshare`, the
// status is kUnavailable and tests skip (KESTRO_REQUIRE_MDNS).
//
// Ownership: the responder owns its daemons (stopped by process id in Stop()
// or the destructor, and sent SIGTERM by the kernel should this process die),
// the namespace (gone with avahi-daemon, its only process) and the directory
// (removed; one left by a killed process goes at the next start).
// Threads: one test thread creates, uses and destroys it; the daemons die when
// the creating thread exits. One responder per process at a time; several one
// after the other are fine. Destroy DNS-SD clients (the code under test) first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

class MdnsResponder {
 public:
  enum class Status { kUnavailable, kFailed, kReady, kStopped };

  struct Options {
    // IPv6 as well as IPv4: avahi then announces every service once per
    // protocol, as on a real network, and a browse reports each instance twice.
    bool ipv6 = true;
    // The daemon's host name (a single label); services without a host of
    // their own resolve to "<host_name>.local.".
    std::string host_name = "kestro-test";
    // Bound of every wait in start-up and publication.
    std::chrono::milliseconds timeout{10000};
  };

  struct Service {
    std::string name;  // instance name, e.g. "Appliance (0123456789ABCDEF)"
    std::string type;  // e.g. "_kestro_pfu._tcp"
    uint16_t port = 0;
    std::vector<std::string> txt;  // items in record order, "key=value"
    // Optional host of the service's own, e.g. "appliance-1.local", and the
    // IPv4 address published for it (e.g. "127.0.0.1", so that a client in
    // this process can connect to a fake appliance found this way). An address
    // without a host gets the host "<host_name>-<id>.local".
    std::string host;
    std::string address;
  };

  MdnsResponder();
  explicit MdnsResponder(Options options);
  ~MdnsResponder();
  MdnsResponder(const MdnsResponder&) = delete;
  MdnsResponder& operator=(const MdnsResponder&) = delete;

  Status status() const { return status_; }
  bool ready() const { return status_ == Status::kReady; }
  // Why the responder is unavailable or failed (with the daemons' log tails),
  // or what the last failed call did wrong.
  std::string reason() const;

  // Publishes one service. Returns its id (> 0), or 0 when avahi refused it
  // (see reason()). Does not wait: avahi probes for about 0.8 s before it
  // announces; see WaitEstablished.
  int Publish(const Service& service);
  // Until the publication is announced; false on a name collision, a failure
  // or the deadline.
  bool WaitEstablished(int id);
  // Replaces the service's TXT record in place (the instance stays; clients
  // with a TXT query see the new record). Waits for the publication first.
  bool UpdateTxt(int id, const std::vector<std::string>& txt);
  // Withdraws the publication: avahi sends its goodbye, and browsers report
  // the removal about one second later (the goodbye record's time to live).
  bool Unpublish(int id);

  // Stops everything (idempotent; the destructor calls it). Afterwards the
  // status is kStopped.
  void Stop();

  // "<host_name>.local." and the veth's IPv4 address ("169.254.77.1").
  std::string HostName() const { return options_.host_name + ".local."; }
  std::string Ipv4Address() const { return "169.254.77.1"; }
  // The private bus, as in DBUS_SYSTEM_BUS_ADDRESS ("unix:path=<dir>/bus").
  const std::string& BusAddress() const { return bus_address_; }

  // For tests of the fixture itself: what it started and where.
  pid_t DbusPid() const { return dbus_pid_; }
  pid_t AvahiPid() const { return avahi_pid_; }
  const std::string& Directory() const { return directory_; }
  std::chrono::milliseconds StartTime() const { return start_time_; }
  std::chrono::milliseconds StopTime() const { return stop_time_; }

 private:
  struct Publication;

  void Start();
  bool Prepare();
  bool StartDbus();
  bool StartAvahi();
  bool ConnectClient();
  bool Fail(Status status, const std::string& why);
  void SetReason(const std::string& why);
  std::string LogTail(const std::string& file) const;
  Publication* Find(int id);
  bool WaitPublication(Publication* p);
  struct Hooks;  // avahi's callbacks
  friend struct Hooks;

  Options options_;
  Status status_ = Status::kUnavailable;
  std::string reason_;
  std::string directory_;
  std::string bus_address_;
  pid_t dbus_pid_ = -1;
  pid_t avahi_pid_ = -1;
  std::chrono::milliseconds start_time_{0};
  std::chrono::milliseconds stop_time_{0};

  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  int next_id_ = 1;

  // Guards what the avahi thread's callbacks touch. Lock order: avahi's poll
  // lock first, then this mutex; no avahi call is made while it is held.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int client_state_ = -1;
  std::map<int, std::unique_ptr<Publication>> publications_;
};

// Skips the test when the machine cannot host the responder (not root, no
// network namespaces) and fails it when the responder should work but did not.
#define KESTRO_REQUIRE_MDNS(responder)                                                             \
  do {                                                                                             \
    if ((responder).status() == MdnsResponder::Status::kUnavailable)                               \
      GTEST_SKIP() << "private mDNS responder unavailable: " << (responder).reason();              \
    ASSERT_TRUE((responder).ready()) << "private mDNS responder failed: " << (responder).reason(); \
  } while (0)
