/*
 * Checks how a discovered service's TXT values and raw record bytes end up in the public appliance
 * record. Two of the parse tests fill one record several times, so each call starts from what the
 * last one left; that is how they tell a kept field from a cleared one. The copy test feeds in
 * bytes without any terminator, to see that texts are closed while numbers pass through.
 */
#include "sdk/available_appliance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Key, address and port are fixed, so services differ only in their TXT pairs. The key has its top
// bit clear and therefore stays positive as the signed id.
CAvailableService Service(const std::vector<std::pair<std::string, std::string>>& txt) {
  CAvailableService s(0x00A1B2C3D4E5F607ull);
  s.SetName("Appliance (00A1B2C3D4E5F607)");
  s.SetType("_kestro_pfu._tcp.");
  s.SetDomain("local.");
  s.SetAddress(0x0500000A);
  s.SetPort(30709);
  for (const auto& item : txt) s.SetTxtValue(item.first, item.second);
  return s;
}

TEST(ApplianceTxt, FillsTheRecordFromTheService) {
  CSDKAvailableAppliance a;
  ParseApplianceTxt(a, Service({{"hst", "appliance-1"},
                                {"rel", "1.0.10"},
                                {"sys", "track system"},
                                {"tim", "2012-07-01"},
                                {"bld", "0x1F"},
                                {"mod", "3"},
                                {"ver", "000A00060042000400020008"}}));
  const qbx_appliance_t& r = *a.GetRecord();
  EXPECT_EQ(r.id, 0x00A1B2C3D4E5F607ll);
  EXPECT_EQ(r.address, 0x0500000Au);
  EXPECT_EQ(r.port, 30709);
  EXPECT_STREQ(r.name, "appliance-1.local.");
  EXPECT_STREQ(r.hst, "appliance-1");
  EXPECT_STREQ(r.rel, "1.0.10");
  EXPECT_STREQ(r.sys, "track system");
  EXPECT_STREQ(r.tim, "2012-07-01");
  EXPECT_EQ(r.bld, 31u);
  EXPECT_EQ(r.mod, 3u);
  EXPECT_EQ(r.flags, 1u);
  // Everything after a text is zero: the record is zeroed before it is filled.
  qbx_appliance_t expected;
  memset(&expected, 0, sizeof(expected));
  expected.id = r.id;
  expected.address = r.address;
  expected.port = r.port;
  expected.bld = 31;
  expected.mod = 3;
  expected.flags = 1;
  strcpy(expected.name, "appliance-1.local.");
  strcpy(expected.hst, "appliance-1");
  strcpy(expected.rel, "1.0.10");
  strcpy(expected.sys, "track system");
  strcpy(expected.tim, "2012-07-01");
  // Comparing raw memory also covers the bytes behind each terminator and any padding, which is
  // why the expected record starts from memset.
  EXPECT_EQ(0, memcmp(&expected, &r, sizeof(r)));
}

TEST(ApplianceTxt, MissingKeysKeepTheirFieldsAndTheVersionFlagIsExact) {
  CSDKAvailableAppliance a;
  ParseApplianceTxt(a, Service({{"hst", "appliance-1"},
                                {"rel", "1.0.10"},
                                {"bld", "31"},
                                {"mod", "3"},
                                {"ver", "000A00060042000400020008"}}));
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> txt;
    uint32_t bld;
    uint32_t flags;
  } cases[] = {
      {"nothing", {}, 31, 0},
      {"the version text", {{"ver", "000A00060042000400020008"}}, 31, 1},
      {"another decoder build", {{"ver", "000A00060041000400020008"}}, 31, 0},
      {"one digit more", {{"ver", "000A000600420004000200080"}}, 31, 0},
      {"one digit less", {{"ver", "000A0006004200040002000"}}, 31, 0},
      {"lower case", {{"ver", "000a00060042000400020008"}}, 31, 0},
      {"a build that is no number", {{"bld", "x"}, {"ver", "000A00060042000400020008"}}, 31, 1},
      {"a decimal build", {{"bld", "32"}}, 32, 0},
      {"a hexadecimal build", {{"bld", "0x21"}}, 33, 0},
  };
  for (const Case& c : cases) {
    // The cases share one record, so their order matters: the unreadable build "x" still expects
    // 31 from the first parse, while "32" replaces that value and has to come after the cases that
    // expect 31. The flag is worked out anew each time: 1 in the second case, back to 0 in the
    // third.
    ParseApplianceTxt(a, Service(c.txt));
    EXPECT_EQ(a.GetRecord()->bld, c.bld) << c.what;
    EXPECT_EQ(a.GetRecord()->flags, c.flags) << c.what;
    EXPECT_STREQ(a.GetRecord()->rel, "1.0.10") << c.what;
    EXPECT_STREQ(a.GetRecord()->hst, "appliance-1") << c.what;
    EXPECT_EQ(a.GetRecord()->mod, 3u) << c.what;
  }
}

TEST(ApplianceTxt, TextsThatDoNotFitLeaveTheirFieldsEmpty) {
  CSDKAvailableAppliance a;
  // Fills the fields first, so that the empty ones below prove clearing and not just an untouched
  // zeroed record.
  ParseApplianceTxt(a, Service({{"hst", "appliance-1"}, {"rel", "1.0.10"}, {"sys", "s"}, {"tim", "t"}}));
  // A host of 40 characters is too long for its own field, not for the full
  // name with the domain.
  ParseApplianceTxt(a, Service({{"hst", std::string(40, 'h')},
                                {"rel", std::string(32, 'r')},
                                {"sys", std::string(63, 's')},
                                {"tim", std::string(64, 't')}}));
  const qbx_appliance_t& r = *a.GetRecord();
  EXPECT_STREQ(r.hst, "");
  EXPECT_EQ(std::string(r.name), std::string(40, 'h') + ".local.");
  EXPECT_STREQ(r.rel, "");
  // 63 characters and the terminator take exactly 64 bytes, the longest text that still fits; the
  // 64 characters of tim are one too many.
  EXPECT_EQ(std::string(r.sys), std::string(63, 's'));
  EXPECT_STREQ(r.tim, "");
  for (size_t i = 0; i < sizeof(r.rel); ++i) EXPECT_EQ(r.rel[i], 0);
  for (size_t i = 0; i < sizeof(r.tim); ++i) EXPECT_EQ(r.tim[i], 0);
  // 57 characters and ".local." make 64: no room for the terminator.
  ParseApplianceTxt(a, Service({{"hst", std::string(56, 'h')}}));
  // 56 characters and the 7 of ".local." give 63, which leaves one byte for the terminator.
  EXPECT_EQ(std::string(a.GetRecord()->name), std::string(56, 'h') + ".local.");
  ParseApplianceTxt(a, Service({{"hst", std::string(57, 'h')}}));
  for (size_t i = 0; i < sizeof(r.name); ++i) EXPECT_EQ(r.name[i], 0);
}

TEST(ApplianceTxt, ACopiedRecordEndsEveryTextInsideItsField) {
  uint8_t bytes[sizeof(qbx_appliance_t)];
  memset(bytes, 'x', sizeof(bytes));
  CSDKAvailableAppliance a;
  a.CopyRecord(bytes);
  const qbx_appliance_t& r = *a.GetRecord();
  EXPECT_EQ(strlen(r.name), sizeof(r.name) - 1);
  EXPECT_EQ(strlen(r.hst), sizeof(r.hst) - 1);
  EXPECT_EQ(strlen(r.rel), sizeof(r.rel) - 1);
  EXPECT_EQ(strlen(r.sys), sizeof(r.sys) - 1);
  EXPECT_EQ(strlen(r.tim), sizeof(r.tim) - 1);
  // Each 'x' is 0x78, so the two port bytes read 0x7878 in either byte order.
  EXPECT_EQ(r.port, 0x7878);  // the numbers are as they came
}

}  // namespace
