// The appliance list through the exported functions only: appliances that a
// real mDNS responder publishes (found, changed, lost), and verify against
// the fake appliance.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"
#include "support/mdns_responder.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct Report {
  uint32_t kind;
  qbx_appliance_t record;
  const qbx_appliance_t* pointer;
};
struct VerifyReport {
  std::string host;
  bool ok;
  const qbx_appliance_t* pointer;
  qbx_appliance_t record;
};

struct Application {
  qbx_sdk_t* sdk = nullptr;
  std::vector<Report> appliances;
  std::vector<VerifyReport> verifies;
  bool wrong_context = false;

  std::vector<Report> Of(int64_t key) const {
    std::vector<Report> out;
    for (const Report& r : appliances)
      if (r.record.id == key) out.push_back(r);
    return out;
  }
  // Pumps until the condition holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, Millis timeout = Millis(15000)) {
    return fake::PumpUntil(sdk, done, timeout);
  }
};

void QBX_CALL OnAppliance(qbx_sdk_t* sdk, uint32_t kind, const qbx_appliance_t* record, void* context) {
  Application* app = static_cast<Application*>(context);
  app->wrong_context |= sdk != app->sdk;
  app->appliances.push_back({kind, *record, record});
}

void QBX_CALL OnVerify(qbx_sdk_t* sdk, const char* host, bool ok, const qbx_appliance_t* record, void* context) {
  Application* app = static_cast<Application*>(context);
  app->wrong_context |= sdk != app->sdk;
  VerifyReport r{host, ok, record, {}};
  if (record) r.record = *record;
  app->verifies.push_back(r);
}

uint32_t Address(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;  // first octet in the lowest byte
}

TEST(ApplianceListExports, NullHandles) {
  EXPECT_EQ(qbx_sdk_notify_appliance(nullptr, &OnAppliance), nullptr);
  EXPECT_EQ(qbx_sdk_notify_verify_appliance(nullptr, &OnVerify), nullptr);
  EXPECT_FALSE(qbx_sdk_appliance_verify(nullptr, "127.0.0.1"));
  EXPECT_EQ(qbx_sdk_appliance_get_head(nullptr), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_get_next(nullptr), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_find(nullptr, 1), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_get_count(nullptr), 0u);
  Application app;
  app.sdk = qbx_sdk_alloc("null-checks", &app);
  ASSERT_NE(app.sdk, nullptr);
  EXPECT_FALSE(qbx_sdk_appliance_verify(app.sdk, nullptr));
  EXPECT_EQ(qbx_sdk_appliance_get_count(app.sdk), 0u);
  EXPECT_EQ(qbx_sdk_appliance_get_next(app.sdk), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_get_head(app.sdk), nullptr);
  EXPECT_EQ(qbx_sdk_notify_appliance(app.sdk, nullptr), app.sdk);
  EXPECT_EQ(qbx_sdk_notify_verify_appliance(app.sdk, nullptr), app.sdk);
  qbx_sdk_dealloc(app.sdk);
}

TEST(ApplianceListExports, AppliancesOfARealResponderAreFoundChangedAndLostOnce) {
  MdnsResponder mdns;
  KESTRO_REQUIRE_MDNS(mdns);
  const char* kVersions = "ver=000A00060042000400020008";
  const std::vector<std::string> txt = {"hst=appliance-1", "rel=1.0.10", "sys=Track Timing", "tim=2012-07-01",
                                        "bld=0x1F",        "mod=3",      kVersions};
  const int main_id = mdns.Publish({"Appliance (0123456789ABCDEF)", "_kestro_pfu._tcp", 30709, txt, "", ""});
  ASSERT_GT(main_id, 0) << mdns.reason();
  // The other service type, on a host of its own at a loopback address.
  const int spare_id = mdns.Publish({"Spare (00000000000000A1)",
                                     "_kestro-pfu._tcp",
                                     30710,
                                     {"hst=spare-1", "rel=0.9", "bld=31", "ver=000A00060041000400020008"},
                                     "spare-1.local",
                                     "127.0.0.1"});
  ASSERT_GT(spare_id, 0) << mdns.reason();

  Application app;
  app.sdk = qbx_sdk_alloc("discovery", &app);
  ASSERT_NE(app.sdk, nullptr);
  ASSERT_EQ(qbx_sdk_notify_appliance(app.sdk, &OnAppliance), app.sdk);
  const int64_t kMain = 0x0123456789ABCDEFll, kSpare = 0xA1;

  // Found: reported new first, then changed as the address and TXT records
  // come in, until the record is whole.
  auto whole = [&](int64_t key, uint32_t address, uint16_t port) {
    std::vector<Report> r = app.Of(key);
    return !r.empty() && r.back().record.address == address && r.back().record.port == port;
  };
  ASSERT_TRUE(app.PumpUntil([&] {
    return whole(kMain, Address(mdns.Ipv4Address().c_str()), 30709) && whole(kSpare, Address("127.0.0.1"), 30710);
  })) << app.appliances.size()
      << " reports";
  for (int64_t key : {kMain, kSpare}) {
    std::vector<Report> reports = app.Of(key);
    EXPECT_EQ(reports.front().kind, QBX_APPLIANCE_NEW);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i].kind, QBX_APPLIANCE_CHANGED);
  }
  const qbx_appliance_t main = app.Of(kMain).back().record;
  EXPECT_STREQ(main.name, "appliance-1.local.");
  EXPECT_STREQ(main.hst, "appliance-1");
  EXPECT_STREQ(main.rel, "1.0.10");
  EXPECT_STREQ(main.sys, "Track Timing");
  EXPECT_STREQ(main.tim, "2012-07-01");
  EXPECT_EQ(main.bld, 31u);
  EXPECT_EQ(main.mod, 3u);
  EXPECT_EQ(main.flags, 1u);
  const qbx_appliance_t spare = app.Of(kSpare).back().record;
  EXPECT_STREQ(spare.name, "spare-1.local.");
  EXPECT_STREQ(spare.rel, "0.9");
  EXPECT_EQ(spare.bld, 31u);
  EXPECT_EQ(spare.flags, 0u);  // another decoder-manager build

  // The list: ascending keys, found by key, counted.
  EXPECT_EQ(qbx_sdk_appliance_get_count(app.sdk), 2u);
  const qbx_appliance_t* head = qbx_sdk_appliance_get_head(app.sdk);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->id, kSpare);
  const qbx_appliance_t* next = qbx_sdk_appliance_get_next(app.sdk);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->id, kMain);
  EXPECT_EQ(qbx_sdk_appliance_get_next(app.sdk), nullptr);
  EXPECT_EQ(qbx_sdk_appliance_find(app.sdk, kMain), app.Of(kMain).back().pointer);
  EXPECT_EQ(memcmp(qbx_sdk_appliance_find(app.sdk, kMain), &main, sizeof(main)), 0);

  // A TXT record changed in place: the appliance is reported changed.
  std::vector<std::string> changed = txt;
  changed[1] = "rel=1.0.11";
  const size_t before = app.Of(kMain).size();
  ASSERT_TRUE(mdns.UpdateTxt(main_id, changed)) << mdns.reason();
  ASSERT_TRUE(app.PumpUntil([&] {
    std::vector<Report> r = app.Of(kMain);
    return r.size() > before && std::string(r.back().record.rel) == "1.0.11";
  }));
  EXPECT_EQ(app.Of(kMain).back().kind, QBX_APPLIANCE_CHANGED);
  EXPECT_EQ(app.Of(kMain).back().record.address, main.address);

  // Withdrawn: avahi removes it once per protocol; it is lost once, with its
  // last record, and stays lost.
  ASSERT_TRUE(mdns.Unpublish(main_id)) << mdns.reason();
  ASSERT_TRUE(app.PumpUntil([&] { return app.Of(kMain).back().kind == QBX_APPLIANCE_LOST; }));
  EXPECT_STREQ(app.Of(kMain).back().record.rel, "1.0.11");
  EXPECT_EQ(qbx_sdk_appliance_find(app.sdk, kMain), nullptr);
  app.PumpUntil([] { return false; }, Millis(500));
  size_t lost = 0;
  for (const Report& r : app.Of(kMain)) lost += r.kind == QBX_APPLIANCE_LOST;
  EXPECT_EQ(lost, 1u);
  EXPECT_EQ(app.Of(kMain).back().kind, QBX_APPLIANCE_LOST);
  EXPECT_EQ(qbx_sdk_appliance_get_count(app.sdk), 1u);
  for (const Report& r : app.Of(kSpare)) EXPECT_NE(r.kind, QBX_APPLIANCE_LOST);
  EXPECT_FALSE(app.wrong_context);

  // The instance goes before the responder.
  qbx_sdk_dealloc(app.sdk);
}

TEST(ApplianceListExports, VerifyReportsTheAppliancesRecordAndKeepsIt) {
  fake::FakeAppliance::Options o;
  o.host = fake::UniqueLoopbackHost();
  o.port = 30709;
  fake::FakeAppliance appliance(o);
  ASSERT_TRUE(appliance.ok()) << appliance.error();

  Application app;
  app.sdk = qbx_sdk_alloc("verify", &app);
  ASSERT_NE(app.sdk, nullptr);
  ASSERT_EQ(qbx_sdk_notify_verify_appliance(app.sdk, &OnVerify), app.sdk);
  ASSERT_EQ(qbx_sdk_notify_appliance(app.sdk, &OnAppliance), app.sdk);
  const std::string url = "kestro://" + o.host;
  ASSERT_TRUE(qbx_sdk_appliance_verify(app.sdk, url.c_str()));
  // A second verify of the host while the first runs is refused.
  EXPECT_FALSE(qbx_sdk_appliance_verify(app.sdk, o.host.c_str()));
  ASSERT_TRUE(app.PumpUntil([&] { return !app.verifies.empty(); }));
  const VerifyReport v = app.verifies[0];
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.host, o.host);
  ASSERT_NE(v.pointer, nullptr);
  // The fake's own record, with the connection's address and the host.
  EXPECT_EQ(v.record.id, 0x0000A1B2C3D4E5F6ll);
  EXPECT_EQ(v.record.address, Address(o.host.c_str()));
  EXPECT_EQ(v.record.mod, 3u);
  EXPECT_EQ(v.record.bld, 0x1Fu);
  EXPECT_EQ(v.record.flags & 1u, 1u);
  EXPECT_EQ(v.record.port, 30709);
  EXPECT_EQ(std::string(v.record.name), o.host);
  EXPECT_STREQ(v.record.hst, "fake-appliance");
  EXPECT_STREQ(v.record.rel, "1.0.0");
  EXPECT_STREQ(v.record.sys, "fake appliance");
  // It is in the list now, without an appliance callback.
  EXPECT_EQ(qbx_sdk_appliance_find(app.sdk, v.record.id), v.pointer);
  EXPECT_EQ(qbx_sdk_appliance_get_head(app.sdk), v.pointer);
  EXPECT_EQ(qbx_sdk_appliance_get_count(app.sdk), 1u);
  EXPECT_TRUE(app.appliances.empty());

  // While a client handle of the instance is connected to the host, a verify
  // of it is refused; once it has disconnected, the verify runs again.
  vkr_handle_t* handle = vkr_handle_alloc(app.sdk, nullptr);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(appliance.SetAccounts({{"race", "control", 50, {}}}));
  ASSERT_TRUE(vkr_connect(handle, o.host.c_str(), "race", "control", 0));
  ASSERT_TRUE(app.PumpUntil([&] { return vkr_is_authenticated(handle); }));
  EXPECT_FALSE(qbx_sdk_appliance_verify(app.sdk, o.host.c_str()));
  vkr_disconnect(handle);
  ASSERT_TRUE(app.PumpUntil([&] { return vkr_get_connectionstate(handle) == 0; }));
  ASSERT_TRUE(qbx_sdk_appliance_verify(app.sdk, o.host.c_str()));
  ASSERT_TRUE(app.PumpUntil([&] { return app.verifies.size() == 2; }));
  EXPECT_TRUE(app.verifies[1].ok);
  EXPECT_EQ(app.verifies[1].pointer, v.pointer);  // the same appliance, its record overwritten
  vkr_handle_dealloc(app.sdk, handle);

  // A host where nothing answers: false and NULL, the list unchanged.
  const std::string nobody = fake::UniqueLoopbackHost();
  ASSERT_TRUE(qbx_sdk_appliance_verify(app.sdk, nobody.c_str()));
  ASSERT_TRUE(app.PumpUntil([&] { return app.verifies.size() == 3; }));
  EXPECT_FALSE(app.verifies[2].ok);
  EXPECT_EQ(app.verifies[2].pointer, nullptr);
  EXPECT_EQ(app.verifies[2].host, nobody);
  EXPECT_EQ(qbx_sdk_appliance_get_count(app.sdk), 1u);
  EXPECT_FALSE(app.wrong_context);
  qbx_sdk_dealloc(app.sdk);
}

}  // namespace
