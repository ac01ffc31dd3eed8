// The library instance's appliance list: discovery notifications, verify
// results, the walk and the callbacks; discovery started and stopped with
// the instance, against a stand-in for the DNS-SD library and against none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/monotonic_clock.h"
#include "sdk/handles/library.h"
#include "sdk/kestro_client_sdk.h"
#include "support/fake_appliance.h"
#include "support/fake_dnssd.h"
#include "support/mdns_responder.h"
#include "support/trace_capture.h"
#include "support/wait.h"

namespace {

struct Report {
  uint32_t kind;
  qbx_appliance_t record;
  const qbx_appliance_t* pointer;
  // What the list said during the callback.
  const qbx_appliance_t* found_during;
};
struct VerifyReport {
  std::string host;
  bool ok;
  const qbx_appliance_t* pointer;
  qbx_appliance_t record;
};

struct Recorder {
  std::vector<Report> appliances;
  std::vector<VerifyReport> verifies;
  void* context = nullptr;
};
Recorder* g_recorder = nullptr;

void OnAppliance(qbx_sdk_t* sdk, uint32_t kind, const qbx_appliance_t* record, void* context) {
  g_recorder->context = context;
  Report r{kind, *record, record, reinterpret_cast<CKestroClientSDK*>(sdk)->FindAppliance(record->id)};
  g_recorder->appliances.push_back(r);
}

void OnVerify(qbx_sdk_t*, const char* host, bool ok, const qbx_appliance_t* record, void* context) {
  g_recorder->context = context;
  VerifyReport r{host, ok, record, {}};
  if (record) r.record = *record;
  g_recorder->verifies.push_back(r);
}

CAvailableService Service(uint64_t key, const std::string& rel = "1.0.10") {
  CAvailableService s(key);
  s.SetName("Appliance");
  s.SetType("_kestro_pfu._tcp.");
  s.SetDomain("local.");
  s.SetAddress(0x0500000A);
  s.SetPort(30709);
  s.SetTxtValue("hst", "appliance");
  s.SetTxtValue("rel", rel);
  return s;
}

CMessage* Notice(uint32_t n, CAvailableService service) {
  CMessage* m = new CMessage(512 + n, 0, 0, 0);
  WriteObject(*m, service);
  return m;
}

class ApplianceList : public ::testing::Test {
 protected:
  void SetUp() override {
    g_recorder = &recorder_;
    sdk_.SetApplianceCallback(&OnAppliance);
    sdk_.SetVerifyCallback(&OnVerify);
  }
  void TearDown() override { g_recorder = nullptr; }
  void Deliver(CMessage* m) {
    sdk_.Post(m);
    sdk_.ProcessMessageQueue(false, 0);
  }

  Recorder recorder_;
  CKestroClientSDK sdk_{"list", reinterpret_cast<void*>(0x5D)};
};

TEST_F(ApplianceList, FoundChangedAndLost) {
  EXPECT_EQ(sdk_.GetApplianceCount(), 0u);
  Deliver(Notice(4, Service(7)));
  Deliver(Notice(4, Service(7)));  // the same data: no second callback
  ASSERT_EQ(recorder_.appliances.size(), 1u);
  EXPECT_EQ(recorder_.appliances[0].kind, 1u);
  EXPECT_EQ(recorder_.appliances[0].record.id, 7);
  EXPECT_STREQ(recorder_.appliances[0].record.rel, "1.0.10");
  EXPECT_EQ(recorder_.appliances[0].found_during, recorder_.appliances[0].pointer);
  EXPECT_EQ(recorder_.context, reinterpret_cast<void*>(0x5D));
  EXPECT_EQ(sdk_.FindAppliance(7), recorder_.appliances[0].pointer);

  Deliver(Notice(4, Service(7, "1.0.11")));
  ASSERT_EQ(recorder_.appliances.size(), 2u);
  EXPECT_EQ(recorder_.appliances[1].kind, 2u);
  EXPECT_STREQ(recorder_.appliances[1].record.rel, "1.0.11");
  EXPECT_EQ(recorder_.appliances[1].pointer, recorder_.appliances[0].pointer);  // the same record, updated

  // Lost: the record is still readable during the callback, gone after it.
  Deliver(Notice(5, Service(7, "1.0.11")));
  ASSERT_EQ(recorder_.appliances.size(), 3u);
  EXPECT_EQ(recorder_.appliances[2].kind, 3u);
  EXPECT_STREQ(recorder_.appliances[2].record.rel, "1.0.11");
  EXPECT_EQ(recorder_.appliances[2].found_during, recorder_.appliances[2].pointer);
  EXPECT_EQ(sdk_.FindAppliance(7), nullptr);
  EXPECT_EQ(sdk_.GetApplianceCount(), 0u);
  // A lost report for an unknown key, and a notification cut short: nothing.
  TraceCapture trace;
  Deliver(Notice(5, Service(8)));
  CMessage* cut = new CMessage(512 + 4, 0, 0, 0);
  cut->WriteUInt64(9).WriteUInt32(100);
  Deliver(cut);
  EXPECT_EQ(recorder_.appliances.size(), 3u);
  EXPECT_EQ(trace.Lines(),
            std::vector<std::string>{"[SDK] Notification 'service found' cut short (12 bytes); it is dropped.\n"});
  // Without a callback the list is kept all the same.
  sdk_.SetApplianceCallback(nullptr);
  Deliver(Notice(4, Service(9)));
  EXPECT_NE(sdk_.FindAppliance(9), nullptr);
  EXPECT_EQ(recorder_.appliances.size(), 3u);
}

TEST_F(ApplianceList, TheWalkGoesByAscendingKeyAndNeverStandsOnALostAppliance) {
  EXPECT_EQ(sdk_.GetNextAppliance(), nullptr);  // no walk yet
  EXPECT_EQ(sdk_.GetFirstAppliance(), nullptr);
  for (int64_t key : {30, -5, 10, 20}) Deliver(Notice(4, Service(static_cast<uint64_t>(key))));
  // Keys are signed: the largest u64 keys come first.
  Deliver(Notice(4, Service(0xFFFFFFFFFFFFFFF0ull)));
  EXPECT_EQ(sdk_.GetApplianceCount(), 5u);
  EXPECT_EQ(sdk_.GetNextAppliance(), nullptr);  // no walk yet
  std::vector<int64_t> keys;
  for (const qbx_appliance_t* r = sdk_.GetFirstAppliance(); r; r = sdk_.GetNextAppliance()) keys.push_back(r->id);
  EXPECT_EQ(keys, (std::vector<int64_t>{-16, -5, 10, 20, 30}));
  EXPECT_EQ(sdk_.GetNextAppliance(), nullptr);  // stays at the end

  // Finding does not move the walk.
  ASSERT_EQ(sdk_.GetFirstAppliance()->id, -16);
  ASSERT_EQ(sdk_.GetNextAppliance()->id, -5);
  EXPECT_EQ(sdk_.FindAppliance(30)->id, 30);
  EXPECT_EQ(sdk_.GetNextAppliance()->id, 10);
  // The appliance the walk stands on is lost: the walk ends there.
  Deliver(Notice(5, Service(10)));
  EXPECT_EQ(sdk_.GetNextAppliance(), nullptr);
  EXPECT_EQ(sdk_.GetFirstAppliance()->id, -16);
  EXPECT_EQ(sdk_.GetNextAppliance()->id, -5);
  // Another one lost goes unnoticed by the walk.
  Deliver(Notice(5, Service(30)));
  EXPECT_EQ(sdk_.GetNextAppliance()->id, 20);
  EXPECT_EQ(sdk_.GetNextAppliance(), nullptr);
}

TEST_F(ApplianceList, VerifyResultsAreStoredWithoutAnApplianceCallback) {
  Deliver(Notice(4, Service(0x42)));
  ASSERT_EQ(recorder_.appliances.size(), 1u);
  const qbx_appliance_t* listed = sdk_.FindAppliance(0x42);

  // A verify of a listed appliance overwrites its record; one of a new key
  // adds it. Texts of the received record end inside their fields.
  for (int64_t key : {0x42, 0x43}) {
    uint8_t record[sizeof(qbx_appliance_t)];
    memset(record, 'v', sizeof(record));
    memcpy(record, &key, sizeof(key));
    CStreamNotice::VerifyResult v;
    v.host = "10.0.0.5";
    v.ok = true;
    memcpy(v.record.data(), record, sizeof(record));
    Deliver(new CStreamNotice(CKestroClientSDK::kStreamBase, 0, v));
  }
  EXPECT_EQ(recorder_.appliances.size(), 1u);
  ASSERT_EQ(recorder_.verifies.size(), 2u);
  const VerifyReport& first = recorder_.verifies[0];
  EXPECT_EQ(first.host, "10.0.0.5");
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.pointer, listed);  // the stored record
  EXPECT_EQ(strlen(first.record.tim), sizeof(first.record.tim) - 1);
  EXPECT_EQ(strlen(first.record.name), sizeof(first.record.name) - 1);
  EXPECT_EQ(recorder_.verifies[1].pointer, sdk_.FindAppliance(0x43));
  EXPECT_EQ(sdk_.GetApplianceCount(), 2u);
  EXPECT_EQ(recorder_.context, reinterpret_cast<void*>(0x5D));

  // A failed verify: false and NULL, the list unchanged.
  CStreamNotice::VerifyResult failed;
  failed.host = "10.0.0.6";
  Deliver(new CStreamNotice(CKestroClientSDK::kStreamBase, 0, failed));
  ASSERT_EQ(recorder_.verifies.size(), 3u);
  EXPECT_FALSE(recorder_.verifies[2].ok);
  EXPECT_EQ(recorder_.verifies[2].pointer, nullptr);
  EXPECT_EQ(sdk_.GetApplianceCount(), 2u);
  EXPECT_FALSE(sdk_.VerifyAppliance(nullptr));
}

// ---- discovery with the instance ------------------------------------------------

TEST(ApplianceDiscoveryThreaded, TheInstanceBrowsesBothTypesAndStopsDiscoveryFirst) {
  Recorder recorder;
  g_recorder = &recorder;
  TraceCapture trace;
  FakeDnssd fake;
  {
    CKestroClientSDK sdk("discovery", nullptr);
    sdk.SetServiceApi(&fake);
    sdk.SetApplianceCallback(&OnAppliance);
    ASSERT_TRUE(sdk.Start());
    int first = fake.WaitFor(FakeDnssd::Kind::kBrowse, "_kestro_pfu._tcp.");
    int second = fake.WaitFor(FakeDnssd::Kind::kBrowse, "_kestro-pfu._tcp.");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    for (const FakeDnssd::Call& c : fake.Calls()) {
      EXPECT_EQ(c.domain, "local.");
      EXPECT_EQ(c.flags, 0u);
    }
    // An appliance of the second type, through resolve and address query.
    const char* name = "Timer (00000000000000A1)";
    ASSERT_TRUE(fake.BrowseReply(second, true, name));
    int resolve = fake.WaitFor(FakeDnssd::Kind::kResolve, name);
    std::string txt = std::string("\x0d") + "hst=timer-one" + "\x08" + "mod=0x10";
    ASSERT_TRUE(fake.ResolveReply(resolve, "Timer._kestro-pfu._tcp.local.", "timer-one.local.", 30709, txt));
    int address = fake.WaitFor(FakeDnssd::Kind::kQuery, "timer-one.local.");
    ASSERT_TRUE(fake.QueryReply(address, true, kDNSServiceType_A, std::string("\x0a\x00\x00\x07", 4)));
    ASSERT_TRUE(WaitFor([&] {
      sdk.ProcessMessageQueue(true, 20000);
      return !recorder.appliances.empty();
    }));
    EXPECT_EQ(recorder.appliances[0].kind, 1u);
    EXPECT_EQ(recorder.appliances[0].record.id, 0xA1);
    EXPECT_EQ(recorder.appliances[0].record.address, 0x0700000Au);
    EXPECT_EQ(recorder.appliances[0].record.mod, 16u);
    EXPECT_STREQ(recorder.appliances[0].record.name, "timer-one.local.");
    EXPECT_TRUE(trace.Contains("[SDK] The mDNS-service has been started.\n"));
    EXPECT_TRUE(trace.Contains("[SDK] Starting to browse for '_kestro-pfu._tcp.local.'\n"));
    // A lost report still on its way when the instance goes is not handled.
    ASSERT_TRUE(fake.BrowseReply(second, false, name));
    ASSERT_TRUE(fake.WaitClosed(address));
  }
  EXPECT_EQ(fake.OpenCount(), 0);
  EXPECT_EQ(recorder.appliances.size(), 1u);
  g_recorder = nullptr;
}

TEST(ApplianceDiscovery, WithoutADaemonTheInstanceGoesOnWithoutAppliances) {
  // The test fixtures point the DNS-SD library at a bus where nothing runs.
  TraceCapture trace;
  CKestroClientSDK* sdk = AllocInstance("no-daemon", nullptr);
  ASSERT_NE(sdk, nullptr);
  const std::string failed = "[SDK] DNSServiceBrowse call failed -65537\n";
  ASSERT_TRUE(WaitFor([&] {
    sdk->ProcessMessageQueue(true, 20000);
    return trace.Count(failed) == 2;
  })) << ::testing::PrintToString(trace.Lines());
  EXPECT_EQ(trace.Count("[SDK] The mDNS-service has been started.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Starting to browse for '_kestro_pfu._tcp.local.'\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Starting to browse for '_kestro-pfu._tcp.local.'\n"), 1u);
  // Both browses fail; one plain line says why and what still works.
  EXPECT_EQ(trace.Count("[SDK] Discovery needs a running avahi-daemon: none answers, so no appliance will be found; "
                        "connecting by host still works\n"),
            1u);
  EXPECT_EQ(sdk->GetApplianceCount(), 0u);
  const int64_t start = static_cast<int64_t>(GetMonotonicMicroseconds());
  DeallocInstance(sdk);
  EXPECT_LT(static_cast<int64_t>(GetMonotonicMicroseconds()) - start, 1000000);
}

TEST(ApplianceDiscovery, ADaemonThatGoesAwayEndsTheBrowsesWithoutHarm) {
  MdnsResponder mdns;
  KESTRO_REQUIRE_MDNS(mdns);
  ASSERT_GT(mdns.Publish({"Appliance (0123456789ABCDEF)", "_kestro_pfu._tcp", 30709, {"hst=appliance-1"}, "", ""}), 0)
      << mdns.reason();
  Recorder recorder;
  g_recorder = &recorder;
  TraceCapture trace;
  CKestroClientSDK* sdk = AllocInstance("daemon-goes", nullptr);
  ASSERT_NE(sdk, nullptr);
  sdk->SetApplianceCallback(&OnAppliance);
  ASSERT_TRUE(WaitFor(
      [&] {
        sdk->ProcessMessageQueue(true, 20000);
        return !recorder.appliances.empty() && recorder.appliances.back().record.port == 30709;
      },
      std::chrono::seconds(15)));
  // The daemon stops under the running browses: each reports an error and
  // ends; the appliance found stays listed, as nothing says it went.
  mdns.Stop();
  ASSERT_TRUE(WaitFor(
      [&] {
        sdk->ProcessMessageQueue(true, 20000);
        return trace.Contains("[SDK] Browsing for '_kestro_pfu._tcp.local.' failed") &&
               trace.Contains("[SDK] Browsing for '_kestro-pfu._tcp.local.' failed");
      },
      std::chrono::seconds(15)))
      << ::testing::PrintToString(trace.Lines());
  // Nothing more comes: no error line over and over.
  sdk->ProcessMessageQueue(true, 300000);
  const size_t lines = trace.Lines().size();
  sdk->ProcessMessageQueue(true, 300000);
  EXPECT_EQ(trace.Lines().size(), lines);
  EXPECT_EQ(sdk->GetApplianceCount(), 1u);
  for (const Report& r : recorder.appliances) EXPECT_NE(r.kind, 3u);
  DeallocInstance(sdk);
  g_recorder = nullptr;
}

// ---- verify against the fake appliance ----------------------------------------

TEST(ApplianceVerifyThreaded, AVerifyIsRefusedWhileAConnectionToTheHostIsOpen) {
  Recorder recorder;
  g_recorder = &recorder;
  fake::FakeAppliance::Options o;
  o.host = fake::UniqueLoopbackHost();
  o.port = kAppliancePort;
  o.accounts = {{"race", "control", 50, {}}};
  fake::FakeAppliance appliance(o);
  ASSERT_TRUE(appliance.ok()) << appliance.error();
  TraceCapture trace;
  CKestroClientSDK* sdk = AllocInstance("verify", nullptr);
  ASSERT_NE(sdk, nullptr);
  sdk->SetVerifyCallback(&OnVerify);
  // The stream layer connects by itself, without a client handle.
  const uint32_t id = sdk->Connect(o.host.c_str(), "race", "control");
  ASSERT_TRUE(WaitFor([&] {
    sdk->ProcessMessageQueue(true, 20000);
    return sdk->IsConnectionOpen(id) && appliance.WaitEvents("login", 1, std::chrono::milliseconds(1));
  }));
  EXPECT_FALSE(sdk->VerifyAppliance(o.host.c_str()));
  EXPECT_FALSE(sdk->VerifyAppliance(("kestro://" + o.host).c_str()));
  EXPECT_EQ(trace.Count("[SDK] Verify '" + o.host + "' called but there is already an open connection.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Verify 'kestro://" + o.host + "' called but there is already an open connection.\n"),
            1u);
  // Once it is closed, the verify runs and reports.
  ASSERT_TRUE(sdk->Disconnect(id));
  ASSERT_TRUE(WaitFor([&] {
    sdk->ProcessMessageQueue(true, 20000);
    return !sdk->IsConnectionOpen(id);
  }));
  ASSERT_TRUE(sdk->VerifyAppliance(o.host.c_str()));
  ASSERT_TRUE(WaitFor([&] {
    sdk->ProcessMessageQueue(true, 20000);
    return !recorder.verifies.empty();
  }));
  EXPECT_TRUE(recorder.verifies[0].ok);
  EXPECT_EQ(recorder.verifies[0].pointer, sdk->FindAppliance(recorder.verifies[0].record.id));
  DeallocInstance(sdk);
  g_recorder = nullptr;
}

}  // namespace
