// The discovery thread against a stand-in for the DNS-SD client library:
// what it asks of the library, what it reports, and every failure path.
#include "transport/mdns_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/log_item.h"
#include "foundation/monotonic_clock.h"
#include "support/fake_dnssd.h"
#include "support/trace_capture.h"
#include "transport/mdns_layer.h"
#include "transport/mdns_thread_test_peer.h"

namespace {

using Kind = FakeDnssd::Kind;
using Millis = std::chrono::milliseconds;

constexpr const char* kType = "_kestro_pfu._tcp.";
constexpr const char* kDomain = "local.";
constexpr const char* kName = "Appliance (0123456789ABCDEF)";
constexpr const char* kFullName = "Appliance\\032\\0400123456789ABCDEF\\041._kestro_pfu._tcp.local.";
constexpr const char* kHost = "appliance-1.local.";
constexpr uint64_t kKey = 0x0123456789ABCDEFull;

std::string Txt(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += static_cast<char>(item.size()) + item;
  return out;
}

std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
         static_cast<uint32_t>(d) << 24;
}

constexpr uint32_t kBase = 512;
constexpr uint32_t kStarted = kBase, kFound = kBase + 4, kLost = kBase + 5;

// The owner of the thread: records its notifications and log items.
class Owner : public CHWLMessageQueue {
 public:
  Owner() { Init(); }

  struct Notice {
    uint32_t id;
    CAvailableService service;
  };
  struct Item {
    std::string label;
    uint32_t level;
    uint64_t user_field;
    std::string message;
  };
  std::vector<Notice> notices;
  std::vector<Item> items;

  // Takes what has arrived until pred holds or the time is up.
  bool PumpUntil(const std::function<bool()>& pred, Millis timeout = Millis(10000)) {
    const int64_t deadline = Now() + timeout.count() * 1000;
    while (!pred()) {
      if (Now() >= deadline) return false;
      if (CMessage* m = Get(true, std::min<int64_t>(deadline, Now() + 20000))) Handle(m);
    }
    return true;
  }
  // Takes everything that arrives within the time.
  void PumpFor(Millis time) {
    PumpUntil([] { return false; }, time);
  }

  size_t Count(uint32_t id) const {
    size_t n = 0;
    for (const auto& notice : notices) n += notice.id == id;
    return n;
  }
  const CAvailableService& Last() const { return notices.back().service; }
  bool Logged(const std::string& message) const {
    for (const auto& item : items)
      if (item.message == message) return true;
    return false;
  }
  size_t CountLogged(const std::string& message) const {
    size_t n = 0;
    for (const auto& item : items) n += item.message == message;
    return n;
  }

 private:
  static int64_t Now() { return static_cast<int64_t>(GetMonotonicMicroseconds()); }
  void Handle(CMessage* m) {
    if (m->GetId() == CHWLMessageThread::kLogItemMessageId) {
      uint32_t id = 0;
      m->ReadUInt32(id);
      CLogItem item(id);
      ReadObject(*m, item);
      items.push_back({item.Label(), item.GetLevel(), item.GetUserField(), item.Message()});
    } else if (m->GetId() == kBase) {
      EXPECT_EQ(m->GetDestinationService(), 7u);
      EXPECT_EQ(m->GetLength(), 0u);
      notices.push_back({m->GetId(), CAvailableService()});
    } else {
      EXPECT_EQ(m->GetDestinationService(), 7u);
      uint64_t id = 0;
      m->ReadUInt64(id);
      CAvailableService service(id);
      ReadObject(*m, service);
      EXPECT_FALSE(m->HasFailed());
      notices.push_back({m->GetId(), service});
    }
    delete m;
  }
};

class MDNSThreadThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    thread_ = std::make_unique<CMDNSThread>(&owner_, 7, kBase, &fake_);
    ASSERT_TRUE(thread_->Start());
    ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kStarted) == 1; }));
  }
  void TearDown() override {
    thread_.reset();
    EXPECT_EQ(fake_.OpenCount(), 0) << "every reference is deallocated with the thread";
    EXPECT_EQ(fake_.BlockingCalls(), 0) << "a ProcessResult call would have blocked";
  }

  void Browse(uint8_t start, const char* type = kType, uint16_t source = 3) {
    CMessage* m = new CMessage(CMDNSThread::kRequestBrowse, 0, 0, 0);
    m->SetSource(source, 0);
    m->WriteUInt8(start).WriteCString(type).WriteCString(kDomain);
    thread_->Post(m);
  }

  // Browse, one add, the resolution answered: the address and TXT queries.
  struct Instance {
    int browse, resolve, address, txt;
  };
  Instance Resolved(const std::string& txt = Txt({"hst=appliance-1", "rel=1.0.10"}), const char* name = kName,
                    const char* full_name = kFullName, const char* host = kHost, bool address = true,
                    bool text = true) {
    Instance i{};
    i.browse = fake_.Find(Kind::kBrowse, kType);
    if (!i.browse) {
      Browse(1);
      i.browse = fake_.WaitFor(Kind::kBrowse, kType);
    }
    EXPECT_TRUE(fake_.BrowseReply(i.browse, true, name));
    i.resolve = fake_.WaitFor(Kind::kResolve, name);
    EXPECT_TRUE(fake_.ResolveReply(i.resolve, full_name, host, 30709, txt, 0, 4));
    if (address) i.address = fake_.WaitFor(Kind::kQuery, host);
    if (text) i.txt = fake_.WaitFor(Kind::kQuery, full_name);
    return i;
  }

  FakeDnssd fake_;
  Owner owner_;
  std::unique_ptr<CMDNSThread> thread_;
};

TEST_F(MDNSThreadThreaded, BrowsesWithFlagsZeroOnEveryInterface) {
  Browse(1, kType, 3);
  int browse = fake_.WaitFor(Kind::kBrowse, kType);
  ASSERT_GT(browse, 0);
  FakeDnssd::Call call = fake_.Calls()[browse - 1];
  EXPECT_EQ(call.flags, 0u);
  EXPECT_EQ(call.interface_index, 0u);
  EXPECT_EQ(call.domain, kDomain);
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("Starting to browse for '_kestro_pfu._tcp.local.'"); }));
  const Owner::Item& item = owner_.items.back();
  EXPECT_EQ(item.label, "mdnsstartbrowse");
  EXPECT_EQ(item.level, static_cast<uint32_t>(kLogInfo));
  EXPECT_EQ(item.user_field, 3u);  // the request's source service
  EXPECT_EQ(owner_.notices.front().id, kStarted);
}

TEST_F(MDNSThreadThreaded, AnInstanceIsResolvedQueriedReportedAndLostWithItsLastAnnouncement) {
  Instance i = Resolved();
  std::vector<FakeDnssd::Call> calls = fake_.Calls();
  const FakeDnssd::Call& resolve = calls[i.resolve - 1];
  EXPECT_EQ(resolve.flags, 0u);
  EXPECT_EQ(resolve.interface_index, 0u);
  EXPECT_EQ(resolve.type, kType);
  EXPECT_EQ(resolve.domain, kDomain);
  // The resolution is one-shot: ended inside its own reply.
  ASSERT_TRUE(fake_.WaitClosed(i.resolve));
  EXPECT_TRUE(fake_.Calls()[i.resolve - 1].deallocated_in_reply);
  calls = fake_.Calls();
  const FakeDnssd::Call& address = calls[i.address - 1];
  EXPECT_EQ(address.flags, 0u);
  EXPECT_EQ(address.interface_index, 4u);  // the resolve reply's interface
  EXPECT_EQ(address.rrtype, kDNSServiceType_A);
  EXPECT_EQ(address.rrclass, kDNSServiceClass_IN);
  const FakeDnssd::Call& txt = calls[i.txt - 1];
  EXPECT_EQ(txt.flags, 0u);  // no long-lived query: refused here, and void on multicast
  EXPECT_EQ(txt.interface_index, 0u);
  EXPECT_EQ(txt.rrtype, kDNSServiceType_TXT);
  EXPECT_EQ(txt.rrclass, kDNSServiceClass_IN);
  // Nothing is reported for the resolution itself.
  owner_.PumpFor(Millis(150));
  EXPECT_EQ(owner_.Count(kFound), 0u);

  // The address: found, with what the resolution gave.
  ASSERT_TRUE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({10, 0, 0, 5})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));
  const CAvailableService& found = owner_.Last();
  EXPECT_EQ(found.GetId(), kKey);
  EXPECT_EQ(found.GetName(), kName);
  EXPECT_EQ(found.GetType(), kType);
  EXPECT_EQ(found.GetDomain(), kDomain);
  EXPECT_EQ(found.GetHost(), kHost);
  EXPECT_EQ(found.GetAddress(), Address(10, 0, 0, 5));
  EXPECT_EQ(found.GetPort(), 30709);
  EXPECT_EQ(found.GetTxt(), (CAvailableService::TxtMap{{"hst", "appliance-1"}, {"rel", "1.0.10"}}));

  // A TXT record: found again; keys are added or overwritten, never removed.
  ASSERT_TRUE(fake_.QueryReply(i.txt, true, kDNSServiceType_TXT, Txt({"rel=1.0.11", "sys=track"})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 2; }));
  EXPECT_EQ(owner_.Last().GetTxt(),
            (CAvailableService::TxtMap{{"hst", "appliance-1"}, {"rel", "1.0.11"}, {"sys", "track"}}));

  // The second protocol's announcement reports the instance at once, and
  // starts nothing new.
  ASSERT_TRUE(fake_.BrowseReply(i.browse, true, kName));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 3; }));
  EXPECT_EQ(owner_.Last().GetAddress(), Address(10, 0, 0, 5));
  EXPECT_EQ(fake_.Calls().size(), 4u);

  // Lost only with the last announcement, once, with the last data.
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, kName));
  owner_.PumpFor(Millis(150));
  EXPECT_EQ(owner_.Count(kLost), 0u);
  EXPECT_TRUE(fake_.IsOpen(i.address));
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, kName));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kLost) == 1; }));
  EXPECT_EQ(owner_.Last().GetId(), kKey);
  EXPECT_EQ(owner_.Last().GetTxt().at("sys"), "track");
  EXPECT_TRUE(fake_.WaitClosed(i.address));
  EXPECT_TRUE(fake_.WaitClosed(i.txt));
  // A removal more, or a reply to a query that has ended: nothing.
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, kName));
  EXPECT_FALSE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({1, 2, 3, 4})));
  owner_.PumpFor(Millis(150));
  EXPECT_EQ(owner_.Count(kLost), 1u);
  EXPECT_EQ(owner_.Count(kFound), 3u);
}

// No fixed cap: a hundred appliances, three DNS-SD sockets each over their
// life, are all followed, the last one found as soon as the first.
TEST_F(MDNSThreadThreaded, AHundredAppliancesAreAllFollowed) {
  const int kAppliances = 100;
  Browse(1);
  int browse = fake_.WaitFor(Kind::kBrowse, kType);
  ASSERT_GT(browse, 0);
  // Each step for all of them at once: one round of the thread takes every
  // socket that is ready.
  auto key = [](int n) {
    char text[16];
    snprintf(text, sizeof(text), "%X", n + 1);
    return std::string(text);
  };
  auto name = [&](int n) { return "Appliance (" + key(n) + ")"; };
  auto full = [&](int n) { return "Appliance\\032\\040" + key(n) + "\\041._kestro_pfu._tcp.local."; };
  auto host = [](int n) { return "appliance-" + std::to_string(n + 1) + ".local."; };
  for (int n = 0; n < kAppliances; ++n) ASSERT_TRUE(fake_.BrowseReply(browse, true, name(n)));
  std::vector<int> resolves, addresses, txts;
  for (int n = 0; n < kAppliances; ++n) resolves.push_back(fake_.WaitFor(Kind::kResolve, name(n)));
  for (int n = 0; n < kAppliances; ++n) {
    ASSERT_GT(resolves[n], 0) << n;
    ASSERT_TRUE(fake_.ResolveReply(resolves[n], full(n), host(n), 30709, Txt({"hst=x"})));
  }
  for (int n = 0; n < kAppliances; ++n) {
    addresses.push_back(fake_.WaitFor(Kind::kQuery, host(n)));
    txts.push_back(fake_.WaitFor(Kind::kQuery, full(n)));
    ASSERT_GT(addresses.back(), 0) << n;
    ASSERT_GT(txts.back(), 0) << n;
  }
  // Replies for the last appliance come first; every TXT query stays open.
  for (int n = kAppliances; n-- > 0;)
    ASSERT_TRUE(fake_.QueryReply(addresses[n], true, kDNSServiceType_A,
                                 Bytes({10, 1, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == static_cast<size_t>(kAppliances); }));
  std::set<uint64_t> keys;
  for (const auto& notice : owner_.notices)
    if (notice.id == kFound) keys.insert(notice.service.GetId());
  EXPECT_EQ(keys.size(), static_cast<size_t>(kAppliances));
  EXPECT_EQ(*keys.rbegin(), static_cast<uint64_t>(kAppliances));
}

TEST_F(MDNSThreadThreaded, RepliesThatCarryNoUsableRecordChangeNothing) {
  Instance i = Resolved(Txt({"hst=appliance-1"}));
  struct Case {
    const char* what;
    bool add;
    uint16_t rrtype;
    std::string data;
    DNSServiceErrorType error;
  } cases[] = {
      {"address of three bytes", true, kDNSServiceType_A, Bytes({10, 0, 0}), 0},
      {"address of sixteen bytes", true, kDNSServiceType_A, std::string(16, '\x01'), 0},
      {"address of no bytes", true, kDNSServiceType_A, "", 0},
      {"address removed", false, kDNSServiceType_A, Bytes({10, 0, 0, 9}), 0},
      {"TXT removed", false, kDNSServiceType_TXT, Txt({"hst=other"}), 0},
      {"another record type", true, kDNSServiceType_AAAA, std::string(16, '\x02'), 0},
  };
  for (const Case& c : cases) {
    int op = c.rrtype == kDNSServiceType_TXT ? i.txt : i.address;
    ASSERT_TRUE(fake_.QueryReply(op, c.add, c.rrtype, c.data, c.error)) << c.what;
  }
  // A removal of an unknown instance, an instance without a name.
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, "Unknown (2)"));
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, ""));
  ASSERT_TRUE(fake_.BrowseReply(i.browse, true, ""));
  // Then one good address, which is reported with the data of before.
  ASSERT_TRUE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({10, 0, 0, 7})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));
  EXPECT_EQ(owner_.Last().GetAddress(), Address(10, 0, 0, 7));
  EXPECT_EQ(owner_.Last().GetTxt(), (CAvailableService::TxtMap{{"hst", "appliance-1"}}));
  EXPECT_EQ(owner_.Count(kLost), 0u);
  EXPECT_EQ(fake_.Find(Kind::kResolve, ""), 0);
  EXPECT_TRUE(owner_.Logged("Address record of 3 bytes for 'Appliance (0123456789ABCDEF)' ignored"));
  EXPECT_TRUE(owner_.Logged("Address record of 16 bytes for 'Appliance (0123456789ABCDEF)' ignored"));
}

TEST_F(MDNSThreadThreaded, AnErrorReplyEndsItsOperation) {
  // A query that fails ends; the instance's other query goes on.
  Instance i = Resolved(Txt({"hst=appliance-1"}));
  ASSERT_TRUE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({10, 0, 0, 9}), kDNSServiceErr_Unknown));
  ASSERT_TRUE(fake_.WaitClosed(i.address));
  ASSERT_TRUE(fake_.QueryReply(i.txt, true, kDNSServiceType_TXT, Txt({"hst=appliance-1", "rel=2"})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));
  EXPECT_EQ(owner_.Last().GetAddress(), Address(127, 0, 0, 1));
  EXPECT_TRUE(owner_.Logged("Query (type A) for 'Appliance (0123456789ABCDEF)' failed -65537"));
  ASSERT_TRUE(fake_.QueryReply(i.txt, true, kDNSServiceType_TXT, "", kDNSServiceErr_NoMemory));
  ASSERT_TRUE(fake_.WaitClosed(i.txt));
  EXPECT_TRUE(owner_.PumpUntil(
      [&] { return owner_.Logged("Query (type TXT) for 'Appliance (0123456789ABCDEF)' failed -65539"); }));

  // A resolution that fails ends; the instance is still followed to its removal.
  const char* other = "Other (00000000000000B2)";
  ASSERT_TRUE(fake_.BrowseReply(i.browse, true, other));
  int resolve = fake_.WaitFor(Kind::kResolve, other);
  ASSERT_TRUE(fake_.ResolveReply(resolve, "", "", 0, "", kDNSServiceErr_Unknown));
  ASSERT_TRUE(fake_.WaitClosed(resolve));
  EXPECT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("Resolving 'Other (00000000000000B2)' failed -65537"); }));
  EXPECT_EQ(fake_.Calls().size(), 5u);  // no query for it
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, other));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kLost) == 1; }));
  EXPECT_EQ(owner_.Last().GetId(), 0xB2u);

  // A browse that fails (its daemon went away, say) ends as if stopped: its
  // instances go without a lost notification; another browse goes on.
  Browse(1, "_kestro-pfu._tcp.");
  int other_browse = fake_.WaitFor(Kind::kBrowse, "_kestro-pfu._tcp.");
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, "", kDNSServiceErr_Unknown));
  ASSERT_TRUE(fake_.WaitClosed(i.browse));
  ASSERT_TRUE(fake_.WaitClosed(i.txt));
  ASSERT_TRUE(owner_.PumpUntil(
      [&] { return owner_.Logged("Browsing for '_kestro_pfu._tcp.local.' failed -65537; it has stopped"); }));
  EXPECT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("Stopping to browse for '_kestro_pfu._tcp.local.'"); }));
  EXPECT_EQ(owner_.Count(kLost), 1u);
  EXPECT_TRUE(fake_.IsOpen(other_browse));
  EXPECT_EQ(fake_.OpenCount(), 1);
}

TEST_F(MDNSThreadThreaded, TxtItemsAreReadAsTheRecordReaderGivesThem) {
  // A key of 16 characters or more cannot be read into the 16-byte key
  // buffer and is skipped; "=" alone ends the key; a zero byte ends a value.
  std::string txt = Txt({"hst=appliance-1", std::string(16, 'k') + "=long", std::string(15, 'q') + "=fits", "flag",
                         "empty=", std::string("nul=a\0b", 7), "=nokey"});
  Instance i = Resolved(txt);
  ASSERT_TRUE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({10, 0, 0, 5})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));
  CAvailableService::TxtMap expected = {
      {"hst", "appliance-1"}, {std::string(15, 'q'), "fits"}, {"flag", ""}, {"empty", ""}, {"nul", "a"}};
  CAvailableService::TxtMap got = owner_.Last().GetTxt();
  got.erase("");  // whether a key-less item reads is the record reader's business
  EXPECT_EQ(got, expected);
  // A malformed record (a length past its end) is read as far as it goes.
  std::string broken = Txt({"rel=1"}) + "\x40" + "sys=cut";
  ASSERT_TRUE(fake_.QueryReply(i.txt, true, kDNSServiceType_TXT, broken));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 2; }));
  EXPECT_EQ(owner_.Last().GetTxt().count("sys"), 0u);
}

TEST_F(MDNSThreadThreaded, FailedStartsAreLoggedAndLeaveNothingBehind) {
  // A failed browse: logged, and no entry remains to be waited on.
  fake_.FailNext(Kind::kBrowse, kDNSServiceErr_Unknown);
  Browse(1);
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("DNSServiceBrowse call failed -65537"); }));
  EXPECT_EQ(owner_.items.back().label, "mdnserror");
  EXPECT_EQ(owner_.items.back().level, static_cast<uint32_t>(kLogError));
  EXPECT_EQ(fake_.OpenCount(), 0);
  // A browse that gives no reference fails the same way.
  fake_.FailNext(Kind::kBrowse, 0, 0, true);
  Browse(1);
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("DNSServiceBrowse call failed 0"); }));

  Browse(1);
  int browse = fake_.WaitFor(Kind::kBrowse, kType);
  ASSERT_GT(browse, 0);
  // A failed resolution: logged, nothing reported; the next add tries again.
  fake_.FailNext(Kind::kResolve, kDNSServiceErr_NoMemory);
  ASSERT_TRUE(fake_.BrowseReply(browse, true, kName));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("DNSServiceResolve call failed -65539"); }));
  EXPECT_EQ(owner_.Count(kFound), 0u);
  EXPECT_EQ(fake_.Find(Kind::kResolve, kName), 0);

  // Failed queries: logged; the other query still reports.
  fake_.FailNext(Kind::kQuery, kDNSServiceErr_Unsupported, kDNSServiceType_TXT);
  Instance i = Resolved(Txt({"hst=appliance-1"}), kName, kFullName, kHost, true, false);
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("DNSServiceQueryRecord (type TXT) call failed -65544"); }));
  EXPECT_EQ(fake_.Find(Kind::kQuery, kFullName), 0);
  ASSERT_TRUE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({10, 0, 0, 5})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));

  const char* other = "Other (00000000000000B2)";
  fake_.FailNext(Kind::kQuery, kDNSServiceErr_Unknown, kDNSServiceType_A);
  ASSERT_TRUE(fake_.BrowseReply(browse, true, other));
  int resolve = fake_.WaitFor(Kind::kResolve, other);
  ASSERT_TRUE(fake_.ResolveReply(resolve, "Other\\032(00000000000000B2)._kestro_pfu._tcp.local.", "other.local.", 1,
                                 Txt({"hst=other"})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("DNSServiceQueryRecord (type A) call failed -65537"); }));
  int txt = fake_.WaitFor(Kind::kQuery, "Other\\032(00000000000000B2)._kestro_pfu._tcp.local.");
  ASSERT_TRUE(fake_.QueryReply(txt, true, kDNSServiceType_TXT, Txt({"hst=other", "rel=2"})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 2; }));
  // Without an address reply the address stays 127.0.0.1.
  EXPECT_EQ(owner_.Last().GetId(), 0xB2u);
  EXPECT_EQ(owner_.Last().GetAddress(), Address(127, 0, 0, 1));
  EXPECT_EQ(owner_.Last().GetPort(), 1);
}

TEST_F(MDNSThreadThreaded, AFailedProcessResultIsLoggedAndTheStepGoesOn) {
  Instance i = Resolved();
  struct Case {
    int op;
    uint16_t rrtype;
    const char* line;
  } cases[] = {
      {i.address, kDNSServiceType_A, "DNSServiceProcessResult (type A) returned -65537"},
      {i.txt, kDNSServiceType_TXT, "DNSServiceProcessResult (type TXT) returned -65537"},
      {i.browse, 0, "DNSServiceProcessResult returned -65537"},
  };
  size_t found = 0;
  for (const Case& c : cases) {
    fake_.FailNextProcessResult(kDNSServiceErr_Unknown);
    if (c.rrtype == kDNSServiceType_A)
      ASSERT_TRUE(fake_.QueryReply(c.op, true, c.rrtype, Bytes({10, 0, 0, 5})));
    else if (c.rrtype == kDNSServiceType_TXT)
      ASSERT_TRUE(fake_.QueryReply(c.op, true, c.rrtype, Txt({"rel=3"})));
    else
      ASSERT_TRUE(fake_.BrowseReply(c.op, true, kName));
    ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged(c.line); })) << c.line;
    // The reply waited and comes with the next call.
    ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == found + 1; })) << c.line;
    ++found;
  }
  EXPECT_EQ(owner_.items.back().label, "mdnserror");
}

TEST_F(MDNSThreadThreaded, ASocketNoLongerReadableIsNotServed) {
  // One wait sees three sockets readable: the browse (removing the instance
  // and adding another) and the instance's two queries. The removal closes
  // the query sockets, and the new instance's resolution gets the lowest
  // free socket number, one the wait saw readable: serving it would block.
  Instance i = Resolved();
  Browse(1, "_kestro-pfu._tcp.");
  int gate_browse = fake_.WaitFor(Kind::kBrowse, "_kestro-pfu._tcp.");
  const std::vector<FakeDnssd::Call> before = fake_.Calls();
  const int address_socket = before[i.address - 1].socket, txt_socket = before[i.txt - 1].socket;

  // Hold the thread in a call of its own, queue everything, then let go: the
  // next wait sees all of it at once.
  fake_.CloseGate();
  ASSERT_TRUE(fake_.BrowseReply(gate_browse, false, "Nobody (1)"));
  ASSERT_TRUE(fake_.WaitAtGate(Millis(5000)));
  ASSERT_TRUE(fake_.QueryReply(i.address, true, kDNSServiceType_A, Bytes({10, 0, 0, 5})));
  ASSERT_TRUE(fake_.QueryReply(i.txt, true, kDNSServiceType_TXT, Txt({"rel=2"})));
  ASSERT_TRUE(fake_.BrowseReply(i.browse, false, kName));
  ASSERT_TRUE(fake_.BrowseReply(i.browse, true, "Second (00000000000000C3)"));
  fake_.OpenGate();

  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kLost) == 1; }));
  int second = fake_.WaitFor(Kind::kResolve, "Second (00000000000000C3)");
  ASSERT_GT(second, 0);
  const int reused = fake_.Calls()[second - 1].socket;
  EXPECT_TRUE(reused == address_socket || reused == txt_socket) << "the new resolution took another socket number";
  owner_.PumpFor(Millis(200));
  EXPECT_EQ(fake_.BlockingCalls(), 0);
  EXPECT_FALSE(owner_.Logged("DNSServiceProcessResult returned -65537"));
  // The instance went before its queries were served: nothing found.
  EXPECT_EQ(owner_.Count(kFound), 0u);
  // The new instance works as any other.
  ASSERT_TRUE(fake_.ResolveReply(second, "Second._kestro_pfu._tcp.local.", "second.local.", 2, ""));
  int address = fake_.WaitFor(Kind::kQuery, "second.local.");
  ASSERT_TRUE(fake_.QueryReply(address, true, kDNSServiceType_A, Bytes({10, 0, 0, 6})));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));
  EXPECT_EQ(owner_.Last().GetId(), 0xC3u);
}

TEST_F(MDNSThreadThreaded, StoppingAndRestartingBrowses) {
  // Stopping a browse that never started writes nothing.
  Browse(0);
  Instance i = Resolved();
  // A second start for the same type replaces the browse; its instances stay
  // and are reported again by the new browse, counted afresh.
  Browse(1);
  ASSERT_TRUE(fake_.WaitClosed(i.browse));
  int again = fake_.WaitFor(Kind::kBrowse, kType, i.browse);
  ASSERT_GT(again, i.browse);
  EXPECT_TRUE(fake_.IsOpen(i.address));
  ASSERT_TRUE(fake_.BrowseReply(again, true, kName));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kFound) == 1; }));
  EXPECT_EQ(owner_.Last().GetHost(), kHost);
  ASSERT_TRUE(fake_.BrowseReply(again, false, kName));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Count(kLost) == 1; }));

  // Stopping drops the browse and its instances without a lost notification.
  Instance j = Resolved(Txt({"hst=b"}), "B (0B)", "B._kestro_pfu._tcp.local.", "b.local.");
  Browse(0, kType, 5);
  ASSERT_TRUE(fake_.WaitClosed(j.browse));
  ASSERT_TRUE(fake_.WaitClosed(j.address));
  ASSERT_TRUE(fake_.WaitClosed(j.txt));
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("Stopping to browse for '_kestro_pfu._tcp.local.'"); }));
  EXPECT_EQ(owner_.items.back().label, "mdnsstopbrowse");
  EXPECT_EQ(owner_.items.back().user_field, 5u);
  EXPECT_EQ(owner_.CountLogged("Stopping to browse for '_kestro_pfu._tcp.local.'"), 1u);
  EXPECT_EQ(owner_.Count(kLost), 1u);
  EXPECT_EQ(fake_.OpenCount(), 0);
}

TEST_F(MDNSThreadThreaded, StopCutsTheWaitShort) {
  Instance i = Resolved();
  (void)i;
  // The thread now waits up to two seconds on its sockets.
  owner_.PumpFor(Millis(50));
  const int64_t start = static_cast<int64_t>(GetMonotonicMicroseconds());
  thread_->Stop();
  EXPECT_LT(static_cast<int64_t>(GetMonotonicMicroseconds()) - start, 500000);
}

TEST_F(MDNSThreadThreaded, UnknownRequestsWriteTheNotImplementedLine) {
  TraceCapture trace;
  CMessage* m = new CMessage(0x44, 0x25, 0, 0);
  m->SetSource(0x10, 0);
  thread_->Post(m);
  // A request cut short is dropped with its line.
  CMessage* cut = new CMessage(CMDNSThread::kRequestBrowse, 0, 0, 0);
  cut->WriteUInt8(1);
  thread_->Post(cut);
  ASSERT_TRUE(owner_.PumpUntil([&] { return trace.Lines().size() == 2; }));
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"Message 0x00000044 not implemented (0x0010 -> 0x0025)!\r\n",
                                                     "CMDNSThread: request 0x00000003 with a short body dropped\r\n"}));
  EXPECT_EQ(fake_.Calls().size(), 0u);
}

TEST_F(MDNSThreadThreaded, RegistrationRegistersUpdatesAndUnregisters) {
  // The thread was started without a registration: its name is the default.
  EXPECT_EQ(CMDNSThreadTestPeer::GetRegistrationName(*thread_), "Uninitialized");
  thread_.reset();
  thread_ = std::make_unique<CMDNSThread>(&owner_, 7, kBase, &fake_);
  CParameters own("registration");
  own.SetString("a", "1");
  thread_->SetRegistration("Timing", 0x0000123456789ABCll, own);
  EXPECT_EQ(CMDNSThreadTestPeer::GetRegistrationName(*thread_), "Timing (123456789ABC)");
  ASSERT_TRUE(thread_->Start());

  CParameters request;
  request.SetString("b", "2");
  CMessage* m = new CMessage(CMDNSThread::kRequestRegister, 0, 0, 0);
  m->SetSource(16, 0);
  m->WriteUInt8(1).WriteCString("_timing._tcp.").WriteCString(kDomain).WriteUInt16(8080);
  request.WriteBinary(*m);
  thread_->Post(m);
  int reg = fake_.WaitFor(Kind::kRegister, "Timing (123456789ABC)");
  ASSERT_GT(reg, 0);
  FakeDnssd::Call call = fake_.Calls()[reg - 1];
  EXPECT_EQ(call.flags, 0x8u);  // no automatic renaming
  EXPECT_EQ(call.type, "_timing._tcp.");
  EXPECT_EQ(call.port, 8080);
  EXPECT_EQ(call.txt, Txt({"a=1", "b=2"}));
  ASSERT_TRUE(owner_.PumpUntil(
      [&] { return owner_.Logged("Starting to register 'Timing (123456789ABC)._timing._tcp.local.' on port 8080"); }));
  EXPECT_EQ(owner_.items.back().level, static_cast<uint32_t>(kLogDebug1));
  EXPECT_EQ(owner_.items.back().user_field, 16u);
  // The replies: logged literally, whatever they hold.
  struct Reply {
    DNSServiceErrorType error;
    const char* name;
    const char* line;
    uint32_t level;
  } replies[] = {
      {0, "Timing (123456789ABC)",
       "mDNS register: name now registered and active [Timing (123456789ABC)._timing._tcp.local.]", kLogInfo},
      {-65548, "Timing (123456789ABC)",
       "mDNS register: name in use, please choose another [Timing (123456789ABC)._timing._tcp.local.]", kLogInfo},
      {-65537, "x", "mDNS register: error kDNSServiceErr_Unknown [-65537]", kLogError},
      {0, "100% %s", "mDNS register: name now registered and active [100% %s._timing._tcp.local.]", kLogInfo},
  };
  for (const Reply& r : replies) {
    ASSERT_TRUE(fake_.RegisterReply(reg, r.error, r.name));
    ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged(r.line); })) << r.line;
    EXPECT_EQ(owner_.items.back().label, "mdnsregisterreply");
    EXPECT_EQ(owner_.items.back().level, r.level);
  }

  CParameters changed;
  changed.SetString("b", "3");
  CMessage* u = new CMessage(CMDNSThread::kRequestUpdateRegistration, 0, 0, 0);
  u->WriteCString("_timing._tcp.").WriteCString(kDomain).WriteUInt16(8080);
  changed.WriteBinary(*u);
  thread_->Post(u);
  ASSERT_TRUE(owner_.PumpUntil([&] { return fake_.Updates().size() == 1; }));
  EXPECT_EQ(fake_.Updates()[0], Txt({"a=1", "b=3"}));
  // An update of a registration that does not exist, and one that fails.
  CMessage* none = new CMessage(CMDNSThread::kRequestUpdateRegistration, 0, 0, 0);
  none->WriteCString("_other._tcp.").WriteCString(kDomain).WriteUInt16(1);
  CParameters().WriteBinary(*none);
  thread_->Post(none);
  ASSERT_TRUE(owner_.PumpUntil([&] { return owner_.Logged("Failed to update mDNS registration"); }));
  fake_.FailNextUpdate(kDNSServiceErr_BadReference);
  CMessage* failing = new CMessage(CMDNSThread::kRequestUpdateRegistration, 0, 0, 0);
  failing->WriteCString("_timing._tcp.").WriteCString(kDomain).WriteUInt16(8080);
  CParameters().WriteBinary(*failing);
  thread_->Post(failing);
  ASSERT_TRUE(owner_.PumpUntil(
      [&] { return owner_.Logged("DNSServiceUpdateRecord: error kDNSServiceErr_BadReference [-65541]"); }));

  // A failed registration names its error.
  fake_.FailNext(Kind::kRegister, -65548);
  CMessage* conflict = new CMessage(CMDNSThread::kRequestRegister, 0, 0, 0);
  conflict->WriteUInt8(1).WriteCString("_x._tcp.").WriteCString(kDomain).WriteUInt16(1);
  CParameters().WriteBinary(*conflict);
  thread_->Post(conflict);
  ASSERT_TRUE(owner_.PumpUntil(
      [&] { return owner_.Logged("DNSServiceRegister: error kDNSServiceErr_NameConflict [-65548]"); }));

  CMessage* off = new CMessage(CMDNSThread::kRequestRegister, 0, 0, 0);
  off->WriteUInt8(0).WriteCString("_timing._tcp.").WriteCString(kDomain).WriteUInt16(8080);
  CParameters().WriteBinary(*off);
  thread_->Post(off);
  ASSERT_TRUE(fake_.WaitClosed(reg));
  ASSERT_TRUE(owner_.PumpUntil([&] {
    return owner_.Logged("Starting to un-register 'Timing (123456789ABC)._timing._tcp.local.' on port 8080");
  }));
}

TEST(MDNSThread, ErrorNames) {
  CMDNSThread thread(nullptr, 0, 512);
  struct Case {
    DNSServiceErrorType code;
    const char* name;
  } cases[] = {
      {0, "kDNSServiceErr_NoError"},
      {-65537, "kDNSServiceErr_Unknown"},
      {-65544, "kDNSServiceErr_Unsupported"},
      {-65545, "kDNSServiceErr_NotInitialized"},
      {-65546, "-65546"},
      {-65547, "kDNSServiceErr_AlreadyRegistered"},
      {-65548, "kDNSServiceErr_NameConflict"},
      {-65554, "kDNSServiceErr_NoSuchRecord"},
      {-65559, "kDNSServiceErr_BadTime"},
      {-65560, "-65560"},
      {-65536, "-65536"},
      {1, "1"},
      {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_STREQ(thread.DNSServiceErrorName(c.code), c.name) << c.code;
}

TEST(MDNSThread, RegistrationNameIsCutTo63Characters) {
  CMDNSThread thread(nullptr, 0, 512);
  thread.SetRegistration(std::string(70, 'n').c_str(), -1, CParameters());
  EXPECT_EQ(CMDNSThreadTestPeer::GetRegistrationName(thread), std::string(63, 'n'));
  thread.SetRegistration("", 0, CParameters());
  EXPECT_EQ(CMDNSThreadTestPeer::GetRegistrationName(thread), " (000000000000)");
}

}  // namespace
