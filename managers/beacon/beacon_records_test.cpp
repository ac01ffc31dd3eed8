// The beacon records: list entries from the fake appliance's encoders (the
// entry's ids win over the record's, padding and the reserved word carried),
// written back as the manager reads them, the defaults of new objects, the
// log entry with its samples (RSSI 0 left out when written), bodies that
// run short, and the parameter forms against Python's json.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "managers/beacon/beacon_comm_fixture.h"
#include "managers/beacon/beacon_log.h"
#include "managers/beacon/beacon_records.h"

namespace {

using am_test::Fill;
using am_test::FromJson;
using am_test::ToJson;
using bm_test::Unhex;
using Lines = std::vector<std::string>;

// An object read as a container reads a list entry: the ids first.
template <typename T>
std::unique_ptr<T> ReadEntry(const std::vector<uint8_t>& bytes, CRKBuffer& b, int ids = 2) {
  Fill(b, bytes, kBeaconManagerVersion);
  uint32_t system_setup_id = 0, id = 0, trigger_id = 0;
  b.ReadUInt32(system_setup_id);
  if (ids == 3) b.ReadUInt32(trigger_id);
  b.ReadUInt32(id);
  std::unique_ptr<T> object(new T(system_setup_id, id));
  object->SerializeBinary(b, true);
  return object;
}

std::string BodyHex(CRKObject& object) {
  CRKBuffer out(0);
  WriteObject(out, object);
  return am_test::BodyHex(out);
}

template <typename T>
std::string RecordHex(const T& object) {
  return bm_test::Hex(reinterpret_cast<const uint8_t*>(object.GetRecord()), sizeof(*object.GetRecord()));
}

TEST(BeaconRecords, EntriesFromTheManagersEncoderKeepTheEntrysIdsAndTheirOtherBytes) {
  // Each kind with the record's ids (5, 4) other than the entry's (9, 2),
  // every field off its default, padding and the reserved word set.
  std::vector<std::string> lines = SplitLines(bm_test::Python(
      "cases = [('config', dict(loopid=1, ioterminalid=2, type=3, transponderid=4, transpondershortid=5,\n"
      "                         resolution=6, timeout=7, offset=8, duration=9, input=10, padding='a1a2a3')),\n"
      "         ('status', dict(createdtime=-1, queuedtime=2, senttime=3, acknowledgedtime=4, transponderid=5,\n"
      "                         transpondershortid=6, loopid=7, reserved=0x11223344, triggerid=8, status=9,\n"
      "                         requestnr=10, beaconcount=11, beaconindex=12, packetcount=13, packetindex=14,\n"
      "                         padding='010203040506')),\n"
      "         ('trigger', dict(utctime=1700000000000000, timeofday=7, sourceid=1, loopid=2, ioterminalid=3,\n"
      "                          transponderid=4, transpondershortid=5, type=6, input=7, padding='01020304050607'))]\n"
      "for name, values in cases:\n"
      "    k = bm.KINDS[name]\n"
      "    item = k.make(id=5, systemsetupid=4, **values)\n"
      "    print((struct.pack('<II', 2, 9) + k.layout.pack(item)).hex())\n"
      "    print(k.entry(dict(item, id=9, systemsetupid=2)).hex())\n"));
  ASSERT_EQ(lines.size(), 6u);
  CRKBuffer b1(0), b2(0), b3(0);
  auto config = ReadEntry<CBMBeaconDownloadConfig>(Unhex(lines[0]), b1);
  auto status = ReadEntry<CBMBeaconDownloadStatus>(Unhex(lines[2]), b2);
  auto trigger = ReadEntry<CBMBeaconDownloadTrigger>(Unhex(lines[4]), b3);
  for (CRKBuffer* b : {&b1, &b2, &b3}) {
    EXPECT_FALSE(b->HasFailed());
    EXPECT_EQ(b->GetRemaining(), 0u);
  }
  EXPECT_EQ(config->GetId(), 9u);
  EXPECT_EQ(config->GetSystemSetupId(), 2u);
  EXPECT_EQ(config->GetInput(), 10);
  EXPECT_EQ(status->GetId(), 9u);
  EXPECT_EQ(status->GetSystemSetupId(), 2u);
  EXPECT_EQ(status->GetCreatedTime(), -1);
  EXPECT_EQ(status->GetRecord()->reserved, 0x11223344u);
  EXPECT_EQ(trigger->GetId(), 9u);
  EXPECT_EQ(trigger->GetTimeOfDay(), 7);  // as received, not derived
  EXPECT_EQ(BodyHex(*config), lines[1]);
  EXPECT_EQ(BodyHex(*status), lines[3]);
  EXPECT_EQ(BodyHex(*trigger), lines[5]);
  // An editable copy carries the whole record, padding included.
  CBMModifyBeaconDownloadConfig copy(*config);
  EXPECT_EQ(BodyHex(copy), lines[1]);
  copy.CopyFrom(copy);
  EXPECT_EQ(BodyHex(copy), lines[1]);
}

TEST(BeaconRecords, NewObjectsCarryTheDefaultsOfTheRecordTables) {
  std::vector<std::string> lines =
      SplitLines(bm_test::Python("for name in ('config', 'status', 'trigger', 'log'):\n"
                                 "    k = bm.KINDS[name]\n"
                                 "    print(k.layout.pack(k.make(id=9, systemsetupid=2)).hex())\n"
                                 "print(bm.SAMPLE.pack(bm.SAMPLE.defaults).hex())\n"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(RecordHex(CBMBeaconDownloadConfig(2, 9)), lines[0]);
  EXPECT_EQ(RecordHex(CBMBeaconDownloadStatus(2, 9)), lines[1]);
  EXPECT_EQ(RecordHex(CBMBeaconDownloadTrigger(2, 9)), lines[2]);
  EXPECT_EQ(RecordHex(CBMBeaconLog(2, 9)), lines[3]);
  EXPECT_EQ(RecordHex(CBMBeaconData()), lines[4]);
  CBMModifyBeaconDownloadConfig fresh;
  EXPECT_EQ(fresh.GetId(), kNoId);
  EXPECT_EQ(fresh.GetSystemSetupId(), kNoId);
  EXPECT_EQ(fresh.GetModifyHandle(), fresh.GetRecord());
}

TEST(BeaconRecords, ALogIsWrittenWithoutItsEmptySamplesAndReadBackWhole) {
  std::vector<std::string> lines = SplitLines(bm_test::Python(
      "k = bm.KINDS['log']\n"
      "log = dict(id=3, systemsetupid=2, triggerid=8, beaconid=5, resolution=10, utcbegintime=1, endtimeofday=-2)\n"
      "print(k.entry(k.make(samples=[dict(utcoffset=1, rssi=7), dict(utcoffset=2, rssi=0),\n"
      "                              dict(utcoffset=3, rssi=255, padding='0a0b0c')], **log)).hex())\n"
      "print(k.entry(k.make(samples=[dict(utcoffset=1, rssi=7), dict(utcoffset=3, rssi=255, padding='0a0b0c')],\n"
      "                     **log)).hex())\n"));
  ASSERT_EQ(lines.size(), 2u);
  CRKBuffer b(0);
  auto log = ReadEntry<CBMBeaconLog>(Unhex(lines[0]), b, 3);
  ASSERT_FALSE(b.HasFailed());
  EXPECT_EQ(b.GetRemaining(), 0u);
  EXPECT_EQ(log->GetBeaconDataCount(), 3u);
  EXPECT_EQ(log->GetTriggerId(), 8u);
  EXPECT_EQ(log->GetEndTimeOfDay(), -2);
  EXPECT_EQ(BodyHex(*log), lines[1]);
  // Reading the written form gives the two samples; reading replaces the
  // samples a log held.
  CRKBuffer again(0);
  Fill(again, Unhex(lines[1]), kBeaconManagerVersion);
  again.SetPosition(12);
  log->SerializeBinary(again, true);
  EXPECT_EQ(log->GetBeaconDataCount(), 2u);
  EXPECT_EQ(log->GetBeaconDataHead()->GetUtcOffset(), 1u);
  EXPECT_EQ(log->GetBeaconDataNext()->GetUtcOffset(), 3u);
  EXPECT_EQ(log->GetBeaconDataNext(), nullptr);

  // A body that runs short, or a sample count the bytes cannot hold, leaves
  // the log as it was.
  std::vector<uint8_t> entry = Unhex(lines[1]);
  std::vector<uint8_t> cut(entry.begin(), entry.end() - 1);
  std::vector<uint8_t> lying = entry;
  lying[12 + 64] = 0xFF;  // the count's low byte
  for (const auto& body : {cut, lying}) {
    CRKBuffer hostile(0);
    Fill(hostile, body, kBeaconManagerVersion);
    hostile.SetPosition(12);
    log->MutableRecord().beaconid = 77;
    log->SerializeBinary(hostile, true);
    EXPECT_TRUE(hostile.HasFailed());
    EXPECT_EQ(log->GetBeaconId(), 77u);
    EXPECT_EQ(log->GetBeaconDataCount(), 2u);
    hostile.Rewind();
    hostile.SetPosition(12);
    EXPECT_FALSE(CBMBeaconLog::SkipBody(hostile));
  }
  CRKBuffer whole(0);
  Fill(whole, entry, kBeaconManagerVersion);
  whole.SetPosition(12);
  EXPECT_TRUE(CBMBeaconLog::SkipBody(whole));
  EXPECT_EQ(whole.GetRemaining(), 0u);
}

// The keys of a JSON text and their values, as Python's json reads it.
std::string PythonKeys(const std::string& json) {
  return bm_test::Python("o = json.loads(sys.stdin.read())\nprint(' '.join('%s=%s' % (k, o[k]) for k in sorted(o)))\n",
                         json);
}

TEST(BeaconRecords, ParameterForms) {
  CBMBeaconDownloadConfig config(2, 9);
  config.MutableRecord().input = 4;
  EXPECT_EQ(PythonKeys(ToJson(config, ~0ull)),
            "duration=4294967295 id=9 input=4 ioterminalid=4294967295 loopid=4294967295 offset=4294967295 "
            "resolution=4294967295 systemsetupid=2 timeout=4294967295 transponderid=4294967295 "
            "transpondershortid=4294967295 type=255");
  EXPECT_EQ(PythonKeys(ToJson(config, CBMBeaconDownloadConfig::kFieldId | CBMBeaconDownloadConfig::kFieldInput |
                                          CBMBeaconDownloadConfig::kFieldSystemSetupId)),
            "id=9 input=4 systemsetupid=2");
  // An insert with the id all ones writes no id, whatever the mask.
  CBMModifyBeaconDownloadConfig insert;
  EXPECT_EQ(PythonKeys(ToJson(insert, CBMBeaconDownloadConfig::kFieldId | CBMBeaconDownloadConfig::kFieldType)),
            "type=255");
  // Reading takes what is there (not the system setup), an input beyond a
  // byte is left as it was.
  ASSERT_TRUE(FromJson(config, "{\"id\":\"3\",\"systemsetupid\":\"7\",\"duration\":\"60\",\"input\":\"300\"}"));
  EXPECT_EQ(config.GetId(), 3u);
  EXPECT_EQ(config.GetSystemSetupId(), 2u);
  EXPECT_EQ(config.GetDuration(), 60u);
  EXPECT_EQ(config.GetInput(), 4);

  CBMBeaconDownloadStatus status(2, 9);
  EXPECT_EQ(PythonKeys(ToJson(status, 0)),
            "acknowledgedtime=9223372036854775807 beaconcount=255 beaconindex=255 createdtime=9223372036854775807 "
            "id=9 loopid=4294967295 packetcount=255 packetindex=255 queuedtime=9223372036854775807 requestnr=255 "
            "senttime=9223372036854775807 status=0 systemsetupid=2 transponderid=4294967295 "
            "transpondershortid=4294967295 triggerid=4294967295");
  CBMBeaconDownloadTrigger trigger(2, 9);
  EXPECT_EQ(PythonKeys(ToJson(trigger, 0)),
            "id=9 input=255 ioterminalid=4294967295 loopid=4294967295 sourceid=4294967295 systemsetupid=2 "
            "timeofday=9223372036854775807 transponderid=4294967295 transpondershortid=4294967295 type=255 "
            "utctime=9223372036854775807");
  ASSERT_TRUE(FromJson(trigger, "{\"systemsetupid\":\"7\",\"utctime\":\"-5\",\"input\":\"3\"}"));
  EXPECT_EQ(trigger.GetSystemSetupId(), 2u);
  EXPECT_EQ(trigger.GetUtcTime(), -5);
  EXPECT_EQ(trigger.GetInput(), 3);
  CBMBeaconLog log(2, 9);
  log.AddBeaconData(new CBMBeaconData(1, 2));
  EXPECT_EQ(PythonKeys(ToJson(log, 0)),
            "beaconid=0 begintimeofday=9223372036854775807 endtimeofday=9223372036854775807 id=9 resolution=0 "
            "systemsetupid=2 transponderid=4294967295 transpondershortid=4294967295 triggerid=4294967295 "
            "utcbegintime=9223372036854775807 utcendtime=9223372036854775807");
  CBMBeaconData sample(7, 200);
  EXPECT_EQ(PythonKeys(ToJson(sample, 0)), "rssi=200 utcoffset=7");
  ASSERT_TRUE(FromJson(sample, "{\"rssi\":\"9\"}"));
  EXPECT_EQ(sample.GetRssi(), 9);
  EXPECT_EQ(sample.GetUtcOffset(), 7u);
}

}  // namespace
