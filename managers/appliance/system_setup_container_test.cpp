#include "managers/appliance/system_setup_container.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "managers/appliance/appliance_comm_fixture.h"
#include "managers/appliance/appliance_test_support.h"
#include "managers/appliance/system_setup_container_test_peer.h"
#include "managers/appliance/timezone_test_peer.h"
#include "support/trace_capture.h"

namespace {

using am_test::CommFixture;
using am_test::ListedSetup;

// Time-zone entries built from the system's tzdata by Python's zoneinfo:
// every change of a zone's offset between 1970 and 2038 becomes an entry
// (UTC start, offset), and the expected offset of instants around each
// change and in between comes from zoneinfo too.
const char kZoneScript[] = R"(
from datetime import datetime, timezone
from zoneinfo import ZoneInfo
names = ['Europe/Amsterdam', 'America/New_York', 'Australia/Lord_Howe', 'Asia/Kolkata', 'America/Sao_Paulo',
         'Pacific/Chatham', 'UTC']
END = 2**31 - 1
def offset(zone, t):
    return int(datetime.fromtimestamp(t, tz=zone).utcoffset().total_seconds())
zones, samples = [], []
for name in names:
    zone = ZoneInfo(name)
    entries = [[0, offset(zone, 0)]]
    t, step = 0, 86400
    while t < END:
        u = min(t + step, END)
        if offset(zone, u) != offset(zone, t):
            lo, hi = t, u
            while hi - lo > 1:
                mid = (lo + hi) // 2
                if offset(zone, mid) == offset(zone, t):
                    lo = mid
                else:
                    hi = mid
            entries.append([hi, offset(zone, hi)])
        t = u
    zones.append({'name': name, 'entries': entries})
    for start, _ in entries[1:]:
        for t in (start - 1, start, start + 1):
            samples.append((name, t, offset(zone, t)))
    for t in range(7, END, 86400 * 97 + 3601):
        samples.append((name, t, offset(zone, t)))
print(am.timezones_body(zones).hex())
for name, t, off in samples:
    print(name, t, off)
)";

TEST(SystemSetupContainer, TimezoneCorrectionAgreesWithZoneinfo) {
  CommFixture f;
  f.Connect();
  std::string out = am_test::Python(kZoneScript);
  std::istringstream lines(out);
  std::string hex;
  ASSERT_TRUE(std::getline(lines, hex));
  f.Deliver(kAmTimezones, am_test::Unhex(hex));
  ASSERT_EQ(f.comm.GetContainer().GetTimezoneCount(), 7u);
  std::vector<ListedSetup> setups;
  const char* names[] = {"Europe/Amsterdam",
                         "America/New_York",
                         "Australia/Lord_Howe",
                         "Asia/Kolkata",
                         "America/Sao_Paulo",
                         "Pacific/Chatham",
                         "UTC"};
  for (uint32_t i = 0; i < 7; ++i) setups.push_back({i + 1, 0, "s", names[i]});
  f.Setups(0, setups);
  CSystemSetupContainer& c = f.comm.GetContainer();

  std::string name;
  int64_t t, offset;
  size_t checked = 0;
  while (lines >> name >> t >> offset) {
    uint32_t id = 0;
    for (uint32_t i = 0; i < 7; ++i)
      if (name == names[i]) id = i + 1;
    ASSERT_NE(id, 0u) << name;
    EXPECT_EQ(c.GetTimezoneCorrection(id, t * 1000000), offset * 1000000) << name << " at " << t;
    // Inside the second as well: the interval ends at the next start.
    EXPECT_EQ(c.GetTimezoneCorrection(id, t * 1000000 + 999999), offset * 1000000) << name << " at " << t;
    ++checked;
  }
  EXPECT_GT(checked, 1000u);

  // The comm answers for its current system setup only.
  EXPECT_EQ(f.comm.GetTimezoneCorrection(0), 0);
  f.comm.SubscribeSystemSetup(4);
  f.Subscribed(4);
  EXPECT_EQ(f.comm.GetTimezoneCorrection(1700000000000000), 19800000000);  // India, +05:30
}

TEST(SystemSetupContainer, TimezonesWalkReplaceAndSurviveResets) {
  CommFixture f;
  f.Connect();
  std::string hex = am_test::Python(
      "print(am.timezones_body([{'name': 'b', 'entries': [[0, 60]]}, {'name': 'a', 'entries': [[0, 3600], [1000, 7200]]},\n"
      "                         {'name': 'b', 'entries': [[0, 120]]}]).hex())\n");
  f.Deliver(kAmTimezones, am_test::Unhex(hex));
  ASSERT_EQ(f.comm.GetContainer().GetTimezoneCount(), 2u);
  EXPECT_TRUE(f.comm.HasTimezones());
  ASSERT_NE(f.comm.GetContainer().FindTimezone("b"), nullptr);
  // The later one of the same name.
  EXPECT_EQ(CAMTimezoneTestPeer::GetEntries(*f.comm.GetContainer().FindTimezone("b")).at(0), 120);
  EXPECT_EQ(f.comm.GetContainer().FindTimezone("B"), nullptr);
  EXPECT_EQ(f.comm.GetContainer().FindTimezone(nullptr), nullptr);
  EXPECT_STREQ(f.comm.GetContainer().GetTimezoneHead()->GetName(), "a");
  EXPECT_STREQ(f.comm.GetContainer().GetTimezoneNext()->GetName(), "b");
  EXPECT_EQ(f.comm.GetContainer().GetTimezoneNext(), nullptr);

  // The corrections of a two-entry zone, through a system setup.
  f.Setups(0, {{1, 0, "s", "a"}, {2, 0, "s", "nowhere"}});
  CSystemSetupContainer& c = f.comm.GetContainer();
  EXPECT_EQ(c.GetTimezoneCorrection(1, 999999999), 3600000000);
  EXPECT_EQ(c.GetTimezoneCorrection(1, 1000000000), 7200000000);
  EXPECT_EQ(c.GetTimezoneCorrection(1, -5), 3600000000);
  EXPECT_EQ(c.GetTimezoneCorrection(2, 0), 0);  // names no held time zone
  EXPECT_EQ(c.GetTimezoneCorrection(3, 0), 0);  // no such setup

  // A second reply replaces them all; the walk must start again.
  f.comm.GetContainer().GetTimezoneHead();
  f.Deliver(kAmTimezones, am_test::Unhex(am_test::Python("print(am.timezones_body([{'name': 'c'}]).hex())\n")));
  EXPECT_EQ(f.comm.GetContainer().GetTimezoneNext(), nullptr);
  EXPECT_EQ(f.comm.GetContainer().GetTimezoneCount(), 1u);
  EXPECT_EQ(f.comm.GetContainer().FindTimezone("c")->GetCorrection(5), 0);  // no entries

  // Time zones outlive resets and the manager's new announcement.
  f.comm.Reset(true);
  f.Connect();
  EXPECT_EQ(f.comm.GetContainer().GetTimezoneCount(), 1u);

  // A reply that runs past its body is dropped whole; the held ones stay.
  TraceCapture trace;
  f.Deliver(kAmTimezones, {2, 0, 0, 0, 'x'});
  f.Deliver(kAmTimezones, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(trace.Count("[SDK] The time-zone list of message 0x00100004 runs past the end of its body; dropped.\n"),
            2u);
  EXPECT_NE(f.comm.GetContainer().FindTimezone("c"), nullptr);
}

TEST(SystemSetupContainer, PictureAndEditsWithoutASender) {
  am_test::RecordingObserver owner;
  CSystemSetupContainer c(&owner);
  c.RequestPicture(true, 1, kOpenTime, 0);
  EXPECT_TRUE(c.IsPictureRequested());
  EXPECT_FALSE(CSystemSetupContainerTestPeer::IsPictureSubscribed(c));  // nothing could be sent
  c.RequestTimezones(0xFFFFFFFF);
  Incoming in(kAmPicture);
  in.Bytes(CommFixture::U32(4));
  c.OnPicture(in.Ready());
  ASSERT_TRUE(c.IsPictureAvailable());
  EXPECT_EQ(c.GetPicture()->GetSystemSetupId(), 4u);
  CAMModifySystemSetupPicture* edit = c.UpdatePicture();
  ASSERT_NE(edit, nullptr);
  c.Commit(0);  // no sender: the edit waits
  EXPECT_EQ(CSystemSetupContainerTestPeer::GetEditedPicture(c), edit);
  RecordingSender sender;
  c.SetMessageHeader(&sender, kApplianceManager, 3);
  c.Commit(0);
  EXPECT_EQ(sender.Ids(), (std::vector<uint32_t>{kAmPicture}));
  EXPECT_EQ(CSystemSetupContainerTestPeer::GetEditedPicture(c), nullptr);
  c.UpdatePicture();
  c.ClearPicture();
  EXPECT_EQ(CSystemSetupContainerTestPeer::GetEditedPicture(c), nullptr);
  EXPECT_EQ(c.UpdatePicture(), nullptr);
  EXPECT_EQ(owner.Take(), (std::vector<std::string>{"picture 0 4/0 #0", "picture 4 4/0 #-1"}));
}

}  // namespace
