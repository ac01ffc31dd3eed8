// The six status records: list entries from the fake appliance's encoders
// (whose ids win, the driver info's system-setup id excepted; the local time
// from each kind's offset byte; the decoder status's synchronisation
// block), written back as the manager reads them; the scaled values of
// their getters against the Python reference of the record tables; their
// defaults; their JSON forms against Python's json.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "managers/decoder/decoder_events_fixture.h"
#include "managers/decoder/status_records.h"
#include "managers/decoder/status_records_test_peer.h"

namespace {

using am_test::Fill;
using am_test::FromJson;
using am_test::ToJson;
using dm_test::EventsPython;
using dm_test::Unhex;
using Lines = std::vector<std::string>;

using dm_test::EntryHex;
using dm_test::ReadEntry;

// Per kind: an entry whose list ids (2, 7) differ from the record's (3, 9),
// the local time the encoder computes ("-" without one), and the entry the
// manager expects back.
const char kEntries[] =
    "cases = [('aux_status', dict(decoderid=-4, utctime=10**16, flags=0x00FC0001, input=0x81)),\n"
    "         ('driver_info', dict(utcbegintime=5, utcendtime=6, flags=0x0400, transponderid=8, driverid=11)),\n"
    "         ('loop_status', dict(utctime=10**16, loopid=4, flags=0x0801, trigger_temperature=-100)),\n"
    "         ('loop_trigger', dict(utctime=10**16, loopid=4, triggerid=6, flags=0xFF00, strength=-250)),\n"
    "         ('transponder_status', dict(utctime=10**10, transponderid=5, flags=0xFC000102, version=24)),\n"
    "         ('decoder_status', dict(decoderid=-9, utctime=10**16, flags=0x0402, temperature=-10,\n"
    "                                 syncrecordid=3, sync_fpga_time=-4, sync_gps_offset=5, sync_gps_drift=6,\n"
    "                                 sync_gps_accuracy=7, sync_ntp_offset=8, sync_ntp_drift=9,\n"
    "                                 sync_ntp_accuracy=10))]\n"
    "for name, values in cases:\n"
    "    k = de.KINDS[name]\n"
    "    item = k.make(id=9, systemsetupid=3, **values)\n"
    "    entry = bytearray(k.entry(item))\n"
    "    entry[0:8] = struct.pack('<II', 2, 7)\n"
    "    print(entry.hex())\n"
    "    print(item.get('timeofday', '-'))\n"
    "    print(k.entry(k.make(id=7, systemsetupid=3 if name == 'driver_info' else 2, **values)).hex())\n";

// Each kind takes three lines starting at `at`: the entry to read, its local time, and the entry
// expected back. The checks common to the kinds are made here, and the object is returned for the
// checks of its own fields.
template <typename T>
std::unique_ptr<T> CheckEntry(const Lines& lines, size_t at, uint32_t system_setup_id) {
  CRKBuffer b(0);
  std::unique_ptr<T> object = ReadEntry<T>(Unhex(lines.at(at)), b);
  EXPECT_FALSE(b.HasFailed()) << at;
  // Nothing may be left over, which shows that the reader's idea of the entry size agrees with the
  // encoder's.
  EXPECT_EQ(b.GetRemaining(), 0u) << at;
  // The list id 7 has replaced the record's own 9.
  EXPECT_EQ(object->GetId(), 7u) << at;
  EXPECT_EQ(object->GetSystemSetupId(), system_setup_id) << at;
  // The comparison is with the third line, not the first: after the read the record itself holds
  // the winning ids, so the bytes written differ from those read.
  EXPECT_EQ(EntryHex(*object), lines.at(at + 2)) << at;
  return object;
}

TEST(StatusRecords, EntriesFromTheManagersEncoderAndBack) {
  Lines lines = SplitLines(EventsPython(kEntries));
  // Six kinds with three lines each. The fixed indexes below depend on this, so a short output
  // ends the test here.
  ASSERT_EQ(lines.size(), 18u);
  auto aux = CheckEntry<CDMAuxStatus>(lines, 0, 2);
  EXPECT_EQ(std::to_string(aux->GetTimeOfDay()), lines[1]);
  // Flags 0x00FC0001 have 0xFC in bits 16-23, which is -4 quarter hours or -3600 seconds. Times
  // are in microseconds, hence 3600000000.
  EXPECT_EQ(aux->GetTimeOfDay(), 10000000000000000 - 3600000000);
  EXPECT_EQ(aux->GetDecoderId(), -4);
  // Input 0x81 has bits 0 and 7 set.
  EXPECT_TRUE(aux->GetInput(7));
  // The driver info keeps the record's system-setup id and has no local
  // time of its own: its getters add the offset of flags bits 8-15.
  auto driver = CheckEntry<CDMDriverInfo>(lines, 3, 3);
  EXPECT_EQ(lines[4], "-");
  // Flags 0x0400 hold 4 quarter hours, one hour ahead, added to the begin time of 5.
  EXPECT_EQ(driver->GetBeginTimeOfDay(), 5 + 3600000000);
  // The end time is 6, and only INT64_MAX counts as open.
  EXPECT_FALSE(driver->IsOpen());
  auto loop = CheckEntry<CDMLoopStatus>(lines, 6, 2);
  EXPECT_EQ(std::to_string(loop->GetTimeOfDay()), lines[7]);
  // The raw value is in tenths of a degree: -100 gives -10.0, which also shows that the sign
  // survives the read.
  EXPECT_DOUBLE_EQ(loop->GetTriggerTemperature(), -10.0);
  auto trigger = CheckEntry<CLoopTrigger>(lines, 9, 2);
  EXPECT_EQ(std::to_string(trigger->GetTimeOfDay()), lines[10]);
  // Flags 0xFF00 have -1 in the offset byte: one quarter hour back, 900 seconds.
  EXPECT_EQ(trigger->GetTimeOfDay(), 10000000000000000 - 900000000);
  EXPECT_EQ(trigger->GetUtcOffset(), -900);
  EXPECT_DOUBLE_EQ(trigger->GetStrength(), -2.5);
  // CLoopTriggerData has no getter for the trigger id, so the peer fetches it.
  EXPECT_EQ(CLoopTriggerDataTestPeer::GetTriggerId(*trigger), 6u);
  auto transponder = CheckEntry<CDMTransponderStatus>(lines, 12, 2);
  // This kind keeps its offset in the top byte of flags. 0xFC is -4 quarter hours, so 10000000000
  // - 3600000000 = 6400000000.
  EXPECT_EQ(transponder->GetTimeOfDay(), 6400000000);
  EXPECT_EQ(std::to_string(transponder->GetTimeOfDay()), lines[13]);
  auto decoder = CheckEntry<CDMDecoderStatus>(lines, 15, 2);
  EXPECT_EQ(std::to_string(decoder->GetTimeOfDay()), lines[16]);
  // Flags 0x0402 have 4 in bits 8-15, one hour ahead; the low bits take no part in the offset.
  EXPECT_EQ(decoder->GetTimeOfDay(), 10000000000000000 + 3600000000);
  // The block's values all differ, so two fields read in the wrong order would show. The negative
  // FPGA time checks the sign as well.
  EXPECT_EQ(decoder->GetSyncRecordId(), 3u);
  EXPECT_EQ(decoder->GetSyncFpgaTime(), -4);
  EXPECT_EQ(decoder->GetSyncGpsOffset(), 5);
  EXPECT_EQ(decoder->GetSyncGpsDrift(), 6);
  EXPECT_EQ(decoder->GetSyncGpsAccuracy(), 7u);
  EXPECT_EQ(decoder->GetSyncNtpOffset(), 8);
  EXPECT_EQ(decoder->GetSyncNtpDrift(), 9);
  EXPECT_EQ(decoder->GetSyncNtpAccuracy(), 10u);
  EXPECT_EQ(decoder->GetBinarySize(), 108u);

  // A decoder status whose synchronisation block runs short stays as it was.
  std::vector<uint8_t> cut = Unhex(lines[15]);
  // With the last byte gone the record is still complete and only the final accuracy is short.
  // Even so the record must not be taken over, which the decoder id below shows.
  cut.pop_back();
  CRKBuffer b(0);
  auto short_one = ReadEntry<CDMDecoderStatus>(cut, b);
  EXPECT_TRUE(b.HasFailed());
  EXPECT_EQ(short_one->GetDecoderId(), INT64_MAX);
  EXPECT_EQ(short_one->GetSyncGpsOffset(), INT64_MAX);
}

// The ids 2 and 3 differ so that swapped constructor arguments would be noticed.
TEST(StatusRecords, Defaults) {
  CDMAuxStatus aux(2, 3);
  EXPECT_EQ(aux.GetDecoderId(), INT64_MAX);
  EXPECT_EQ(aux.GetSystemSetupId(), 2u);
  EXPECT_EQ(aux.GetId(), 3u);
  CDMDriverInfo driver(2, 3);
  EXPECT_TRUE(driver.IsOpen());
  EXPECT_EQ(driver.GetUtcBeginTime(), INT64_MAX);
  // The open end must come back as INT64_MAX. The offset is zero here; the getter test below
  // repeats the case with a large one.
  EXPECT_EQ(driver.GetEndTimeOfDay(), INT64_MAX);
  EXPECT_EQ(driver.GetTransponderId(), 0xFFFFFFFFu);
  EXPECT_EQ(driver.GetDriverId(), 0xFFFFFFFFu);
  CDMLoopStatus loop(2, 3);
  EXPECT_EQ(loop.GetLoopId(), 0xFFFFFFFFu);
  EXPECT_FALSE(loop.HasTriggerStrength());
  EXPECT_FALSE(loop.HasTriggerTemperature());
  EXPECT_FALSE(loop.HasNoiseTwoWay());
  EXPECT_FALSE(loop.HasNoiseOrbin());
  CLoopTrigger trigger(2, 3);
  // The field is signed, so without the cast -1 would widen to 0xFFFFFFFF and not match 0xFFFF.
  EXPECT_EQ(static_cast<uint16_t>(trigger.GetRecord()->temperature), 0xFFFFu);
  EXPECT_EQ(trigger.GetLoopId(), 0u);
  CDMDecoderStatus decoder(2, 3);
  EXPECT_EQ(decoder.GetDecoderId(), INT64_MAX);
  EXPECT_DOUBLE_EQ(decoder.GetTemperature(), 20.0);
  EXPECT_FALSE(decoder.HasNoiseTwoWay());
  // The record id of the block starts at 0, while its offsets, drifts and accuracies start at
  // their largest values.
  EXPECT_EQ(decoder.GetSyncRecordId(), 0u);
  EXPECT_EQ(decoder.GetSyncNtpDrift(), INT64_MAX);
  EXPECT_EQ(decoder.GetSyncGpsAccuracy(), 0xFFFFFFFFu);
  // A copy takes the record and the synchronisation block.
  CDMDecoderStatus other(5, 6);
  other.MutableRecord().voltage = 120;
  CRKBuffer b(0);
  // The values 1 to 8 follow the wire order: record id, FPGA time, the three GPS values, then the
  // three NTP ones.
  b.WriteUInt32(1).WriteInt64(2).WriteInt64(3).WriteInt64(4).WriteUInt32(5).WriteInt64(6).WriteInt64(7).WriteUInt32(8);
  // The body starts at the record, without the two list ids, because that is where SerializeBinary
  // starts to read.
  std::vector<uint8_t> body(sizeof(qbx_decoderstatus_t), 0);
  std::vector<uint8_t> tail(b.GetData(), b.GetData() + b.GetLength());
  body.insert(body.end(), tail.begin(), tail.end());
  CRKBuffer in(0);
  Fill(in, body, kDecoderManagerVersion);
  other.SerializeBinary(in, true);
  decoder.CopyFrom(other);
  // The record bytes were all zero, yet the id is the 6 given to the constructor of the source:
  // the object's ids win over those in the body.
  EXPECT_EQ(decoder.GetId(), 6u);
  EXPECT_EQ(decoder.GetSyncNtpAccuracy(), 8u);
  // The fourth value on the wire is the GPS drift. In the order of the struct it would have been
  // the NTP offset.
  EXPECT_EQ(decoder.GetSyncGpsDrift(), 4);
}

// The 64-bit pattern of a double, as the reference prints it.
std::string DoubleHex(double value) {
  // Comparing the bits avoids any rounding in decimal text, so a getter has to match the reference
  // exactly.
  uint8_t bytes[8];
  memcpy(bytes, &value, 8);
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  // Runs from the last byte to the first, which on a little-endian machine puts the sign and
  // exponent in front: 1.0 becomes 3ff0000000000000.
  for (int i = 7; i >= 0; --i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

// Collects items of the form " name=value". The space in front of each is what ExpectWithin splits
// on.
struct Described {
  std::string text;
  // With one overload for int64_t and one for double, a plain int, bool or uint32_t would be
  // ambiguous. That is why the callers wrap such values in int64_t{...}, whose braces also refuse
  // a narrowing conversion.
  Described& Put(const std::string& name, int64_t v) {
    text += " " + name + "=" + std::to_string(v);
    return *this;
  }
  Described& Put(const std::string& name, double v) {
    text += " " + name + "=" + DoubleHex(v);
    return *this;
  }
};

std::string Describe(const CDMAuxStatus& a) {
  Described d;
  // Index 9 is there for the wrap-around: the getter test expects output 9 to equal output 1.
  for (uint32_t n : {0u, 3u, 7u, 9u}) {
    std::string i = std::to_string(n);
    d.Put("input" + i, int64_t{a.GetInput(n)}).Put("output" + i, int64_t{a.GetOutput(n)});
  }
  // Likewise index 5, which must give the same analog input as index 1.
  for (uint32_t n : {0u, 2u, 5u}) {
    std::string i = std::to_string(n);
    d.Put("analogin" + i, a.GetAnalogIn(n)).Put("analoginraw" + i, int64_t{a.GetAnalogInRaw(n)});
    d.Put("analogout" + i, a.GetAnalogOut(n)).Put("analogoutraw" + i, int64_t{a.GetAnalogOutRaw(n)});
  }
  d.Put("flagbit0", int64_t{a.GetFlagsBit0()}).Put("utcoffset", int64_t{a.GetUtcOffset()});
  return d.text;
}

std::string Describe(const CDMDriverInfo& v) {
  Described d;
  d.Put("begintimeofday", v.GetBeginTimeOfDay()).Put("endtimeofday", v.GetEndTimeOfDay());
  d.Put("utcoffset", int64_t{v.GetUtcOffset()}).Put("flagbit0", int64_t{v.GetFlagsBit0()});
  return d.text;
}

std::string Describe(const CDMLoopStatus& l) {
  Described d;
  d.Put("utcoffset", int64_t{l.GetUtcOffset()}).Put("flagbit0", int64_t{l.GetFlagsBit0()});
  // Each value is recorded together with its Has flag, so what the getter returns for an absent
  // value is compared too.
  d.Put("triggerstrength", l.GetTriggerStrength()).Put("hastriggerstrength", int64_t{l.HasTriggerStrength()});
  d.Put("triggertemperature", l.GetTriggerTemperature());
  d.Put("hastriggertemperature", int64_t{l.HasTriggerTemperature()});
  d.Put("noisetwoway", l.GetNoiseTwoWay()).Put("hasnoisetwoway", int64_t{l.HasNoiseTwoWay()});
  d.Put("noiseorbin", l.GetNoiseOrbin()).Put("hasnoiseorbin", int64_t{l.HasNoiseOrbin()});
  return d.text;
}

std::string Describe(const CDMTransponderStatus& t) {
  Described d;
  d.Put("noise", t.GetNoise()).Put("strength", t.GetStrength()).Put("voltage", t.GetVoltage());
  d.Put("batteryvoltage", t.GetBatteryVoltage()).Put("temperature", t.GetTemperature());
  d.Put("flagbit0", int64_t{t.GetFlagsBit0()}).Put("flagbit1", int64_t{t.GetFlagsBit1()});
  d.Put("flags8to9", int64_t{t.GetFlagsBits8To9()}).Put("utcoffset", int64_t{t.GetUtcOffset()});
  d.Put("version24", int64_t{t.IsVersionAtLeast24()}).Put("lowvoltage", int64_t{t.IsLowVoltage()});
  d.Put("batterylevel", int64_t{t.GetBatteryLevel()}).Put("batteryvalue", int64_t{t.GetBatteryValue()});
  return d.text;
}

// The synchronisation block is left out, since the reference is given only the record and the
// block's getters return their fields unscaled.
std::string Describe(const CDMDecoderStatus& s) {
  Described d;
  d.Put("temperature", s.GetTemperature()).Put("voltage", s.GetVoltage());
  d.Put("noisetwoway", s.GetNoiseTwoWay()).Put("hasnoisetwoway", int64_t{s.HasNoiseTwoWay()});
  d.Put("noiseorbin", s.GetNoiseOrbin()).Put("hasnoiseorbin", int64_t{s.HasNoiseOrbin()});
  d.Put("flagbit0", int64_t{s.GetFlagsBit0()}).Put("flagbit1", int64_t{s.GetFlagsBit1()});
  d.Put("utcoffset", int64_t{s.GetUtcOffset()});
  d.Put("gpsnumber", int64_t{s.GetGpsNumber()}).Put("gpsflag", int64_t{s.GetGpsFlag()});
  return d.text;
}

// Every item of the C++ description is one of the reference's.
void ExpectWithin(const std::string& described, const std::string& reference, const std::string& what) {
  // The spaces at both ends let an item match only as a whole: " noise=1 " is not found in "
  // noise=10 ".
  std::string line = " " + reference + " ";
  size_t start = 0;
  while (start < described.size()) {
    // Searching from start + 1 steps over the item's own leading space. The last item has no space
    // after it and ends with the text.
    size_t end = described.find(' ', start + 1);
    if (end == std::string::npos) end = described.size();
    std::string item = described.substr(start, end - start) + " ";
    EXPECT_NE(line.find(item), std::string::npos) << what << ":" << item << "\nreference: " << reference;
    // The space found becomes the leading space of the next item.
    start = end;
  }
}

// The scaled values of the getters of records read from the wire against
// the reference of the record tables; edge values set by hand.
TEST(StatusRecords, GettersAgainstTheReference) {
  // Five records of varied bytes per kind, as entries with list ids 1, 1.
  std::vector<std::string> raw = SplitLines(
      EventsPython("for n in range(5):\n"
                   "    for size in (56, 40, 40, 48, 48):\n"
                   "        print((struct.pack('<II', 1, 1) + bytes(((i * 73 + n * 29 + 5) * (n + 1)) & 0xFF\n"
                   "                                                for i in range(size))).hex())\n"));
  ASSERT_EQ(raw.size(), 25u);
  std::vector<std::unique_ptr<CDMAuxStatus>> aux;
  std::vector<std::unique_ptr<CDMDriverInfo>> drivers;
  std::vector<std::unique_ptr<CDMLoopStatus>> loops;
  std::vector<std::unique_ptr<CDMTransponderStatus>> transponders;
  std::vector<std::unique_ptr<CDMDecoderStatus>> decoders;
  // Each round of raw holds five lines in the order of the sizes above, so index 5 * n + 1 is the
  // driver info of round n.
  for (size_t n = 0; n < 5; ++n) {
    CRKBuffer b(0);
    aux.push_back(ReadEntry<CDMAuxStatus>(Unhex(raw[5 * n]), b));
    drivers.push_back(ReadEntry<CDMDriverInfo>(Unhex(raw[5 * n + 1]), b));
    loops.push_back(ReadEntry<CDMLoopStatus>(Unhex(raw[5 * n + 2]), b));
    transponders.push_back(ReadEntry<CDMTransponderStatus>(Unhex(raw[5 * n + 3]), b));
    std::vector<uint8_t> decoder = Unhex(raw[5 * n + 4]);
    // The generated entry ends with the record. Without 52 more bytes the read would be refused
    // and the object would keep its defaults, so zeros stand in for the block.
    decoder.resize(decoder.size() + CDMDecoderStatus::kSyncSize);
    decoders.push_back(ReadEntry<CDMDecoderStatus>(decoder, b));
  }
  // The edges the tables name.
  auto transponder = [&](uint8_t version, uint16_t info, uint8_t noise, uint8_t voltage) {
    // The wire records take indexes 0 to 4, so the ones added here are 5 to 8, as the checks at
    // the end use them.
    transponders.emplace_back(new CDMTransponderStatus(1, 1));
    qbx_transponderstatus_t& r = transponders.back()->MutableRecord();
    r.version = version;
    r.batteryinfo = info;
    r.noise = noise;
    r.strength = 245;
    r.voltage = voltage;
  };
  // The first two share battery info 0x0014 on either side of version 24, which decides whether a
  // battery level is reported.
  transponder(23, 0x0014, 0, 60);
  transponder(24, 0x0014, 245, 69);
  transponder(24, 0x0040, 255, 70);
  transponder(24, 0xFFFF, 1, 255);
  drivers.emplace_back(new CDMDriverInfo(1, 1));
  // 0x7F is 127 quarter hours, or 114300 seconds. The times are still INT64_MAX, where adding an
  // offset would overflow.
  drivers.back()->MutableRecord().flags = 0x7F00;
  drivers.emplace_back(new CDMDriverInfo(1, 1));
  // One below INT64_MAX is an ordinary time, not the default, yet the offset carries it past the
  // 64-bit range. The reference decides the result.
  drivers.back()->MutableRecord().utcbegintime = INT64_MAX - 1;
  drivers.back()->MutableRecord().flags = 0x7F00;
  loops.emplace_back(new CDMLoopStatus(1, 1));
  // Index 5 keeps its defaults; this one, index 6, gets a real temperature and a noise byte just
  // below the 0xFF that means none.
  loops.emplace_back(new CDMLoopStatus(1, 1));
  loops.back()->MutableRecord().trigger_temperature = -100;
  loops.back()->MutableRecord().noise_orbin = 254;
  decoders.emplace_back(new CDMDecoderStatus(1, 1));
  // 0xF6 is -10 as a signed byte.
  decoders.back()->MutableRecord().temperature = static_cast<int8_t>(0xF6);
  decoders.back()->MutableRecord().gps = 0xFE;

  std::string input;
  std::vector<std::string> described;
  // Adds a request line and its description in step, so that line i of the reference answers
  // description i. One run of the script then serves all the records.
  auto add = [&](const char* kind, const void* record, size_t size, const std::string& text) {
    input += std::string("get ") + kind + " " + am_test::Hex(static_cast<const uint8_t*>(record), size) + "\n";
    described.push_back(text);
  };
  for (auto& o : aux) add("auxstatus", o->GetRecord(), sizeof(qbx_auxstatus_t), Describe(*o));
  for (auto& o : drivers) add("driverinfo", o->GetRecord(), sizeof(qbx_driverinfo_t), Describe(*o));
  for (auto& o : loops) add("loopstatus", o->GetRecord(), sizeof(qbx_loopstatus_t), Describe(*o));
  for (auto& o : transponders) add("transponderstatus", o->GetRecord(), sizeof(qbx_transponderstatus_t), Describe(*o));
  for (auto& o : decoders) add("decoderstatus", o->GetRecord(), sizeof(qbx_decoderstatus_t), Describe(*o));
  Lines reference = SplitLines(RunPythonReference("records.py", input));
  // The loop below pairs the two lists by index, so they must be equally long.
  ASSERT_EQ(reference.size(), described.size());
  for (size_t i = 0; i < described.size(); ++i) ExpectWithin(described[i], reference[i], std::to_string(i));

  // The table's own examples.
  EXPECT_EQ(transponders[5]->GetBatteryLevel(), 255);
  EXPECT_EQ(transponders[6]->GetBatteryLevel(), 100);
  // Noise bytes 0 and 245 come out as -97 and 3: 245 / 2.45 is 100, and the scale starts at -97.
  EXPECT_DOUBLE_EQ(transponders[5]->GetNoise(), -97.0);
  EXPECT_NEAR(transponders[6]->GetNoise(), 3.0, 1e-12);  // 245 / 2.45 is not exact in binary
  EXPECT_EQ(transponders[7]->GetBatteryValue(), 20);
  EXPECT_DOUBLE_EQ(loops[6]->GetTriggerTemperature(), -10.0);
  EXPECT_FALSE(loops[5]->HasTriggerTemperature());
  EXPECT_DOUBLE_EQ(decoders[5]->GetTemperature(), -10.0);
  EXPECT_EQ(aux[0]->GetOutput(9), aux[0]->GetOutput(1));
  EXPECT_DOUBLE_EQ(aux[0]->GetAnalogIn(5), aux[0]->GetAnalogIn(1));
}

TEST(StatusRecords, JsonForms) {
  CDMTransponderStatus t(2, 3);
  t.MutableRecord().temperature = 200;
  CDMLoopStatus loop(2, 3);
  CDMDecoderStatus decoder(2, 3);
  decoder.MutableRecord().temperature = static_cast<int8_t>(0xF6);
  CDMAuxStatus aux(2, 3);
  aux.MutableRecord().input = 0x81;
  aux.MutableRecord().output = 0xFFFFFFFFu;
  // Sorting the keys makes the expected lines alphabetical and independent of the order of the
  // table rows.
  std::string script =
      "for line in sys.stdin:\n    print(' '.join('%s=%s' % kv for kv in sorted(json.loads(line).items())))\n";
  // The masks in turn: 0 for the transponder, which ignores it; more bits than a loop status has;
  // 0x1080 for the temperature and the synchronisation block; 0x180 for input and output.
  std::string input =
      ToJson(t, 0) + "\n" + ToJson(loop, 0xFFFFF) + "\n" + ToJson(decoder, 0x1080) + "\n" + ToJson(aux, 0x180) + "\n";
  Lines lines = SplitLines(dm_test::Python(script, input));
  ASSERT_EQ(lines.size(), 4u);
  // A transponder status writes all fifteen keys whatever the mask.
  EXPECT_EQ(lines[0],
            "batteryinfo=0 batteryvoltage=0 flags=0 id=3 loopid=0 noise=0 strength=0 systemsetupid=2 temperature=200 "
            "timeofday=0 transponderid=0 transpondershortid=0 utctime=0 version=0 voltage=0");
  // The signed trigger values of -1 appear as 65535, the unsigned form.
  EXPECT_EQ(lines[1],
            "flags=0 id=3 loopid=4294967295 noise_orbin=255 noise_twoway=255 systemsetupid=2 trigger_strength=65535 "
            "trigger_temperature=65535 utctime=0");
  // Temperature -10 appears as 246, and the single bit 0x1000 has brought in all eight keys of the
  // block.
  EXPECT_EQ(lines[2],
            "sync_fpga_time=0 sync_gps_accuracy=4294967295 sync_gps_drift=9223372036854775807 "
            "sync_gps_offset=9223372036854775807 sync_ntp_accuracy=4294967295 sync_ntp_drift=9223372036854775807 "
            "sync_ntp_offset=9223372036854775807 syncrecordid=0 temperature=246");
  EXPECT_EQ(lines[3], "input=129 output=4294967295");
  EXPECT_EQ(ToJson(loop, 0), "{}");

  // Loop and decoder statuses read nothing; the others every key present.
  std::string all = ToJson(decoder, ~0ull);
  CDMDecoderStatus untouched(0, 0);
  // Parsing succeeds although nothing is taken: the id stays 0, not 3, and the temperature stays
  // at the default 20, not -10.
  ASSERT_TRUE(FromJson(untouched, all));
  EXPECT_EQ(untouched.GetId(), 0u);
  EXPECT_DOUBLE_EQ(untouched.GetTemperature(), 20.0);
  CDMLoopStatus loop_back(0, 0);
  ASSERT_TRUE(FromJson(loop_back, "{\"loopid\":\"7\",\"utctime\":\"5\"}"));
  // The key is in the input, but its row is write-only, so the default stays.
  EXPECT_EQ(loop_back.GetLoopId(), 0xFFFFFFFFu);
  CDMAuxStatus aux_back(0, 0);
  ASSERT_TRUE(FromJson(aux_back, ToJson(aux, ~0ull)));
  // Comparing the raw bytes covers the whole record. The target was built with ids 0 and 0, so its
  // ids can only have come from the text.
  EXPECT_EQ(memcmp(aux_back.GetRecord(), aux.GetRecord(), sizeof(qbx_auxstatus_t)), 0);
  CDMTransponderStatus t_back(0, 0);
  ASSERT_TRUE(FromJson(t_back, ToJson(t, 0)));
  EXPECT_EQ(memcmp(t_back.GetRecord(), t.GetRecord(), sizeof(qbx_transponderstatus_t)), 0);
  CDMDriverInfo driver(4, 5), driver_back(0, 0);
  // A negative time checks the sign of the 64-bit values on the way out and back.
  driver.MutableRecord().utcendtime = -1;
  driver.MutableRecord().flags = 0xFF01;
  // 0x7F sets the seven mask bits of a driver info, so no field is left to its default.
  ASSERT_TRUE(FromJson(driver_back, ToJson(driver, 0x7F)));
  EXPECT_EQ(memcmp(driver_back.GetRecord(), driver.GetRecord(), sizeof(qbx_driverinfo_t)), 0);
  CLoopTrigger trigger(4, 5), trigger_back(0, 0);
  trigger.MutableRecord().strength = -300;
  trigger.MutableRecord().loopid = 8;
  // Checked field by field. The negative strength travels as 65236 and must come back as -300,
  // which is -3.0.
  ASSERT_TRUE(FromJson(trigger_back, ToJson(trigger, 0x1FF)));
  EXPECT_EQ(trigger_back.GetLoopId(), 8u);
  EXPECT_DOUBLE_EQ(trigger_back.GetStrength(), -3.0);
  EXPECT_EQ(trigger_back.GetId(), 5u);
}

}  // namespace
