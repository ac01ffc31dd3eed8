// The track manager through the public C interface against the fake
// appliance (stream protocol, appliance manager, track manager): each
// kind's lists, subscriptions and the resubscription after a switch, rights
// at the boundary levels, commits checked field by field by the fake, user
// data, JSON read by Python's json and each kind's reader, a lost
// connection and a forced disconnect, a wrong version word.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"
#include "support/python.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The stored objects of the fake: system setup 1 (in use) and 2.
const char* kObjects = R"({
  "tracksolutiongroup": [{"id": 2, "name": "All"}, {"id": 3, "systemsetupid": 2}],
  "tracksolution": [{"id": 4, "groupid": 2, "flags": 1, "name": "Short"}, {"id": 9, "flags": 2},
                    {"id": 5, "systemsetupid": 2}],
  "sequence": [{"id": 1, "tracksolutionid": 4, "weight": 10}],
  "sequencesegment": [{"id": 1, "tracksolutionid": 4, "sequenceid": 1, "segmentid": 7, "status": 2,
                       "entryloopid": 1, "exitloopid": 2},
                      {"id": 2, "tracksolutionid": 4, "sequenceid": 1, "segmentid": 8, "entryloopid": 2,
                       "exitloopid": 3}],
  "sector": [{"id": 3, "tracksolutionid": 4, "entryloopid": 1, "exitloopid": 2, "userdata": {"colour": "red"}}],
  "segment": [{"id": 7, "loopid1": 1, "loopid2": 2, "length": 12000, "bitmaskwidth": 8, "bitmaskheight": 1,
               "bitmask": "8000"}, {"id": 8, "systemsetupid": 1}],
  "segmentdiagsettings": [{"id": 1, "segmentid": 7, "transpondergroupid": 5, "minimumduration": 1000000}]
})";

// The object-data codes of the seven kinds and the fake's names.
struct KindCode {
  uint32_t code;
  const char* name;
  uint32_t base;
};
const KindCode kKinds[] = {
    {VKR_OBJECTDATA_SECTOR, "sector", 0x130012},
    {VKR_OBJECTDATA_SEGMENT, "segment", 0x13001A},
    {VKR_OBJECTDATA_SEGMENTDIAGSETTINGS, "segmentdiagsettings", 0x13001E},
    {VKR_OBJECTDATA_SEQUENCE, "sequence", 0x13000A},
    {VKR_OBJECTDATA_SEQUENCESEGMENT, "sequencesegment", 0x13000E},
    {VKR_OBJECTDATA_TRACKSOLUTION, "tracksolution", 0x130006},
    {VKR_OBJECTDATA_TRACKSOLUTIONGROUP, "tracksolutiongroup", 0x130016},
};

// Every list callback of the handle: "<kind> <change> [ids]".
struct Seen {
  std::vector<std::string> lists;
  std::vector<uint32_t> states;
  // Runs after each list is noted, inside the callback.
  std::function<void(const std::string&)> on_list;
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& l : lists) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

const char* NameOf(const qbx_sector_t*) { return "sector"; }
const char* NameOf(const qbx_segment_t*) { return "segment"; }
const char* NameOf(const qbx_segmentdiagsettings_t*) { return "segmentdiagsettings"; }
const char* NameOf(const qbx_sequence_t*) { return "sequence"; }
const char* NameOf(const qbx_sequencesegment_t*) { return "sequencesegment"; }
const char* NameOf(const qbx_tracksolution_t*) { return "tracksolution"; }
const char* NameOf(const qbx_tracksolutiongroup_t*) { return "tracksolutiongroup"; }

template <typename Record>
void OnList(vkr_handle_t*, uint32_t kind, const Record* const* records, uint32_t count, void* context) {
  std::string line = std::string(NameOf(static_cast<const Record*>(nullptr))) + " " + std::to_string(kind) + " [";
  for (uint32_t i = 0; i < count; ++i) line += (i ? " " : "") + std::to_string(records[i]->id);
  Seen* seen = static_cast<Seen*>(context);
  seen->lists.push_back(line + "]");
  if (seen->on_list) seen->on_list(seen->lists.back());
}
void OnState(vkr_handle_t*, uint32_t state, void* context) { static_cast<Seen*>(context)->states.push_back(state); }

class Track : public ::testing::Test {
 protected:
  void Start(uint16_t level) {
    appliance_ = fake::StartFakeAppliance({"appliance_manager", "track_manager"}, level);
    ASSERT_TRUE(appliance_->ok()) << appliance_->error();
    JsonValue objects;
    ASSERT_TRUE(JsonValue::Parse(kObjects, &objects));
    ASSERT_TRUE(appliance_->Configure(JsonValue::Object().Set("tm_objects", objects)));
    sdk_ = qbx_sdk_alloc("track-test", nullptr);
    client_ = vkr_handle_alloc(sdk_, &seen_);
    vkr_notify_sector(client_, &OnList<qbx_sector_t>);
    vkr_notify_segment(client_, &OnList<qbx_segment_t>);
    vkr_notify_segmentdiagsettings(client_, &OnList<qbx_segmentdiagsettings_t>);
    vkr_notify_sequence(client_, &OnList<qbx_sequence_t>);
    vkr_notify_sequencesegment(client_, &OnList<qbx_sequencesegment_t>);
    vkr_notify_tracksolution(client_, &OnList<qbx_tracksolution_t>);
    vkr_notify_tracksolutiongroup(client_, &OnList<qbx_tracksolutiongroup_t>);
    vkr_notify_connectionstate(client_, &OnState);
    // Wishes before the connection: sent once the track manager has
    // subscribed the system setup the client follows.
    for (const KindCode& k : kKinds) ASSERT_TRUE(vkr_objectdata_subscribe(client_, k.code));
    ASSERT_TRUE(vkr_connect(client_, appliance_->host().c_str(), "race", "control", 1));
    ASSERT_TRUE(PumpUntil([&] {
      for (const KindCode& k : kKinds)
        if (!vkr_objectdata_is_available(client_, k.code)) return false;
      return true;
    }));
  }
  void TearDown() override {
    if (client_) {
      vkr_disconnect(client_);
      vkr_handle_dealloc(sdk_, client_);
    }
    if (sdk_) qbx_sdk_dealloc(sdk_);
  }
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return fake::PumpUntil(sdk_, pred, timeout);
  }
  bool Send(const std::string& json) {
    JsonValue args;
    return JsonValue::Parse(json, &args) && appliance_->Command("tm_send", args);
  }
  // The objects of the last of (at least) count frames the fake decoded for
  // a message id; waits for that many, so a frame still on its way counts.
  JsonValue Decoded(uint32_t id, size_t count = 1) {
    std::vector<fake::ReceivedFrame> frames;
    if (!appliance_->WaitFrames(count, fake::FrameFilter::Id(id), std::chrono::seconds(5), &frames)) return JsonValue();
    return frames.back().decoded;
  }

  std::unique_ptr<fake::FakeAppliance> appliance_;
  qbx_sdk_t* sdk_ = nullptr;
  vkr_handle_t* client_ = nullptr;
  Seen seen_;
};

TEST_F(Track, EachKindsListsReachItsCallbackAndAForcedDisconnectClearsThem) {
  Start(10);
  // The all-data lists of system setup 1.
  for (const char* line : {"tracksolutiongroup 0 [2]", "tracksolution 0 [4 9]", "sector 0 [3]", "segment 0 [7 8]",
                           "segmentdiagsettings 0 [1]", "sequence 0 [1]", "sequencesegment 0 [1 2]"})
    EXPECT_EQ(seen_.Count(line), 1u) << line;
  EXPECT_EQ(vkr_tracksolution_count(client_), 2u);
  EXPECT_EQ(vkr_segment_get_count(client_), 2u);
  const qbx_segment_t* segment = vkr_segment_find(client_, 7);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->length, 12000);
  EXPECT_EQ(segment->loopid1, 1u);
  // Unasked lists of every change, for every kind.
  for (const KindCode& k : kKinds) {
    std::string kind = k.name;
    for (int change = 1; change <= 3; ++change)
      ASSERT_TRUE(Send(R"({"what": "list", "kind": ")" + kind + R"(", "change": )" + std::to_string(change) +
                       R"(, "objects": [{"id": 1)" + std::to_string(change) + "}]}"));
    ASSERT_TRUE(PumpUntil([&] { return seen_.Count(kind + " 3 ") > 0; })) << kind;
    EXPECT_EQ(seen_.Count(kind + " 1 [11]"), 1u) << kind;
    // Updates and deletes of objects the library does not hold reach the
    // callback empty.
    EXPECT_EQ(seen_.Count(kind + " 2 []"), 1u) << kind;
    EXPECT_EQ(seen_.Count(kind + " 3 []"), 1u) << kind;
  }
  // A walk sees every cached object, the insert last.
  std::vector<uint32_t> walked;
  for (const qbx_sector_t* s = vkr_sector_get_head(client_); s; s = vkr_sector_get_next(client_))
    walked.push_back(s->id);
  EXPECT_EQ(walked, (std::vector<uint32_t>{3, 11}));
  EXPECT_EQ(vkr_sector_get_next(client_), nullptr);
  // A forced disconnect empties every kind that held data.
  seen_.lists.clear();
  vkr_disconnect(client_);
  ASSERT_TRUE(PumpUntil([&] { return seen_.lists.size() >= 7; }));
  for (const KindCode& k : kKinds) EXPECT_EQ(seen_.Count(std::string(k.name) + " 4 []"), 1u) << k.name;
  EXPECT_EQ(vkr_sector_count(client_), 0u);
  EXPECT_EQ(vkr_sector_get_head(client_), nullptr);
}

TEST_F(Track, SubscriptionsAndTheResubscriptionAfterASwitch) {
  Start(10);
  for (const KindCode& k : kKinds) {
    JsonValue d = Decoded(k.base);
    EXPECT_EQ(d["kind"].AsString(), k.name);
    EXPECT_EQ(d["systemsetupid"].AsUint(), 1u) << k.name;
    EXPECT_EQ(d["from"].AsInt(), INT64_MAX) << k.name;
    EXPECT_EQ(d["to"].AsInt(), INT64_MAX) << k.name;
    EXPECT_EQ(d["option"].AsUint(), kNone) << k.name;
    EXPECT_EQ(d["on"].AsUint(), 1u) << k.name;
  }
  // A withdrawn kind goes out as an unsubscribe and is left out afterwards.
  ASSERT_TRUE(vkr_objectdata_unsubscribe(client_, VKR_OBJECTDATA_SEGMENTDIAGSETTINGS));
  ASSERT_TRUE(PumpUntil([&] { return appliance_->Frames(fake::FrameFilter::Id(0x13001E)).size() == 2; }));
  EXPECT_EQ(Decoded(0x13001E)["on"].AsUint(), 0u);
  uint64_t since = appliance_->Frames().back().seq;
  seen_.lists.clear();
  ASSERT_TRUE(vkr_systemsetup_switch(client_, 2));
  ASSERT_TRUE(
      PumpUntil([&] { return seen_.Count("tracksolution 0 [5]") == 1 && seen_.Count("sequencesegment 0") == 1; }));
  // Its track-manager frames since the switch: the system setup, then the
  // requested kinds in the manager's order, and no other.
  fake::FrameFilter filter;
  filter.service = 19;
  filter.since = since;
  std::vector<uint32_t> ids;
  for (const fake::ReceivedFrame& f : appliance_->Frames(filter)) ids.push_back(f.header.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x130004, 0x130016, 0x130006, 0x130012, 0x13001A, 0x13000A, 0x13000E}));
  EXPECT_EQ(Decoded(0x13001A)["systemsetupid"].AsUint(), 2u);
  // The data of system setup 2 replaced that of 1.
  EXPECT_EQ(seen_.Count("tracksolutiongroup 0 [3]"), 1u);
  EXPECT_EQ(vkr_tracksolution_find(client_, 4), nullptr);
  EXPECT_NE(vkr_tracksolution_find(client_, 5), nullptr);
}

TEST_F(Track, RightsAtTheBoundaryLevels) {
  struct Case {
    uint16_t level;
    bool insert, remove;
  };
  for (const Case& c : {Case{89, true, false}, Case{90, false, false}, Case{49, true, true}}) {
    SCOPED_TRACE(c.level);
    TearDown();
    client_ = nullptr;
    sdk_ = nullptr;
    seen_ = Seen();
    Start(c.level);
    EXPECT_TRUE(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_SECTOR, VKR_OPERATION_READ));
    EXPECT_EQ(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_SECTOR, VKR_OPERATION_INSERT), c.insert);
    EXPECT_EQ(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_TRACKSOLUTIONGROUP, VKR_OPERATION_UPDATE), c.insert);
    EXPECT_EQ(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_SEGMENT, VKR_OPERATION_DELETE), c.remove);
    EXPECT_EQ(vkr_segment_insert(client_, kNone) != nullptr, c.insert);
    EXPECT_EQ(vkr_sequence_update(client_, 1) != nullptr, c.insert);
    EXPECT_EQ(vkr_segmentdiagsettings_delete(client_, 1), c.remove);
    const qbx_tracksolution_t* ts = vkr_tracksolution_find(client_, 4);
    ASSERT_NE(ts, nullptr);
    qbx_sector_t* sector = vkr_sector_insert(client_, ts, kNone);
    EXPECT_EQ(sector != nullptr, c.insert);
    if (sector) {
      EXPECT_EQ(sector->tracksolutionid, 4u);
    }
    EXPECT_EQ(vkr_sector_insert(client_, nullptr, kNone), nullptr);
    vkr_changes_rollback(client_);
  }
}

TEST_F(Track, CommitsGoOutFieldByFieldAndComeBackWithUserData) {
  Start(10);
  const qbx_tracksolution_t* ts = vkr_tracksolution_find(client_, 4);
  ASSERT_NE(ts, nullptr);
  qbx_sector_t* sector = vkr_sector_insert(client_, ts, kNone);
  ASSERT_NE(sector, nullptr);
  QBX::CModifySector edit(sector);
  edit.SetName("Pit lane entry point");  // 15 characters kept
  edit.SetOrder(3);
  edit.SetEntryLoopId(5);
  edit.SetExitLoopId(6);
  ASSERT_TRUE(vkr_sector_add_userdata(client_, sector, "colour", "blue"));
  ASSERT_TRUE(vkr_sector_add_userdata(client_, sector, "gone", "x"));
  ASSERT_TRUE(vkr_sector_remove_userdata(client_, sector, "gone"));
  EXPECT_FALSE(vkr_sector_remove_userdata(client_, sector, "gone"));
  qbx_sequencesegment_t* ss = vkr_sequencesegment_update(client_, 2);
  ASSERT_NE(ss, nullptr);
  QBX::CModifySequenceSegment(ss).SetStatus(200);
  qbx_segment_t* segment = vkr_segment_insert(client_, 40);
  ASSERT_NE(segment, nullptr);
  const char* json = R"({"length": -5, "bitmaskwidth": 16, "bitmaskheight": 1, "bitmaskdata": "gAE=", "name": "S"})";
  ASSERT_TRUE(vkr_segment_from_json(client_, segment, json, static_cast<uint32_t>(strlen(json))));
  ASSERT_TRUE(vkr_tracksolutiongroup_delete(client_, 2));
  seen_.lists.clear();
  vkr_changes_commit(client_);
  // The fake decodes each commit from the wire tables.
  JsonValue inserted = Decoded(0x130013);
  ASSERT_EQ(inserted["objects"].size(), 1u);
  const JsonValue& s = inserted["objects"][0];
  EXPECT_EQ(s["key"].AsUint(), kNone);
  EXPECT_EQ(s["list_systemsetupid"].AsUint(), 1u);
  EXPECT_EQ(s["tracksolutionid"].AsUint(), 4u);
  EXPECT_EQ(s["name"].AsString(), "Pit lane entry ");
  EXPECT_EQ(s["order"].AsUint(), 3u);
  EXPECT_EQ(s["entryloopid"].AsUint(), 5u);
  EXPECT_EQ(s["exitloopid"].AsUint(), 6u);
  EXPECT_EQ(s["flags"].AsUint(), 0u);
  EXPECT_EQ(s["databaseid"].AsUint(), 0u);
  EXPECT_EQ(s["utcbegintime"].AsInt(), INT64_MAX);
  EXPECT_EQ(s["userdata"]["colour"].AsString(), "blue");
  EXPECT_FALSE(s["userdata"].Has("gone"));
  JsonValue segments = Decoded(0x13001B);
  const JsonValue& g = segments["objects"][0];
  EXPECT_EQ(g["key"].AsUint(), 40u);
  EXPECT_EQ(g["length"].AsInt(), -5);
  EXPECT_EQ(g["bitmaskwidth"].AsUint(), 16u);
  EXPECT_EQ(g["bitmask"].AsString(), "8001");
  EXPECT_EQ(g["name"].AsString(), "S");
  EXPECT_EQ(g["loopid1"].AsUint(), kNone);
  JsonValue updates = Decoded(0x130010);
  const JsonValue& u = updates["objects"][0];
  EXPECT_EQ(u["key"].AsUint(), 2u);
  EXPECT_EQ(u["status"].AsUint(), 200u);
  EXPECT_EQ(u["segmentid"].AsUint(), 8u);
  EXPECT_EQ(Decoded(0x130019)["objects"][0]["key"].AsUint(), 2u);
  // The commits leave in table order.
  fake::FrameFilter filter;
  filter.ids = {0x130013, 0x13001B, 0x130010, 0x130019};
  std::vector<uint32_t> order;
  for (const fake::ReceivedFrame& f : appliance_->Frames(filter)) order.push_back(f.header.id);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x130013, 0x13001B, 0x130010, 0x130019}));
  // The manager answers with its lists; the new sector has its id and
  // its user data.
  ASSERT_TRUE(PumpUntil([&] { return seen_.Count("tracksolutiongroup 3 [2]") == 1; }));
  EXPECT_EQ(seen_.Count("sector 1 [2000]"), 1u);
  EXPECT_EQ(seen_.Count("segment 1 [40]"), 1u);
  EXPECT_EQ(seen_.Count("sequencesegment 2 [2]"), 1u);
  EXPECT_EQ(vkr_sequencesegment_find(client_, 2)->status, 200);
  char value[3];
  ASSERT_TRUE(vkr_sector_get_userdata(client_, 2000, "colour", value, sizeof(value)));
  EXPECT_STREQ(value, "bl");
  EXPECT_FALSE(vkr_sector_get_userdata(client_, 2000, "gone", value, sizeof(value)));
  ASSERT_TRUE(vkr_sector_get_userdata(client_, 3, "colour", value, sizeof(value)));
  EXPECT_STREQ(value, "re");
  // The handles of the commit are gone: a user-data edit finds no copy.
  EXPECT_FALSE(vkr_sector_add_userdata(client_, sector, "k", "v"));
}

TEST_F(Track, JsonOfEveryKindAndEachReader) {
  Start(10);
  struct Row {
    const char* kind;
    std::function<bool(char*, uint32_t)> to_json;
  };
  const std::vector<Row> rows = {
      {"sector", [&](char* b, uint32_t n) { return vkr_sector_to_json(client_, 3, b, n); }},
      {"segment", [&](char* b, uint32_t n) { return vkr_segment_to_json(client_, 7, b, n); }},
      {"segmentdiagsettings", [&](char* b, uint32_t n) { return vkr_segmentdiagsettings_to_json(client_, 1, b, n); }},
      {"sequence", [&](char* b, uint32_t n) { return vkr_sequence_to_json(client_, 1, b, n); }},
      {"sequencesegment", [&](char* b, uint32_t n) { return vkr_sequencesegment_to_json(client_, 1, b, n); }},
      {"tracksolution", [&](char* b, uint32_t n) { return vkr_tracksolution_to_json(client_, 4, b, n); }},
      {"tracksolutiongroup", [&](char* b, uint32_t n) { return vkr_tracksolutiongroup_to_json(client_, 2, b, n); }},
  };
  std::string input;
  for (const Row& r : rows) {
    char buffer[2048];
    ASSERT_TRUE(r.to_json(buffer, sizeof(buffer))) << r.kind;
    input += std::string(r.kind) + " " + buffer + "\n";
  }
  // Python's json reads each text: the keys of the kind without the
  // database group, and the values the fake stored.
  std::string out;
  ASSERT_TRUE(RunPython(R"PY(
import json, sys, base64
for line in sys.stdin.read().splitlines():
    kind, text = line.split(" ", 1)
    o = json.loads(text)
    extra = " bitmask=" + base64.b64decode(o["bitmaskdata"]).hex() if "bitmaskdata" in o else ""
    print(kind, " ".join(sorted(o)), "id=" + o["id"] + extra)
)PY",
                        input, &out));
  EXPECT_EQ(out,
            "sector description entryloopid exitloopid flags id name order systemsetupid tracksolutionid id=3\n"
            "segment bitmaskdata bitmaskheight bitmaskwidth bitmaskx bitmasky description flags id length loopid1 "
            "loopid2 name systemsetupid id=7 bitmask=8000\n"
            "segmentdiagsettings flags id maximumduration minimumduration segmentid systemsetupid transpondergroupid "
            "id=1\n"
            "sequence description id name systemsetupid tracksolutionid weight id=1\n"
            "sequencesegment entryloopid exitloopid id order segmentid sequenceid status systemsetupid "
            "tracksolutionid id=1\n"
            "tracksolution description flags groupid id length name systemsetupid id=4\n"
            "tracksolutiongroup description flags id name systemsetupid id=2\n");
  char buffer[64];
  EXPECT_FALSE(vkr_sector_to_json(client_, 99, buffer, sizeof(buffer)));
  EXPECT_FALSE(vkr_sector_to_json(client_, 3, nullptr, 10));
  // The readers: a sector takes "id" but not "systemsetupid" or "flags", a
  // segment "systemsetupid" but not "id"; text that does not parse changes
  // nothing.
  qbx_sector_t* sector = vkr_sector_update(client_, 3);
  qbx_segment_t* segment = vkr_segment_update(client_, 7);
  ASSERT_NE(sector, nullptr);
  ASSERT_NE(segment, nullptr);
  const std::string text = R"({"id": 5, "systemsetupid": 3, "flags": 7, "name": "renamed"} and more)";
  const uint32_t length = static_cast<uint32_t>(text.find(" and"));
  ASSERT_TRUE(vkr_sector_from_json(client_, sector, text.c_str(), length));
  EXPECT_EQ(sector->id, 5u);
  EXPECT_EQ(sector->systemsetupid, 1u);
  EXPECT_EQ(sector->flags, 0u);
  EXPECT_STREQ(sector->name, "renamed");
  ASSERT_TRUE(vkr_segment_from_json(client_, segment, text.c_str(), length));
  EXPECT_EQ(segment->id, 7u);
  EXPECT_EQ(segment->systemsetupid, 3u);
  EXPECT_EQ(segment->flags, 7u);
  EXPECT_FALSE(vkr_segment_from_json(client_, segment, R"({"name": "x")", 11));
  EXPECT_STREQ(segment->name, "renamed");
  EXPECT_FALSE(vkr_segment_from_json(client_, nullptr, "{}", 2));
  vkr_changes_rollback(client_);
  EXPECT_FALSE(vkr_segment_from_json(client_, segment, "{}", 2));
}

TEST_F(Track, ALostConnectionKeepsTheDataAndAWrongVersionIsDropped) {
  Start(10);
  // A list under another version word never reaches the comm.
  fake::Frame wrong(0x130017);
  wrong.version = 0x01000007u;
  wrong.body = {0, 0, 0, 0};
  ASSERT_TRUE(appliance_->Send(wrong));
  ASSERT_TRUE(Send(R"({"what": "list", "kind": "sector", "change": 1, "objects": [{"id": 21}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.Count("sector 1 [21]") == 1; }));
  EXPECT_EQ(seen_.Count("tracksolutiongroup 1"), 0u);
  // The connection drops: the data stays while the client reconnects.
  seen_.lists.clear();
  ASSERT_TRUE(appliance_->Drop());
  ASSERT_TRUE(PumpUntil([&] { return !seen_.states.empty() && seen_.states.back() == 7; }));
  EXPECT_TRUE(seen_.lists.empty());
  EXPECT_EQ(vkr_sector_count(client_), 2u);
  EXPECT_NE(vkr_segment_find(client_, 7), nullptr);
}

TEST_F(Track, RecomputedSectorsComeFirstAndACallbackMayUnsubscribeInside) {
  Start(10);
  // Sector 3 runs from loop 1 to 2 over sequence segment 1 (segment 7).
  ASSERT_TRUE(PumpUntil([&] { return seen_.Count("sector 2 [3]") > 0; }));
  seen_.lists.clear();
  ASSERT_TRUE(Send(R"({"what": "list", "kind": "segment", "change": 2, "objects": [{"id": 7, "length": 500}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.Count("segment 2") > 0; }));
  EXPECT_EQ(seen_.lists, (std::vector<std::string>{"sector 2 [3]", "segment 2 [7]"}));
  // The application unsubscribes segments inside the recomputed sectors'
  // callback: the segments are cleared at once and the update that caused
  // it is not handed on (its objects are gone).
  seen_.lists.clear();
  seen_.on_list = [&](const std::string& line) {
    if (line.rfind("sector 2", 0) == 0) {
      seen_.on_list = nullptr;
      vkr_objectdata_unsubscribe(client_, VKR_OBJECTDATA_SEGMENT);
    }
  };
  ASSERT_TRUE(Send(R"({"what": "list", "kind": "segment", "change": 2, "objects": [{"id": 7, "length": 600}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.Count("segment 4") > 0; }));
  EXPECT_EQ(seen_.lists, (std::vector<std::string>{"sector 2 [3]", "segment 4 []"}));
  EXPECT_EQ(vkr_segment_get_count(client_), 0u);
  // The subscription, then the unsubscription from inside the callback.
  EXPECT_EQ(Decoded(0x13001A, 2)["on"].AsUint(), 0u);
}

TEST_F(Track, ThePointFunctionsAndTheirCommit) {
  Start(10);
  const qbx_tracksolution_t* ts = vkr_tracksolution_find(client_, 4);
  ASSERT_NE(ts, nullptr);
  // Segment 7's bitmask of 8 x 1 points holds (0, 0) only.
  const qbx_sequencesegment_t* at = vkr_sequencesegment_get_at_point(client_, ts, 0, 0);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->id, 1u);
  EXPECT_EQ(vkr_sequencesegment_get_at_point(client_, ts, 1, 0), nullptr);
  EXPECT_EQ(vkr_sequencesegment_get_at_point(client_, nullptr, 0, 0), nullptr);
  EXPECT_EQ(vkr_sequencesegment_get_at_point(client_, vkr_tracksolution_find(client_, 9), 0, 0), nullptr);
  EXPECT_FALSE(vkr_sequencesegment_set_state_at_point(client_, ts, 5, 5, 1));
  ASSERT_TRUE(vkr_sequencesegment_set_state_at_point(client_, ts, 0, 0, 77));
  vkr_changes_commit(client_);
  JsonValue update = Decoded(0x130010);
  ASSERT_EQ(update["objects"].size(), 1u);
  EXPECT_EQ(update["objects"][0]["key"].AsUint(), 1u);
  EXPECT_EQ(update["objects"][0]["status"].AsUint(), 77u);
  EXPECT_EQ(update["objects"][0]["segmentid"].AsUint(), 7u);
  ASSERT_TRUE(PumpUntil([&] { return vkr_sequencesegment_find(client_, 1)->status == 77; }));
  // Outside the streaming states the point functions answer nothing.
  vkr_disconnect(client_);
  ASSERT_TRUE(PumpUntil([&] { return !seen_.states.empty() && seen_.states.back() == 0; }));
  EXPECT_EQ(vkr_sequencesegment_get_at_point(client_, ts, 0, 0), nullptr);
}

TEST_F(Track, TheBitmaskFunctionsAfterARollbackAndASegmentNotification) {
  Start(10);
  qbx_segment_t* copy = vkr_segment_insert(client_, kNone);
  ASSERT_NE(copy, nullptr);
  vkr_segment_bitmask_create(client_, copy, 3, 4, 12, 2);
  EXPECT_EQ(copy->bitmaskwidth, 16);
  EXPECT_EQ(copy->bitmaskheight, 2);
  EXPECT_TRUE(vkr_segment_bitmask_set_bit(client_, copy, 9, 1));
  EXPECT_FALSE(vkr_segment_bitmask_set_bit(client_, copy, 16, 0));
  EXPECT_FALSE(vkr_segment_bitmask_set_bit(client_, nullptr, 0, 0));
  EXPECT_TRUE(vkr_segment_bitmask_bit_is_set(client_, 7, 0, 0));
  EXPECT_FALSE(vkr_segment_bitmask_bit_is_set(client_, 7, 1, 0));
  EXPECT_FALSE(vkr_segment_bitmask_bit_is_set(client_, 99, 0, 0));
  // After a rollback the copy is gone: its handle finds nothing.
  vkr_changes_rollback(client_);
  EXPECT_FALSE(vkr_segment_bitmask_set_bit(client_, copy, 9, 1));
  // After a segment notification the segment is looked up again.
  seen_.lists.clear();
  ASSERT_TRUE(Send(R"({"what": "list", "kind": "segment", "change": 2,
                       "objects": [{"id": 7, "bitmaskwidth": 8, "bitmaskheight": 1, "bitmask": "4000"}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.Count("segment 2 [7]") == 1; }));
  EXPECT_FALSE(vkr_segment_bitmask_bit_is_set(client_, 7, 0, 0));
  EXPECT_TRUE(vkr_segment_bitmask_bit_is_set(client_, 7, 1, 0));
  // A new copy's bitmask goes out with its commit.
  copy = vkr_segment_insert(client_, 41);
  ASSERT_NE(copy, nullptr);
  vkr_segment_bitmask_create(client_, copy, 0, 0, 8, 1);
  EXPECT_TRUE(vkr_segment_bitmask_set_bit(client_, copy, 7, 0));
  vkr_changes_commit(client_);
  JsonValue inserted = Decoded(0x13001B);
  EXPECT_EQ(inserted["objects"][0]["bitmask"].AsString(), "0100");
}

}  // namespace
