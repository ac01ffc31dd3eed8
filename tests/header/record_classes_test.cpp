// The QBX record classes on the cases their definitions single out: copies
// and zeroed records, text bounds and terminators, presence tests, scaled
// measurements, UTC offsets and local times, coordinate texts, CAN frames,
// and the editable classes as an implementation class uses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kestro_sdk.h"

namespace {

// Compares the whole object byte by byte, so padding and reserved members count as well as the
// named ones. The reference parameter keeps an array's type, so passing a char field such as
// r.timezoneid checks the full field and not a pointer's size.
template <typename Record>
bool AllZero(const Record& r) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
  for (size_t i = 0; i < sizeof(r); ++i)
    if (p[i] != 0) return false;
  return true;
}

// Default construction and an explicit null pointer must both leave a record of zeros, while a
// pointer gives a copy that matches the source in each byte, reserved ones included.
TEST(RecordClasses, NullGivesZeroRecordAndPointerGivesByteCopy) {
  EXPECT_TRUE(AllZero(*QBX::CSystemSetup().GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CAvailableAppliance(nullptr).GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CLog().GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CPassing().GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CManualEvent().GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CDecoderStatus().GetRecord()));

  // The 0xA5 fill gives every byte a value that neither zeroing nor a skipped member could produce
  // by chance.
  qbx_systemsetup_t setup;
  memset(&setup, 0xA5, sizeof(setup));
  // Copying ends a text that has no terminator, which would change a byte and break the memcmp
  // below. With a zero at index 3 these fields need no such change, and the 0xA5 bytes behind the
  // zero must come through the copy as they are.
  for (char* text : {setup.description, setup.kestroguid, setup.timezoneid, setup.masterhostname, setup.masterusername,
                     setup.masterpassword})
    text[3] = 0;  // terminated, with other bytes behind the terminator
  QBX::CSystemSetup copy(&setup);
  EXPECT_EQ(memcmp(copy.GetRecord(), &setup, sizeof(setup)), 0);
  EXPECT_EQ(copy.GetRecord()->reserved, 0xA5);

  qbx_twowaymessage_t message;
  // No terminator is planted here, so this copy has to leave a record full of 0x5A entirely as it
  // was.
  memset(&message, 0x5A, sizeof(message));
  EXPECT_EQ(memcmp(QBX::CTwoWayMessage(&message).GetRecord(), &message, sizeof(message)), 0);
}

// Fields filled to the last byte have no terminator, and strlen on them would run into the next
// member. The copy must give up the last byte for a zero, so a 16-byte label reads as 15
// characters and a 64-byte zone name as 63. ASCII letters are used so that the rule about split
// UTF-8 characters cannot shorten the text further.
TEST(RecordClasses, UnterminatedTextsEndInsideTheirFields) {
  qbx_appliance_t appliance;
  memset(&appliance, 'a', sizeof(appliance));
  QBX::CAvailableAppliance a(&appliance);
  EXPECT_EQ(strlen(a.GetName()), sizeof(appliance.name) - 1);
  EXPECT_EQ(strlen(a.GetHst()), sizeof(appliance.hst) - 1);
  EXPECT_EQ(strlen(a.GetTim()), sizeof(appliance.tim) - 1);
  qbx_log_t log;
  memset(&log, 'b', sizeof(log));
  EXPECT_EQ(strlen(QBX::CLog(&log).GetMessage()), sizeof(log.message) - 1);
  qbx_transponder_t transponder;
  memset(&transponder, 'c', sizeof(transponder));
  EXPECT_EQ(std::string(QBX::CTransponder(&transponder).GetLabel()), std::string(15, 'c'));
  qbx_timezone_t zone;
  memset(&zone, 'd', sizeof(zone));
  EXPECT_EQ(strlen(QBX::CTimezone(&zone).GetName()), 63u);
}

// Reads go through a copy of r, edits go through the handle straight into r. That is why the
// checks after the edits look at r and not at the setup object.
TEST(RecordClasses, SystemSetupBitsAndSetters) {
  qbx_systemsetup_t r;
  memset(&r, 0, sizeof(r));
  // All bits but bit 0 are set, so a reader that tested the whole word for non-zero would wrongly
  // report the setup as in use.
  r.flags = 0xFFFFFFFEu;
  r.statusflags = 1;
  r.masterconnectionstate = 5;
  QBX::CSystemSetup setup(&r);
  EXPECT_FALSE(setup.IsInUse()) << "only bit 0 counts";
  EXPECT_TRUE(setup.IsStatusFlagSet());
  EXPECT_TRUE(setup.IsMasterConnected());
  // A failed lookup must leave the caller's buffer alone, so it starts with a text that can be
  // recognised afterwards.
  char buffer[8] = "keep";
  EXPECT_FALSE(setup.GetUserData("key", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(setup.GetThumbnailData(), nullptr);
  EXPECT_EQ(setup.GetThumbnailDataLength(), 0u);

  QBX::CModifySystemSetup edit(&r);
  EXPECT_EQ(edit.GetModifyHandle(), &r);
  edit.SetInUse();
  // SetInUse may only add bit 0: 0xFFFFFFFE becomes 0xFFFFFFFF and the other 31 bits stay set.
  EXPECT_EQ(r.flags, 0xFFFFFFFFu);
  // A hundred characters overfill the 64-byte description, so 63 are kept and the last byte is the
  // terminator. The 32-byte password field below cuts 40 characters to 31 in the same way.
  std::string hundred(100, 'x');
  edit.SetDescription(hundred.c_str());
  EXPECT_EQ(std::string(r.description), std::string(63, 'x'));
  EXPECT_EQ(r.description[63], 0);
  edit.SetMaster("host", "user", std::string(40, 'p').c_str());
  EXPECT_STREQ(r.masterhostname, "host");
  EXPECT_STREQ(r.masterusername, "user");
  EXPECT_EQ(std::string(r.masterpassword), std::string(31, 'p'));
  edit.SetTimezoneId(nullptr);
  EXPECT_TRUE(AllZero(r.timezoneid)) << "NULL stores an empty, zero-filled field";
  edit.SetReplayerUtcTimes(1, 2);
  EXPECT_EQ(r.replayerutcbegintime, 1u);
  EXPECT_EQ(r.replayerutcendtime, 2u);
  EXPECT_FALSE(edit.RemoveUserData("key"));
}

// A class made without a handle has no record to write to, so each setter has to return before it
// touches memory. The calls pass ordinary arguments as well as null data pointers, and reaching
// the end without a crash is most of the check.
TEST(RecordClasses, EditsThroughANullHandleDoNothing) {
  QBX::CModifySystemSetup().SetDescription("x");
  QBX::CModifySystemSetup().SetMaster("a", "b", "c");
  QBX::CModifySystemSetupPicture().SetFormat(1);
  QBX::CModifyLoop().SetName("x");
  QBX::CModifyLoop().SetFlagsBits16To17(3);
  QBX::CModifyTransponder().SetLabel("x");
  QBX::CModifyPassing().SetUserFlags(1, 2);
  QBX::CModifyManualEvent().SetUtcTime(1);
  QBX::CModifyTwoWayMessage().SetCan(1, 0, 8, nullptr);
  QBX::CModifyTwoWayMessage().SetFrame(nullptr, 12);
  QBX::SetPassingStrength(nullptr, 1.0);
  // A null record reads as an empty frame through every out pointer.
  uint32_t id = 1, remote = 1, length = 1;
  // The pointer starts at a real address and the numbers start at 1, so an out parameter that was
  // left unwritten shows up in the checks below.
  const uint8_t* data = reinterpret_cast<const uint8_t*>(&id);
  QBX::GetCan(nullptr, &id, &remote, &length, &data);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(remote, 0u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(data, nullptr);
  // Each out pointer may be null too, for a caller that does not want that value.
  QBX::GetCan(nullptr, nullptr, nullptr, nullptr, nullptr);
  // The editable classes made without a handle stay without one.
  EXPECT_EQ(QBX::CModifyLoop().GetModifyHandle(), nullptr);
  EXPECT_EQ(QBX::CModifySystemSetup().GetModifyHandle(), nullptr);
  EXPECT_FALSE(QBX::CModifyLoop().RemoveUserData("x"));
}

TEST(RecordClasses, NameSetterKeepsFifteenCharacters) {
  qbx_loop_t loop;
  // The 0xEE fill shows how far the setter writes: 15 letters and a zero fill the 16-byte name,
  // and the first byte of description must still be 0xEE.
  memset(&loop, 0xEE, sizeof(loop));
  QBX::CModifyLoop(&loop).SetName("abcdefghijklmnopqrst");
  EXPECT_EQ(memcmp(loop.name, "abcdefghijklmno\0", 16), 0);
  EXPECT_EQ(loop.description[0], static_cast<char>(0xEE)) << "the next field is untouched";
}

// The classes cannot know the library's code page, so their setters and
// the terminating of copied records cut a text only where no well-formed
// UTF-8 character is split: a loop's name keeps at most 15 bytes.
TEST(RecordClasses, TextCutsNeverSplitAUtf8Character) {
  // The text goes in, kept is what must remain of it in the 16-byte name field. Only a complete,
  // well-formed character is protected from a cut: thirteen letters and a three-byte character
  // make 16 bytes, so the whole character goes and 13 bytes remain, while two stray 0xE9 bytes
  // after fourteen letters are cut between them and 15 bytes remain.
  struct Case {
    std::string text;
    std::string kept;
  } cases[] = {
      {std::string(13, 'a') + "\xC3\xA9", std::string(13, 'a') + "\xC3\xA9"},  // fits exactly
      {std::string(14, 'a') + "\xC3\xA9", std::string(14, 'a')},               // two bytes, cut after one
      {std::string(13, 'a') + "\xE2\x98\x85", std::string(13, 'a')},           // three, cut after two
      {std::string(14, 'a') + "\xE2\x98\x85", std::string(14, 'a')},           // after one
      {std::string(12, 'a') + "\xF0\x9D\x84\x9E", std::string(12, 'a')},       // four, after three
      {std::string(13, 'a') + "\xF0\x9D\x84\x9E", std::string(13, 'a')},       // after two
      {std::string(14, 'a') + "\xF0\x9D\x84\x9E", std::string(14, 'a')},       // after one
      {std::string(11, 'a') + "\xF0\x9D\x84\x9E", std::string(11, 'a') + "\xF0\x9D\x84\x9E"},
      {std::string(14, 'a') + "\xE9\xE9", std::string(14, 'a') + "\xE9"},  // not UTF-8: a byte is a byte
      {std::string(14, 'a') + "\xE2\x98", std::string(14, 'a') + "\xE2"},  // a sequence cut short too
      {std::string(14, 'a') + "\xC0\xAF", std::string(14, 'a') + "\xC0"},  // an overlong form too
  };
  for (const Case& c : cases) {
    qbx_loop_t loop;
    memset(&loop, 0xEE, sizeof(loop));
    QBX::CModifyLoop(&loop).SetName(c.text.c_str());
    EXPECT_EQ(std::string(loop.name), c.kept) << c.text;
    // The rest of the field must be zeroed, not just ended: no 0xEE byte may be left behind the
    // kept text.
    for (size_t i = c.kept.size(); i < sizeof(loop.name); ++i) EXPECT_EQ(loop.name[i], 0) << c.text << " at " << i;
    EXPECT_EQ(loop.description[0], static_cast<char>(0xEE));
    // A record whose name fills its field with the same bytes, copied.
    if (c.text.size() == sizeof(loop.name)) {
      // Exactly 16 bytes leave no room for a terminator, so here the copying constructor does the
      // cutting and must arrive at the same kept text as the setter. Texts of other lengths skip
      // this, because they could not fill the field exactly.
      memcpy(loop.name, c.text.data(), sizeof(loop.name));
      EXPECT_EQ(std::string(QBX::CLoop(&loop).GetName()), c.kept) << c.text;
    }
  }
}

// A measurement with all bits set means that there is none, and the Has methods tell that apart
// from a real value. The integers are scaled on reading, and the cases sit on the limits where an
// answer changes.
TEST(RecordClasses, PresenceTestsAndScaledMeasurements) {
  qbx_loopstatus_t ls;
  memset(&ls, 0, sizeof(ls));
  ls.trigger_strength = -1;  // 0xFFFF
  ls.trigger_temperature = -1;
  ls.noise_twoway = 0xFF;
  // The raw noise byte counts half units below zero, so 40 reads as -20.0.
  ls.noise_orbin = 40;
  QBX::CLoopStatus none(&ls);
  EXPECT_FALSE(none.HasTriggerStrength());
  EXPECT_FALSE(none.HasTriggerTemperature());
  EXPECT_FALSE(none.HasNoiseTwoWay());
  EXPECT_TRUE(none.HasNoiseOrbin());
  EXPECT_EQ(none.GetNoiseOrbin(), -20.0);
  // 0xFF9C is -100 as a signed 16-bit number. It must count as present, since only -1 means
  // absent, and it shows the two scales: strength divides by 100 and gives -1.0, temperature
  // divides by 10 and gives -10.0.
  ls.trigger_strength = static_cast<int16_t>(0xFF9C);
  ls.trigger_temperature = -100;
  QBX::CLoopStatus some(&ls);
  EXPECT_TRUE(some.HasTriggerStrength());
  EXPECT_EQ(some.GetTriggerStrength(), -1.0);
  EXPECT_EQ(some.GetTriggerTemperature(), -10.0);

  // Below version 24 there is no battery information: the level is 0xFF, the value 0xFFFF, and
  // even a voltage of 60 is not low. From 24 on a voltage under 70 is low. The rows agree with a
  // level of 20 times bits 2 to 4 and a value of 10 times the bits from 5 up: 0x0024 gives 1 * 20
  // and 1 * 10, and 0xFFFF gives 7 * 20 and 2047 * 10.
  struct {
    uint8_t version;
    uint16_t battery;
    uint8_t voltage;
    uint8_t level;
    uint16_t value;
    bool low;
  } cases[] = {{23, 0x0024, 60, 0xFF, 0xFFFF, false},
               {24, 0x0024, 69, 20, 10, true},
               {24, 0x0014, 70, 100, 0, false},
               {24, 0x0040, 0, 0, 20, true},
               {25, 0xFFFF, 71, 140, 20470, false}};
  for (const auto& c : cases) {
    qbx_transponderstatus_t ts;
    memset(&ts, 0, sizeof(ts));
    ts.version = c.version;
    ts.batteryinfo = c.battery;
    ts.voltage = c.voltage;
    QBX::CTransponderStatus status(&ts);
    EXPECT_EQ(status.GetBatteryLevel(), c.level) << int(c.version) << " " << c.battery;
    EXPECT_EQ(status.GetBatteryValue(), c.value) << int(c.version) << " " << c.battery;
    EXPECT_EQ(status.IsLowVoltage(), c.low) << int(c.version) << " " << int(c.voltage);
  }
  qbx_transponderstatus_t ts;
  memset(&ts, 0, sizeof(ts));
  EXPECT_EQ(QBX::CTransponderStatus(&ts).GetNoise(), -97.0);
  // The scale runs from -97 at 0 to 3 at 245, a step that has no exact binary form, so this end
  // needs a tolerance while the zero end is compared exactly.
  ts.noise = 245;
  EXPECT_NEAR(QBX::CTransponderStatus(&ts).GetNoise(), 3.0, 1e-9);

  qbx_auxstatus_t as;
  memset(&as, 0, sizeof(as));
  // Analog channels are one byte wide and outputs four bits, so these shifts place a value in
  // channel 1 and in output 1. Indexes wrap: 5 falls on channel 1 of four, and 9 on output 1 of
  // eight.
  as.analog_in = 111u << 8;
  as.output = 0x5u << 4;
  QBX::CAuxStatus aux(&as);
  EXPECT_NEAR(aux.GetAnalogIn(5), 10.01, 0.005) << "channel 5 is channel 1";
  EXPECT_EQ(aux.GetOutput(9), 5u) << "output 9 is output 1";

  qbx_decoderstatus_t ds;
  memset(&ds, 0, sizeof(ds));
  ds.temperature = static_cast<int8_t>(0xF6);
  EXPECT_EQ(QBX::CDecoderStatus(&ds).GetTemperature(), -10.0);

  qbx_passing_t p;
  memset(&p, 0, sizeof(p));
  p.strength = -500;
  EXPECT_EQ(QBX::CPassing(&p).GetStrength(), -5.0);
}

TEST(RecordClasses, TimesFromDaysAndOffsets) {
  qbx_transponder_t t;
  memset(&t, 0, sizeof(t));
  // The day count becomes microseconds at 86400000000 a day. Day 106751991 is the last whose
  // product fits a signed 64-bit time, and the next one must give INT64_MAX instead of a wrapped
  // negative number.
  struct {
    uint32_t days;
    int64_t time;
  } days[] = {{0xFFFFFFFFu, INT64_MAX},
              {1, 86400000000LL},
              {106751991, 106751991 * 86400000000LL},
              {106751992, INT64_MAX},  // beyond a 64-bit time
              {0xFFFFFFFEu, INT64_MAX}};
  for (const auto& c : days) {
    t.lastactivitydate = c.days;
    EXPECT_EQ(QBX::CTransponder(&t).GetLastActivityTime(), c.time) << c.days;
  }

  qbx_passing_t p;
  memset(&p, 0, sizeof(p));
  // The offset is a signed byte of quarter hours: 0xF8 is -8, and -8 * 900 seconds is -7200. A
  // passing keeps it in bits 16 to 23, the driver information below in bits 8 to 15.
  p.flags = 0xF8u << 16;
  EXPECT_EQ(QBX::CPassing(&p).GetUtcOffset(), -7200);

  qbx_driverinfo_t d;
  memset(&d, 0, sizeof(d));
  d.flags = 0x08u << 8;  // +2 hours
  // INT64_MAX stands for an open time and must come back unchanged, without the two hours added.
  d.utcbegintime = INT64_MAX;
  d.utcendtime = INT64_MAX;
  EXPECT_EQ(QBX::CDriverInfo(&d).GetBeginTimeOfDay(), INT64_MAX);
  EXPECT_EQ(QBX::CDriverInfo(&d).GetEndTimeOfDay(), INT64_MAX);
  d.utcbegintime = 1000;
  d.utcendtime = INT64_MAX - 1;  // not "open": wraps as the appliance's arithmetic does
  EXPECT_EQ(QBX::CDriverInfo(&d).GetBeginTimeOfDay(), 1000 + 7200000000LL);
  EXPECT_EQ(QBX::CDriverInfo(&d).GetEndTimeOfDay(), INT64_MIN + 7200000000LL - 2);

  // AddUtcOffset takes microseconds and an offset in seconds, and wraps at both ends of the range.
  // It gives INT64_MAX no special meaning; the time-of-day accessors above are where an open time
  // is kept. The last line is the plain case: 10000 seconds less 3600 is 6400.
  EXPECT_EQ(QBX::AddUtcOffset(INT64_MAX, 900), INT64_MIN + 900000000LL - 1);
  EXPECT_EQ(QBX::AddUtcOffset(INT64_MIN, -900), INT64_MAX - 900000000LL + 1);
  EXPECT_EQ(QBX::AddUtcOffset(10000000000LL, -3600), 6400000000LL);
}

TEST(RecordClasses, CoordinateTexts) {
  // Values are degrees times ten million, valid from -180 to 180. The size is asked for the
  // longest text and not for the actual one: "0.0000000" needs 10 bytes with its terminator, yet
  // 11 are refused and 12 accepted.
  struct {
    int32_t value;
    uint32_t size;
    const char* text;
  } cases[] = {{1800000000, 13, "180.0000000"},   {1800000001, 13, nullptr},  {-123456789, 13, "-12.3456789"},
               {-5000000, 13, "-0.5000000"},      {0, 12, "0.0000000"},       {0, 11, nullptr},
               {-1800000000, 13, "-180.0000000"}, {-1800000000, 12, nullptr}, {125000000, 12, "12.5000000"}};
  for (const auto& c : cases) {
    char buffer[16];
    const char* text = QBX::CoordinateToString(c.value, buffer, c.size);
    if (c.text) {
      EXPECT_STREQ(text, c.text) << c.value;
    } else {
      EXPECT_EQ(text, nullptr) << c.value;
    }
  }
  EXPECT_EQ(QBX::CoordinateToString(0, nullptr, 13), nullptr);

  // 0x7FFFFFFF is the answer for a text that is refused, be it malformed, out of range, empty or
  // null. Nine decimals are a case apart: they give 0, not the refusal value.
  struct {
    const char* text;
    int32_t value;
  } parses[] = {{"12.5", 125000000},   {"-0.5", -5000000},
                {"12", 120000000},     {"12.5x", 0x7FFFFFFF},
                {"1.2.3", 0x7FFFFFFF}, {"181", 0x7FFFFFFF},
                {"", 0x7FFFFFFF},      {"-180", -1800000000},
                {"0.123456789", 0},    {"99999999999999999999999", 0x7FFFFFFF}};
  for (const auto& c : parses) EXPECT_EQ(QBX::StringToCoordinate(c.text), c.value) << c.text;
  EXPECT_EQ(QBX::StringToCoordinate(nullptr), 0x7FFFFFFF);

  qbx_ioterminal_t io;
  memset(&io, 0, sizeof(io));
  io.latitude = 523456789;
  // Thirteen bytes hold the longest text, "-180.0000000", and its terminator.
  char buffer[13];
  EXPECT_STREQ(QBX::CIOTerminal(&io).GetLatitudeString(buffer, sizeof(buffer)), "52.3456789");
}

TEST(RecordClasses, CanFrames) {
  // The first header byte is the id shifted right by 3; the second holds the low three id bits on
  // top, then the remote flag at bit 4 and the length below. For 0x123 with length 12, stored as
  // 8, that is 0x24 and 0x60 | 0x08 = 0x68. Ids are cut to 11 bits, so 0x900 is stored as 0x100.
  struct {
    uint32_t id, rtr, length;
    uint8_t header[2];
    uint32_t stored_id, stored_length;
  } cases[] = {{0x123, 0, 12, {0x24, 0x68}, 0x123, 8},
               {2043, 0, 1, {0xFF, 0x61}, 2043, 1},
               {160, 1, 0, {0x14, 0x10}, 160, 0},
               {0x900, 0, 0, {0x20, 0x00}, 0x100, 0}};
  const uint8_t data[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const auto& c : cases) {
    qbx_twowaymessage_t m;
    memset(&m, 0xCC, sizeof(m));
    QBX::CModifyTwoWayMessage(&m).SetCan(c.id, c.rtr, c.length, data);
    EXPECT_EQ(m.canframe[0], c.header[0]) << c.id;
    EXPECT_EQ(m.canframe[1], c.header[1]) << c.id;
    // The ten bytes after the header hold the data and then zeros, so no 0xCC may survive there.
    // The ninth data byte must not be copied, since the length is cut to 8.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(m.canframe[2 + i], i < c.stored_length ? data[i] : 0) << c.id;
    EXPECT_EQ(m.reserved62[0], 0xCC) << "nothing past the frame area";
    uint32_t id, rtr, length;
    const uint8_t* bytes;
    QBX::CTwoWayMessage(&m).GetCan(id, rtr, length, bytes);
    EXPECT_EQ(id, c.stored_id);
    EXPECT_EQ(rtr, c.rtr);
    EXPECT_EQ(length, c.stored_length);
  }
  // A received word may say 15 bytes; the frame area holds 8 after it.
  qbx_twowaymessage_t m;
  memset(&m, 0, sizeof(m));
  m.canframe[1] = 0x0F;
  EXPECT_EQ(QBX::CTwoWayMessage(&m).GetCanDataLength(), 8u);
}

TEST(RecordClasses, PassingStrengthSetterStaysInItsField) {
  // The value is multiplied by 100 and cut towards zero, so 1.239 gives 123 and -1.239 gives -123.
  // Results outside 16 bits stop at the nearest limit, and NaN, which has no nearest limit, is
  // stored as 0.
  struct {
    double value;
    int16_t stored;
  } cases[] = {{-5.0, -500},      {1.239, 123}, {-1.239, -123},    {1000.0, 32767},
               {-1000.0, -32768}, {NAN, 0},     {HUGE_VAL, 32767}, {-HUGE_VAL, -32768}};
  for (const auto& c : cases) {
    qbx_passing_t p;
    memset(&p, 0, sizeof(p));
    QBX::SetPassingStrength(&p, c.value);
    EXPECT_EQ(p.strength, c.stored) << c.value;
  }
  qbx_passing_t p;
  memset(&p, 0, sizeof(p));
  // Starting from all ones shows which bits a setter clears. The type uses bits 24 to 27, so 0x16
  // is cut to 6. Bit 10 then drops out, and 8 does not fit the three bits 6 to 8, so they become
  // 0.
  p.flags = 0xFFFFFFFFu;
  QBX::SetPassingTransponderType(&p, 0x16);
  EXPECT_EQ(p.flags, 0xF6FFFFFFu);
  QBX::SetPassingFlagBit10(&p, 0);
  EXPECT_EQ(p.flags, 0xF6FFFBFFu);
  QBX::SetPassingFlagBits6to8(&p, 8);
  EXPECT_EQ(p.flags, 0xF6FFFA3Fu);
}

// An implementation class as the library derives it: the public class with
// the record, the editable class pointing at that record.
class ModifiablePassing : public QBX::CModifyPassing, public QBX::CPassing {
 public:
  // Both bases are complete when this body runs, so m_record exists by the time its address is
  // handed over.
  ModifiablePassing() { SetModifyHandle(&m_record); }
};

TEST(RecordClasses, ModifyHandleReachesTheImplementationRecord) {
  ModifiablePassing copy;
  qbx_passing_t* handle = copy.GetModifyHandle();
  EXPECT_EQ(handle, copy.GetRecord());
  // The application edits through a class made from the handle alone.
  QBX::CModifyPassing(handle).SetUserFlags(6, 0xAB);
  // Four user flag bytes share one 32-bit word and the index wraps, so a write to 6 lands in byte
  // 2, which is bits 16 to 23.
  EXPECT_EQ(copy.GetUserFlags(2), 0xAB);
  EXPECT_EQ(copy.GetRecord()->userflags, 0x00AB0000u);
}

// The timing classes on the cases their definitions single out.
TEST(RecordClasses, TimingClassesTheirDefaultsTextBoundsAndFlagBits) {
  EXPECT_TRUE(AllZero(*QBX::CEvent().GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CRunRange().GetRecord()));
  EXPECT_TRUE(AllZero(*QBX::CCompetitor().GetRecord()));
  // Unlike the records above, a new timing configuration does not start as zeros: flags, timeout
  // and hold-off have defaults.
  QBX::CTimingConfiguration fresh;
  EXPECT_EQ(fresh.GetRecord()->flags, 3u);
  EXPECT_EQ(fresh.GetSessionTimeout(), 300);
  EXPECT_EQ(fresh.GetSessionHoldOff(), 120);
  EXPECT_EQ(fresh.GetSystemSetupId(), 0u);
  EXPECT_EQ(fresh.GetTrackSolutionId(), 0u);
  EXPECT_EQ(QBX::CModifyEvent().GetRecord(), nullptr);
  EXPECT_EQ(QBX::CModifyRunRange().GetRecord(), nullptr);
  QBX::CModifyEvent().SetName("nothing to write to");

  qbx_event_t event;
  memset(&event, 0x5A, sizeof(event));
  QBX::CModifyEvent edit(&event);
  EXPECT_EQ(edit.GetRecord(), &event);
  edit.SetName(std::string(40, 'n').c_str());
  EXPECT_EQ(std::string(event.name), std::string(31, 'n'));
  // The name held 31 characters before. Writing "abc" must clear what is left of them, which the
  // check of the 28 bytes behind "abc" and its terminator proves.
  edit.SetName("abc");
  EXPECT_STREQ(event.name, "abc");
  EXPECT_TRUE(AllZero(*reinterpret_cast<char(*)[28]>(event.name + 4)));
  EXPECT_EQ(event.description[0], 0x5A);  // no setter reaches it

  qbx_competitor_t competitor;
  memset(&competitor, 0, sizeof(competitor));
  QBX::CModifyCompetitor(&competitor).SetNumber("0123456789");
  EXPECT_STREQ(competitor.number, "0123456");
  QBX::SetCompetitorRegistration(&competitor, std::string(50, 'r').c_str());
  EXPECT_EQ(std::string(competitor.registration), std::string(31, 'r'));
  QBX::SetCompetitorRegistration(nullptr, "x");
  // The group starts uninitialised, which is enough here because only the field that the setter
  // fills is read.
  qbx_competitorgroup_t group;
  QBX::CModifyCompetitorGroup(&group).SetDescription(std::string(60, 'd').c_str());
  EXPECT_EQ(std::string(group.description), std::string(47, 'd'));

  qbx_timingconfiguration_t configuration;
  memset(&configuration, 0, sizeof(configuration));
  // The three low flag bits belong to the setter and the rest must survive: 0x0D is cut to 5, and
  // 0xF8 | 5 is 0xFD. The getter returns those three bits alone, so 5.
  configuration.flags = 0xF8;
  QBX::CModifyTimingConfiguration(&configuration).SetFlags(0x0D);
  EXPECT_EQ(configuration.flags, 0xFDu);
  EXPECT_EQ(QBX::CTimingConfiguration(&configuration).GetFlags(), 5u);

  qbx_runrange_t range;
  memset(&range, 0, sizeof(range));
  // Only the exact value INT64_MAX means open; one microsecond less is an ordinary end time.
  range.utcendtime = INT64_MAX;
  EXPECT_TRUE(QBX::CRunRange(&range).IsOpen());
  range.utcendtime = INT64_MAX - 1;
  EXPECT_FALSE(QBX::CRunRange(&range).IsOpen());

  qbx_run_t run;
  memset(&run, 0, sizeof(run));
  run.flags = 2;
  EXPECT_FALSE(QBX::CRun(&run).IsFlagBit0Set());
  EXPECT_TRUE(QBX::CRun(&run).IsFlagBit1Set());
  // A copy of an unterminated record ends its texts inside their fields.
  memset(&run, 'x', sizeof(run));
  QBX::CRun copy(&run);
  EXPECT_EQ(strlen(copy.GetName()), 31u);
  EXPECT_EQ(strlen(copy.GetShortName()), 15u);
  EXPECT_EQ(strlen(copy.GetDescription()), 63u);
}

}  // namespace
