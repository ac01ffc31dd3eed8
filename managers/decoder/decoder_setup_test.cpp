// The decoder-manager comm's setup data: subscriptions of the five kinds,
// their lists reaching only their own observer operation, the cleared
// reports of resets, the replay to a new observer, the rights of every edit
// in their order with their lines, commits in the manager's order (the
// bodies read back by the fake appliance's decoder), the decoder commands
// with their exact bodies and refusals, and the online set that drops a
// decoder from every event data when it goes away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "managers/decoder/decoder_comm_test_peer.h"
#include "managers/decoder/decoder_setup_fixture.h"
#include "support/trace_capture.h"

namespace {

using dm_test::Hex;
using dm_test::Ids;
using dm_test::SetupList;
using dm_test::SetupPython;
using Lines = std::vector<std::string>;
using MessageIds = std::vector<uint32_t>;

// Records every setup list it is told of, one line each: "<kind> <change>
// #<request id> [ids]", beside what every comm observer records.
class SetupObserver : public dm_test::CommObserver {
 public:
  void OnDecoders(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoder>& list) override {
    Note("decoders", kind, request_id, Ids(list));
  }
  void OnIOTerminals(uint32_t kind, uint32_t request_id, CObjectVector<CDMIOTerminal>& list) override {
    Note("ioterminals", kind, request_id, Ids(list));
  }
  void OnLoops(uint32_t kind, uint32_t request_id, CObjectVector<CDMLoop>& list) override {
    Note("loops", kind, request_id, Ids(list));
  }
  void OnTransponders(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponder>& list) override {
    Note("transponders", kind, request_id, Ids(list));
  }
  void OnTransponderGroups(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponderGroup>& list) override {
    Note("transpondergroups", kind, request_id, Ids(list));
  }

 private:
  void Note(const char* what, uint32_t kind, uint32_t request_id, const std::string& ids) {
    events.push_back(std::string(what) + " " + std::to_string(kind) + " #" + std::to_string(request_id) + " " + ids);
  }
};

// Records the decoder statuses an event data reports removed or changed.
class StatusObserver : public CDMEventDataObserver {
 public:
  void OnDecoderStatus(uint32_t kind, CDMDecoderStatus* status) override {
    events.push_back("decoderstatus " + std::to_string(kind) + " " +
                     (status ? std::to_string(status->GetDecoderId()) : std::string("-")));
  }
  Lines Take() {
    Lines out;
    out.swap(events);
    return out;
  }
  Lines events;
};

// The kinds by data type: fake name, base id.
struct SetupKind {
  uint32_t type;
  const char* name;
  uint32_t base;
  const char* plural;
};
const SetupKind kSetupKinds[] = {
    {CDMDecoderKind::kDataType, "decoder", kDmDecoders, "decoders"},
    {CDMIOTerminalKind::kDataType, "ioterminal", kDmIOTerminals, "ioterminals"},
    {CDMLoopKind::kDataType, "loop", kDmLoops, "loops"},
    {CDMTransponderKind::kDataType, "transponder", kDmTransponders, "transponders"},
    {CDMTransponderGroupKind::kDataType, "transpondergroup", kDmTransponderGroups, "transpondergroups"},
};

struct SetupFixture : comm_test::CommFixtureOf<dm_test::DecoderProtocol, SetupObserver> {
  // Subscribes the kind (request id 0) and answers with the objects.
  void Give(const SetupKind& k, const std::string& objects) {
    comm.RequestData(true, k.type, 0);
    Deliver(k.base, SetupList(k.name, objects));
  }
  void List(const SetupKind& k, uint32_t change, const std::string& objects) {
    Deliver(k.base + change, SetupList(k.name, objects));
  }
  // Connected, setup 1 current, every kind answered with two objects of
  // ids 1 and 2 and one decoder online.
  void ReadyWithData() {
    Ready();
    Give(kSetupKinds[0],
         "[dict(id=1, systemsetupid=1, connectionip='10.0.0.1', connectionport=3097, flags=2),"
         " dict(id=2, systemsetupid=1, connectionip='10.0.0.2', connectionport=3097, flags=0)]");
    for (size_t i = 1; i < 5; ++i) Give(kSetupKinds[i], "[dict(id=1, systemsetupid=1), dict(id=2, systemsetupid=1)]");
    sender.Clear();
    observer.Take();
  }
};

TEST(DMSetup, ListsOfEachKindReachOnlyTheirOwnOperation) {
  TraceCapture trace;
  SetupFixture f;
  f.Ready();
  for (const SetupKind& k : kSetupKinds) {
    EXPECT_FALSE(f.comm.IsDataAvailable(k.type));
    f.sender.Clear();
    ASSERT_TRUE(f.comm.RequestData(true, k.type, 7));
    ASSERT_EQ(f.sender.Ids(), (MessageIds{k.base})) << k.name;
    EXPECT_EQ(f.sender.BodyHex(0), std::string("01000000") + dm_test::kOpenHex + dm_test::kOpenHex + "ffffffff01");
    EXPECT_EQ(f.sender.messages[0]->GetRequestId(), 7u);
    EXPECT_EQ(f.sender.messages[0]->GetVersion(), kDecoderManagerVersion);
    std::string p = k.plural;
    f.Deliver(k.base, SetupList(k.name, "[dict(id=3, systemsetupid=1), dict(id=4, systemsetupid=1)]"), 7);
    f.List(k, 1, "[dict(id=5, systemsetupid=1)]");
    f.List(k, 2, "[dict(id=3, systemsetupid=1), dict(id=9, systemsetupid=1)]");  // 9 is not held
    f.List(k, 3, "[dict(id=4, systemsetupid=1)]");
    EXPECT_EQ(f.observer.Take(), (Lines{p + " 0 #7 [3 4]", p + " 1 #0 [5]", p + " 2 #0 [3]", p + " 3 #0 [4]"}));
    EXPECT_TRUE(f.comm.IsDataAvailable(k.type));
  }
  EXPECT_EQ(f.comm.Container<CDMLoopKind>().GetCount(), 2u);
  EXPECT_EQ(trace.Count("[SDK] All data (  2 items, 'transponder-group') has been received.\n"), 1u);
  // A list that runs past its body is dropped whole.
  f.Deliver(kDmLoops + 1,
            SetupList("loop", "[dict(id=8, systemsetupid=1), dict(id=9, systemsetupid=1)]", "{'cut': 3}"));
  EXPECT_EQ(trace.Count("[SDK] The loop list of message 0x00030027 runs past the end of its body; dropped.\n"), 1u);
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_EQ(f.comm.Container<CDMLoopKind>().GetCount(), 2u);
}

TEST(DMSetup, ResetsReportClearedForTheKindsThatHeldData) {
  SetupFixture f;
  f.Ready();
  f.Give(kSetupKinds[0], "[dict(id=1, systemsetupid=1)]");
  f.Give(kSetupKinds[2], "[]");
  f.comm.RequestData(true, CDMTransponderKind::kDataType, 0);  // requested, no answer
  f.observer.Take();
  // The manager goes away: the containers in their order, then nothing of
  // the kinds that never had data.
  f.Deliver(kDmDisconnected);
  EXPECT_EQ(f.observer.Take(), (Lines{"reset", "decoders 4 #0 []", "loops 4 #0 []"}));
  EXPECT_EQ(f.comm.Container<CDMDecoderKind>().GetCount(), 0u);
  // The wishes stay: after the next system setup all three go out again.
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  f.sender.Clear();
  f.Subscribed(1);
  EXPECT_EQ(f.sender.Ids(), (MessageIds{kDmDecoders, kDmLoops, kDmTransponders}));
  // Leaving a system setup resets them in the order transponder groups,
  // transponders, I/O terminals, loops, decoders.
  for (const SetupKind& k : kSetupKinds) f.Deliver(k.base, SetupList(k.name, "[]"));
  f.observer.Take();
  f.comm.SubscribeSystemSetup(2);
  EXPECT_EQ(f.observer.Take(), (Lines{"transpondergroups 4 #0 []", "transponders 4 #0 []", "ioterminals 4 #0 []",
                                      "loops 4 #0 []", "decoders 4 #0 []"}));
}

TEST(DMSetup, ANewObserverHearsOfTheKindsWithDataInTheReplayOrder) {
  SetupFixture f;
  f.Ready();
  for (const SetupKind& k : kSetupKinds)
    if (k.type != CDMIOTerminalKind::kDataType) f.Give(k, "[dict(id=6, systemsetupid=1)]");
  SetupObserver late;
  late.Attach(&f.comm);
  EXPECT_EQ(late.Take(),
            (Lines{"loops 0 #0 [6]", "decoders 0 #0 [6]", "transpondergroups 0 #0 [6]", "transponders 0 #0 [6]"}));
  late.Detach(&f.comm);
}

// The nouns of the refusal lines, by data type.
const char* const kNouns[] = {"", "", "an I/O terminal", "a loop", "a transponder", "a transponder-group"};
const char* const kTypeNames[] = {"", "decoder", "I/O terminal", "loop", "transponder", "transponder-group"};

// Insert (id), update (id), delete (id) and the modify lookup of a kind,
// answering whether each went through.
struct Edits {
  std::function<bool(CDMComm&, uint32_t)> insert, update, remove;
  std::function<bool(CDMComm&, const void*)> modify;
};
template <typename K>
Edits EditsOf() {
  return {[](CDMComm& c, uint32_t id) { return c.Insert<K>(id) != nullptr; },
          [](CDMComm& c, uint32_t id) { return c.Update<K>(id) != nullptr; },
          [](CDMComm& c, uint32_t id) { return c.Delete<K>(id); },
          [](CDMComm& c, const void* h) { return c.GetModify<K>(h) != nullptr; }};
}
Edits EditsOfType(uint32_t type) {
  switch (type) {
    case CDMIOTerminalKind::kDataType: return EditsOf<CDMIOTerminalKind>();
    case CDMLoopKind::kDataType: return EditsOf<CDMLoopKind>();
    case CDMTransponderKind::kDataType: return EditsOf<CDMTransponderKind>();
    default: return EditsOf<CDMTransponderGroupKind>();
  }
}

TEST(DMSetup, EditsAreRefusedInTheOrderSystemSetupLevelData) {
  TraceCapture trace;
  for (uint32_t type = CDMIOTerminalKind::kDataType; type <= CDMTransponderGroupKind::kDataType; ++type) {
    SetupFixture f;
    Edits e = EditsOfType(type);
    const std::string noun = kNouns[type], name = kTypeNames[type];
    // No system setup: refused before the level is looked at.
    f.Connect();
    f.comm.SetUserLevel(95);
    trace.Clear();
    EXPECT_FALSE(e.insert(f.comm, kNoId));
    EXPECT_FALSE(e.remove(f.comm, 1));
    EXPECT_EQ(trace.Lines(), (Lines(2, "[SDK] Not subscribed to a system-setup.\n")));
    f.comm.SubscribeSystemSetup(1);
    f.Subscribed(1);
    // The level: insert and update below 90, delete below 50.
    trace.Clear();
    EXPECT_FALSE(e.insert(f.comm, kNoId));
    EXPECT_FALSE(e.update(f.comm, 1));
    f.comm.SetUserLevel(50);
    EXPECT_FALSE(e.remove(f.comm, 1));
    EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The user is not allowed to insert " + noun + ".\n",
                                    "[SDK] The user is not allowed to update " + noun + ".\n",
                                    "[SDK] The user is not allowed to delete " + noun + ".\n"}));
    // Then the data: an insert of all ones needs none, any other id does.
    f.comm.SetUserLevel(89);
    trace.Clear();
    EXPECT_TRUE(e.insert(f.comm, kNoId));
    EXPECT_FALSE(e.insert(f.comm, 7));
    EXPECT_FALSE(e.update(f.comm, 7));
    f.comm.SetUserLevel(49);
    EXPECT_FALSE(e.remove(f.comm, 7));
    const std::string not_requested = "[SDK] The " + name + " data is not requested.\n";
    EXPECT_EQ(trace.Lines(), (Lines{not_requested, not_requested, not_requested}));
    f.Give(kSetupKinds[type - 1], "[dict(id=1, systemsetupid=1)]");
    trace.Clear();
    EXPECT_FALSE(e.insert(f.comm, 1));  // cached
    EXPECT_TRUE(e.insert(f.comm, 7));
    EXPECT_FALSE(e.insert(f.comm, 7));  // pending
    EXPECT_FALSE(e.update(f.comm, 8));
    EXPECT_TRUE(e.update(f.comm, 1));
    EXPECT_TRUE(e.update(f.comm, 1));  // a second copy
    EXPECT_TRUE(e.remove(f.comm, 1));
    EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The " + name + " ID '1' is already in use.\n",
                                    "[SDK] The " + name + " ID '7' is already in use.\n",
                                    "[SDK] The " + name + " ID '8' is not found.\n"}));
    EXPECT_EQ(f.comm.IsAllowed(type, 3), true);
    // The modify lookup takes the update limit.
    trace.Clear();
    f.comm.SetUserLevel(90);
    const void* handle = &f.comm;  // any handle: refused first
    EXPECT_FALSE(e.modify(f.comm, handle));
    f.comm.SetUserLevel(10);
    EXPECT_FALSE(e.modify(f.comm, handle));
    EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The user is not allowed to update " + noun + ".\n",
                                    "[SDK] The " + name + " modify handle is not found.\n"}));
  }
}

TEST(DMSetup, CommitsGoOutInTheManagersOrderAndTheFakeReadsThem) {
  SetupFixture f;
  f.ReadyWithData();
  f.comm.SetUserLevel(10);
  // One of everything, in the reverse of the commit order.
  CDMModifyTransponder* t = f.comm.Insert<CDMTransponderKind>(kNoId);
  t->SetLabel("Car 7");
  t->SetGroupId(2);
  t->AddUserData("driver", "Ann");
  t->AddUserData("team", "Blue");
  ASSERT_TRUE(f.comm.Delete<CDMTransponderKind>(2));
  CDMModifyTransponderGroup* g = f.comm.Update<CDMTransponderGroupKind>(1);
  g->SetName("Karts");
  CDMModifyLoop* l = f.comm.Insert<CDMLoopKind>(7);
  l->SetName("Finish");
  l->SetTwoWayId(5);
  ASSERT_TRUE(f.comm.Delete<CDMLoopKind>(1));
  CDMModifyIOTerminal* io = f.comm.Update<CDMIOTerminalKind>(2);
  io->SetDescription("Pit lane");
  io->AddUserData("gate", "west");
  EXPECT_EQ(f.comm.GetModify<CDMLoopKind>(l->GetModifyHandle()), l);
  EXPECT_EQ(f.comm.GetModify<CDMIOTerminalKind>(io->GetModifyHandle()), io);
  f.sender.Clear();
  EXPECT_TRUE(f.comm.CommitAll(3));
  ASSERT_EQ(f.sender.Ids(), (MessageIds{kDmIOTerminals + 2, kDmLoops + 1, kDmLoops + 3, kDmTransponderGroups + 2,
                                        kDmTransponders + 1, kDmTransponders + 3}));
  for (const auto& m : f.sender.messages) EXPECT_EQ(m->GetRequestId(), 3u);
  // The fields of the entries of commit i that the check names, as the
  // fake's decoder reads them.
  auto with_keys = [&](const char* keys, size_t i, const char* kind) {
    return SetupPython(std::string("keys = ") + keys + "\no = ds.parse_list('" + kind +
                           "', bytes.fromhex(sys.stdin.read()))\n"
                           "print(json.dumps([{k: v for k, v in e.items() if k in keys} for e in o], sort_keys=True))",
                       Hex(f.sender.messages[i]->GetData(), f.sender.messages[i]->GetLength()));
  };
  EXPECT_EQ(with_keys("('id', 'description', 'userdata')", 0, "ioterminal"),
            R"([{"description": "Pit lane", "id": 2, "userdata": {"gate": "west"}}])");
  EXPECT_EQ(with_keys("('id', 'key', 'list_systemsetupid', 'name', 'twowayid')", 1, "loop"),
            R"([{"id": 7, "key": 7, "list_systemsetupid": 1, "name": "Finish", "twowayid": 5}])");
  EXPECT_EQ(with_keys("('id',)", 2, "loop"), R"([{"id": 1}])");
  EXPECT_EQ(with_keys("('id', 'name')", 3, "transpondergroup"), R"([{"id": 1, "name": "Karts"}])");
  EXPECT_EQ(with_keys("('id', 'label', 'groupid', 'shortid', 'userdata')", 4, "transponder"),
            R"([{"groupid": 2, "id": 4294967295, "label": "Car 7", "shortid": 4294967295, )"
            R"("userdata": {"driver": "Ann", "team": "Blue"}}])");
  EXPECT_EQ(with_keys("('id',)", 5, "transponder"), R"([{"id": 2}])");
  // Everything sent; a rollback after it has nothing to drop.
  f.sender.Clear();
  f.comm.RollbackAll();
  EXPECT_TRUE(f.comm.CommitAll(0));
  EXPECT_TRUE(f.sender.messages.empty());
  // A rollback drops what is pending.
  ASSERT_NE(f.comm.Update<CDMLoopKind>(2), nullptr);
  f.comm.RollbackAll();
  f.comm.CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(DMSetup, DecoderCommandsCarryTheirExactBodies) {
  TraceCapture trace;
  SetupFixture f;
  f.Ready();
  f.Give(kSetupKinds[0],
         "[dict(id=5, systemsetupid=2, connectionip='10.0.0.7', connectionport=3097, flags=2),"
         " dict(id=-6, systemsetupid=3, connectionip='10.0.0.8', connectionport=3097)]");
  f.Give(kSetupKinds[1], "[dict(id=20, systemsetupid=4)]");
  f.Give(kSetupKinds[2], "[dict(id=10, systemsetupid=5)]");
  f.comm.SetUserLevel(0);
  f.sender.Clear();
  // By address: the loop's system setup when both are known, else the
  // terminal's.
  EXPECT_TRUE(f.comm.ConnectDecoder(0x0900000A, 3097, 10, 20));
  EXPECT_TRUE(f.comm.ConnectDecoder(0x0900000A, 65535, 11, 20));
  EXPECT_TRUE(f.comm.ConnectDecoderById(5, 10, 0xFFFFFFFFu));
  EXPECT_TRUE(f.comm.DisconnectDecoder(-6));
  EXPECT_TRUE(f.comm.IdentifyDecoder(5, 42, 0));
  EXPECT_TRUE(f.comm.SetIOTerminalOutputState(20, 3, 1));
  EXPECT_TRUE(f.comm.SetIOTerminalAnalogOutputDac(20, 255, 200));
  ASSERT_EQ(f.sender.Ids(), (MessageIds{0x3004E, 0x3004E, 0x30051, 0x30050, 0x30053, 0x30060, 0x30061}));
  std::vector<std::string> expected = SplitLines(SetupPython(
      "for i, v in [(0x3004E, dict(systemsetupid=5, loopid=10, ioterminalid=20, ip='10.0.0.9', port=3097)),\n"
      "             (0x3004E, dict(systemsetupid=4, loopid=11, ioterminalid=20, ip='10.0.0.9', port=65535)),\n"
      "             (0x30051, dict(systemsetupid=1, decoderid=5, loopid=10, ioterminalid=0xFFFFFFFF)),\n"
      "             (0x30050, dict(systemsetupid=3, decoderid=-6)),\n"
      "             (0x30053, dict(systemsetupid=2, decoderid=5, value1=42, value2=0)),\n"
      "             (0x30060, dict(systemsetupid=4, ioterminalid=20, output=3, state=1)),\n"
      "             (0x30061, dict(systemsetupid=4, ioterminalid=20, output=255, value=200))]:\n"
      "    print(ds.command_body(i, **v).hex())\n"));
  ASSERT_EQ(expected.size(), 7u);
  const size_t sizes[] = {18, 18, 20, 12, 24, 10, 10};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(f.sender.BodyHex(i), expected[i]) << i;
    EXPECT_EQ(f.sender.messages[i]->GetLength(), sizes[i]) << i;
    EXPECT_EQ(f.sender.messages[i]->GetDestinationService(), kDecoderManager);
    EXPECT_EQ(f.sender.messages[i]->GetDestinationAddress(), dm_test::kManagerAddress);
    EXPECT_EQ(f.sender.messages[i]->GetRequestId(), 0u);
    EXPECT_EQ(f.sender.messages[i]->GetContainerId(), 0u);
  }
  // The identify body of decoder 5 in system setup 2, byte for byte.
  EXPECT_EQ(f.sender.BodyHex(4),
            "02000000"
            "0500000000000000"
            "2a000000"
            "0000000000000000");
  // Decoders the container lacks: nothing sent, no line, false.
  f.sender.Clear();
  trace.Clear();
  EXPECT_FALSE(f.comm.ConnectDecoderById(9, 10, 20));
  EXPECT_FALSE(f.comm.IdentifyDecoder(9, 42, 0));
  EXPECT_FALSE(f.comm.DisconnectDecoder(9));
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_TRUE(trace.Lines().empty());
}

TEST(DMSetup, CommandRightsAndRefusals) {
  TraceCapture trace;
  SetupFixture f;
  f.Connect();
  // Outputs without a system setup: refused before the level.
  f.comm.SetUserLevel(95);
  EXPECT_FALSE(f.comm.SetIOTerminalOutputState(20, 1, 1));
  EXPECT_FALSE(f.comm.SetIOTerminalAnalogOutputDac(20, 1, 1));
  EXPECT_EQ(trace.Lines(), (Lines(2, "[SDK] Not subscribed to a system-setup.\n")));
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  f.Give(kSetupKinds[0],
         "[dict(id=5, systemsetupid=1, connectionip='10.0.0.7', connectionport=3097, flags=3),"
         " dict(id=6, systemsetupid=1, connectionip='10.0.0.8', connectionport=3097, flags=1)]");
  f.Give(kSetupKinds[1], "[dict(id=20, systemsetupid=1)]");
  f.Give(kSetupKinds[2], "[dict(id=10, systemsetupid=1)]");
  f.sender.Clear();
  struct Case {
    uint32_t level;
    bool connect, disconnect, outputs;
  } cases[] = {{89, false, false, true}, {90, false, false, false}, {51, false, false, true},
               {50, true, false, true},  {31, true, false, true},   {30, true, true, true}};
  for (const Case& c : cases) {
    f.comm.SetUserLevel(c.level);
    trace.Clear();
    f.sender.Clear();
    EXPECT_EQ(f.comm.ConnectDecoder(0x0900000A, 1, 10, 20), c.connect) << c.level;
    EXPECT_EQ(f.comm.DisconnectDecoder(5), c.disconnect) << c.level;
    EXPECT_EQ(f.comm.SetIOTerminalOutputState(20, 1, 1), c.outputs) << c.level;
    EXPECT_EQ(f.comm.SetIOTerminalAnalogOutputDac(20, 1, 1), c.outputs) << c.level;
    // A known decoder is connected and identified at every level.
    EXPECT_TRUE(f.comm.ConnectDecoderById(5, 10, 20)) << c.level;
    EXPECT_TRUE(f.comm.IdentifyDecoder(5, 42, 0)) << c.level;
    Lines lines;
    if (!c.connect) lines.push_back("[SDK] The user is not allowed to connect a decoder.\n");
    if (!c.disconnect) lines.push_back("[SDK] The user is not allowed to disconnect a decoder.\n");
    for (int i = 0; i < 2 && !c.outputs; ++i)
      lines.push_back("[SDK] The user is not allowed to change the state of an I/O terminal.\n");
    EXPECT_EQ(trace.Lines(), lines) << c.level;
    EXPECT_EQ(f.sender.messages.size(), 2u + c.connect + c.disconnect + 2 * c.outputs) << c.level;
  }
  // Refusals of the data and of values that do not fit: nothing is cut.
  f.comm.SetUserLevel(0);
  trace.Clear();
  f.sender.Clear();
  EXPECT_FALSE(f.comm.ConnectDecoder(0x0700000A, 3097, 10, 20));  // decoder 5 is online there
  EXPECT_FALSE(f.comm.ConnectDecoder(0x0900000A, 3097, 11, 21));
  EXPECT_FALSE(f.comm.ConnectDecoder(0, 3097, 10, 20));
  EXPECT_FALSE(f.comm.ConnectDecoder(0x0900000A, 70000, 10, 20));
  EXPECT_FALSE(f.comm.SetIOTerminalOutputState(21, 1, 1));
  EXPECT_FALSE(f.comm.SetIOTerminalOutputState(20, 256, 1));
  EXPECT_FALSE(f.comm.SetIOTerminalOutputState(20, 1, 300));
  EXPECT_FALSE(f.comm.SetIOTerminalAnalogOutputDac(20, 1, 300));
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The decoder is already online (10.0.0.7).\n",
                                  "[SDK] The loop ID '11' and I/O terminal ID '21' are not found.\n",
                                  "[SDK] The decoder address 0.0.0.0 cannot be connected to.\n",
                                  "[SDK] The port 70000 is above 65535; nothing is sent.\n",
                                  "[SDK] The I/O terminal '21' is not found.\n",
                                  "[SDK] The output 256 is above 255; nothing is sent.\n",
                                  "[SDK] The state 300 is above 255; nothing is sent.\n",
                                  "[SDK] The DAC value 300 is above 255; nothing is sent.\n"}));
  EXPECT_TRUE(f.sender.messages.empty());
  // The same address on another port, and an offline decoder's address and
  // port, are sent.
  EXPECT_TRUE(f.comm.ConnectDecoder(0x0700000A, 3098, 10, 20));
  EXPECT_TRUE(f.comm.ConnectDecoder(0x0800000A, 3097, 10, 20));
  // Two decoders at one address: the later in list order is the one the
  // index holds.
  f.List(kSetupKinds[0], 1, "[dict(id=7, systemsetupid=1, connectionip='10.0.0.7', connectionport=4000)]");
  ASSERT_NE(f.comm.FindDecoderByIp(0x0700000A), nullptr);
  EXPECT_EQ(f.comm.FindDecoderByIp(0x0700000A)->GetId(), 7);
  EXPECT_TRUE(f.comm.ConnectDecoder(0x0700000A, 3097, 10, 20));
  EXPECT_EQ(f.sender.messages.size(), 3u);
}

TEST(DMSetup, TheDecoderIndexLeavesTheApplicationsWalkAlone) {
  SetupFixture f;
  f.Ready();
  // Two decoders with one id in a list: the index names the cached decoder
  // at each address.
  f.Give(kSetupKinds[0],
         "[dict(id=1, systemsetupid=1, connectionip='10.0.0.1'),"
         " dict(id=1, systemsetupid=1, connectionip='10.0.0.2'),"
         " dict(id=2, systemsetupid=1, connectionip='10.0.0.3')]");
  for (uint32_t ip : {0x0100000Au, 0x0200000Au, 0x0300000Au}) {
    ASSERT_NE(f.comm.FindDecoderByIp(ip), nullptr) << ip;
    EXPECT_EQ(f.comm.FindDecoderByIp(ip)->GetConnectionIp(), ip);
  }
  // A list in the middle of a walk rebuilds the index, not the cursor.
  CDecoderContainer& decoders = f.comm.Container<CDMDecoderKind>();
  ASSERT_NE(decoders.GetHead(), nullptr);
  ASSERT_NE(decoders.GetNext(), nullptr);
  f.List(kSetupKinds[0], 2, "[dict(id=2, systemsetupid=1, connectionip='10.0.0.4')]");
  CDMDecoder* third = decoders.GetNext();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetId(), 2);
  EXPECT_EQ(decoders.GetNext(), nullptr);
  EXPECT_EQ(f.comm.FindDecoderByIp(0x0400000Au), third);
  EXPECT_EQ(f.comm.FindDecoderByIp(0x0300000Au), nullptr);
}

TEST(DMSetup, DecodersThatGoAwayLeaveEveryEventDataOnce) {
  SetupFixture f;
  f.Ready();
  // Two event datas, each keeping the current status of decoders 5 and 6.
  StatusObserver first, second;
  CDMEventData* a = f.comm.AllocEventData(1);
  CDMEventData* b = f.comm.AllocEventData(1);
  first.Attach(a);
  second.Attach(b);
  std::vector<uint8_t> statuses = dm_test::Unhex(
      dm_test::Python("import decoder_events as de\n"
                      "print(de.KINDS['decoder_status'].list_body([de.KINDS['decoder_status'].make(id=i, decoderid=d)\n"
                      "                                            for i, d in ((1, 5), (2, 6))]).hex())"));
  for (CDMEventData* e : {a, b}) f.Deliver(kDmDecoderStatuses, statuses, 0, e->GetEventDataId());
  first.Take();
  second.Take();
  const SetupKind& decoders = kSetupKinds[0];
  f.Give(decoders, "[dict(id=5, systemsetupid=1, flags=2), dict(id=6, systemsetupid=1, flags=0)]");
  EXPECT_TRUE(CDMCommTestPeer::IsDecoderOnline(f.comm, 5));
  EXPECT_FALSE(CDMCommTestPeer::IsDecoderOnline(f.comm, 6));
  // An update that takes 5 offline: each event data drops it once.
  f.List(decoders, 2, "[dict(id=5, systemsetupid=1, flags=1), dict(id=6, systemsetupid=1, flags=1)]");
  EXPECT_EQ(first.Take(), (Lines{"decoderstatus 3 5"}));
  EXPECT_EQ(second.Take(), (Lines{"decoderstatus 3 5"}));
  // Online again: added without a word; deleting an offline decoder says
  // nothing, deleting an online one drops it.
  f.List(decoders, 2, "[dict(id=5, systemsetupid=1, flags=4)]");
  f.List(decoders, 3, "[dict(id=6, systemsetupid=1)]");
  EXPECT_TRUE(first.Take().empty());
  EXPECT_EQ(f.comm.Container<CDMDecoderKind>().GetCount(), 1u);
  f.Deliver(kDmDecoderStatuses + 1, statuses, 0, a->GetEventDataId());
  first.Take();
  f.List(decoders, 3, "[dict(id=5, systemsetupid=1)]");
  EXPECT_EQ(first.Take(), (Lines{"decoderstatus 3 5"}));
  EXPECT_TRUE(second.Take().empty());  // it had nothing of 5 left
  EXPECT_FALSE(CDMCommTestPeer::IsDecoderOnline(f.comm, 5));
  // A new all-data list frees the old objects while the set keeps the ids:
  // a decoder online before and offline in it stays counted until an update
  // says so.
  f.List(decoders, 1, "[dict(id=8, systemsetupid=1, flags=2)]");
  f.Deliver(kDmDecoders, SetupList("decoder", "[dict(id=8, systemsetupid=1, flags=0)]"));
  EXPECT_TRUE(CDMCommTestPeer::IsDecoderOnline(f.comm, 8));
  f.List(decoders, 2, "[dict(id=8, systemsetupid=1, flags=0)]");
  EXPECT_FALSE(CDMCommTestPeer::IsDecoderOnline(f.comm, 8));
  // The comm's resets empty the set.
  f.List(decoders, 2, "[dict(id=8, systemsetupid=1, flags=2)]");
  EXPECT_TRUE(CDMCommTestPeer::IsDecoderOnline(f.comm, 8));
  f.comm.SubscribeSystemSetup(2);
  EXPECT_FALSE(CDMCommTestPeer::IsDecoderOnline(f.comm, 8));
  first.Detach(a);
  second.Detach(b);
}

}  // namespace
