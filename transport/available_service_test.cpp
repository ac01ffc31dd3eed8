/*
 * Tests how the service record parses ids and TXT numbers, what it holds by default, and how its
 * binary form is written, read back and rejected when damaged. The parsing tests run through
 * tables of input and expected result. The round trip and the cut bodies start from one sample
 * record. The written bytes are also compared with a layout built by hand, so a change made alike
 * to writing and reading still shows.
 */
#include "transport/available_service.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/buffer.h"

namespace {

TEST(AvailableService, IdFromTheInstanceName) {
  struct Case {
    const char* name;
    uint64_t id;
  } cases[] = {
      {"Appliance (0123456789ABCDEF)", 0x0123456789ABCDEFull},
      {"Appliance (0x1A)", 26},
      {"Appliance (1a) more (2b)", 0x1A},  // the first "(" counts
      {"Appliance (FFFFFFFFFFFFFFFF)", 0xFFFFFFFFFFFFFFFFull},
      {"Appliance (12zz)", 0x12},  // ends at the first non-digit
      {"Appliance ( 7)", 7},       // blanks before the number, as a scan takes them
      {"Appliance (zz)", 0},       // no number
      {"Appliance 1A)", 0},        // no "("
      {"Appliance (1A", 0},        // no ")" anywhere
      {"Appliance )(1A", 0x1A},    // a ")" anywhere will do
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CAvailableService::IdFromName(c.name), c.id) << c.name;
  EXPECT_EQ(CAvailableService::IdFromName(nullptr), 0u);
}

TEST(AvailableService, Defaults) {
  CAvailableService s(5);
  EXPECT_EQ(s.GetId(), 5u);
  EXPECT_EQ(s.GetDomain(), "local");
  EXPECT_EQ(s.GetHost(), "");
  EXPECT_EQ(s.GetPort(), 0);
  // The expected value is built from the four octets in memory order; on a little-endian host they
  // read as 0x0100007F.
  const uint8_t loopback[4] = {127, 0, 0, 1};
  uint32_t address;
  memcpy(&address, loopback, 4);
  EXPECT_EQ(s.GetAddress(), address);
  EXPECT_TRUE(s.GetTxt().empty());
}

TEST(AvailableService, TxtNumbers) {
  CAvailableService s;
  struct Case {
    const char* text;
    uint32_t value;  // what a field holding 77 becomes
  } cases[] = {
      {"31", 31},
      {"0x1F", 31},
      {"0x1f", 31},
      {"x", 77},
      {"", 77},
      {"0", 0},
      {"0x", 0},
      {"-1", 0xFFFFFFFFu},
      {"12abc", 12},
      {" 8", 8},
      {"0X1F", 0},        // "0X" is no hexadecimal prefix here
      {"4294967296", 0},  // beyond 32 bits: the low bits
      {"0x1FFFFFFFF", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    s.SetTxtValue("bld", c.text);
    // Set anew for each case. No text in the table converts to 77, so finding it afterwards shows
    // that the output was left alone.
    uint32_t value = 77;
    EXPECT_TRUE(s.GetTxtNumber("bld", value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // An absent key returns false, whereas a key whose text holds no number returns true; the output
  // stays as it was in both.
  uint32_t value = 77;
  EXPECT_FALSE(s.GetTxtNumber("mod", value));
  EXPECT_EQ(value, 77u);
  std::string text;
  EXPECT_FALSE(s.GetTxtValue("mod", text));
  EXPECT_FALSE(s.GetTxtValue(nullptr, text));
}

// The items are set out of key order and one value is empty, so the tests that use this record
// also cover sorting and zero-length text.
CAvailableService Sample() {
  CAvailableService s(0x0123456789ABCDEFull);
  s.SetName("Appliance (0123456789ABCDEF)");
  s.SetType("_kestro_pfu._tcp.");
  s.SetDomain("local.");
  s.SetHost("appliance-1.local.");
  s.SetAddress(0x0500000A);
  s.SetPort(30709);
  s.SetTxtValue("rel", "1.0.10");
  s.SetTxtValue("hst", "appliance-1");
  s.SetTxtValue("\xC3\xA9", "after z");  // bytes above 0x7F sort after ASCII
  s.SetTxtValue("z", "");
  return s;
}

TEST(AvailableService, BinaryFormRoundTrip) {
  CAvailableService s = Sample();
  EXPECT_EQ(s.GetFullName(), "Appliance (0123456789ABCDEF)._kestro_pfu._tcp.local.");
  CRKBuffer b;
  WriteObject(b, s);
  // The layout by hand: id, four texts, address, port, count, entries in key order.
  CRKBuffer expected;
  expected.WriteUInt64(0x0123456789ABCDEFull)
      .WriteCString("Appliance (0123456789ABCDEF)")
      .WriteCString("_kestro_pfu._tcp.")
      .WriteCString("local.")
      .WriteCString("appliance-1.local.")
      .WriteUInt32(0x0500000A)
      .WriteUInt16(30709)
      .WriteUInt32(4)
      .WriteCString("hst")
      .WriteCString("appliance-1")
      .WriteCString("rel")
      .WriteCString("1.0.10")
      .WriteCString("z")
      .WriteCString("")
      .WriteCString("\xC3\xA9")
      .WriteCString("after z");
  // Stops the test on unequal lengths, since the memcmp below takes its size from b and could run
  // past a shorter expected buffer.
  ASSERT_EQ(b.GetLength(), expected.GetLength());
  EXPECT_EQ(0, memcmp(b.GetData(), expected.GetData(), b.GetLength()));

  b.Rewind();
  uint64_t id = 0;
  // The id is consumed here because ReadObject goes on from the name.
  b.ReadUInt64(id);
  CAvailableService back(id);
  ReadObject(b, back);
  EXPECT_FALSE(b.HasFailed());
  EXPECT_EQ(back.GetId(), s.GetId());
  EXPECT_EQ(back.GetName(), s.GetName());
  EXPECT_EQ(back.GetType(), s.GetType());
  EXPECT_EQ(back.GetDomain(), s.GetDomain());
  EXPECT_EQ(back.GetHost(), s.GetHost());
  EXPECT_EQ(back.GetAddress(), s.GetAddress());
  EXPECT_EQ(back.GetPort(), s.GetPort());
  EXPECT_EQ(back.GetTxt(), s.GetTxt());
}

TEST(AvailableService, ReadingACutOrLyingBodyFails) {
  CAvailableService s = Sample();
  CRKBuffer whole;
  WriteObject(whole, s);
  // Every cut of the body fails the read, and nothing is read past it.
  for (uint32_t cut = 8; cut < whole.GetLength(); ++cut) {
    CRKBuffer b;
    memcpy(b.Allocate(cut, true), whole.GetData(), cut);
    uint64_t id;
    // Cuts start at 8 bytes, so the id is still whole and the failure has to come from the body.
    b.ReadUInt64(id);
    CAvailableService back(id);
    ReadObject(b, back);
    EXPECT_TRUE(b.HasFailed()) << cut;
  }
  // A TXT count beyond what the bytes can hold reads no entry.
  CRKBuffer b;
  b.WriteUInt64(1).WriteCString("n").WriteCString("t").WriteCString("d").WriteCString("h");
  b.WriteUInt32(0).WriteUInt16(0).WriteUInt32(0x7FFFFFFF).WriteCString("k").WriteCString("v");
  b.Rewind();
  uint64_t id;
  b.ReadUInt64(id);
  CAvailableService back(id);
  ReadObject(b, back);
  EXPECT_TRUE(b.HasFailed());
  // The one entry after the count was complete, so an empty map shows that the count was rejected
  // before any entry was read.
  EXPECT_TRUE(back.GetTxt().empty());
}

}  // namespace
