// The object-kind exports of the decoder manager (decoders, I/O terminals,
// loops, transponders, transponder groups) through the public C interface
// against the fake appliance: walks, finds and counts against the fake's
// objects, also while reconnecting and after a cleared list; edits that
// need a streaming connection and are refused in the order system setup,
// level, data, id with their lines; commits as the fake decodes them and
// its answers reaching the callbacks; user data; and the JSON texts, read
// with Python's json and read back into copies that reach the fake
// unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "integration/decoder_session.h"
#include "support/locale_child.h"
#include "support/python.h"
#include "support/source_dir.h"
#include "support/stderr_capture.h"

namespace {

using dm_session::Lines;
using DecoderObjects = dm_session::DecoderSession;

// The ids a walk visits, then whether it stays at NULL.
template <typename R, typename Id>
std::vector<Id> Walk(vkr_handle_t* h, const R* (*head)(vkr_handle_t*), const R* (*next)(vkr_handle_t*), Id R::*id) {
  std::vector<Id> ids;
  for (const R* r = head(h); r; r = next(h)) ids.push_back(r->*id);
  if (next(h) != nullptr) ids.push_back(static_cast<Id>(-1));  // marks a walk that did not stay at its end
  return ids;
}

using U32s = std::vector<uint32_t>;

// The refusal lines of a capture: its "[SDK] " lines without the reports of
// lists received.
Lines Refusals(const StderrCapture& trace) {
  Lines out;
  for (const std::string& line : trace.SdkLines())
    if (line.compare(0, 15, "[SDK] All data ") != 0) out.push_back(line);
  return out;
}

TEST_F(DecoderObjects, WalksFindsAndCountsAgreeWithTheFake) {
  Start(10);
  EXPECT_EQ(vkr_loop_get_head(client_), nullptr);
  EXPECT_EQ(vkr_loop_get_next(client_), nullptr);  // no walk started
  SubscribeAll();
  EXPECT_EQ(Walk(client_, vkr_decoder_get_head, vkr_decoder_get_next, &qbx_decoder_t::id),
            (std::vector<int64_t>{5, 6, 9}));
  EXPECT_EQ(Walk(client_, vkr_ioterminal_get_head, vkr_ioterminal_get_next, &qbx_ioterminal_t::id), (U32s{20}));
  EXPECT_EQ(Walk(client_, vkr_loop_get_head, vkr_loop_get_next, &qbx_loop_t::id), (U32s{10, 11}));
  EXPECT_EQ(Walk(client_, vkr_transponder_get_head, vkr_transponder_get_next, &qbx_transponder_t::id),
            (U32s{1001, 1002}));
  EXPECT_EQ(Walk(client_, vkr_transpondergroup_get_head, vkr_transpondergroup_get_next, &qbx_transpondergroup_t::id),
            (U32s{3}));
  EXPECT_EQ(vkr_decoder_get_count(client_), 3u);
  EXPECT_EQ(vkr_ioterminal_get_count(client_), 1u);
  EXPECT_EQ(vkr_loop_get_count(client_), 2u);
  EXPECT_EQ(vkr_transponder_get_count(client_), 2u);
  EXPECT_EQ(vkr_transpondergroup_get_count(client_), 1u);
  // A second walk starts again at the head.
  ASSERT_NE(vkr_loop_get_head(client_), nullptr);
  EXPECT_EQ(vkr_loop_get_head(client_)->id, 10u);
  ASSERT_NE(vkr_decoder_find(client_, 6), nullptr);
  EXPECT_STREQ(vkr_decoder_find(client_, 6)->name, "Pit");
  EXPECT_EQ(vkr_decoder_find(client_, 8), nullptr);  // another system setup's
  EXPECT_STREQ(vkr_transponder_find(client_, 1002)->label, "Car 2");
  EXPECT_EQ(vkr_loop_find(client_, 12), nullptr);
  EXPECT_EQ(vkr_transpondergroup_find(client_, 3)->id, 3u);
  EXPECT_EQ(vkr_ioterminal_find(client_, 20)->systemsetupid, 1u);
  EXPECT_EQ(vkr_loop_get_count(nullptr), 0u);
  EXPECT_EQ(vkr_decoder_get_head(nullptr), nullptr);

  // Reads work on what is cached while the connection comes back.
  seen_.lists.clear();
  ASSERT_TRUE(appliance_->Drop());
  ASSERT_TRUE(PumpUntil([&] { return vkr_get_connectionstate(client_) == VKR_CONNECTIONSTATE_AUTO_RECONNECT; }));
  EXPECT_EQ(vkr_loop_get_count(client_), 2u);
  EXPECT_EQ(Walk(client_, vkr_loop_get_head, vkr_loop_get_next, &qbx_loop_t::id), (U32s{10, 11}));
  EXPECT_NE(vkr_decoder_find(client_, 5), nullptr);
  EXPECT_EQ(vkr_loop_insert(client_, 0xFFFFFFFFu), nullptr);  // edits wait for the stream
  // After the reconnect the manager's announcement clears the lists, and
  // they come again.
  ASSERT_TRUE(PumpUntil([&] {
    Lines& l = seen_.lists["transpondergroup"];
    return vkr_is_authenticated(client_) && !l.empty() && l.back().compare(0, 2, "0 ") == 0;
  }));
  EXPECT_EQ(seen_.lists["transpondergroup"], (Lines{"4 0:", "0 1: 3/Karts"}));
  // Transponders are asked for after the groups: wait for their list too.
  ASSERT_TRUE(PumpUntil([&] { return vkr_objectdata_is_available(client_, VKR_OBJECTDATA_TRANSPONDER); }));
  EXPECT_EQ(vkr_transponder_get_count(client_), 2u);

  // A cleared list: walks give NULL and counts 0.
  ASSERT_TRUE(Command("dm_send", R"({"what":"disconnected"})"));
  ASSERT_TRUE(PumpUntil([&] { return vkr_decoder_get_count(client_) == 0; }));
  for (uint32_t n : {vkr_ioterminal_get_count(client_), vkr_loop_get_count(client_), vkr_transponder_get_count(client_),
                     vkr_transpondergroup_get_count(client_)})
    EXPECT_EQ(n, 0u);
  EXPECT_EQ(vkr_loop_get_head(client_), nullptr);
  EXPECT_EQ(vkr_decoder_get_head(client_), nullptr);
  EXPECT_EQ(vkr_transponder_find(client_, 1001), nullptr);
}

TEST_F(DecoderObjects, EditsAreRefusedInTheOrderSystemSetupLevelDataId) {
  // No system setup followed: refused before the level.
  Start(60, false);
  StderrCapture trace;
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  EXPECT_EQ(vkr_loop_insert(client_, 0xFFFFFFFFu), nullptr);
  EXPECT_FALSE(vkr_transponder_delete(client_, 1001));
  EXPECT_EQ(Refusals(trace), (Lines(2, "[SDK] Not subscribed to a system-setup.\n")));
  // Following it now: the level (delete below 50), then the data, then the
  // ids.
  ASSERT_TRUE(PumpUntil([&] { return vkr_systemsetup_switch(client_, 1); }));
  ASSERT_TRUE(PumpUntil([&] { return seen_.switched > 0; }));
  trace.Clear();
  EXPECT_FALSE(vkr_loop_delete(client_, 10));
  EXPECT_EQ(vkr_loop_insert(client_, 7), nullptr);
  EXPECT_EQ(vkr_ioterminal_update(client_, 20), nullptr);
  qbx_loop_t* fresh = vkr_loop_insert(client_, 0xFFFFFFFFu);  // no data needed
  EXPECT_NE(fresh, nullptr);
  SubscribeAll();
  EXPECT_EQ(vkr_transponder_insert(client_, 1001), nullptr);
  EXPECT_EQ(vkr_transpondergroup_update(client_, 4), nullptr);
  EXPECT_NE(vkr_transponder_insert(client_, 1003), nullptr);
  EXPECT_EQ(vkr_transponder_insert(client_, 1003), nullptr);  // pending already
  EXPECT_NE(vkr_ioterminal_update(client_, 20), nullptr);
  qbx_sdk_redirect_to_stderr(sdk_, 0);
  EXPECT_EQ(
      Refusals(trace),
      (Lines{"[SDK] The user is not allowed to delete a loop.\n", "[SDK] The loop data is not requested.\n",
             "[SDK] The I/O terminal data is not requested.\n", "[SDK] The transponder ID '1001' is already in use.\n",
             "[SDK] The transponder-group ID '4' is not found.\n",
             "[SDK] The transponder ID '1003' is already in use.\n"}));
  EXPECT_TRUE(vkr_loop_add_userdata(client_, fresh, "key", "value"));
  // Outside VKR_CONNECTIONSTATE_STREAMING and
  // VKR_CONNECTIONSTATE_STOPPED_STREAMING the edits are refused without a
  // line (the connection's end also ends the system setup, which the
  // user-data edits need).
  vkr_disconnect(client_);
  ASSERT_TRUE(PumpUntil([&] { return !vkr_is_authenticated(client_); }));
  trace.Clear();
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  EXPECT_EQ(vkr_transponder_update(client_, 1002), nullptr);
  EXPECT_EQ(vkr_loop_insert(client_, 0xFFFFFFFFu), nullptr);
  EXPECT_FALSE(vkr_transponder_delete(client_, 1002));
  EXPECT_FALSE(vkr_loop_add_userdata(client_, fresh, "key", "value"));
  qbx_sdk_redirect_to_stderr(sdk_, 0);
  EXPECT_EQ(Refusals(trace), (Lines{"[SDK] Not subscribed to a system-setup.\n"}));
}

// The fields of the entries of the last commit frame of the id, as the
// fake's decoder reads them, reduced to the keys named (a Python tuple).
std::string Decoded(fake::FakeAppliance& appliance, uint32_t id, const std::string& keys) {
  std::vector<fake::ReceivedFrame> frames = appliance.Frames(fake::FrameFilter::Id(id));
  if (frames.empty()) return "none";
  std::string script = "import sys, json\nsys.path.insert(0, '" + TestSourceDir() +
                       "/tests/fake_appliance')\nimport decoder_setup as ds\nkeys = " + keys + "\n";
  script += "k = next(k for k in ds.KINDS.values() if k.base <= " + std::to_string(id) + " <= k.base + 3)\n";
  script += "o = k.parse_list(bytes.fromhex(sys.stdin.read()))\n";
  script += "print(json.dumps([{n: v for n, v in e.items() if n in keys} for e in o], sort_keys=True))\n";
  std::string out;
  if (!RunPython(script, fake::ToHex(frames.back().body), &out)) return "python failed";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(DecoderObjects, ACommitReachesTheFakeAndItsAnswerTheCallbacks) {
  Start(10);
  ASSERT_TRUE(Configure(R"({"dm_apply_commits": true, "dm_next_id": 500})"));
  SubscribeAll();
  seen_.lists.clear();
  qbx_loop_t* loop = vkr_loop_insert(client_, 0xFFFFFFFFu);
  ASSERT_NE(loop, nullptr);
  strcpy(loop->name, "Pit out");
  loop->twowayid = 9;
  EXPECT_TRUE(vkr_loop_add_userdata(client_, loop, "colour", "red"));
  EXPECT_TRUE(vkr_loop_add_userdata(client_, loop, "spare", "x"));
  EXPECT_TRUE(vkr_loop_remove_userdata(client_, loop, "spare"));
  EXPECT_FALSE(vkr_loop_remove_userdata(client_, loop, "spare"));
  EXPECT_FALSE(vkr_loop_add_userdata(client_, loop, nullptr, "x"));
  EXPECT_FALSE(vkr_loop_add_userdata(client_, nullptr, "k", "x"));
  qbx_transponder_t* t = vkr_transponder_update(client_, 1002);
  ASSERT_NE(t, nullptr);
  strcpy(t->label, "Car 2b");
  EXPECT_TRUE(vkr_transponder_add_userdata(client_, t, "driver", "Zoe"));
  EXPECT_TRUE(vkr_transpondergroup_delete(client_, 3));
  vkr_changes_commit(client_);
  ASSERT_TRUE(PumpUntil([&] {
    return seen_.Calls("loop") == 1 && seen_.Calls("transponder") == 1 && seen_.Calls("transpondergroup") == 1;
  }));
  EXPECT_EQ(Decoded(*appliance_, 0x30027, "('id', 'name', 'twowayid', 'userdata', 'list_systemsetupid')"),
            R"([{"id": 4294967295, "list_systemsetupid": 1, "name": "Pit out", "twowayid": 9, )"
            R"("userdata": {"colour": "red"}}])");
  EXPECT_EQ(Decoded(*appliance_, 0x30044, "('id', 'label', 'userdata')"),
            R"([{"id": 1002, "label": "Car 2b", "userdata": {"driver": "Zoe"}}])");
  EXPECT_EQ(Decoded(*appliance_, 0x30041, "('id',)"), R"([{"id": 3}])");
  // The manager's answers: the new loop under its new id, with its user
  // data; the changed transponder in place; the group gone.
  EXPECT_EQ(seen_.lists["loop"], (Lines{"1 1: 500/Pit out/0"}));
  EXPECT_EQ(seen_.lists["transponder"], (Lines{"2 1: 1002/Car 2b"}));
  EXPECT_EQ(seen_.lists["transpondergroup"], (Lines{"3 1: 3/Karts"}));
  char value[8] = "#######";
  EXPECT_TRUE(vkr_loop_get_userdata(client_, 500, "colour", value, sizeof(value)));
  EXPECT_STREQ(value, "red");
  EXPECT_TRUE(vkr_loop_get_userdata(client_, 500, "colour", value, 3));
  EXPECT_STREQ(value, "re");  // cut and terminated
  strcpy(value, "#");
  EXPECT_FALSE(vkr_loop_get_userdata(client_, 500, "colour", value, 0));
  EXPECT_FALSE(vkr_loop_get_userdata(client_, 500, "colour", nullptr, 8));
  EXPECT_FALSE(vkr_loop_get_userdata(client_, 500, "absent", value, sizeof(value)));
  EXPECT_FALSE(vkr_loop_get_userdata(client_, 501, "colour", value, sizeof(value)));
  EXPECT_STREQ(value, "#");
  EXPECT_TRUE(vkr_transponder_get_userdata(client_, 1002, "driver", value, sizeof(value)));
  EXPECT_STREQ(value, "Zoe");
  EXPECT_EQ(vkr_transpondergroup_get_count(client_), 0u);
  // A rolled-back change sends nothing.
  uint64_t frames = LastSeq();
  ASSERT_NE(vkr_loop_update(client_, 500), nullptr);
  vkr_changes_rollback(client_);
  vkr_changes_commit(client_);
  qbx_sdk_messagequeue_process(sdk_, 1, 100000);
  fake::FrameFilter later = fake::FrameFilter::Id(0x30028);
  later.since = frames;
  EXPECT_TRUE(appliance_->Frames(later).empty());
}

// Checks a JSON text with Python's json: one object whose key set is the
// kind's and whose values are the fake's objects' (given as Python code).
std::string CheckJson(const std::string& text, const std::string& kind, const std::string& expected_keys,
                      const std::string& values) {
  std::string script = "import sys, json\nsys.path.insert(0, '" + TestSourceDir() +
                       "/tests/fake_appliance')\nimport decoder_setup as ds\n";
  script += "o = json.loads(sys.stdin.read())\nassert isinstance(o, dict)\n";
  script += "keys = sorted('" + expected_keys + "'.split())\n";
  script += "if sorted(o) != keys: print('keys', sorted(o)); sys.exit(0)\n";
  script += "want = ds.make('" + kind + "', **" + values + ")\n";
  script += "bad = [(k, o[k], want[k]) for k in keys if str(o[k]) != str(want[k])]\n";
  script += "print('ok' if not bad else bad)\n";
  std::string out;
  if (!RunPython(script, text, &out)) return "python failed";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Whether the last commit frame of the id carries the object as the fake
// stored it (every field of ds.make(kind, **stored)).
std::string CommittedAsStored(fake::FakeAppliance& appliance, uint32_t id, const std::string& kind,
                              const std::string& stored) {
  std::vector<fake::ReceivedFrame> frames = appliance.Frames(fake::FrameFilter::Id(id));
  if (frames.empty()) return "no commit";
  std::string script = "import sys, json\nsys.path.insert(0, '" + TestSourceDir() +
                       "/tests/fake_appliance')\nimport decoder_setup as ds\n";
  script += "o = ds.parse_list('" + kind + "', bytes.fromhex(sys.stdin.read()))\n";
  script += "want = ds.make('" + kind + "', **" + stored + ")\n";
  script += "bad = [(k, o[0][k], v) for k, v in want.items() if o[0][k] != v] if len(o) == 1 else o\n";
  script += "print('ok' if not bad else bad)\n";
  std::string out;
  if (!RunPython(script, fake::ToHex(frames.back().body), &out)) return "python failed";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Every field of each kind set (the tail too), as Python dicts; the
// settings of the fake are made of them.
const char* const kStored[] = {
    "dict(id=20, systemsetupid=1, order=3, flags=5, statusflags=7, xpos=1, ypos=2, latitude=-3, longitude=4, "
    "syncmethod=2, name='Lights', description='Start lights', databaseid=8, utcbegintime=-1, utcendtime=9, "
    "userdata={'u': 'v'})",
    "dict(id=10, systemsetupid=1, twowayid=7, order=1, flags=9, statusflags=3, xpos=5, ypos=6, latitude0=-12345, "
    "latitude1=2, longitude0=3, longitude1=-4, syncmethod=0, name='Finish', description='The line', databaseid=77)",
    "dict(id=1002, systemsetupid=1, shortid=12, groupid=3, flags=65536, lastactivitydate=19000, label='Car 2', "
    "userdata={'driver': 'Ann', 'car': '2'})",
    "dict(id=3, systemsetupid=1, flags=1, name='Karts', description='All karts', reserved76=5)",
};

TEST_F(DecoderObjects, JsonTextsOfEveryKind) {
  Start(10);
  std::string settings;
  ASSERT_TRUE(
      RunPython("import sys, json\nkinds = ('ioterminal', 'loop', 'transponder', 'transpondergroup')\n"
                "print(json.dumps({'dm_apply_commits': True, 'dm_setup': {k: [eval(line)] for k, line in\n"
                "      zip(kinds, sys.stdin.read().splitlines())} | {'decoder': [dict(id=-5, systemsetupid=1,\n"
                "      loopid=10, ioterminalid=20, connectionip='10.0.0.7', connectionport=3097, flags=2)]}}))",
                std::string(kStored[0]) + "\n" + kStored[1] + "\n" + kStored[2] + "\n" + kStored[3] + "\n", &settings));
  ASSERT_TRUE(Configure(settings));
  SubscribeAll();
  char text[1024];
  struct Case {
    const char* kind;
    bool (*to_json)(vkr_handle_t*, uint32_t, char*, uint32_t);
    uint32_t id;
    const char* keys;
    // The copy of the object made, scrambled where its JSON text will put it
    // back, read from the text; the base id of its kind.
    std::function<bool(vkr_handle_t*, const char*)> copy_and_read;
    uint32_t base;
  } cases[] = {
      {"ioterminal", vkr_ioterminal_to_json, 20,
       "id systemsetupid order flags xpos ypos latitude longitude name description syncmethod",
       [](vkr_handle_t* h, const char* t) {
         qbx_ioterminal_t* c = vkr_ioterminal_update(h, 20);
         if (!c) return false;
         strcpy(c->description, "Scrambled");
         c->flags = 0;
         return vkr_ioterminal_from_json(h, c, t, static_cast<uint32_t>(strlen(t)));
       },
       0x30022},
      {"loop", vkr_loop_to_json, 10,
       "id systemsetupid twowayid order flags xpos ypos latitude0 latitude1 longitude0 longitude1 name description "
       "syncmethod",
       [](vkr_handle_t* h, const char* t) {
         qbx_loop_t* c = vkr_loop_update(h, 10);
         if (!c) return false;
         strcpy(c->name, "Changed");
         c->latitude1 = 99;
         return vkr_loop_from_json(h, c, t, static_cast<uint32_t>(strlen(t)));
       },
       0x30026},
      {"transponder", vkr_transponder_to_json, 1002, "id systemsetupid shortid label groupid",
       [](vkr_handle_t* h, const char* t) {
         qbx_transponder_t* c = vkr_transponder_update(h, 1002);
         if (!c) return false;
         strcpy(c->label, "Other");
         c->groupid = 0;
         return vkr_transponder_from_json(h, c, t, static_cast<uint32_t>(strlen(t)));
       },
       0x30042},
      {"transpondergroup", vkr_transpondergroup_to_json, 3, "id systemsetupid flags name description",
       [](vkr_handle_t* h, const char* t) {
         qbx_transpondergroup_t* c = vkr_transpondergroup_update(h, 3);
         if (!c) return false;
         strcpy(c->name, "Other");
         c->flags = 0;
         return vkr_transpondergroup_from_json(h, c, t, static_cast<uint32_t>(strlen(t)));
       },
       0x3003E},
  };
  for (size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(c.to_json(client_, c.id, text, sizeof(text))) << c.kind;
    EXPECT_EQ(CheckJson(text, c.kind, c.keys, kStored[i]), "ok") << c.kind << ": " << text;
    EXPECT_TRUE(c.copy_and_read(client_, text)) << c.kind;
  }
  // The copies, read back from the texts, reach the fake as it stored the
  // objects.
  vkr_changes_commit(client_);
  ASSERT_TRUE(PumpUntil([&] { return appliance_->Frames(fake::FrameFilter::Id(0x30044)).size() == 1; }));
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(CommittedAsStored(*appliance_, cases[i].base + 2, cases[i].kind, kStored[i]), "ok") << cases[i].kind;

  ASSERT_TRUE(vkr_decoder_connect_to_json(client_, -5, text, sizeof(text)));
  EXPECT_EQ(CheckJson(text, "decoder", "id systemsetupid loopid ioterminalid connectionip connectionport",
                      "dict(id=-5, systemsetupid=1, loopid=10, ioterminalid=20, connectionip='10.0.0.7', "
                      "connectionport=3097)"),
            "ok")
      << text;

  // Refusals: not cached, no buffer, no room (an empty text is left).
  EXPECT_FALSE(vkr_loop_to_json(client_, 99, text, sizeof(text)));
  EXPECT_FALSE(vkr_loop_to_json(client_, 10, nullptr, sizeof(text)));
  EXPECT_FALSE(vkr_loop_to_json(client_, 10, text, 0));
  strcpy(text, "#");
  EXPECT_FALSE(vkr_loop_to_json(client_, 10, text, 16));
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(vkr_decoder_connect_to_json(client_, 77, text, sizeof(text)));

  // "{}" changes nothing; a bad text leaves the copy alone; only the given
  // length is read.
  qbx_loop_t* copy = vkr_loop_update(client_, 10);
  ASSERT_NE(copy, nullptr);
  qbx_loop_t before;
  memcpy(&before, copy, sizeof(before));
  EXPECT_TRUE(vkr_loop_from_json(client_, copy, "{}", 2));
  EXPECT_FALSE(vkr_loop_from_json(client_, copy, R"({"name": "Bad")", 14));
  EXPECT_FALSE(vkr_loop_from_json(client_, copy, nullptr, 0));
  EXPECT_FALSE(vkr_loop_from_json(client_, nullptr, "{}", 2));
  const char tail[] = R"({"xpos": "5"}garbage)";
  EXPECT_TRUE(vkr_loop_from_json(client_, copy, tail, 13));
  EXPECT_EQ(memcmp(&before, copy, sizeof(before)), 0);
  vkr_changes_rollback(client_);
}

TEST_F(DecoderObjects, ConnectFromJsonReportsTheCommsAnswer) {
  Start(10);
  SubscribeAll();
  uint64_t since = LastSeq();
  // No address: by id, with the text's loop and terminal.
  const std::string by_id = R"({"id": "5", "loopid": "10", "ioterminalid": "20"})";
  EXPECT_TRUE(vkr_decoder_connect_from_json(client_, by_id.c_str(), static_cast<uint32_t>(by_id.size())));
  // An address: by it, with the loop's system setup.
  const std::string by_address = R"({"connectionip": "16777343", "connectionport": "3099", "loopid": "10"})";
  EXPECT_TRUE(vkr_decoder_connect_from_json(client_, by_address.c_str(), static_cast<uint32_t>(by_address.size())));
  // Refused by the comm: a decoder it lacks, an address online already.
  const std::string unknown = R"({"id": "77"})";
  EXPECT_FALSE(vkr_decoder_connect_from_json(client_, unknown.c_str(), static_cast<uint32_t>(unknown.size())));
  const std::string online = R"({"connectionip": "117440522", "connectionport": "3097", "loopid": "10"})";
  EXPECT_FALSE(vkr_decoder_connect_from_json(client_, online.c_str(), static_cast<uint32_t>(online.size())));
  EXPECT_FALSE(vkr_decoder_connect_from_json(client_, "{", 1));
  EXPECT_FALSE(vkr_decoder_connect_from_json(client_, nullptr, 0));
  ASSERT_TRUE(PumpUntil([&] { return !Commands(0x3004E, since).empty() && !Commands(0x30051, since).empty(); }));
  std::vector<fake::ReceivedFrame> by_id_frames = Commands(0x30051, since);
  ASSERT_EQ(by_id_frames.size(), 1u);
  EXPECT_EQ(by_id_frames[0].decoded["decoderid"].AsInt(), 5);
  EXPECT_EQ(by_id_frames[0].decoded["loopid"].AsInt(), 10);
  EXPECT_EQ(by_id_frames[0].decoded["ioterminalid"].AsInt(), 20);
  std::vector<fake::ReceivedFrame> connects = Commands(0x3004E, since);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].decoded["ip_text"].AsString(), "127.0.0.1");
  EXPECT_EQ(connects[0].decoded["port"].AsInt(), 3099);
  EXPECT_EQ(connects[0].decoded["ioterminalid"].AsUint(), 0xFFFFFFFFu);
}

}  // namespace

namespace {

// Texts with accented letters of the ANSI code page (1252, named by the
// environment) travel as UTF-8 in the JSON text and come back as the code
// page's bytes.
TEST_F(DecoderObjects, AccentedLettersRoundTrip) {
  if (!InLocaleChild("en_US.CP1252")) return;
  Start(10);
  ASSERT_TRUE(Configure(R"({"dm_setup": {"transpondergroup": [{"id": 3, "systemsetupid": 1, "name": "Caf\u00e9",
                                                                  "description": "\u00c9t\u00e9 \u00fc"}]}})"));
  SubscribeAll();
  char text[512];
  ASSERT_TRUE(vkr_transpondergroup_to_json(client_, 3, text, sizeof(text)));
  std::string out;
  ASSERT_TRUE(
      RunPython("import sys, json\no = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                "print(o['name'] == 'Caf\\u00e9' and o['description'] == '\\u00c9t\\u00e9 \\u00fc')",
                text, &out));
  EXPECT_EQ(out, "True\n") << text;
  qbx_transpondergroup_t* copy = vkr_transpondergroup_update(client_, 3);
  ASSERT_NE(copy, nullptr);
  memset(copy->name, 0, sizeof(copy->name));
  ASSERT_TRUE(vkr_transpondergroup_from_json(client_, copy, text, static_cast<uint32_t>(strlen(text))));
  EXPECT_STREQ(copy->name, "Caf\xE9");
  EXPECT_STREQ(copy->description, "\xC9t\xE9 \xFC");
}

}  // namespace
