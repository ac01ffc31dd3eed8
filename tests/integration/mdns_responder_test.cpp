// The private mDNS responder seen through the DNS-SD client interface, the way
// the library's discovery sees appliances: browse, resolve, address and TXT
// queries, a TXT change and a removal, all with flags 0 (avahi's DNS-SD
// compatibility library refuses any other).
#include <arpa/inet.h>
#include <dns_sd.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/mdns_responder.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kType = "_kestro_pfu._tcp";
constexpr const char* kOtherType = "_kestro-pfu._tcp";
constexpr const char* kName = "Appliance (0123456789ABCDEF)";
constexpr const char* kSpareName = "Spare (00000000000000A1)";
constexpr milliseconds kTimeout{10000};

// One reply of any operation.
struct Reply {
  int op = 0;
  DNSServiceFlags flags = 0;
  uint32_t interface = 0;
  DNSServiceErrorType error = 0;
  std::string name, type, domain;  // browse
  std::string full_name, host;     // resolve
  uint16_t port = 0;               // resolve, host order
  std::string txt;                 // resolve: the TXT record
  uint16_t rrtype = 0;             // query
  std::string rdata;               // query
  bool added() const { return (flags & kDNSServiceFlagsAdd) != 0; }
};

// DNS-SD operations whose replies are served on the test thread.
class Dnssd {
 public:
  ~Dnssd() { Close(); }

  // Each returns the operation's number (> 0), or the error code (< 0).
  int Browse(const char* type) {
    return Start(
        [&](DNSServiceRef* ref, Op* op) { return DNSServiceBrowse(ref, 0, 0, type, "local.", &OnBrowse, op); });
  }
  int Resolve(uint32_t interface, const std::string& name, const std::string& type, const std::string& domain) {
    return Start([&](DNSServiceRef* ref, Op* op) {
      return DNSServiceResolve(ref, 0, interface, name.c_str(), type.c_str(), domain.c_str(), &OnResolve, op);
    });
  }
  int Query(uint32_t interface, const std::string& name, uint16_t rrtype, DNSServiceFlags flags = 0) {
    return Start([&](DNSServiceRef* ref, Op* op) {
      return DNSServiceQueryRecord(ref, flags, interface, name.c_str(), rrtype, kDNSServiceClass_IN, &OnQuery, op);
    });
  }

  // Serves replies until done() holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, milliseconds timeout = kTimeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      std::vector<pollfd> fds;
      for (const auto& op : ops_) fds.push_back({DNSServiceRefSockFD(op->ref), POLLIN, 0});
      if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) continue;
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) {
          EXPECT_EQ(DNSServiceProcessResult(ops_[i]->ref), kDNSServiceErr_NoError);
        }
    }
    return true;
  }

  std::vector<Reply> Of(int op) const {
    std::vector<Reply> out;
    for (const auto& r : replies_)
      if (r.op == op) out.push_back(r);
    return out;
  }
  int Count(int op, bool added, const std::string& name = "") const {
    int n = 0;
    for (const auto& r : replies_) n += r.op == op && r.added() == added && (name.empty() || r.name == name);
    return n;
  }

  void Close() {
    for (const auto& op : ops_) DNSServiceRefDeallocate(op->ref);
    ops_.clear();
  }

 private:
  struct Op {
    Dnssd* owner;
    int number;
    DNSServiceRef ref;
  };

  int Start(const std::function<DNSServiceErrorType(DNSServiceRef*, Op*)>& call) {
    auto op = std::make_unique<Op>(Op{this, static_cast<int>(ops_.size()) + 1, nullptr});
    DNSServiceErrorType error = call(&op->ref, op.get());
    if (error != kDNSServiceErr_NoError) return error;
    ops_.push_back(std::move(op));
    return ops_.back()->number;
  }

  static void OnBrowse(DNSServiceRef, DNSServiceFlags flags, uint32_t interface, DNSServiceErrorType error,
                       const char* name, const char* type, const char* domain, void* context) {
    Reply r = Base(context, flags, interface, error);
    r.name = name;
    r.type = type;
    r.domain = domain;
    Add(context, r);
  }
  static void OnResolve(DNSServiceRef, DNSServiceFlags flags, uint32_t interface, DNSServiceErrorType error,
                        const char* full_name, const char* host, uint16_t port, uint16_t txt_length,
                        const unsigned char* txt, void* context) {
    Reply r = Base(context, flags, interface, error);
    r.full_name = full_name;
    r.host = host;
    r.port = ntohs(port);
    r.txt.assign(reinterpret_cast<const char*>(txt), txt_length);
    Add(context, r);
  }
  static void OnQuery(DNSServiceRef, DNSServiceFlags flags, uint32_t interface, DNSServiceErrorType error,
                      const char* name, uint16_t rrtype, uint16_t, uint16_t length, const void* data, uint32_t,
                      void* context) {
    Reply r = Base(context, flags, interface, error);
    r.name = name;
    r.rrtype = rrtype;
    r.rdata.assign(static_cast<const char*>(data), length);
    Add(context, r);
  }
  static Reply Base(void* context, DNSServiceFlags flags, uint32_t interface, DNSServiceErrorType error) {
    Reply r;
    r.op = static_cast<Op*>(context)->number;
    r.flags = flags;
    r.interface = interface;
    r.error = error;
    return r;
  }
  static void Add(void* context, const Reply& r) { static_cast<Op*>(context)->owner->replies_.push_back(r); }

  std::vector<std::unique_ptr<Op>> ops_;
  std::vector<Reply> replies_;
};

std::string TxtValue(const std::string& record, const char* key) {
  uint8_t length = 0;
  const void* value = TXTRecordGetValuePtr(static_cast<uint16_t>(record.size()), record.data(), key, &length);
  return value ? std::string(static_cast<const char*>(value), length) : "<absent>";
}

std::string Ipv4(const std::string& rdata) {
  char text[INET_ADDRSTRLEN] = "";
  if (rdata.size() == 4) inet_ntop(AF_INET, rdata.data(), text, sizeof text);
  return text;
}

// A TXT record's wire form from its items.
std::string Wire(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += static_cast<char>(item.size()) + item;
  return out;
}

long Ms(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<milliseconds>(d).count()); }

TEST(MdnsResponder, BrowseResolveQueryUpdateRemove) {
  const char* bus_before = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string bus_before_text = bus_before ? bus_before : "<unset>";
  MdnsResponder mdns;
  KESTRO_REQUIRE_MDNS(mdns);
  const std::vector<std::string> txt1 = {"serial=0123456789ABCDEF", "version=1"};
  const std::vector<std::string> txt2 = {"serial=0123456789ABCDEF", "version=2"};

  const auto published = Clock::now();
  const int appliance = mdns.Publish({kName, kType, 3097, txt1, "", ""});
  ASSERT_GT(appliance, 0) << mdns.reason();
  // Its own host, at an address this process can reach.
  const int spare = mdns.Publish({kSpareName, kOtherType, 3098, {"model=spare"}, "spare-1.local", "127.0.0.1"});
  ASSERT_GT(spare, 0) << mdns.reason();

  Dnssd dnssd;
  const int browse = dnssd.Browse("_kestro_pfu._tcp.");
  const int browse_other = dnssd.Browse("_kestro-pfu._tcp.");
  ASSERT_GT(browse, 0);
  ASSERT_GT(browse_other, 0);

  // One add per protocol: avahi announces on IPv4 and IPv6, and the reply has
  // no protocol field, so the same instance is added twice on one interface.
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(browse, true) == 2 && dnssd.Count(browse_other, true) == 2; }));
  const long added_ms = Ms(Clock::now() - published);
  const Reply add = dnssd.Of(browse)[0];
  EXPECT_EQ(add.name, kName);
  EXPECT_EQ(add.type, "_kestro_pfu._tcp.");
  EXPECT_EQ(add.domain, "local.");
  EXPECT_NE(add.interface, 0u);
  for (const Reply& r : dnssd.Of(browse)) EXPECT_EQ(r.interface, add.interface);
  EXPECT_EQ(dnssd.Of(browse_other)[0].name, kSpareName);
  EXPECT_EQ(dnssd.Of(browse_other)[0].type, "_kestro-pfu._tcp.");

  // The resolve answers once the publication is announced.
  const int resolve = dnssd.Resolve(add.interface, add.name, add.type, add.domain);
  ASSERT_GT(resolve, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return !dnssd.Of(resolve).empty(); }));
  const long resolved_ms = Ms(Clock::now() - published);
  const Reply resolved = dnssd.Of(resolve)[0];
  EXPECT_EQ(resolved.full_name, "Appliance\\032\\0400123456789ABCDEF\\041._kestro_pfu._tcp.local.");
  EXPECT_EQ(resolved.host, mdns.HostName());
  EXPECT_EQ(resolved.port, 3097);
  EXPECT_EQ(resolved.interface, add.interface);
  // The items are all there, though avahi's compatibility library gives the
  // resolve's record in reverse order (the TXT query below has the wire order).
  EXPECT_EQ(TXTRecordGetCount(static_cast<uint16_t>(resolved.txt.size()), resolved.txt.data()), 2);
  EXPECT_EQ(TxtValue(resolved.txt, "serial"), "0123456789ABCDEF");
  EXPECT_EQ(TxtValue(resolved.txt, "version"), "1");

  // Address: one reply, four bytes, the veth's address.
  const int address = dnssd.Query(resolved.interface, resolved.host, kDNSServiceType_A);
  ASSERT_GT(address, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(address, true) >= 1; }));
  const Reply a = dnssd.Of(address)[0];
  EXPECT_EQ(a.rrtype, kDNSServiceType_A);
  ASSERT_EQ(a.rdata.size(), 4u);
  EXPECT_EQ(Ipv4(a.rdata), mdns.Ipv4Address());

  // The long-lived flag is refused; flags 0 give a TXT query that stays open.
  EXPECT_EQ(dnssd.Query(0, resolved.full_name, kDNSServiceType_TXT, kDNSServiceFlagsLongLivedQuery),
            kDNSServiceErr_Unsupported);
  const int txt = dnssd.Query(0, resolved.full_name, kDNSServiceType_TXT);
  ASSERT_GT(txt, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(txt, true) >= 1; }));
  EXPECT_EQ(dnssd.Of(txt)[0].rdata, Wire(txt1));

  // A TXT change in place reaches the open query as an added record; the
  // instance itself is not removed.
  const auto updated = Clock::now();
  ASSERT_TRUE(mdns.UpdateTxt(appliance, txt2)) << mdns.reason();
  ASSERT_TRUE(dnssd.PumpUntil([&] {
    for (const Reply& r : dnssd.Of(txt))
      if (r.added() && r.rdata == Wire(txt2)) return true;
    return false;
  }));
  const long txt_ms = Ms(Clock::now() - updated);
  EXPECT_EQ(dnssd.Count(browse, false), 0);

  // The other service: its own host and the loopback address.
  const Reply other = dnssd.Of(browse_other)[0];
  const int resolve_other = dnssd.Resolve(other.interface, other.name, other.type, other.domain);
  ASSERT_GT(resolve_other, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return !dnssd.Of(resolve_other).empty(); }));
  const Reply resolved_other = dnssd.Of(resolve_other)[0];
  EXPECT_EQ(resolved_other.host, "spare-1.local.");
  EXPECT_EQ(resolved_other.port, 3098);
  EXPECT_EQ(TxtValue(resolved_other.txt, "model"), "spare");
  const int address_other = dnssd.Query(resolved_other.interface, resolved_other.host, kDNSServiceType_A);
  ASSERT_GT(address_other, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(address_other, true) >= 1; }));
  EXPECT_EQ(Ipv4(dnssd.Of(address_other)[0].rdata), "127.0.0.1");

  // Withdrawn: one removal per announcement, after the goodbye's second; the
  // TXT query sees its record go too. The other service stays.
  const auto withdrawn = Clock::now();
  ASSERT_TRUE(mdns.Unpublish(appliance)) << mdns.reason();
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(browse, false, kName) == 2; }));
  const long removed_ms = Ms(Clock::now() - withdrawn);
  EXPECT_TRUE(dnssd.PumpUntil([&] {
    for (const Reply& r : dnssd.Of(txt))
      if (!r.added() && r.rdata == Wire(txt2)) return true;
    return false;
  }));
  EXPECT_EQ(dnssd.Count(browse_other, false), 0);

  // Everything the responder started is gone afterwards.
  dnssd.Close();
  const pid_t dbus = mdns.DbusPid(), avahi = mdns.AvahiPid();
  const std::string directory = mdns.Directory();
  mdns.Stop();
  EXPECT_EQ(mdns.status(), MdnsResponder::Status::kStopped);
  EXPECT_TRUE(kill(dbus, 0) == -1 && errno == ESRCH);
  EXPECT_TRUE(kill(avahi, 0) == -1 && errno == ESRCH);
  EXPECT_NE(access(directory.c_str(), F_OK), 0);
  const char* bus_after = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_EQ(bus_after ? bus_after : "<unset>", bus_before_text);

  printf(
      "mdns responder: start %ld ms, browse add %ld ms, resolve %ld ms after publish; TXT change %ld ms; "
      "removal %ld ms after unpublish; stop %ld ms\n",
      static_cast<long>(mdns.StartTime().count()), added_ms, resolved_ms, txt_ms, removed_ms,
      static_cast<long>(mdns.StopTime().count()));
  RecordProperty("start_ms", static_cast<int>(mdns.StartTime().count()));
  RecordProperty("stop_ms", static_cast<int>(mdns.StopTime().count()));
}

TEST(MdnsResponder, Ipv4OnlyAnnouncesOnce) {
  MdnsResponder::Options options;
  options.ipv6 = false;
  MdnsResponder mdns(options);
  KESTRO_REQUIRE_MDNS(mdns);
  const int appliance = mdns.Publish({kName, kType, 3097, {"serial=0123456789ABCDEF"}, "", ""});
  ASSERT_GT(appliance, 0) << mdns.reason();
  ASSERT_TRUE(mdns.WaitEstablished(appliance)) << mdns.reason();

  Dnssd dnssd;
  const int browse = dnssd.Browse("_kestro_pfu._tcp.");
  ASSERT_GT(browse, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(browse, true) >= 1; }));
  const Reply add = dnssd.Of(browse)[0];
  const int resolve = dnssd.Resolve(add.interface, add.name, add.type, add.domain);
  ASSERT_GT(resolve, 0);
  ASSERT_TRUE(dnssd.PumpUntil([&] { return !dnssd.Of(resolve).empty(); }));
  // By the time the resolve has answered, a second announcement would be in.
  EXPECT_EQ(dnssd.Count(browse, true), 1);

  ASSERT_TRUE(mdns.Unpublish(appliance)) << mdns.reason();
  ASSERT_TRUE(dnssd.PumpUntil([&] { return dnssd.Count(browse, false) >= 1; }));
  EXPECT_EQ(dnssd.Count(browse, false), 1);
}

}  // namespace
