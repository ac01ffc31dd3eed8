// The decoder manager's setup objects (decoders, I/O terminals, loops,
// transponders, transponder groups): defaults and list entries against the
// fake appliance's encoders, the entry's ids winning over the record's,
// texts that arrive without a terminator, bodies that run short, the loop's
// two-way id, and the JSON forms (the keys of the exports' masks read with
// Python's json, what each reader takes and leaves).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "managers/decoder/decoder_setup_fixture.h"
#include "managers/decoder/decoder_test_peer.h"

namespace {

using am_test::FromJson;
using am_test::Hex;
using am_test::ToJson;
using dm_test::EntryOf;
using dm_test::ReadEntry;
using dm_test::SetupPython;
using dm_test::SetupPythonBodies;

// One kind: its name in the fake, and the library's reader of an entry,
// which answers the object (for writing back) and its text fields.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<CRKObject>(const std::vector<uint8_t>&, CRKBuffer&)> read;
  std::function<std::vector<std::string>(CRKObject&)> texts;
};

template <typename T, typename Key = uint32_t>
std::unique_ptr<CRKObject> Read(const std::vector<uint8_t>& bytes, CRKBuffer& b) {
  return ReadEntry<T, Key>(bytes, b);
}

const Kind kKinds[] = {
    {"decoder", Read<CDMDecoder, int64_t>,
     [](CRKObject& o) { return std::vector<std::string>{static_cast<CDMDecoder&>(o).GetName()}; }},
    {"ioterminal", Read<CDMIOTerminal>,
     [](CRKObject& o) {
       auto& t = static_cast<CDMIOTerminal&>(o);
       return std::vector<std::string>{t.GetName(), t.GetDescription()};
     }},
    {"loop", Read<CDMLoop>,
     [](CRKObject& o) {
       auto& l = static_cast<CDMLoop&>(o);
       return std::vector<std::string>{l.GetName(), l.GetDescription()};
     }},
    {"transponder", Read<CDMTransponder>,
     [](CRKObject& o) { return std::vector<std::string>{static_cast<CDMTransponder&>(o).GetLabel()}; }},
    {"transpondergroup", Read<CDMTransponderGroup>,
     [](CRKObject& o) {
       auto& g = static_cast<CDMTransponderGroup&>(o);
       return std::vector<std::string>{g.GetName(), g.GetDescription()};
     }},
};

// Values the fake fills each kind with: texts at their full length,
// negative coordinates, user data with two keys.
const char kValues[] =
    "values = {\n"
    "  'decoder': dict(loopid=3, ioterminalid=4, type=7, version=0x01020304, connectionip='10.0.0.7',\n"
    "                  connectionport=3097, flags=0x2A, latitude=-123456789, longitude=987654321, squelch=65000,\n"
    "                  gatetime=100, toggle1period=250, input3holdoff=9, io5flags=0x5A, startofsecond=7,\n"
    "                  syncmethod=2, bits92=5, name='D' * 31, nibbles125=0x21, nibbles126=0x43, databaseid=77,\n"
    "                  utcbegintime=-5, utcendtime=1700000000000000, gateway='10.0.0.1', dnsserver='10.0.0.2',\n"
    "                  extra2=9, rtcoffset=-1, rtcuseroffset=12, receivertype2=3, extra64_1=-99),\n"
    "  'ioterminal': dict(order=2, flags=6, statusflags=9, xpos=10, ypos=20, latitude=-1, longitude=2,\n"
    "                     syncmethod=3, name='I' * 15, description='d' * 55, databaseid=5, utcbegintime=1,\n"
    "                     utcendtime=2, userdata={'a': 'x', 'b': 'y' * 40}),\n"
    "  'loop': dict(twowayid=63, order=1, flags=12, statusflags=3, xpos=5, ypos=6, latitude0=-7, latitude1=8,\n"
    "               longitude0=-9, longitude1=10, syncmethod=0, name='L' * 15, description='l' * 51,\n"
    "               userdata={'k1': 'v1', 'k2': 'v2'}),\n"
    "  'transponder': dict(shortid=17, groupid=2, flags=0x30000, lastactivitydate=19000, label='T' * 15,\n"
    "                      userdata={'driver': 'Ann', 'car': '12'}),\n"
    "  'transpondergroup': dict(flags=1, name='G' * 15, description='g' * 47, reserved76=0x11223344,\n"
    "                           userdata={'x': '1', 'y': '2'}),\n"
    "}\n"
    "def prefixed(k, item, setup, key):\n"
    "    pre = struct.pack('<I' + k.key_code, setup, key)\n"
    "    return pre + k.entry(item)[len(pre):]\n";

TEST(DecoderSetupObjects, DefaultsAreTheManagersOwn) {
  // A fresh object writes the entry the fake makes of an object with only
  // its ids given.
  std::vector<std::vector<uint8_t>> entries = SetupPythonBodies(
      "for kind in ('decoder', 'ioterminal', 'loop', 'transponder', 'transpondergroup'):\n"
      "    print(ds.KINDS[kind].entry(ds.make(kind, id=12345, systemsetupid=3)).hex())\n");
  ASSERT_EQ(entries.size(), 5u);
  CDMDecoder decoder(3, 12345);
  CDMIOTerminal terminal(3, 12345);
  CDMLoop loop(3, 12345);
  CDMTransponder transponder(3, 12345);
  CDMTransponderGroup group(3, 12345);
  CRKObject* fresh[] = {&decoder, &terminal, &loop, &transponder, &group};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Hex(EntryOf(*fresh[i])), Hex(entries[i])) << kKinds[i].name;
  EXPECT_STREQ(transponder.GetLabel(), "12345");
  EXPECT_EQ(CDMDecoderTestPeer::GetExtended(decoder).rtcoffset, INT64_MAX);
  for (int64_t t : {INT64_MIN, int64_t{0}, INT64_MAX}) EXPECT_TRUE(loop.IsValidAt(t));
}

TEST(DecoderSetupObjects, EntriesFromTheManagersEncoderAndBack) {
  // Each entry leads with ids (2, 9) other than its record's (4, 5): the
  // entry's win, and the object writes back what the manager wrote with
  // them.
  std::vector<std::vector<uint8_t>> lines =
      SetupPythonBodies(std::string(kValues) +
                        "for kind in ('decoder', 'ioterminal', 'loop', 'transponder', 'transpondergroup'):\n"
                        "    k = ds.KINDS[kind]\n"
                        "    print(prefixed(k, k.make(id=5, systemsetupid=4, **values[kind]), 2, 9).hex())\n"
                        "    print(k.entry(k.make(id=9, systemsetupid=2, **values[kind])).hex())\n");
  ASSERT_EQ(lines.size(), 10u);
  for (size_t i = 0; i < 5; ++i) {
    CRKBuffer b(0);
    std::unique_ptr<CRKObject> object = kKinds[i].read(lines[2 * i], b);
    EXPECT_FALSE(b.HasFailed()) << kKinds[i].name;
    EXPECT_EQ(b.GetRemaining(), 0u) << kKinds[i].name;
    EXPECT_EQ(Hex(EntryOf(*object)), Hex(lines[2 * i + 1])) << kKinds[i].name;
  }
  CRKBuffer b(0);
  std::unique_ptr<CDMTransponder> t = ReadEntry<CDMTransponder>(lines[6], b);
  char value[8];
  ASSERT_TRUE(t->GetUserData("driver", value, sizeof(value)));
  EXPECT_STREQ(value, "Ann");
  EXPECT_FALSE(t->GetUserData("driver", nullptr, sizeof(value)));
  EXPECT_FALSE(t->GetUserData("driver", value, 0));
  EXPECT_FALSE(t->GetUserData("absent", value, sizeof(value)));
  EXPECT_STREQ(value, "Ann");
}

TEST(DecoderSetupObjects, ReceivedTextsEndInsideTheirFieldsAndShortBodiesChangeNothing) {
  std::vector<std::vector<uint8_t>> lines =
      SetupPythonBodies(std::string(kValues) +
                        "for kind in ('decoder', 'ioterminal', 'loop', 'transponder', 'transpondergroup'):\n"
                        "    k = ds.KINDS[kind]\n"
                        "    v = dict(values[kind])\n"
                        "    for f in k.fields:\n"
                        "        if f.kind == 'text': v[f.name] = 'ab'\n"
                        "    print(k.entry(k.make(id=5, systemsetupid=4, **v), {'unterminated': True}).hex())\n");
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    CRKBuffer b(0);
    std::unique_ptr<CRKObject> object = kKinds[i].read(lines[i], b);
    for (const std::string& text : kKinds[i].texts(*object)) {
      // The field filled to its width with '#' is cut before its last byte.
      EXPECT_EQ(text.substr(0, 2), "ab") << kKinds[i].name;
      EXPECT_EQ(text.find_first_not_of('#', 2), std::string::npos) << kKinds[i].name;
      EXPECT_GT(text.size(), 2u) << kKinds[i].name;
    }
    // Every cut of the entry leaves a fresh object as it was.
    std::vector<uint8_t> fresh_entry;
    {
      CRKBuffer scratch(0);
      std::vector<uint8_t> none(lines[i].begin(), lines[i].begin() + (i == 0 ? 12 : 8));
      std::unique_ptr<CRKObject> blank = kKinds[i].read(none, scratch);
      fresh_entry = EntryOf(*blank);
      EXPECT_TRUE(scratch.HasFailed());
    }
    for (size_t cut = 1; cut < lines[i].size() - (i == 0 ? 12 : 8); cut += 7) {
      std::vector<uint8_t> shorter(lines[i].begin(), lines[i].end() - static_cast<ptrdiff_t>(cut));
      CRKBuffer s(0);
      std::unique_ptr<CRKObject> object2 = kKinds[i].read(shorter, s);
      EXPECT_TRUE(s.HasFailed()) << kKinds[i].name << " " << cut;
      EXPECT_EQ(Hex(EntryOf(*object2)), Hex(fresh_entry)) << kKinds[i].name << " " << cut;
    }
  }
}

TEST(DecoderSetupObjects, ALoopsTwoWayIdAbove63BecomesZeroOnTheWireOnly) {
  for (uint32_t twoway : {63u, 64u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> entry =
        dm_test::Unhex(SetupPython("print(ds.KINDS['loop'].entry(ds.make('loop', id=1, systemsetupid=1, twowayid=" +
                                   std::to_string(twoway) + ")).hex())"));
    CRKBuffer b(0);
    std::unique_ptr<CDMLoop> loop = ReadEntry<CDMLoop>(entry, b);
    EXPECT_EQ(loop->GetTwoWayId(), twoway == 63 ? 63u : 0u) << twoway;
  }
  CDMLoop loop(1, 1);
  ASSERT_TRUE(FromJson(loop, R"({"twowayid":"64"})"));
  EXPECT_EQ(loop.GetTwoWayId(), 64u);
}

// The key set of the text, as Python's json reads it: sorted, one line.
std::string Keys(const std::string& json) {
  return SetupPython("print(' '.join(sorted(json.loads(sys.stdin.read()).keys())))", json);
}

TEST(DecoderSetupObjects, TheExportMasksWriteTheirKindsKeys) {
  CDMIOTerminal terminal(1, 2);
  CDMLoop loop(1, 2);
  CDMTransponder transponder(1, 2);
  CDMTransponderGroup group(1, 2);
  CDMDecoder decoder(1, 2);
  loop.MutableUserData().SetString("hidden", "x");
  EXPECT_EQ(Keys(ToJson(terminal, CDMIOTerminal::kJsonMask)),
            "description flags id latitude longitude name order syncmethod systemsetupid xpos ypos");
  EXPECT_EQ(Keys(ToJson(loop, CDMLoop::kJsonMask)),
            "description flags id latitude0 latitude1 longitude0 longitude1 name order syncmethod systemsetupid "
            "twowayid xpos ypos");
  EXPECT_EQ(Keys(ToJson(transponder, CDMTransponder::kJsonMask)), "groupid id label shortid systemsetupid");
  EXPECT_EQ(Keys(ToJson(group, CDMTransponderGroup::kJsonMask)), "description flags id name systemsetupid");
  EXPECT_EQ(Keys(ToJson(decoder, CDMDecoder::kConnectionMask)),
            "connectionip connectionport id ioterminalid loopid systemsetupid");
  // The tail under its bit; the decoder's extended group alone.
  EXPECT_EQ(Keys(ToJson(loop, CDMLoop::kFieldTail)), "databaseid userdata utcbegintime utcendtime");
  EXPECT_EQ(Keys(ToJson(decoder, CDMDecoder::kFieldExtended)),
            "databaseid dnsserver input0holdoff input1holdoff input2holdoff input3holdoff input4holdoff "
            "input5holdoff input6holdoff input7holdoff io0flags io1flags io2flags io3flags io4flags io5flags "
            "io6flags io7flags receivertype0 receivertype1 receivertype2 receivertype3 rtcoffset rtcuseroffset "
            "toggle1period toggle2period utcbegintime utcendtime");
  // Values as the manager writes them, read back by Python.
  loop.MutableRecord().latitude0 = -5;
  loop.MutableRecord().order = 0xFFFFFFFFu;
  EXPECT_EQ(SetupPython("o = json.loads(sys.stdin.read()); print(o['latitude0'], o['order'], o['name'] == '')",
                        ToJson(loop, CDMLoop::kJsonMask)),
            "-5 4294967295 True");
}

TEST(DecoderSetupObjects, JsonReadersTakeWhatTheManagerLetsChange) {
  CDMTransponder t(1, 2);
  t.MutableRecord().flags = 7;
  const std::string text = R"j({"id":"9","systemsetupid":"9","flags":"1","shortid":"12abc","groupid":"(NULL)",)j"
                           R"j("label":"0123456789ABCDEFGHIJ","lastactivitydate":"x","databaseid":"4"})j";
  ASSERT_TRUE(FromJson(t, text));
  EXPECT_EQ(t.GetId(), 2u);
  EXPECT_EQ(t.GetSystemSetupId(), 1u);
  EXPECT_EQ(t.GetRecord()->flags, 7u);  // the manager's own
  EXPECT_EQ(t.GetShortId(), 12u);       // the leading number
  EXPECT_EQ(t.GetGroupId(), 0xFFFFFFFFu);
  EXPECT_EQ(t.GetLastActivityDate(), 0xFFFFFFFFu);
  EXPECT_STREQ(t.GetLabel(), "0123456789ABCDE");
  EXPECT_EQ(t.GetDatabaseId(), 0u);

  CDMLoop loop(1, 2);
  ASSERT_TRUE(FromJson(loop, R"({"name":"01234567890123456789","latitude1":"-77","syncmethod":"300"})"));
  EXPECT_STREQ(loop.GetName(), "012345678901234");
  EXPECT_EQ(loop.GetLatitude1(), -77);
  EXPECT_EQ(loop.GetSyncMethod(), 1);  // beyond a byte: unchanged
  // "{}" changes nothing; a bad text is refused.
  std::vector<uint8_t> before = EntryOf(loop);
  ASSERT_TRUE(FromJson(loop, "{}"));
  EXPECT_FALSE(FromJson(loop, R"({"name":)"));
  EXPECT_EQ(Hex(EntryOf(loop)), Hex(before));

  CDMTransponderGroup g(1, 2);
  ASSERT_TRUE(FromJson(g, R"({"flags":"3","description":")" + std::string(60, 'x') + R"("})"));
  EXPECT_EQ(g.GetFlags(), 3u);
  EXPECT_EQ(std::string(g.GetDescription()), std::string(47, 'x'));
}

TEST(DecoderSetupObjects, DecoderJson) {
  // The connection fields round-trip; the system setup stays.
  CDMDecoder source(4, -3);
  source.MutableRecord().loopid = 5;
  source.MutableRecord().ioterminalid = 6;
  source.MutableRecord().connectionip = 0x0700000A;
  source.MutableRecord().connectionport = 3097;
  CDMDecoder back(0, 0);
  ASSERT_TRUE(FromJson(back, ToJson(source, CDMDecoder::kConnectionMask)));
  EXPECT_EQ(back.GetId(), -3);
  EXPECT_EQ(back.GetSystemSetupId(), 0u);
  EXPECT_EQ(back.GetLoopId(), 5u);
  EXPECT_EQ(back.GetIOTerminalId(), 6u);
  EXPECT_EQ(back.GetConnectionIp(), 0x0700000Au);
  EXPECT_EQ(back.GetConnectionPort(), 3097);

  // A port beyond 16 bits is not stored as its low bits; a long name is cut
  // to 31; the extended group is never read; a text without a name empties
  // it.
  ASSERT_TRUE(FromJson(back, R"({"connectionport":"70000","name":")" + std::string(40, 'n') +
                                 R"(","gateway":"9","dnsserver":"9","gatetime":"17","toggle1period":"1"})"));
  EXPECT_EQ(back.GetConnectionPort(), 3097);
  EXPECT_EQ(std::string(back.GetName()), std::string(31, 'n'));
  EXPECT_EQ(CDMDecoderTestPeer::GetExtended(back).gateway, 9u);
  EXPECT_EQ(CDMDecoderTestPeer::GetExtended(back).dnsserver, 0u);
  EXPECT_EQ(back.GetGateTime(), 17);
  EXPECT_EQ(back.GetToggle1Period(), 500);
  ASSERT_TRUE(FromJson(back, R"({"flags":"2"})"));
  EXPECT_STREQ(back.GetName(), "");
  EXPECT_TRUE(back.IsOnline());
}

}  // namespace
