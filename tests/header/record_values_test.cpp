// The QBX classes of the public header against tests/reference/records.py,
// an independent reading of the record tables: for a table of records (random
// bytes with the edge values mixed in) every accessor and derived value, for
// random arguments every setter, and the coordinate texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kestro_sdk.h"
#include "support/python_reference.h"

namespace {

using Rng = std::mt19937_64;

// Two lower-case digits for each byte in memory order, high half first, so the bytes 0x0A 0xFF
// become "0aff". Both sides compare these strings as text, so letter case and order are part of
// the format. With n of 0 the result is empty.
std::string Hex(const void* data, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  const uint8_t* p = static_cast<const uint8_t*>(data);
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

// One line of named values, formatted as the reference formats them.
class Values {
 public:
  // Whether a value goes through Int or UInt decides its text, so the choice has to agree with the
  // reference. A negative number such as -1 prints as "-1" here, but would print as
  // 18446744073709551615 through UInt.
  Values& Int(const std::string& name, int64_t v) { return Add(name, std::to_string(v)); }
  Values& UInt(const std::string& name, uint64_t v) { return Add(name, std::to_string(v)); }
  Values& Bool(const std::string& name, bool v) { return Add(name, v ? "1" : "0"); }
  // Prints the bit pattern as 16 hex digits, highest first, instead of a decimal number. Two
  // results then match only if they are the same double to the last bit, and -0.0 differs from
  // 0.0; 1.0 prints as 3ff0000000000000.
  Values& Double(const std::string& name, double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof(bits));
    char text[20];
    snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(bits));
    return Add(name, text);
  }
  // Texts travel as hex because a name may hold spaces, line breaks or bytes that are not valid
  // UTF-8, and these would break the split into words and lines. An empty text gives just "name=".
  Values& Text(const std::string& name, const char* text) { return Add(name, Hex(text, strlen(text))); }
  Values& Bytes(const std::string& name, const uint8_t* p, size_t n) { return Add(name, Hex(p, n)); }
  // A coordinate text accessor's result, with the 13 bytes the longest needs.
  template <typename F>
  Values& Coord(const std::string& name, F accessor) {
    // An accessor that refuses the coordinate returns null, which is written as the word "null".
    // It cannot be taken for a text, since its letters are not hex digits.
    char buffer[13];
    const char* text = accessor(buffer, static_cast<uint32_t>(sizeof(buffer)));
    return Add(name, text ? Hex(text, strlen(text)) : "null");
  }
  const std::string& str() const { return line_; }

 private:
  // Entries are joined by a single space with none before the first, the same separator that Words
  // splits at. Returning the object lets the callers below chain their entries.
  Values& Add(const std::string& name, const std::string& value) {
    if (!line_.empty()) line_ += ' ';
    line_ += name + "=" + value;
    return *this;
  }
  std::string line_;
};

std::string N(int i) { return std::to_string(i); }

// The Describe overloads turn one object into one line, and MakeKind picks the right one by the
// class it is given. Names, order and number format must follow the reference, since whole lines
// are compared. A new accessor needs an entry here and the matching one in records.py at the same
// place.
std::string Describe(const QBX::CDecoder& d) {
  Values v;
  v.Int("id", d.GetId()).UInt("systemsetupid", d.GetSystemSetupId()).UInt("loopid", d.GetLoopId());
  v.UInt("ioterminalid", d.GetIOTerminalId()).UInt("type", d.GetType()).UInt("version", d.GetVersion());
  v.Text("name", d.GetName()).UInt("ipaddress", d.GetIpAddress()).UInt("networkmask", d.GetNetworkMask());
  v.UInt("ntpserver", d.GetNtpServer()).UInt("connectionip", d.GetConnectionIp());
  v.UInt("connectionport", d.GetConnectionPort()).Int("latitude", d.GetLatitude()).Int("longitude", d.GetLongitude());
  // The lambda fits the accessor to Coord, which supplies the buffer and its size, so the longest
  // text and a refusal are handled in one place.
  v.Coord("latitudetext", [&](char* b, uint32_t n) { return d.GetLatitudeString(b, n); });
  v.Coord("longitudetext", [&](char* b, uint32_t n) { return d.GetLongitudeString(b, n); });
  v.UInt("gatetime", d.GetGateTime()).UInt("toggle1", d.GetToggle1Period()).UInt("toggle2", d.GetToggle2Period());
  v.UInt("startofsecond", d.GetStartOfSecond()).UInt("syncmethod", d.GetSyncMethod());
  v.UInt("state", d.GetConnectionState()).Bool("state0", d.IsConnectionStateZero());
  v.Bool("state1", d.IsConnectionStateOne()).Bool("online", d.IsOnline());
  v.Bool("state3", d.IsConnectionStateAtLeast3()).Bool("state4", d.IsConnectionStateAtLeast4());
  const bool bits[] = {d.GetFlagsBit3(),  d.GetFlagsBit4(),  d.GetFlagsBit6(),  d.GetFlagsBit7(),  d.GetFlagsBit8(),
                       d.GetFlagsBit9(),  d.GetFlagsBit10(), d.GetFlagsBit11(), d.GetFlagsBit12(), d.GetFlagsBit13(),
                       d.GetFlagsBit14(), d.GetFlagsBit15(), d.GetFlagsBit16(), d.GetFlagsBit17(), d.GetFlagsBit18(),
                       d.GetFlagsBit19(), d.GetFlagsBit20(), d.GetFlagsBit21()};
  // The numbers run parallel to the bits above and only name them. Bit 5 is in neither list, so a
  // new flag has to be put at the same position in both, or the entries after it carry wrong
  // names.
  const int numbers[] = {3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  for (size_t i = 0; i < sizeof(numbers) / sizeof(numbers[0]); ++i) v.Bool("flagbit" + N(numbers[i]), bits[i]);
  v.Double("squelch", d.GetSquelch());
  for (int i = 0; i < 16; ++i) v.UInt("holdoff" + N(i), d.GetInputHoldOff(i));
  for (int i = 0; i < 16; ++i) v.UInt("iolow" + N(i), d.GetIOFlagsLow(i)).UInt("iohigh" + N(i), d.GetIOFlagsHigh(i));
  for (int i = 0; i < 8; ++i) v.Bool("bit" + N(i), d.GetBit(i));
  for (int i = 0; i < 8; ++i) v.UInt("nibble" + N(i), d.GetNibble(i));
  return v.str();
}

std::string Describe(const QBX::CIOTerminal& t) {
  Values v;
  v.UInt("id", t.GetId()).UInt("systemsetupid", t.GetSystemSetupId()).UInt("order", t.GetOrder());
  v.Bool("flagbit1", t.GetFlagsBit1()).Bool("flagbit2", t.GetFlagsBit2());
  const bool status[] = {t.GetStatusFlagsBit0(), t.GetStatusFlagsBit1(), t.GetStatusFlagsBit2(),
                         t.GetStatusFlagsBit3(), t.GetStatusFlagsBit4(), t.GetStatusFlagsBit5()};
  for (int i = 0; i < 6; ++i) v.Bool("status" + N(i), status[i]);
  v.UInt("xpos", t.GetXPos()).UInt("ypos", t.GetYPos()).Int("latitude", t.GetLatitude());
  v.Int("longitude", t.GetLongitude());
  v.Coord("latitudetext", [&](char* b, uint32_t n) { return t.GetLatitudeString(b, n); });
  v.Coord("longitudetext", [&](char* b, uint32_t n) { return t.GetLongitudeString(b, n); });
  v.UInt("syncmethod", t.GetSyncMethod()).Text("name", t.GetName()).Text("description", t.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CLoop& l) {
  Values v;
  v.UInt("id", l.GetId()).UInt("systemsetupid", l.GetSystemSetupId()).UInt("twowayid", l.GetTwoWayId());
  v.UInt("order", l.GetOrder()).Bool("flagbit1", l.GetFlagsBit1()).Bool("flagbit2", l.GetFlagsBit2());
  v.Bool("flagbit3", l.GetFlagsBit3()).UInt("flags16to17", l.GetFlagsBits16To17());
  const bool status[] = {l.GetStatusFlagsBit0(), l.GetStatusFlagsBit1(), l.GetStatusFlagsBit2(), l.GetStatusFlagsBit3(),
                         l.GetStatusFlagsBit4(), l.GetStatusFlagsBit5(), l.GetStatusFlagsBit6()};
  for (int i = 0; i < 7; ++i) v.Bool("status" + N(i), status[i]);
  v.UInt("xpos", l.GetXPos()).UInt("ypos", l.GetYPos());
  // Each coordinate appears as a raw number and as text. When only the text differs in a failure,
  // the fault lies in the formatting and not in reading the field.
  v.Int("latitude0", l.GetLatitude0());
  v.Coord("latitude0text", [&](char* b, uint32_t n) { return l.GetLatitude0String(b, n); });
  v.Int("latitude1", l.GetLatitude1());
  v.Coord("latitude1text", [&](char* b, uint32_t n) { return l.GetLatitude1String(b, n); });
  v.Int("longitude0", l.GetLongitude0());
  v.Coord("longitude0text", [&](char* b, uint32_t n) { return l.GetLongitude0String(b, n); });
  v.Int("longitude1", l.GetLongitude1());
  v.Coord("longitude1text", [&](char* b, uint32_t n) { return l.GetLongitude1String(b, n); });
  v.UInt("syncmethod", l.GetSyncMethod()).Text("name", l.GetName()).Text("description", l.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CTransponder& t) {
  Values v;
  v.UInt("id", t.GetId()).UInt("systemsetupid", t.GetSystemSetupId()).UInt("shortid", t.GetShortId());
  v.Bool("hasshortid", t.HasShortId()).UInt("groupid", t.GetGroupId());
  const bool flags[] = {t.GetFlagsBit0(), t.GetFlagsBit1(), t.GetFlagsBit2(), t.GetFlagsBit3(),
                        t.GetFlagsBit4(), t.GetFlagsBit5(), t.GetFlagsBit6()};
  for (int i = 0; i < 7; ++i) v.Bool("flagbit" + N(i), flags[i]);
  v.UInt("flags16to19", t.GetFlagsBits16To19()).UInt("flags20to23", t.GetFlagsBits20To23());
  // The raw day count and the time derived from it are both listed, so a wrong conversion can be
  // told from a wrong field.
  v.UInt("lastactivitydate", t.GetLastActivityDate()).Int("lastactivitytime", t.GetLastActivityTime());
  v.Text("label", t.GetLabel()).Bool("haslabel", t.HasLabel());
  return v.str();
}

std::string Describe(const QBX::CTransponderGroup& g) {
  Values v;
  v.UInt("id", g.GetId()).UInt("systemsetupid", g.GetSystemSetupId()).UInt("flags", g.GetFlags());
  v.Text("name", g.GetName()).Text("description", g.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CPassing& p) {
  Values v;
  v.Int("utctime", p.GetUtcTime()).Int("timeofday", p.GetTimeOfDay()).UInt("id", p.GetId());
  v.UInt("systemsetupid", p.GetSystemSetupId()).UInt("loopid", p.GetLoopId());
  v.UInt("transponderid", p.GetTransponderId()).UInt("transpondershortid", p.GetTransponderShortId());
  v.UInt("flags6to8", p.GetFlagsBits6To8()).Bool("flagbit10", p.GetFlagsBit10()).Bool("flagbit13", p.GetFlagsBit13());
  v.Bool("flagbit14", p.GetFlagsBit14()).Bool("flagbit15", p.GetFlagsBit15()).Int("utcoffset", p.GetUtcOffset());
  v.UInt("type", p.GetTransponderType());
  // The four user flag bytes are asked for with indexes up to 7, so how the reader treats an index
  // past the last byte is compared too, not just the bytes themselves.
  for (int i = 0; i < 8; ++i) v.UInt("userflags" + N(i), p.GetUserFlags(i));
  v.Double("strength", p.GetStrength()).UInt("hits", p.GetHits());
  return v.str();
}

std::string Describe(const QBX::CPassingFirstContact& f) {
  Values v;
  v.Int("utctime", f.GetUtcTime()).Int("timeofday", f.GetTimeOfDay()).UInt("systemsetupid", f.GetSystemSetupId());
  v.UInt("loopid", f.GetLoopId()).UInt("transponderid", f.GetTransponderId());
  v.UInt("transpondershortid", f.GetTransponderShortId()).UInt("type", f.GetTransponderType());
  v.Int("utcoffset", f.GetUtcOffset());
  return v.str();
}

std::string Describe(const QBX::CManualEvent& m) {
  Values v;
  v.Int("utctime", m.GetUtcTime()).Int("timeofday", m.GetTimeOfDay()).Int("userdata", m.GetUserData());
  v.UInt("id", m.GetId()).UInt("systemsetupid", m.GetSystemSetupId()).Bool("flagbit0", m.GetFlagsBit0());
  v.UInt("flagsbyte1", m.GetFlagsByte1()).Int("utcoffset", m.GetUtcOffset());
  for (int i = 0; i < 8; ++i) v.UInt("userflags" + N(i), m.GetUserFlags(i));
  return v.str();
}

std::string Describe(const QBX::CTwoWayMessage& m) {
  Values v;
  v.Int("utctime", m.GetUtcTime()).Int("timeofday", m.GetTimeOfDay()).UInt("id", m.GetId());
  v.UInt("systemsetupid", m.GetSystemSetupId()).UInt("requestid", m.GetRequestId());
  v.UInt("transponderid", m.GetTransponderId()).UInt("transpondershortid", m.GetTransponderShortId());
  v.UInt("loopid", m.GetLoopId()).Double("value", m.GetValue()).UInt("timetoexpire", m.GetTimeToExpire());
  v.UInt("flags0to1", m.GetFlagsBits0To1()).Bool("flagbit2", m.GetFlagsBit2()).Bool("flagbit3", m.GetFlagsBit3());
  v.UInt("type", m.GetTransponderType()).Int("utcoffset", m.GetUtcOffset()).Bytes("frame", m.GetFrame(), 12);
  // The out parameters start at 99 so that one GetCan leaves unwritten is noticed by the checks
  // below.
  uint32_t id = 99, rtr = 99, length = 99;
  const uint8_t* data = nullptr;
  // The combined reader and the single accessors must give the same answers. The checks run for
  // each record that is described, beside the comparison with the reference, and compare the data
  // pointers themselves and not only the bytes behind them.
  m.GetCan(id, rtr, length, data);
  EXPECT_EQ(id, m.GetCanId());
  EXPECT_EQ(rtr != 0, m.GetCanRemoteRequest());
  EXPECT_EQ(length, m.GetCanDataLength());
  EXPECT_EQ(data, m.GetCanData());
  // The data is listed for the reported length only. That stays inside the frame because the
  // length is held to 8 even when the stored header says 15.
  v.UInt("canid", id).UInt("canrtr", rtr).UInt("canlength", length).Bytes("candata", data, length);
  return v.str();
}

std::string Describe(const QBX::CAuxEvent& e) {
  Values v;
  v.Int("decoderid", e.GetDecoderId()).Int("utctime", e.GetUtcTime()).Int("timeofday", e.GetTimeOfDay());
  v.UInt("id", e.GetId()).UInt("systemsetupid", e.GetSystemSetupId()).UInt("ioterminalid", e.GetIOTerminalId());
  v.UInt("flagsbyte0", e.GetFlagsByte0()).Bool("flagbit8", e.GetFlagsBit8()).Bool("flagbit9", e.GetFlagsBit9());
  v.Bool("flagbit10", e.GetFlagsBit10()).Bool("flagbit11", e.GetFlagsBit11()).Int("utcoffset", e.GetUtcOffset());
  return v.str();
}

std::string Describe(const QBX::CAuxStatus& a) {
  Values v;
  v.UInt("id", a.GetId()).UInt("systemsetupid", a.GetSystemSetupId()).Int("decoderid", a.GetDecoderId());
  v.UInt("ioterminalid", a.GetIOTerminalId()).Int("utctime", a.GetUtcTime()).Int("timeofday", a.GetTimeOfDay());
  v.UInt("inputs", a.GetInputs()).UInt("outputs", a.GetOutputs());
  // The record has eight outputs and four analog channels, so these loops go round twice and
  // compare the wrapped indexes as well: output 9 has to equal output 1, and analog channel 5
  // channel 1.
  for (int i = 0; i < 16; ++i) v.Bool("input" + N(i), a.GetInput(i));
  for (int i = 0; i < 16; ++i) v.UInt("output" + N(i), a.GetOutput(i));
  for (int i = 0; i < 8; ++i) {
    v.UInt("analoginraw" + N(i), a.GetAnalogInRaw(i)).Double("analogin" + N(i), a.GetAnalogIn(i));
    v.UInt("analogoutraw" + N(i), a.GetAnalogOutRaw(i)).Double("analogout" + N(i), a.GetAnalogOut(i));
  }
  v.Bool("flagbit0", a.GetFlagsBit0()).Int("utcoffset", a.GetUtcOffset());
  return v.str();
}

std::string Describe(const QBX::CDriverInfo& d) {
  Values v;
  v.UInt("id", d.GetId()).UInt("systemsetupid", d.GetSystemSetupId()).UInt("transponderid", d.GetTransponderId());
  // Begin and end appear as stored and with the offset added. An end of INT64_MAX must stay as it
  // is in both, while a value just below may wrap, and RandomTime produces both kinds.
  v.UInt("driverid", d.GetDriverId()).Int("utcbegintime", d.GetUtcBeginTime()).Int("utcendtime", d.GetUtcEndTime());
  v.Int("begintimeofday", d.GetBeginTimeOfDay()).Int("endtimeofday", d.GetEndTimeOfDay());
  v.Int("utcoffset", d.GetUtcOffset()).Bool("flagbit0", d.GetFlagsBit0());
  return v.str();
}

std::string Describe(const QBX::CLoopStatus& l) {
  Values v;
  v.UInt("id", l.GetId()).UInt("systemsetupid", l.GetSystemSetupId()).UInt("loopid", l.GetLoopId());
  v.Int("utctime", l.GetUtcTime()).Int("timeofday", l.GetTimeOfDay()).Int("utcoffset", l.GetUtcOffset());
  v.UInt("utcoffsetraw", l.GetUtcOffsetRaw()).Bool("flagbit0", l.GetFlagsBit0()).Bool("flagbit1", l.GetFlagsBit1());
  // The value is listed even where the Has accessor says there is none, so the number an absent
  // measurement reads as has to agree with the reference as well.
  v.Double("triggerstrength", l.GetTriggerStrength()).Bool("hastriggerstrength", l.HasTriggerStrength());
  v.Double("triggertemperature", l.GetTriggerTemperature());
  v.Bool("hastriggertemperature", l.HasTriggerTemperature());
  v.Double("noisetwoway", l.GetNoiseTwoWay()).Bool("hasnoisetwoway", l.HasNoiseTwoWay());
  v.Double("noiseorbin", l.GetNoiseOrbin()).Bool("hasnoiseorbin", l.HasNoiseOrbin());
  return v.str();
}

std::string Describe(const QBX::CTransponderStatus& t) {
  Values v;
  v.UInt("id", t.GetId()).UInt("systemsetupid", t.GetSystemSetupId()).UInt("loopid", t.GetLoopId());
  v.UInt("transponderid", t.GetTransponderId()).UInt("transpondershortid", t.GetTransponderShortId());
  v.Int("utctime", t.GetUtcTime()).Int("timeofday", t.GetTimeOfDay()).UInt("version", t.GetVersion());
  v.Double("noise", t.GetNoise()).Double("strength", t.GetStrength()).Double("voltage", t.GetVoltage());
  v.Double("batteryvoltage", t.GetBatteryVoltage()).Double("temperature", t.GetTemperature());
  v.Bool("flagbit0", t.GetFlagsBit0()).Bool("flagbit1", t.GetFlagsBit1()).UInt("flags8to9", t.GetFlagsBits8To9());
  // These entries hang on the version byte: under 24 the battery level and value take their fixed
  // "unknown" numbers. The shape function for this record keeps versions close to that limit.
  v.Int("utcoffset", t.GetUtcOffset()).Bool("version24", t.IsVersionAtLeast24());
  v.Bool("lowvoltage", t.IsLowVoltage()).UInt("batterylevel", t.GetBatteryLevel());
  v.UInt("batteryvalue", t.GetBatteryValue());
  return v.str();
}

std::string Describe(const QBX::CDecoderStatus& d) {
  Values v;
  v.UInt("id", d.GetId()).UInt("systemsetupid", d.GetSystemSetupId()).Int("decoderid", d.GetDecoderId());
  v.UInt("loopid", d.GetLoopId()).UInt("ioterminalid", d.GetIOTerminalId()).Int("utctime", d.GetUtcTime());
  v.Int("timeofday", d.GetTimeOfDay()).Double("temperature", d.GetTemperature()).Double("voltage", d.GetVoltage());
  v.Double("noisetwoway", d.GetNoiseTwoWay()).Bool("hasnoisetwoway", d.HasNoiseTwoWay());
  v.Double("noiseorbin", d.GetNoiseOrbin()).Bool("hasnoiseorbin", d.HasNoiseOrbin());
  v.Bool("flagbit0", d.GetFlagsBit0()).Bool("flagbit1", d.GetFlagsBit1()).Int("utcoffset", d.GetUtcOffset());
  v.UInt("gpsnumber", d.GetGpsNumber()).Bool("gpsflag", d.GetGpsFlag());
  return v.str();
}

std::string Describe(const QBX::CSystemSetup& s) {
  Values v;
  v.Int("replayerutcstarttime", s.GetReplayerUtcStartTime()).UInt("replayerutcbegintime", s.GetReplayerUtcBeginTime());
  v.UInt("replayerutcendtime", s.GetReplayerUtcEndTime()).UInt("id", s.GetId()).Bool("inuse", s.IsInUse());
  v.Bool("statusflag", s.IsStatusFlagSet()).UInt("syncpulseinput", s.GetSyncPulseInput()).UInt("mode", s.GetMode());
  v.UInt("masterconnectionstate", s.GetMasterConnectionState()).Bool("masterconnected", s.IsMasterConnected());
  v.Text("description", s.GetDescription()).Text("guid", s.GetGuid()).Text("timezoneid", s.GetTimezoneId());
  v.Text("masterhostname", s.GetMasterHostname()).Text("masterusername", s.GetMasterUsername());
  v.Text("masterpassword", s.GetMasterPassword());
  return v.str();
}

std::string Describe(const QBX::CAvailableAppliance& a) {
  Values v;
  v.Int("id", a.GetId()).UInt("address", a.GetAddress()).UInt("mod", a.GetMod()).UInt("bld", a.GetBld());
  v.Bool("versionmatched", a.IsVersionMatched()).UInt("port", a.GetPort()).Text("name", a.GetName());
  v.Text("hst", a.GetHst()).Text("rel", a.GetRel()).Text("sys", a.GetSys()).Text("tim", a.GetTim());
  return v.str();
}

std::string Describe(const QBX::CLog& l) {
  Values v;
  v.Int("utctime", l.GetUtcTime()).Int("userfield", l.GetUserField()).UInt("id", l.GetId());
  v.UInt("systemsetupid", l.GetSystemSetupId()).UInt("moduleid", l.GetModuleId()).UInt("level", l.GetLevel());
  v.Text("label", l.GetLabel()).Text("message", l.GetMessage());
  return v.str();
}

std::string Describe(const QBX::CGFXChartImage& c) {
  Values v;
  v.UInt("requestid", c.GetRequestId()).UInt("type", c.GetType()).UInt("width", c.GetWidth());
  v.UInt("height", c.GetHeight()).Int("timecreatedutc", c.GetTimeCreatedUtc());
  return v.str();
}

std::string Describe(const QBX::CBeaconDownloadConfig& c) {
  Values v;
  v.UInt("id", c.GetId()).UInt("systemsetupid", c.GetSystemSetupId()).UInt("loopid", c.GetLoopId());
  v.UInt("ioterminalid", c.GetIOTerminalId()).UInt("type", c.GetType()).UInt("transponderid", c.GetTransponderId());
  v.UInt("transpondershortid", c.GetTransponderShortId()).UInt("resolution", c.GetResolution());
  v.UInt("timeout", c.GetTimeout()).UInt("offset", c.GetOffset()).UInt("duration", c.GetDuration());
  v.UInt("input", c.GetInput());
  return v.str();
}

std::string Describe(const QBX::CBeaconDownloadStatus& s) {
  Values v;
  v.Int("createdtime", s.GetCreatedTime()).Int("queuedtime", s.GetQueuedTime()).Int("senttime", s.GetSentTime());
  v.Int("acknowledgedtime", s.GetAcknowledgedTime()).UInt("id", s.GetId()).UInt("transponderid", s.GetTransponderId());
  v.UInt("transpondershortid", s.GetTransponderShortId()).UInt("systemsetupid", s.GetSystemSetupId());
  v.UInt("loopid", s.GetLoopId()).UInt("triggerid", s.GetTriggerId()).UInt("status", s.GetStatus());
  v.UInt("requestnr", s.GetRequestNumber()).UInt("beaconcount", s.GetBeaconCount());
  v.UInt("beaconindex", s.GetBeaconIndex()).UInt("packetcount", s.GetPacketCount());
  v.UInt("packetindex", s.GetPacketIndex());
  return v.str();
}

std::string Describe(const QBX::CBeaconDownloadTrigger& t) {
  Values v;
  v.Int("utctime", t.GetUtcTime()).Int("timeofday", t.GetTimeOfDay()).UInt("id", t.GetId());
  v.UInt("sourceid", t.GetSourceId()).UInt("systemsetupid", t.GetSystemSetupId()).UInt("loopid", t.GetLoopId());
  v.UInt("ioterminalid", t.GetIOTerminalId()).UInt("transponderid", t.GetTransponderId());
  v.UInt("transpondershortid", t.GetTransponderShortId()).UInt("type", t.GetType()).UInt("input", t.GetInput());
  return v.str();
}

std::string Describe(const QBX::CBeaconLog& l) {
  Values v;
  v.Int("utcbegintime", l.GetUtcBeginTime()).Int("utcendtime", l.GetUtcEndTime());
  v.Int("begintimeofday", l.GetBeginTimeOfDay()).Int("endtimeofday", l.GetEndTimeOfDay()).UInt("id", l.GetId());
  v.UInt("beaconid", l.GetBeaconId()).UInt("systemsetupid", l.GetSystemSetupId()).UInt("triggerid", l.GetTriggerId());
  v.UInt("transponderid", l.GetTransponderId()).UInt("transpondershortid", l.GetTransponderShortId());
  v.UInt("resolution", l.GetResolution());
  return v.str();
}

std::string Describe(const QBX::CBeaconData& d) {
  Values v;
  // The offset goes through UInt here, while the other records print theirs with Int. The entry
  // has to stay unsigned to agree with the reference's line.
  v.UInt("utcoffset", d.GetUtcOffset()).Double("rssidb", d.GetRssiDb());
  return v.str();
}

std::string Describe(const QBX::CEvent& e) {
  Values v;
  v.Int("utcbegindate", e.GetUtcBeginDate()).Int("utcenddate", e.GetUtcEndDate()).UInt("id", e.GetId());
  v.UInt("systemsetupid", e.GetSystemSetupId()).Text("name", e.GetName()).Text("shortname", e.GetShortName());
  v.Text("description", e.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CRunGroup& g) {
  Values v;
  v.UInt("id", g.GetId()).UInt("systemsetupid", g.GetSystemSetupId()).UInt("eventid", g.GetEventId());
  v.UInt("competitorgroupid", g.GetCompetitorGroupId()).Text("name", g.GetName()).Text("shortname", g.GetShortName());
  v.Text("description", g.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CRunRange& r) {
  Values v;
  v.Int("utcbegintime", r.GetUtcBeginTime()).Int("utcendtime", r.GetUtcEndTime()).UInt("id", r.GetId());
  v.UInt("systemsetupid", r.GetSystemSetupId()).UInt("runid", r.GetRunId()).Bool("isopen", r.IsOpen());
  return v.str();
}

std::string Describe(const QBX::CRun& r) {
  Values v;
  v.Int("utctime", r.GetUtcTime()).UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId());
  v.UInt("rungroupid", r.GetRunGroupId()).UInt("competitorgroupid", r.GetCompetitorGroupId());
  v.UInt("tracksolutionid", r.GetTrackSolutionId()).UInt("type", r.GetType());
  v.Bool("flagbit0", r.IsFlagBit0Set()).Bool("flagbit1", r.IsFlagBit1Set()).Text("name", r.GetName());
  v.Text("shortname", r.GetShortName()).Text("description", r.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CCompetitorGroup& g) {
  Values v;
  v.UInt("id", g.GetId()).UInt("systemsetupid", g.GetSystemSetupId()).Text("name", g.GetName());
  v.Text("description", g.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CCompetitor& c) {
  // Two names for one field. On char pointers EXPECT_EQ compares addresses, so both accessors must
  // return the same buffer and not merely equal texts.
  EXPECT_EQ(c.GetLastName(), c.GetSurname());
  Values v;
  v.UInt("id", c.GetId()).UInt("systemsetupid", c.GetSystemSetupId());
  v.UInt("competitorgroupid", c.GetCompetitorGroupId()).UInt("transponderid", c.GetTransponderId());
  v.Text("number", c.GetNumber()).Text("firstname", c.GetFirstName()).Text("lastname", c.GetLastName());
  v.Text("classname", c.GetClassName());
  return v.str();
}

std::string Describe(const QBX::CTimingConfiguration& t) {
  Values v;
  v.UInt("systemsetupid", t.GetSystemSetupId()).UInt("tracksolutionid", t.GetTrackSolutionId());
  v.UInt("sessiontimeout", t.GetSessionTimeout()).UInt("sessionholdoff", t.GetSessionHoldOff());
  v.UInt("flags", t.GetFlags());
  return v.str();
}

std::string Describe(const QBX::CSector& r) {
  Values v;
  v.UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId()).UInt("tracksolutionid", r.GetTrackSolutionId());
  v.Bool("flagbit0", r.GetFlagsBit0()).UInt("order", r.GetOrder()).UInt("entryloopid", r.GetEntryLoopId());
  v.UInt("exitloopid", r.GetExitLoopId()).Text("name", r.GetName()).Text("description", r.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CSegment& r) {
  Values v;
  v.Int("length", r.GetLength()).UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId());
  v.UInt("loopid1", r.GetLoopId1()).UInt("loopid2", r.GetLoopId2()).UInt("bitmaskx", r.GetBitmaskX());
  v.UInt("bitmasky", r.GetBitmaskY()).UInt("bitmaskwidth", r.GetBitmaskWidth());
  v.UInt("bitmaskheight", r.GetBitmaskHeight()).Text("name", r.GetName()).Text("description", r.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CSegmentDiagSettings& r) {
  Values v;
  v.Int("minimumduration", r.GetMinimumDuration()).Int("maximumduration", r.GetMaximumDuration());
  v.UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId()).UInt("segmentid", r.GetSegmentId());
  v.UInt("transpondergroupid", r.GetTransponderGroupId());
  return v.str();
}

std::string Describe(const QBX::CSequence& r) {
  Values v;
  v.UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId()).UInt("tracksolutionid", r.GetTrackSolutionId());
  v.UInt("weight", r.GetWeight()).Text("name", r.GetName()).Text("description", r.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CSequenceSegment& r) {
  Values v;
  v.UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId()).UInt("tracksolutionid", r.GetTrackSolutionId());
  v.UInt("sequenceid", r.GetSequenceId()).UInt("segmentid", r.GetSegmentId()).UInt("order", r.GetOrder());
  v.UInt("entryloopid", r.GetEntryLoopId()).UInt("exitloopid", r.GetExitLoopId()).UInt("status", r.GetStatus());
  return v.str();
}

std::string Describe(const QBX::CTrackSolution& r) {
  Values v;
  v.Int("length", r.GetLength()).UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId());
  v.UInt("groupid", r.GetGroupId()).Bool("flagbit0", r.GetFlagsBit0()).Text("name", r.GetName());
  v.Text("description", r.GetDescription());
  return v.str();
}

std::string Describe(const QBX::CTrackSolutionGroup& r) {
  Values v;
  v.UInt("id", r.GetId()).UInt("systemsetupid", r.GetSystemSetupId()).Text("name", r.GetName());
  v.Text("description", r.GetDescription());
  return v.str();
}

// Random values with the edges of their range mixed in often.
template <typename T>
T RandomValue(Rng& g) {
  using U = typename std::make_unsigned<T>::type;
  // The value is built in the unsigned type, where complement and shift are well defined for the
  // top bit. Out of six draws one gives 0, one all ones (-1 when signed), one the top bit alone
  // (the smallest signed value), one a number below 32 that suits indexes and small fields, and
  // two are random.
  U v;
  switch (g() % 6) {
    case 0: v = 0; break;
    case 1: v = static_cast<U>(~U(0)); break;
    case 2: v = static_cast<U>(U(1) << (sizeof(U) * 8 - 1)); break;
    case 3: v = static_cast<U>(g() % 32); break;
    default: v = static_cast<U>(g()); break;
  }
  // The bits are copied instead of converted, so a pattern above the signed maximum becomes the
  // negative number with the same bits.
  T t;
  memcpy(&t, &v, sizeof(t));
  return t;
}

// bool needs its own version because make_unsigned does not accept it. It gives true and false
// equally often.
template <>
bool RandomValue<bool>(Rng& g) {
  return (g() & 1) != 0;
}

// A record of random bytes; bytes come often as 0x00, 0xFF, 0x7F or 0x80.
void RandomBytes(uint8_t* p, size_t n, Rng& g) {
  // A third of the bytes come from this list. Neighbouring bytes often hit it together, which
  // makes zeros, all-ones words and values at the sign limit far more common in wide fields than
  // plain random bytes would.
  static const uint8_t kEdges[] = {0x00, 0xFF, 0x7F, 0x80};
  for (size_t i = 0; i < n; ++i) p[i] = (g() % 3 == 0) ? kEdges[g() % 4] : static_cast<uint8_t>(g());
}

int32_t RandomCoordinate(Rng& g) {
  // One draw covers the whole valid range of -180 to 180 degrees, one stays within 10 degrees of
  // zero, where the leading digits vary, one lies within 20 units of either limit on both sides,
  // and one is any 32-bit value. The remainder is taken in 64 bits because 3600000000 does not fit
  // an int32_t.
  switch (g() % 4) {
    case 0: return static_cast<int32_t>(static_cast<int64_t>(g() % 3600000001ull) - 1800000000);
    case 1: return static_cast<int32_t>(static_cast<int64_t>(g() % 200000001ull) - 100000000);
    case 2: return static_cast<int32_t>(static_cast<int64_t>(g() % 41) - 20) + (g() % 2 ? 1800000000 : -1800000000);
    default: return RandomValue<int32_t>(g);
  }
}

int64_t RandomTime(Rng& g) {
  // A quarter of the times are open. Two more cases stay within 20000 seconds of either end of the
  // range, so that adding an offset can wrap: one microsecond below the maximum plus two hours
  // ends near the minimum. The rest are ordinary times, up to about 126 years in microseconds.
  switch (g() % 4) {
    case 0: return INT64_MAX;
    case 1: return INT64_MAX - static_cast<int64_t>(g() % 20000000000ull);
    case 2: return INT64_MIN + static_cast<int64_t>(g() % 20000000000ull);
    default: return static_cast<int64_t>(g() % 4000000000000000ull);
  }
}

// Random bytes, or (every other text) UTF-8 characters of one to four bytes
// with a stray byte now and then, so that cuts meet characters of every
// length.
std::string RandomText(Rng& g, size_t max) {
  size_t n = g() % (max + 1);
  std::string s;
  if (g() % 2) {
    // The bytes run from 1 to 255. A zero must not appear, because the setters get the text
    // through c_str() and would stop there, while the request would still carry the bytes behind
    // it.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(1 + g() % 255);
    return s;
  }
  // Whole characters are added until n is reached, so the text can pass the limit by up to three
  // bytes: with one byte left, a four-byte character may still follow. Callers must not size a
  // buffer by max.
  while (s.size() < n) {
    static const uint32_t kTops[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    // The top value is drawn first, so short characters come up as often as long ones instead of
    // nearly all needing four bytes. Adding 1 keeps zero out, as above.
    uint32_t c = 1 + static_cast<uint32_t>(g() % kTops[g() % 4]);
    // Surrogates have no well-formed UTF-8 encoding, so they are replaced by U+FFFD. Without this,
    // a text meant to be valid would hold bytes that count as stray.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (g() % 16 == 0) {
      // About one turn in sixteen adds a lone byte from 0x80 to 0xFF in place of the character,
      // which can also make a sequence out of neighbours that was never meant as one.
      s += static_cast<char>(0x80 + g() % 0x80);
    } else if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      // The lead byte takes the upper bits and each following byte six more. For U+00E9 that is
      // 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits, so U+2605 becomes E2 98 85.
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Four bytes carry 3, 6, 6 and 6 bits, so U+1D11E becomes F0 9D 84 9E.
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// One record class with its types hidden behind functions on raw bytes, so that a single loop can
// test them all. The name is sent to the reference and selects the table it reads the bytes with,
// so it has to be one that records.py knows.
struct Kind {
  const char* name;
  size_t size;
  std::function<std::string(const uint8_t*)> describe;
  std::function<void(uint8_t*, Rng&)> shape;  // puts typical values into random bytes
};

// Class is the reader under test and Record the structure it wraps. Both have to be named by the
// caller, since neither can be deduced from the arguments. The shape function is optional.
template <typename Class, typename Record>
Kind MakeKind(const char* name, std::function<void(Record&, Rng&)> shape = nullptr) {
  Kind k;
  k.name = name;
  k.size = sizeof(Record);
  k.describe = [](const uint8_t* bytes) {
    // The bytes are copied into a real record first, which settles alignment and type for the
    // class. The class then makes its own copy, so ending unterminated texts changes neither r nor
    // the bytes sent to the reference.
    Record r;
    memcpy(&r, bytes, sizeof(r));
    return Describe(Class(&r));
  };
  k.shape = [shape](uint8_t* bytes, Rng& g) {
    // Half of the records stay purely random even when there is a shape function, so unusual
    // values still get through. The test for null comes first because calling an empty
    // std::function throws.
    if (!shape || g() % 2) return;
    Record r;
    memcpy(&r, bytes, sizeof(r));
    shape(r, g);
    // The shaped record goes back into the buffer, so the request and the description both see the
    // changed bytes.
    memcpy(bytes, &r, sizeof(r));
  };
  return k;
}

// Shape functions are given where random bytes would seldom reach the interesting cases. A
// transponder's day count is kept under 200000, because most random 32-bit counts lie beyond day
// 106751991 and all read as INT64_MAX. A transponder status gets a version from 22 to 25, on both
// sides of 24, and a run range gets an end time that is open in a quarter of the draws.
std::vector<Kind> Kinds() {
  return {
      MakeKind<QBX::CDecoder, qbx_decoder_t>("decoder",
                                             [](qbx_decoder_t& r, Rng& g) {
                                               // Coordinates are drawn from the ranges in
                                               // RandomCoordinate, so that values on and just
                                               // beyond 180 degrees meet the text accessors.
                                               r.latitude = RandomCoordinate(g);
                                               r.longitude = RandomCoordinate(g);
                                             }),
      MakeKind<QBX::CIOTerminal, qbx_ioterminal_t>("ioterminal",
                                                   [](qbx_ioterminal_t& r, Rng& g) {
                                                     r.latitude = RandomCoordinate(g);
                                                     r.longitude = RandomCoordinate(g);
                                                   }),
      MakeKind<QBX::CLoop, qbx_loop_t>("loop",
                                       [](qbx_loop_t& r, Rng& g) {
                                         r.latitude0 = RandomCoordinate(g);
                                         r.latitude1 = RandomCoordinate(g);
                                         r.longitude0 = RandomCoordinate(g);
                                         r.longitude1 = RandomCoordinate(g);
                                       }),
      MakeKind<QBX::CTransponder, qbx_transponder_t>(
          "transponder",
          [](qbx_transponder_t& r, Rng& g) { r.lastactivitydate = static_cast<uint32_t>(g() % 200000); }),
      MakeKind<QBX::CTransponderGroup, qbx_transpondergroup_t>("transpondergroup"),
      MakeKind<QBX::CPassing, qbx_passing_t>("passing"),
      MakeKind<QBX::CPassingFirstContact, qbx_passingfirstcontact_t>("passingfirstcontact"),
      MakeKind<QBX::CManualEvent, qbx_manualevent_t>("manualevent"),
      MakeKind<QBX::CTwoWayMessage, qbx_twowaymessage_t>("twowaymessage"),
      MakeKind<QBX::CAuxEvent, qbx_auxevent_t>("auxevent"),
      MakeKind<QBX::CAuxStatus, qbx_auxstatus_t>("auxstatus"),
      MakeKind<QBX::CDriverInfo, qbx_driverinfo_t>("driverinfo",
                                                   [](qbx_driverinfo_t& r, Rng& g) {
                                                     // Begin and end are drawn independently, so an end
                                                     // before its begin is possible. The accessors
                                                     // convert each one by itself, and this does not
                                                     // matter to them.
                                                     r.utcbegintime = RandomTime(g);
                                                     r.utcendtime = RandomTime(g);
                                                   }),
      MakeKind<QBX::CLoopStatus, qbx_loopstatus_t>("loopstatus"),
      MakeKind<QBX::CTransponderStatus, qbx_transponderstatus_t>(
          "transponderstatus",
          [](qbx_transponderstatus_t& r, Rng& g) { r.version = static_cast<uint8_t>(22 + g() % 4); }),
      MakeKind<QBX::CDecoderStatus, qbx_decoderstatus_t>("decoderstatus"),
      MakeKind<QBX::CSystemSetup, qbx_systemsetup_t>("systemsetup"),
      MakeKind<QBX::CAvailableAppliance, qbx_appliance_t>("appliance"),
      MakeKind<QBX::CLog, qbx_log_t>("log"),
      MakeKind<QBX::CGFXChartImage, qbx_chartimage_t>("chartimage"),
      MakeKind<QBX::CBeaconDownloadConfig, qbx_beacondownloadconfig_t>("beacondownloadconfig"),
      MakeKind<QBX::CBeaconDownloadStatus, qbx_beacondownloadstatus_t>("beacondownloadstatus"),
      MakeKind<QBX::CBeaconDownloadTrigger, qbx_beacondownloadtrigger_t>("beacondownloadtrigger"),
      MakeKind<QBX::CBeaconLog, qbx_beaconlog_t>("beaconlog"),
      MakeKind<QBX::CBeaconData, qbx_beacondata_t>("beacondata"),
      MakeKind<QBX::CEvent, qbx_event_t>("event"),
      MakeKind<QBX::CRunGroup, qbx_rungroup_t>("rungroup"),
      MakeKind<QBX::CRunRange, qbx_runrange_t>("runrange",
                                               [](qbx_runrange_t& r, Rng& g) { r.utcendtime = RandomTime(g); }),
      MakeKind<QBX::CRun, qbx_run_t>("run"),
      MakeKind<QBX::CCompetitorGroup, qbx_competitorgroup_t>("competitorgroup"),
      MakeKind<QBX::CCompetitor, qbx_competitor_t>("competitor"),
      MakeKind<QBX::CTimingConfiguration, qbx_timingconfiguration_t>("timingconfiguration"),
      MakeKind<QBX::CSector, qbx_sector_t>("sector"),
      MakeKind<QBX::CSegment, qbx_segment_t>("segment"),
      MakeKind<QBX::CSegmentDiagSettings, qbx_segmentdiagsettings_t>("segmentdiagsettings"),
      MakeKind<QBX::CSequence, qbx_sequence_t>("sequence"),
      MakeKind<QBX::CSequenceSegment, qbx_sequencesegment_t>("sequencesegment"),
      MakeKind<QBX::CTrackSolution, qbx_tracksolution_t>("tracksolution"),
      MakeKind<QBX::CTrackSolutionGroup, qbx_tracksolutiongroup_t>("tracksolutiongroup"),
  };
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  // The comparison allows start to equal the size, so that an empty line gives one empty word and
  // a trailing space gives an empty last word. For "a b" the words start at 0 and 2, then start
  // becomes 4 and the loop ends.
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Compares the C++ answers with the reference's, line by line, and reports
// the first few differences.
void CompareWithReference(const std::vector<std::string>& requests, const std::vector<std::string>& expected) {
  std::string input;
  // All requests go to the script in one run, one on each line, which saves starting Python for
  // each record. No request may contain a line break; texts are sent in hex for that reason.
  for (const auto& r : requests) input += r + "\n";
  std::vector<std::string> answers = SplitLines(RunPythonReference("records.py", input));
  // The loop below indexes answers by request, so the counts must agree first. A script that
  // stopped early is caught here, and ASSERT leaves this function before anything is read out of
  // range.
  ASSERT_EQ(answers.size(), requests.size());
  int reported = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    if (answers[i] == expected[i]) continue;
    // Only the values that differ, named.
    std::string reference, cxx;
    std::vector<std::string> a = Words(answers[i]), e = Words(expected[i]);
    // Words are matched by position up to the longer of the two lines, with "-" for a side that
    // has run out. An entry left out on one side therefore shifts the rest, and each later pair is
    // reported as different too.
    for (size_t k = 0; k < a.size() || k < e.size(); ++k) {
      std::string x = k < a.size() ? a[k] : "-", y = k < e.size() ? e[k] : "-";
      if (x == y) continue;
      reference += " " + x;
      cxx += " " + y;
    }
    ADD_FAILURE() << "request: " << requests[i] << "\n reference:" << reference << "\n       C++:" << cxx;
    // One wrong rule tends to fail for many records, so the report stops after five to stay
    // readable.
    if (++reported == 5) break;
  }
}

TEST(RecordValues, AccessorsMatchTheReference) {
  // A fixed seed, so a record that fails is made again on the next run and can be studied.
  Rng g(20240611);
  std::vector<std::string> requests, expected;
  for (const Kind& kind : Kinds()) {
    for (int i = 0; i < 300; ++i) {
      // The buffer has to hold the largest record in Kinds, as kind.size bytes are written without
      // a check. A record that grows past 512 bytes needs a larger one here.
      alignas(8) uint8_t bytes[512];
      // The first two records are all zeros and all ones, whatever the random numbers bring. All
      // ones sets each flag, marks measurements as absent and leaves the texts without a
      // terminator. Neither goes through the shape function.
      if (i == 0) {
        memset(bytes, 0, kind.size);
      } else if (i == 1) {
        memset(bytes, 0xFF, kind.size);
      } else {
        RandomBytes(bytes, kind.size, g);
        kind.shape(bytes, g);
      }
      requests.push_back(std::string("get ") + kind.name + " " + Hex(bytes, kind.size));
      // Described after shaping and from the same bytes that were put into the request, so both
      // sides read one and the same record.
      expected.push_back(kind.describe(bytes));
    }
  }
  CompareWithReference(requests, expected);
}

// ---- Setters ----

struct Setter {
  const char* kind;
  const char* name;
  size_t size;
  // Applies the setter with random arguments to the record; returns the
  // arguments as the reference reads them.
  std::function<std::string(uint8_t*, Rng&)> apply;
};

// Signed and unsigned types take different paths so that the full 64-bit range prints correctly.
// Both casts are compiled for each type, but only one runs. bool counts as unsigned and prints as
// 1 or 0.
template <typename T>
std::string Arg(T v) {
  if (std::is_signed<T>::value) return std::to_string(static_cast<long long>(v));
  return std::to_string(static_cast<unsigned long long>(v));
}
// The prefix marks the argument as text and keeps it a visible word when the text is empty, where
// the hex alone would leave nothing between two spaces.
std::string TextArg(const std::string& s) { return "t:" + Hex(s.data(), s.size()); }

// Finds the record type from what GetModifyHandle returns, without making an object:
// CModifyPassing gives qbx_passing_t. The table rows then need not name the record, and cannot
// name a wrong one.
template <typename Modify>
using RecordOf = typename std::remove_pointer<decltype(std::declval<Modify>().GetModifyHandle())>::type;

// The argument type V is deduced from the method, so the random values cover exactly what the
// setter can be given. Many of them do not fit the bits that are stored, and how the surplus is
// cut off is part of the comparison.
template <typename Modify, typename V>
Setter Number(const char* kind, const char* name, void (Modify::*method)(V)) {
  return {kind, name, sizeof(RecordOf<Modify>), [method](uint8_t* bytes, Rng& g) {
            V v = RandomValue<V>(g);
            // The class edits the buffer in place, so the buffer must be aligned for the record.
            // The calling test ensures that with alignas(8).
            Modify edit(reinterpret_cast<RecordOf<Modify>*>(bytes));
            (edit.*method)(v);
            // Returns the argument as it was passed, before any cutting, since the reference has
            // to apply the setter's rules by itself.
            return Arg(v);
          }};
}

template <typename Modify>
Setter Text(const char* kind, const char* name, void (Modify::*method)(const char*)) {
  return {kind, name, sizeof(RecordOf<Modify>), [method](uint8_t* bytes, Rng& g) {
            // Up to 80 bytes and a little more, which is longer than the 63 that a 64-byte
            // description keeps, so cuts occur in long fields as well as in short ones.
            std::string text = RandomText(g, 80);
            Modify edit(reinterpret_cast<RecordOf<Modify>*>(bytes));
            (edit.*method)(text.c_str());
            return TextArg(text);
          }};
}

// The same as Number for setters that are free functions taking the record pointer first. All of
// them work on a passing, so the kind is fixed.
template <typename V>
Setter PassingFunction(const char* name, void (*function)(qbx_passing_t*, V)) {
  return {"passing", name, sizeof(qbx_passing_t), [function](uint8_t* bytes, Rng& g) {
            V v = RandomValue<V>(g);
            function(reinterpret_cast<qbx_passing_t*>(bytes), v);
            return Arg(v);
          }};
}

double RandomStrength(Rng& g) {
  // The stored value is the strength times 100 in 16 bits, so 327.67 is the largest that fits, as
  // 32767, and 327.68 is already past it. Values such as 0.015 and 327.675 fall between two steps
  // and show how the fraction is dropped. Huge values, infinities and NaN check that the limits
  // are applied before the conversion to an integer.
  static const double kEdges[] = {327.67, 327.675, 327.68, -327.68, -327.685, -327.69,   0.0,          -0.0,  0.015,
                                  -0.015, 1e300,   -1e300, 1e-300,  HUGE_VAL, -HUGE_VAL, std::nan(""), 12.34, -5.0};
  if (g() % 2) return kEdges[g() % (sizeof(kEdges) / sizeof(kEdges[0]))];
  // Reaching to 400 on both sides passes the limits of about 327, so some of these are held at the
  // limit too.
  return std::uniform_real_distribution<double>(-400.0, 400.0)(g);
}

// Setters with one plain argument are rows of the table, with the types worked out by Number, Text
// and PassingFunction. Those with several arguments, none, or a special range are added below with
// a lambda of their own. Each name has to match a setter in records.py, and one that is not listed
// here is not compared with the reference.
std::vector<Setter> Setters() {
  using namespace QBX;
  std::vector<Setter> s = {
      Number("ioterminal", "order", &CModifyIOTerminal::SetOrder),
      Number("ioterminal", "flagbit1", &CModifyIOTerminal::SetFlagsBit1),
      Number("ioterminal", "flagbit2", &CModifyIOTerminal::SetFlagsBit2),
      Number("ioterminal", "xpos", &CModifyIOTerminal::SetXPos),
      Number("ioterminal", "ypos", &CModifyIOTerminal::SetYPos),
      Number("ioterminal", "latitude", &CModifyIOTerminal::SetLatitude),
      Number("ioterminal", "longitude", &CModifyIOTerminal::SetLongitude),
      Number("ioterminal", "syncmethod", &CModifyIOTerminal::SetSyncMethod),
      Text("ioterminal", "name", &CModifyIOTerminal::SetName),
      Text("ioterminal", "description", &CModifyIOTerminal::SetDescription),
      Number("loop", "twowayid", &CModifyLoop::SetTwoWayId),
      Number("loop", "order", &CModifyLoop::SetOrder),
      Number("loop", "flagbit1", &CModifyLoop::SetFlagsBit1),
      Number("loop", "flagbit2", &CModifyLoop::SetFlagsBit2),
      Number("loop", "flagbit3", &CModifyLoop::SetFlagsBit3),
      Number("loop", "flags16to17", &CModifyLoop::SetFlagsBits16To17),
      Number("loop", "xpos", &CModifyLoop::SetXPos),
      Number("loop", "ypos", &CModifyLoop::SetYPos),
      Number("loop", "latitude0", &CModifyLoop::SetLatitude0),
      Number("loop", "latitude1", &CModifyLoop::SetLatitude1),
      Number("loop", "longitude0", &CModifyLoop::SetLongitude0),
      Number("loop", "longitude1", &CModifyLoop::SetLongitude1),
      Number("loop", "syncmethod", &CModifyLoop::SetSyncMethod),
      Text("loop", "name", &CModifyLoop::SetName),
      Text("loop", "description", &CModifyLoop::SetDescription),
      Number("transponder", "shortid", &CModifyTransponder::SetShortId),
      Number("transponder", "groupid", &CModifyTransponder::SetGroupId),
      Number("transponder", "flags16to19", &CModifyTransponder::SetFlagsBits16To19),
      Number("transponder", "flags20to23", &CModifyTransponder::SetFlagsBits20To23),
      Text("transponder", "label", &CModifyTransponder::SetLabel),
      Text("transpondergroup", "name", &CModifyTransponderGroup::SetName),
      Text("transpondergroup", "description", &CModifyTransponderGroup::SetDescription),
      PassingFunction("utctime", &SetPassingUtcTime),
      PassingFunction("loopid", &SetPassingLoopId),
      PassingFunction("transponderid", &SetPassingTransponderId),
      PassingFunction("hits", &SetPassingHits),
      PassingFunction("flags6to8", &SetPassingFlagBits6to8),
      PassingFunction("flagbit10", &SetPassingFlagBit10),
      PassingFunction("type", &SetPassingTransponderType),
      Number("manualevent", "utctime", &CModifyManualEvent::SetUtcTime),
      Number("manualevent", "userdata", &CModifyManualEvent::SetUserData),
      Number("manualevent", "flagsbyte1", &CModifyManualEvent::SetFlagsByte1),
      Number("twowaymessage", "transponderid", &CModifyTwoWayMessage::SetTransponderId),
      Number("twowaymessage", "transpondershortid", &CModifyTwoWayMessage::SetTransponderShortId),
      Number("twowaymessage", "timetoexpire", &CModifyTwoWayMessage::SetTimeToExpire),
      Number("twowaymessage", "type", &CModifyTwoWayMessage::SetTransponderType),
      Text("systemsetup", "description", &CModifySystemSetup::SetDescription),
      Text("systemsetup", "timezoneid", &CModifySystemSetup::SetTimezoneId),
      Number("systemsetup", "syncpulseinput", &CModifySystemSetup::SetSyncPulseInput),
      Number("systemsetup", "mode", &CModifySystemSetup::SetMode),
      Number("systemsetuppicture", "format", &CModifySystemSetupPicture::SetFormat),
      Number("beacondownloadconfig", "loopid", &CModifyBeaconDownloadConfig::SetLoopId),
      Number("beacondownloadconfig", "ioterminalid", &CModifyBeaconDownloadConfig::SetIOTerminalId),
      Number("beacondownloadconfig", "type", &CModifyBeaconDownloadConfig::SetType),
      Number("beacondownloadconfig", "transponderid", &CModifyBeaconDownloadConfig::SetTransponderId),
      Number("beacondownloadconfig", "transpondershortid", &CModifyBeaconDownloadConfig::SetTransponderShortId),
      Number("beacondownloadconfig", "resolution", &CModifyBeaconDownloadConfig::SetResolution),
      Number("beacondownloadconfig", "timeout", &CModifyBeaconDownloadConfig::SetTimeout),
      Number("beacondownloadconfig", "offset", &CModifyBeaconDownloadConfig::SetOffset),
      Number("beacondownloadconfig", "duration", &CModifyBeaconDownloadConfig::SetDuration),
      Number("beacondownloadconfig", "input", &CModifyBeaconDownloadConfig::SetInput),
      Number("event", "utcbegindate", &CModifyEvent::SetUtcBeginDate),
      Number("event", "utcenddate", &CModifyEvent::SetUtcEndDate),
      Text("event", "name", &CModifyEvent::SetName),
      Text("event", "shortname", &CModifyEvent::SetShortName),
      Number("rungroup", "eventid", &CModifyRunGroup::SetEventId),
      Text("rungroup", "name", &CModifyRunGroup::SetName),
      Text("rungroup", "shortname", &CModifyRunGroup::SetShortName),
      Number("runrange", "utcbegintime", &CModifyRunRange::SetUtcBeginTime),
      Number("runrange", "utcendtime", &CModifyRunRange::SetUtcEndTime),
      Number("run", "utctime", &CModifyRun::SetUtcTime),
      Number("run", "rungroupid", &CModifyRun::SetRunGroupId),
      Number("run", "tracksolutionid", &CModifyRun::SetTrackSolutionId),
      Number("run", "type", &CModifyRun::SetType),
      Text("run", "name", &CModifyRun::SetName),
      Text("run", "shortname", &CModifyRun::SetShortName),
      Text("competitorgroup", "name", &CModifyCompetitorGroup::SetName),
      Text("competitorgroup", "description", &CModifyCompetitorGroup::SetDescription),
      Number("competitor", "competitorgroupid", &CModifyCompetitor::SetCompetitorGroupId),
      Number("competitor", "transponderid", &CModifyCompetitor::SetTransponderId),
      Text("competitor", "number", &CModifyCompetitor::SetNumber),
      Text("competitor", "firstname", &CModifyCompetitor::SetFirstName),
      Text("competitor", "lastname", &CModifyCompetitor::SetLastName),
      Text("competitor", "classname", &CModifyCompetitor::SetClassName),
      Number("timingconfiguration", "sessiontimeout", &CModifyTimingConfiguration::SetSessionTimeout),
      Number("timingconfiguration", "sessionholdoff", &CModifyTimingConfiguration::SetSessionHoldOff),
      Number("timingconfiguration", "flags", &CModifyTimingConfiguration::SetFlags),
      Number("sector", "tracksolutionid", &CModifySector::SetTrackSolutionId),
      Number("sector", "flagbit0", &CModifySector::SetFlagsBit0),
      Number("sector", "order", &CModifySector::SetOrder),
      Number("sector", "entryloopid", &CModifySector::SetEntryLoopId),
      Number("sector", "exitloopid", &CModifySector::SetExitLoopId),
      Text("sector", "name", &CModifySector::SetName),
      Number("segment", "length", &CModifySegment::SetLength),
      Number("segment", "loopid1", &CModifySegment::SetLoopId1),
      Number("segment", "loopid2", &CModifySegment::SetLoopId2),
      Text("segment", "name", &CModifySegment::SetName),
      Number("segmentdiagsettings", "minimumduration", &CModifySegmentDiagSettings::SetMinimumDuration),
      Number("segmentdiagsettings", "maximumduration", &CModifySegmentDiagSettings::SetMaximumDuration),
      Number("segmentdiagsettings", "segmentid", &CModifySegmentDiagSettings::SetSegmentId),
      Number("segmentdiagsettings", "transpondergroupid", &CModifySegmentDiagSettings::SetTransponderGroupId),
      Number("sequence", "tracksolutionid", &CModifySequence::SetTrackSolutionId),
      Number("sequence", "weight", &CModifySequence::SetWeight),
      Text("sequence", "name", &CModifySequence::SetName),
      Number("sequencesegment", "tracksolutionid", &CModifySequenceSegment::SetTrackSolutionId),
      Number("sequencesegment", "sequenceid", &CModifySequenceSegment::SetSequenceId),
      Number("sequencesegment", "segmentid", &CModifySequenceSegment::SetSegmentId),
      Number("sequencesegment", "order", &CModifySequenceSegment::SetOrder),
      Number("sequencesegment", "entryloopid", &CModifySequenceSegment::SetEntryLoopId),
      Number("sequencesegment", "exitloopid", &CModifySequenceSegment::SetExitLoopId),
      Number("sequencesegment", "status", &CModifySequenceSegment::SetStatus),
      Number("tracksolution", "length", &CModifyTrackSolution::SetLength),
      Number("tracksolution", "groupid", &CModifyTrackSolution::SetGroupId),
      Number("tracksolution", "flagbit0", &CModifyTrackSolution::SetFlagsBit0),
      Text("tracksolution", "name", &CModifyTrackSolution::SetName),
      Text("tracksolution", "description", &CModifyTrackSolution::SetDescription),
      Text("tracksolutiongroup", "name", &CModifyTrackSolutionGroup::SetName),
  };
  s.push_back({"passing", "strength", sizeof(qbx_passing_t), [](uint8_t* bytes, Rng& g) {
                 double x = RandomStrength(g);
                 SetPassingStrength(reinterpret_cast<qbx_passing_t*>(bytes), x);
                 // The double is sent as its eight bytes in memory order, so no digit is lost and
                 // NaN and infinities pass as well. This is not the order that Values::Double
                 // prints: on a little-endian machine 1.0 is 000000000000f03f here and
                 // 3ff0000000000000 there.
                 return "d:" + Hex(&x, sizeof(x));
               }});
  s.push_back({"passing", "userflags", sizeof(qbx_passing_t), [](uint8_t* bytes, Rng& g) {
                 // The index is any 32-bit number, far beyond the four bytes there are, so
                 // wrapping is tested on large values as well: 6 lands in byte 2. Index and value
                 // are sent in this order, separated by a space.
                 uint32_t i = RandomValue<uint32_t>(g);
                 uint8_t v = RandomValue<uint8_t>(g);
                 CModifyPassing(reinterpret_cast<qbx_passing_t*>(bytes)).SetUserFlags(i, v);
                 return Arg(i) + " " + Arg(v);
               }});
  s.push_back({"manualevent", "userflags", sizeof(qbx_manualevent_t), [](uint8_t* bytes, Rng& g) {
                 // The manual event's setter takes the same arguments, but through another class
                 // and at another place in its record, so it is compared separately.
                 uint32_t i = RandomValue<uint32_t>(g);
                 uint8_t v = RandomValue<uint8_t>(g);
                 CModifyManualEvent(reinterpret_cast<qbx_manualevent_t*>(bytes)).SetUserFlags(i, v);
                 return Arg(i) + " " + Arg(v);
               }});
  s.push_back({"twowaymessage", "can", sizeof(qbx_twowaymessage_t), [](uint8_t* bytes, Rng& g) {
                 uint32_t id = RandomValue<uint32_t>(g), rtr = RandomValue<uint32_t>(g);
                 // Two draws in three give a length from 0 to 19, around the limit of 8, and the
                 // rest any 32-bit number. The id and the remote flag are unrestricted too, so ids
                 // over 11 bits are met.
                 uint32_t length = g() % 3 ? static_cast<uint32_t>(g() % 20) : RandomValue<uint32_t>(g);
                 // Only eight bytes exist behind the pointer, however large the length passed with
                 // it. A setter that trusted the length would read past this array.
                 uint8_t data[8];
                 RandomBytes(data, sizeof(data), g);
                 // The reference sees only the bytes the setter may read.
                 uint32_t used = length > 8 ? 8 : length;
                 CModifyTwoWayMessage(reinterpret_cast<qbx_twowaymessage_t*>(bytes)).SetCan(id, rtr, length, data);
                 // The full length is sent beside at most eight data bytes, so the reference has
                 // to apply the limit itself. The "b:" prefix keeps the argument visible when
                 // there are no bytes.
                 return Arg(id) + " " + Arg(rtr) + " " + Arg(length) + " b:" + Hex(data, used);
               }});
  s.push_back({"twowaymessage", "frame", sizeof(qbx_twowaymessage_t), [](uint8_t* bytes, Rng& g) {
                 // Mostly small counts on both sides of the 12 bytes a frame holds, and sometimes
                 // any 32-bit number.
                 uint32_t count = g() % 3 ? static_cast<uint32_t>(g() % 20) : RandomValue<uint32_t>(g);
                 uint8_t data[12];
                 RandomBytes(data, sizeof(data), g);
                 // The array ends after 12 bytes, so the request lists no more than that, while
                 // the count itself is sent as it was passed. Here the bytes come first and the
                 // count second, the other way round from the CAN setter.
                 uint32_t used = count > 12 ? 12 : count;
                 CModifyTwoWayMessage(reinterpret_cast<qbx_twowaymessage_t*>(bytes)).SetFrame(data, count);
                 return "b:" + Hex(data, used) + " " + Arg(count);
               }});
  s.push_back({"systemsetup", "master", sizeof(qbx_systemsetup_t), [](uint8_t* bytes, Rng& g) {
                 // Three texts with lengths chosen to overfill their fields at times; a password,
                 // for one, keeps 31 bytes. All three are written by one call, so a text that ran
                 // over into the next field would show in the record.
                 std::string host = RandomText(g, 80), user = RandomText(g, 40), password = RandomText(g, 40);
                 CModifySystemSetup(reinterpret_cast<qbx_systemsetup_t*>(bytes))
                     .SetMaster(host.c_str(), user.c_str(), password.c_str());
                 return TextArg(host) + " " + TextArg(user) + " " + TextArg(password);
               }});
  // SetInUse has no argument, so nothing is drawn and the returned string is empty. The request
  // then ends in the space that the test puts before the arguments.
  s.push_back({"systemsetup", "inuse", sizeof(qbx_systemsetup_t), [](uint8_t* bytes, Rng&) {
                 CModifySystemSetup(reinterpret_cast<qbx_systemsetup_t*>(bytes)).SetInUse();
                 return std::string();
               }});
  s.push_back({"competitor", "registration", sizeof(qbx_competitor_t), [](uint8_t* bytes, Rng& g) {
                 // Registration has a free function as its setter and takes text, which neither
                 // Text nor PassingFunction covers.
                 std::string text = RandomText(g, 80);
                 SetCompetitorRegistration(reinterpret_cast<qbx_competitor_t*>(bytes), text.c_str());
                 return TextArg(text);
               }});
  s.push_back({"systemsetup", "replayertimes", sizeof(qbx_systemsetup_t), [](uint8_t* bytes, Rng& g) {
                 // Begin and end are independent and may be in the wrong order; the two are stored
                 // as given.
                 uint32_t begin = RandomValue<uint32_t>(g), end = RandomValue<uint32_t>(g);
                 CModifySystemSetup(reinterpret_cast<qbx_systemsetup_t*>(bytes)).SetReplayerUtcTimes(begin, end);
                 return Arg(begin) + " " + Arg(end);
               }});
  return s;
}

// Each setter runs on 60 random records. The record before the call and the arguments go to the
// reference, which must arrive at the same record after it.
TEST(RecordValues, SettersMatchTheReference) {
  Rng g(7);
  std::vector<std::string> requests, expected;
  for (const Setter& setter : Setters()) {
    for (int i = 0; i < 60; ++i) {
      alignas(8) uint8_t bytes[512];
      RandomBytes(bytes, setter.size, g);
      // Has to be taken before apply, which changes the bytes in place. Otherwise the reference
      // would start from the finished record and could agree with a setter that did too much.
      std::string before = Hex(bytes, setter.size);
      std::string args = setter.apply(bytes, g);
      requests.push_back(std::string("set ") + setter.kind + " " + setter.name + " " + before + " " + args);
      // The complete record is compared and not just the field that was set, so a setter that
      // disturbs a neighbouring field or bits it does not own fails here.
      expected.push_back(Hex(bytes, setter.size));
    }
  }
  CompareWithReference(requests, expected);
}

// ---- Coordinates ----

TEST(RecordValues, CoordinatesMatchTheReference) {
  Rng g(99);
  std::vector<std::string> requests, expected;
  // Zero, the limits of 180 degrees with one unit beyond them, the ends of the 32-bit range, and
  // values around one degree: 9999999 has to read as 0.9999999 with its leading zero, and 10000000
  // as 1.0000000.
  const int32_t kValues[] = {0,         1,         -1,       1800000000, 1800000001, -1800000000, -1800000001,
                             INT32_MIN, INT32_MAX, -5000000, -123456789, 9999999,    -9999999,    10000000};
  // Sizes 11 to 13 surround the smallest ones accepted, 0 leaves no room even for a terminator,
  // and 64 is the whole buffer.
  const uint32_t kSizes[] = {0, 11, 12, 13, 64};
  std::vector<int32_t> values(std::begin(kValues), std::end(kValues));
  for (int i = 0; i < 2000; ++i) values.push_back(RandomCoordinate(g));
  for (int32_t value : values) {
    for (uint32_t size : kSizes) {
      char buffer[64];
      // A fill that no coordinate text starts with, so that a write into the buffer on a refused
      // call can be seen afterwards.
      memset(buffer, 'x', sizeof(buffer));
      const char* text = QBX::CoordinateToString(value, buffer, size);
      requests.push_back("coord " + std::to_string(value) + " " + std::to_string(size));
      expected.push_back(text ? Hex(text, strlen(text)) : "null");
      // On success the caller's own buffer must be returned, with the text and its terminator
      // inside the size that was given. On refusal the first byte must still be the fill, so a
      // caller keeps what was there before.
      if (text) {
        EXPECT_EQ(text, buffer);
        EXPECT_LT(strlen(text), size);
      } else {
        EXPECT_EQ(buffer[0], 'x') << "a refused text is not written";
      }
    }
  }
  // Chosen for the places where a parser can go wrong: a sign or a point without digits, a plus
  // sign, a leading space, an exponent, one unit beyond 180, more decimals than are stored, and
  // digit strings long enough to overflow a 64-bit sum or padded with many zeros.
  std::vector<std::string> texts = {"12.5",
                                    "-0.5",
                                    "12",
                                    "12.5x",
                                    "1.2.3",
                                    "181",
                                    "180",
                                    "-180",
                                    "180.0000001",
                                    "0.00000001",
                                    "",
                                    "-",
                                    ".",
                                    "-.",
                                    "+1",
                                    " 1",
                                    "1e5",
                                    "-0",
                                    "12345678901234567890",
                                    "99999999999999999999.123",
                                    "1.00000000000000000000000000000",
                                    "00000000000000000000000000000000012",
                                    "9223372036854775807",
                                    "922337203685477580",
                                    "0.1234567",
                                    "-179.9999999"};
  // Digits are ten of the thirteen characters, so many texts are nearly numbers, with a sign or
  // point in an odd place or one bad letter. The minus one in the index keeps the array's closing
  // zero from being picked.
  const char kAlphabet[] = "-.0123456789x";
  for (int i = 0; i < 3000; ++i) {
    std::string t;
    // Up to 25 characters, which is more digits than a 64-bit number can hold.
    size_t n = g() % 26;
    for (size_t k = 0; k < n; ++k) t += kAlphabet[g() % (sizeof(kAlphabet) - 1)];
    texts.push_back(t);
    char buffer[32];
    // Well-formed texts are rare among the random ones, so one is built on each turn: 0 to 199
    // degrees, on both sides of the limit, and one to eight decimals. The star takes the least
    // number of decimals from the next argument, so 42 with a width of 5 prints as 00042; a longer
    // number is printed in full. Even "-199.99999999" leaves room in the 32 bytes.
    snprintf(buffer, sizeof(buffer), "%s%u.%0*u", g() % 2 ? "-" : "", static_cast<unsigned>(g() % 200),
             static_cast<int>(g() % 9), static_cast<unsigned>(g() % 100000000));
    texts.push_back(buffer);
  }
  for (const std::string& t : texts) {
    // The text is sent in hex because it may be empty or start with a space, which would be lost
    // or misread in a plain request.
    requests.push_back("parse " + Hex(t.data(), t.size()));
    expected.push_back(std::to_string(QBX::StringToCoordinate(t.c_str())));
  }
  // Formatting and parsing requests share this one run. The first word of each line, coord or
  // parse, tells the reference which of the two is meant.
  CompareWithReference(requests, expected);
}

}  // namespace
