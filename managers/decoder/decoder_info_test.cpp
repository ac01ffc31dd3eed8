// Decoder information through the event data's dispatch: each kind from
// the fake appliance's encoders, kept per decoder and updated in place,
// FPGA lists handed on, clears and decoders that go away; the live and
// one-shot requests; and messages whose counts and lengths the body cannot
// hold, dropped whole before anything of them is applied.
#include "managers/decoder/decoder_info_container.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "managers/decoder/decoder_event_data_test_peer.h"
#include "managers/decoder/decoder_events_fixture.h"
#include "managers/decoder/decoder_info_test_peer.h"
#include "support/trace_capture.h"

namespace {

using dm_test::EventsPythonBodies;
using dm_test::LiveEvents;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// The tests compare whole trace lines, so the wording and the newline count. The id prints as
// eight uppercase hex digits: 0x30057 becomes 0x00030057.
const char kDropped[] = "[SDK] Message 0x%08X is shorter than its fields; dropped.\n";

std::string DroppedLine(uint32_t id) {
  char line[96];
  snprintf(line, sizeof(line), kDropped, id);
  return line;
}

// One event data lives through the whole test, so the order of the steps matters: what each
// delivery stores is what the removal and the reset at the end report.
TEST(DecoderInfo, EachKindKeptPerDecoder) {
  // Each print gives one body, later picked by index: 0 and 1 firmware, 2 and 3 GPS, 4 NTP, 5
  // system, 6 version, 7 resend, 8 log, 9 FPGA. A print added in the middle shifts every index
  // after it.
  std::vector<std::vector<uint8_t>> bodies = EventsPythonBodies(
      "print(de.info_body('firmware_update', [dict(decoder_id=7, word1=1, word2=2)]).hex())\n"
      "print(de.info_body('firmware_update', [dict(decoder_id=7, word1=3, word2=4)]).hex())\n"
      "print(de.info_body('gps', [dict(decoder_id=7), dict(decoder_id=9)]).hex())\n"
      "print(de.info_body('gps', [dict(decoder_id=7, rest='aa'), dict(decoder_id=8, block_id=5),\n"
      "                           dict(decoder_id=9)]).hex())\n"
      "print(de.info_body('ntp', [dict(decoder_id=-3, rest='0102')]).hex())\n"
      "print(de.info_body('system', [dict(decoder_id=7, values=[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,\n"
      "                                                         0xFFFFFFFF])]).hex())\n"
      "print(de.info_body('version', [dict(decoder_id=7, values=[1, 2, 3, 4, 5, 6, 7, 8], text1='fw 1.2',\n"
      "                                    text2='')]).hex())\n"
      "print(de.info_body('resend_data', [dict(decoder_id=7, word1=10, word2=20)]).hex())\n"
      "print(de.info_body('log', [dict(decoder_id=7, value1=-1, value2=2,\n"
      "                                items=[dict(id=1, module=2, utctime=3, label='a', message='bc', level=4,\n"
      "                                            user=5), dict(id=6)])]).hex())\n"
      "print(de.info_body('fpga', [dict(decoder_id=7, byte=1, values=[1, 2]), dict(decoder_id=8)]).hex())\n");
  // Stops here if the snippet printed fewer bodies, since the code below indexes them unchecked.
  ASSERT_EQ(bodies.size(), 10u);
  LiveEvents f;
  f.Deliver(kDmFirmwareUpdateInfo, bodies[0]);
  CDecoderFirmwareUpdateInfo* firmware = f.events->FindDecoderFirmwareUpdateInfo(7);
  ASSERT_NE(firmware, nullptr);
  EXPECT_EQ(firmware->GetValue(0), 1u);
  f.Deliver(kDmFirmwareUpdateInfo, bodies[1]);
  // The same pointer must come back, because callers may hold it across messages; the next check
  // reads the new word2 through the old pointer.
  EXPECT_EQ(f.events->FindDecoderFirmwareUpdateInfo(7), firmware);  // updated in place
  EXPECT_EQ(firmware->GetValue(1), 4u);
  f.Deliver(kDmGPSInfo, bodies[2]);
  f.Deliver(kDmGPSInfo, bodies[3]);
  // Each line is kind, change and decoder id, with 1 for a decoder new to that kind and 2 for one
  // already kept. The second GPS message carries 7, 8 and 9, and as 8 is new it gives 2, 1, 2 in
  // the order of the entries.
  EXPECT_EQ(f.observer.Take(f.observer.infos),
            (Lines{"firmware 1 7", "firmware 2 7", "gps 1 7", "gps 1 9", "gps 2 7", "gps 1 8", "gps 2 9"}));
  // A block's own copy of the id is not taken.
  CDecoderGPSInfo* gps = f.events->FindDecoderGPSInfo(8);
  ASSERT_NE(gps, nullptr);
  // The size is asserted first because the reads below go into the raw block.
  ASSERT_EQ(CDecoderFieldInfoTestPeer::GetBlockSize(*gps), 96u);
  int64_t block_id = 0;
  // The block starts with the decoder id as 8 bytes. The entry was encoded with block_id 5, yet 8
  // is read back, so the id of the entry is the one written there.
  memcpy(&block_id, CDecoderFieldInfoTestPeer::GetBlock(*gps), 8);
  EXPECT_EQ(block_id, 8);
  EXPECT_EQ(gps->GetDecoderId(), 8);
  // Offset 8 is the first byte after the id, where the encoder's rest bytes begin.
  EXPECT_EQ(CDecoderFieldInfoTestPeer::GetBlock(*f.events->FindDecoderGPSInfo(7))[8], 0xAA);

  // A version that was never read has 48 in its last byte.
  EXPECT_EQ(CDecoderVersionInfo(1).GetValue(9), 48u);
  const uint32_t more[] = {kDmNTPInfo, kDmSystemInfo, kDmVersionInfo, kDmResendDataInfo, kDmLogInfo, kDmFPGAInfos};
  // Pairs more[i] with bodies[4 + i], so this table must keep the order of the prints above.
  for (size_t i = 0; i < 6; ++i) f.Deliver(more[i], bodies[4 + i]);
  // The FPGA message gives a single report naming both its decoders, where the other kinds report
  // one decoder per line. The id -3 shows that decoder ids are signed.
  EXPECT_EQ(f.observer.Take(f.observer.infos),
            (Lines{"ntp 1 -3", "system 1 7", "version 1 7", "resend 1 7", "log 1 7", "fpga 1 7 8"}));
  EXPECT_EQ(CDecoderFieldInfoTestPeer::GetBlock(*f.events->FindDecoderNTPInfo(-3))[9], 2);
  CDecoderSystemInfo* system = f.events->FindDecoderSystemInfo(7);
  EXPECT_EQ(CDecoderFieldInfoTestPeer::GetBlockSize(*system), 24u);
  EXPECT_EQ(system->GetValue(3), 3u);
  // The fourteenth and last value sits at index 14; all ones shows that it comes back as unsigned
  // 32 bits.
  EXPECT_EQ(system->GetValue(14), 0xFFFFFFFFu);
  CDecoderVersionInfo* version = f.events->FindDecoderVersionInfo(7);
  EXPECT_EQ(version->GetText(2), "fw 1.2");
  // Values and texts share one numbering: eight values and two texts take indexes 0 to 9, with
  // text1 at 2 and the eighth value at 9.
  EXPECT_EQ(version->GetValue(9), 8u);
  EXPECT_EQ(f.events->FindDecoderResendDataInfo(7)->GetValue(1), 20u);
  CDecoderLogInfo* log = f.events->FindDecoderLogInfo(7);
  EXPECT_EQ(CDecoderLogInfoTestPeer::GetValue1(*log), -1);
  ASSERT_EQ(log->GetItems().size(), 2u);
  EXPECT_EQ(log->GetItems()[0].Message(), "bc");
  EXPECT_EQ(log->GetItems()[0].GetUserField(), 5u);
  EXPECT_EQ(log->GetItems()[1].GetId(), 6u);
  // FPGA information is handed on, not kept.
  EXPECT_EQ(f.observer.fpga_values, (std::vector<std::vector<uint16_t>>{{1, 2}, {}}));
  // Written back as the manager sends it.
  CRKBuffer out(0);
  WriteObject(out, *version);
  // WriteObject writes one entry without the list's leading 4-byte count, so the count is skipped
  // in the expected body.
  EXPECT_EQ(am_test::BodyHex(out), am_test::Hex(bodies[6].data() + 4, bodies[6].size() - 4));
  CRKBuffer log_out(0);
  WriteObject(log_out, *log);
  // A log body has no leading count, as it holds one decoder's log, and is compared from its first
  // byte.
  EXPECT_EQ(am_test::BodyHex(log_out), am_test::Hex(bodies[8].data(), bodies[8].size()));

  // A clear reports GPS, NTP and system information only; a decoder that
  // goes away each kind kept of it.
  f.events->RemoveDecoder(7);
  // Change 3 is a removal. NTP is missing because it was kept for decoder -3 alone, and FPGA
  // because it is not stored.
  EXPECT_EQ(f.observer.Take(f.observer.infos),
            (Lines{"firmware 3 7", "gps 3 7", "log 3 7", "resend 3 7", "system 3 7", "version 3 7"}));
  EXPECT_EQ(f.events->FindDecoderVersionInfo(7), nullptr);
  // Stores a firmware object again, so that the reset has a kind to drop without reporting it.
  f.Deliver(kDmFirmwareUpdateInfo, bodies[0]);
  f.observer.Clear();
  f.events->Reset(false);
  // A clear is change 4 and names no decoder. System information is absent since its one object
  // went with decoder 7.
  EXPECT_EQ(f.observer.Take(f.observer.infos), (Lines{"gps 4 -", "ntp 4 -"}));
  EXPECT_EQ(CDecoderInfoContainerTestPeer::GetStoredCount(CDMEventDataTestPeer::GetDecoderInfoContainer(*f.events)),
            0u);
}

TEST(DecoderInfo, BodiesTheirCountsCannotFit) {
  TraceCapture trace;
  LiveEvents f;
  // In the first body the entry of decoder 1 is complete and just the last byte of decoder 2 is
  // missing, so a reader that applied entries as it went would leave decoder 1 behind.
  std::vector<std::vector<uint8_t>> bodies = EventsPythonBodies(
      "good = de.info_body('gps', [dict(decoder_id=1), dict(decoder_id=2)])\n"
      "print(good[:-1].hex())\n"                                   // the second entry runs short
      "print((struct.pack('<I', 0xFFFFFFFF) + good[4:]).hex())\n"  // a count beyond the body
      "v = de.info_body('version', [dict(decoder_id=3, text1='abc')])\n"
      "print((v[:17] + struct.pack('<I', 0x7FFFFFFF) + v[21:]).hex())\n"  // a text length beyond it
      "log = bytearray(de.info_body('log', [dict(decoder_id=4, items=[dict(id=1)])]))\n"
      "log[24:28] = struct.pack('<I', 0x10000000)\n"  // log items beyond it
      "print(bytes(log).hex())\n"
      "fpga = bytearray(de.info_body('fpga', [dict(decoder_id=5, values=[1])]))\n"
      "fpga[21:25] = struct.pack('<I', 0x7FFFFFFF)\n"  // values beyond it
      "print(bytes(fpga).hex())\n"
      "print(de.info_body('firmware_update', [dict(decoder_id=6)])[:-1].hex())\n");
  ASSERT_EQ(bodies.size(), 6u);
  const uint32_t ids[] = {kDmGPSInfo, kDmGPSInfo, kDmVersionInfo, kDmLogInfo, kDmFPGAInfos, kDmFirmwareUpdateInfo};
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Cleared for each body, so that the check below proves exactly one line per message.
    trace.Clear();
    f.Deliver(ids[i], bodies[i]);
    EXPECT_EQ(trace.Lines(), (Lines{DroppedLine(ids[i])})) << i;
  }
  // Nothing of any of them was applied.
  EXPECT_TRUE(f.observer.infos.empty());
  // The store is checked beside the observer because a change could be made without a report; for
  // FPGA lists, which are not stored, the observer check is the one that counts.
  EXPECT_EQ(CDecoderInfoContainerTestPeer::GetStoredCount(CDMEventDataTestPeer::GetDecoderInfoContainer(*f.events)),
            0u);
}

TEST(DecoderInfo, Requests) {
  LiveEvents f;
  struct Case {
    uint32_t type;
    uint32_t id;
  } cases[] = {{CDMEventData::kDataFirmwareUpdateInfo, kDmFirmwareUpdateInfo},
               {CDMEventData::kDataGPSInfo, kDmGPSInfo},
               {CDMEventData::kDataNTPInfo, kDmNTPInfo},
               {CDMEventData::kDataResendDataInfo, kDmResendDataInfo},
               {CDMEventData::kDataSystemInfo, kDmSystemInfo},
               {CDMEventData::kDataVersionInfo, kDmVersionInfo}};
  for (const Case& c : cases) {
    f.fixture.sender.Clear();
    // True means the request was accepted, not that something was sent; the id check below finds
    // one message after three calls.
    EXPECT_TRUE(f.events->Request(false, c.type, 0));  // not subscribed: nothing
    EXPECT_TRUE(f.events->Request(true, c.type, 5));
    EXPECT_TRUE(f.events->Request(true, c.type, 5));  // once
    ASSERT_EQ(f.fixture.sender.Ids(), (Ids{c.id}));
    EXPECT_EQ(f.fixture.sender.messages[0]->GetRequestId(), 5u);
    EXPECT_EQ(f.fixture.sender.messages[0]->GetContainerId(), f.events->GetEventDataId());
    // The last byte is the subscribe flag, 01 here and 0 in the withdrawal. The withdrawal is
    // message 1, as neither the first nor the repeated request sent anything.
    EXPECT_EQ(f.fixture.sender.BodyHex(0),
              std::string("01000000") + dm_test::kOpenHex + dm_test::kOpenHex + "00000000" + "01");
    // Withdrawn: the kept information stays.
    EXPECT_TRUE(f.events->Request(false, c.type, 0));
    EXPECT_EQ(f.fixture.sender.LastByte(1), 0);
  }
  // Without a system setup the wish is kept and sent with the next one.
  CDMEventData* other = f.fixture.comm.AllocEventData(1);
  f.fixture.sender.Clear();
  // Accepted although no time range is set: the wish is recorded, and SetTimeRange below sends it,
  // even with both ends open.
  EXPECT_TRUE(other->Request(true, CDMEventData::kDataGPSInfo, 0));  // no window yet
  EXPECT_TRUE(f.fixture.sender.messages.empty());
  EXPECT_TRUE(CDMEventDataTestPeer::GetDecoderInfoContainer(*other).IsRequested(CDecoderInfoContainer::kRequestGPS));
  other->SetTimeRange(kOpenTime, kOpenTime);
  EXPECT_EQ(f.fixture.sender.Ids(), (Ids{kDmGPSInfo}));

  // The one-shot requests.
  f.fixture.sender.Clear();
  // Eight different bytes show the byte order: the id goes out lowest byte first, followed by the
  // second argument as a single byte.
  f.events->RequestDecoderFPGAInfo(0x0102030405060708u, 9);
  f.events->RequestDecoderLogInfo(3);
  CDMDecoderStatus status(1, 2);
  CObjectVector<CRKObject> objects;
  // The list gets the address of a local; status is declared before it and so outlives it.
  objects.Add(&status);
  f.events->SendDecoderObjectList(4, objects);
  ASSERT_EQ(f.fixture.sender.Ids(), (Ids{kDmFPGAInfos, kDmLogInfo, kDmObjectList}));
  EXPECT_EQ(f.fixture.sender.BodyHex(0),
            "01000000"
            "0807060504030201"
            "09");
  EXPECT_EQ(f.fixture.sender.BodyHex(1),
            "01000000"
            "0300000000000000");
  EXPECT_EQ(f.fixture.sender.messages[1]->GetContainerId(), f.events->GetEventDataId());
  // The object list goes out with container id 0, while the log request before it carries the
  // event data's id.
  EXPECT_EQ(f.fixture.sender.messages[2]->GetContainerId(), 0u);
  EXPECT_EQ(f.fixture.sender.Body(2).size(), 16u + CDMDecoderStatus::kBinarySize);
  CDecoderInfoContainer unsent(&f.observer);
  unsent.RequestLogInfo(1, 2, 3);  // no sender: nothing, no crash
  // Unlike the event data's Request, which answers true while a wish waits, the container itself
  // answers false when it has no sender.
  EXPECT_FALSE(unsent.RequestGPSInfo(true, 1, kOpenTime, kOpenTime, 0, 0));
}

}  // namespace
