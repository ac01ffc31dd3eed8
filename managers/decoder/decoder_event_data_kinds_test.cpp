// The decoder event data with all its containers: every keyed kind's
// all-data, inserted, updated and deleted lists through the dispatch (and
// the extra all-data ids of the current answers) from the fake appliance's
// encoders, the comm's routing of them, every data type's request and
// options, the replay to a new observer and the reset in member order,
// manual events and 2-way messages inserted, updated and committed as the
// manager reads them, and the read members after a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/decoder/decoder_events_fixture.h"
#include "support/trace_capture.h"
#include "transport/hwl_container_test_peer.h"

namespace {

using dm_test::EventsPython;
using dm_test::EventsPythonBodies;
using dm_test::LiveEvents;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// One row per kind. The message ids follow from base: base + 0 is all data, + 1 inserted, + 2
// updated and + 3 deleted.
struct KeyedKind {
  const char* python;  // the encoder's kind
  uint32_t base;
  uint32_t all_data;  // the extra all-data id, or 0
  const char* list;   // the observer's line
  uint32_t type;      // the data type of its own request
};

// The row order counts: KindBodies writes four bodies per row, so row k owns bodies 4k to 4k + 3.
// Passings have no row here and are delivered separately where a test needs them.
const KeyedKind kKinds[] = {
    {"aux_event", kDmAuxEvents, 0, "auxevents", CDMEventData::kDataAuxEvents},
    {"aux_status", kDmAuxStatuses, kDmCurrentAuxStatuses, "auxstatuses", CDMEventData::kDataAuxStatuses},
    {"decoder_status", kDmDecoderStatuses, kDmCurrentDecoderStatuses, "decoderstatuses",
     CDMEventData::kDataDecoderStatuses},
    {"driver_info", kDmDriverInfos, 0, "driverinfos", CDMEventData::kDataDriverInfos},
    {"loop_status", kDmLoopStatuses, 0, "loopstatuses", CDMEventData::kDataLoopStatuses},
    {"loop_trigger", kDmLoopTriggers, 0, "looptriggers", CDMEventData::kDataLoopTriggers},
    {"manual_event", kDmManualEvents, 0, "manualevents", CDMEventData::kDataManualEvents},
    {"transponder_status", kDmTransponderStatuses, kDmCurrentTransponderStatuses, "transponderstatuses",
     CDMEventData::kDataTransponderStatuses},
    {"two_way_message", kDmTwoWayMessages, 0, "twowaymessages", CDMEventData::kDataTwoWayMessages},
};

// Per kind, four list bodies: all data [1 2], inserted [3], updated [2],
// deleted [1]; the objects of different keys where the kind has them.
std::vector<std::vector<uint8_t>> KindBodies() {
  // Kinds with a key field get the key 10 + id, so id 2 has key 12 and a mix-up of id and key
  // shows. Times are id * 100, except for driver infos, which are made without one.
  std::string script =
      "keys = dict(aux_status='ioterminalid', decoder_status='decoderid', driver_info='transponderid',\n"
      "            loop_status='loopid', loop_trigger='loopid', transponder_status='transponderid')\n"
      "def item(kind, i, **more):\n"
      "    values = {keys[kind]: 10 + i} if kind in keys else {}\n"
      "    values.update(more)\n"
      "    return de.make(kind, id=i, utctime=i * 100, **values) if kind != 'driver_info' else \\\n"
      "        de.make(kind, id=i, **values)\n"
      "for name in sys.stdin.read().split():\n"
      "    k = de.KINDS[name]\n"
      "    for ids in ([1, 2], [3], [2], [1]):\n"
      "        print(k.list_body([item(name, i) for i in ids]).hex())\n";
  // The names go to the script on its input in table order, which gives the output lines the order
  // of the rows.
  std::string names;
  for (const KeyedKind& k : kKinds) names += std::string(k.python) + " ";
  std::vector<std::vector<uint8_t>> bodies;
  // One line of hex is one list body; nine kinds with four lists each make 36.
  for (const std::string& line : SplitLines(EventsPython(script, names))) bodies.push_back(dm_test::Unhex(line));
  return bodies;
}

TEST(DMEventDataKinds, EveryKeyedKindThroughTheDispatch) {
  std::vector<std::vector<uint8_t>> bodies = KindBodies();
  // Guards the indexing by 4 * k below: a script that failed or printed too little stops the test
  // here.
  ASSERT_EQ(bodies.size(), 4 * std::size(kKinds));
  LiveEvents f;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const KeyedKind& kind = kKinds[k];
    std::string name = kind.list;
    f.observer.Clear();
    // Through the comm, as the client hands them on.
    for (uint32_t offset = 0; offset < 4; ++offset)
      f.fixture.Deliver(kind.base + offset, bodies[4 * k + offset], 5 + offset, f.events->GetEventDataId());
    // A line reads list name, operation, request id, ids. Offset 0 was delivered with request id 5
    // and offset 3 with 8, so each operation must come back with its own id.
    EXPECT_EQ(f.observer.Take(f.observer.lists),
              (Lines{name + " 0 #5 [1 2]", name + " 1 #6 [3]", name + " 2 #7 [2]", name + " 3 #8 [1]"}))
        << kind.python;
    // The answer to a current request takes the all-data path.
    if (kind.all_data) {
      // The cache holds 2 and 3 by now. All data replaces it, so the observer first sees the
      // clearing (operation 4, no request id) and then the new list with request id 9.
      f.fixture.Deliver(kind.all_data, bodies[4 * k], 9, f.events->GetEventDataId());
      EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{name + " 4 #0 []", name + " 0 #9 [1 2]"})) << kind.python;
    }
  }
  // All data [1 2], then 3 inserted, 2 updated in place and 1 deleted leaves 2 and 3.
  EXPECT_EQ(f.events->GetAuxEventCount(), 2u);
  // These four calls move one cursor and depend on their order: head 2, tail 3, back to 2, then
  // null before the head.
  EXPECT_EQ(f.events->GetManualEventHead()->GetId(), 2u);
  EXPECT_EQ(f.events->GetManualEventTail()->GetId(), 3u);
  EXPECT_EQ(f.events->GetManualEventPrevious()->GetId(), 2u);
  EXPECT_EQ(f.events->GetManualEventPrevious(), nullptr);
  EXPECT_EQ(f.events->FindManualEvent(3)->GetUtcTime(), 300);
  // Index 1 is the second of the remaining messages 2 and 3.
  EXPECT_EQ(f.events->GetTwoWayMessageAt(1)->GetId(), 3u);
  EXPECT_EQ(f.events->GetLoopTriggerAt(0)->GetId(), 2u);
  // Trigger 3 was made with loop 10 + 3 = 13.
  EXPECT_EQ(f.events->FindLoopTrigger(3)->GetLoopId(), 13u);
  EXPECT_EQ(f.events->FindAuxStatus(2)->GetIOTerminalId(), 12u);
  // Driver infos have no extra all-data delivery, so the deletion of id 1 still stands.
  EXPECT_EQ(f.events->FindDriverInfo(1), nullptr);  // deleted
  // Loop 11 belongs to trigger 1, which was deleted from the list. The latest entry of a loop
  // stays when its list entry goes, so the walk still starts at 11.
  EXPECT_EQ(f.events->GetCurrentLoopTriggerHead()->GetLoopId(), 11u);
  EXPECT_EQ(f.events->GetCurrentLoopTriggerNext()->GetLoopId(), 12u);
  // Keys ascend, so the I/O terminal 11 of status 1 comes first.
  EXPECT_EQ(f.events->GetCurrentAuxStatusHead()->GetIOTerminalId(), 11u);
  EXPECT_EQ(f.events->GetCurrentLoopStatusHead()->GetLoopId(), 11u);
  EXPECT_EQ(f.events->GetAuxStatusAt(0)->GetId(), 1u);  // the answer above: all data again

  // After a reset every count is 0 and every walk null.
  f.events->Reset(true);
  // The counts are unsigned, so one sum of 0 covers all six lists.
  EXPECT_EQ(f.events->GetAuxEventCount() + f.events->GetAuxStatusCount() + f.events->GetDriverInfoCount() +
                f.events->GetLoopTriggerCount() + f.events->GetManualEventCount() + f.events->GetTwoWayMessageCount(),
            0u);
  EXPECT_EQ(f.events->GetDecoderStatusHead(), nullptr);
  EXPECT_EQ(f.events->GetLoopStatusHead(), nullptr);
  EXPECT_EQ(f.events->GetTransponderStatusHead(), nullptr);
  EXPECT_EQ(f.events->GetDriverInfoHead(), nullptr);
  EXPECT_EQ(f.events->GetCurrentTransponderStatusHead(), nullptr);
  EXPECT_EQ(f.events->GetCurrentDecoderStatusHead(), nullptr);
  EXPECT_EQ(f.events->GetHitGroupHead(), nullptr);
  EXPECT_EQ(f.events->GetTransponderActivityHead(), nullptr);
}

// Sends each data type once and checks its message id, request id and option word, then where
// options land and the order in which everything is withdrawn.
TEST(DMEventDataKinds, RequestsAndOptionsOfEveryDataType) {
  LiveEvents f;
  struct Case {
    uint32_t type;
    uint32_t id;
    bool own;  // the container's own request: its option word, a reset on unsubscribe
  } cases[] = {
      {1, kDmAuxEvents, true},
      {2, kDmAuxStatuses, true},
      {3, kDmCurrentAuxStatuses, false},
      {4, kDmFirmwareUpdateInfo, false},
      {5, kDmGPSInfo, false},
      {6, kDmNTPInfo, false},
      {7, kDmResendDataInfo, false},
      {8, kDmDecoderStatuses, true},
      {9, kDmCurrentDecoderStatuses, false},
      {10, kDmSystemInfo, false},
      {11, kDmVersionInfo, false},
      {12, kDmDriverInfos, true},
      {14, kDmLoopTriggers, true},
      {15, kDmLoopStatuses, true},
      {16, kDmCurrentLoopStatuses, false},
      {17, kDmManualEvents, true},
      {18, kDmPassings, true},
      {19, kDmFirstContacts, false},
      {20, kDmPassingInfo, false},
      {21, kDmTransponderStatuses, true},
      {22, kDmCurrentTransponderStatuses, false},
      {24, kDmTwoWayMessages, true},
  };
  for (const Case& c : cases) {
    // Cleared on each round, so that messages[0] is the request just made.
    f.fixture.sender.Clear();
    f.events->SetRequestOptions(c.type, 1, 0xFFFFFFFFu, 0x0A0B0C0D);
    // The type doubles as the request id, which ties the message to its case.
    EXPECT_TRUE(f.events->Request(true, c.type, c.type));
    ASSERT_EQ(f.fixture.sender.Ids(), (Ids{c.id})) << c.type;
    EXPECT_EQ(f.fixture.sender.messages[0]->GetRequestId(), c.type);
    // Characters 40 to 47 of the hex are body bytes 20 to 23, the option word with its low byte
    // first: 0x0A0B0C0D reads 0d0c0b0a. The additional requests send 0 there.
    EXPECT_EQ(f.fixture.sender.BodyHex(0).substr(40, 8), c.own ? "0d0c0b0a" : "00000000") << c.type;
  }
  // 13 and 23 are gaps in the numbering of the types, 0 and 25 lie outside it.
  for (uint32_t type : {0u, 13u, 23u, 25u}) EXPECT_FALSE(f.events->Request(true, type, 0));

  // The options go to the container that the type fills; the current aux
  // statuses leave those of the aux statuses alone.
  f.events->SetRequestOptions(CDMEventData::kDataCurrentDecoderStatuses, 0, 0, 1);
  f.events->SetRequestOptions(CDMEventData::kDataCurrentLoopStatuses, 0, 0, 2);
  f.events->SetRequestOptions(CDMEventData::kDataCurrentTransponderStatuses, 0, 0, 3);
  f.events->SetRequestOptions(CDMEventData::kDataCurrentAuxStatuses, 0, 0, 4);
  // None of these types maps to a container's options, so the 5 must not turn up in the checks
  // that follow.
  for (uint32_t type : {4u, 5u, 6u, 7u, 10u, 11u}) f.events->SetRequestOptions(type, 0, 0, 5);
  // Each value proves a mapping: type 9 set the options of type 8, 16 those of 15, and 22 those of
  // 21.
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(f.events->GetDecoderStatusContainer()), 1u);
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(f.events->GetLoopStatusContainer()), 2u);
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(f.events->GetTransponderStatusContainer()), 3u);
  // Still the word from the loop above, as the 4 given for the current aux statuses was not taken
  // over.
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(f.events->GetAuxStatusContainer()), 0x0A0B0C0Du);
  // The two zeros given with option word 3 turned the id map and the caching off.
  EXPECT_FALSE(f.events->GetTransponderStatusContainer().GetKeepIdMap());
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCaching(), 0u);

  // Withdrawn and sent again in the resubscription's order.
  f.fixture.sender.Clear();
  // With false only the withdrawals go out, one for each of the 22 requests made above.
  f.events->Resubscribe(1, false);
  Ids withdrawn = f.fixture.sender.Ids();
  // The ten own requests come first, then the twelve additional ones, as in SetResubscribeOrder.
  // The order of the type numbers plays no part.
  EXPECT_EQ(withdrawn, (Ids{kDmAuxEvents,
                            kDmAuxStatuses,
                            kDmDecoderStatuses,
                            kDmDriverInfos,
                            kDmLoopStatuses,
                            kDmLoopTriggers,
                            kDmManualEvents,
                            kDmPassings,
                            kDmTransponderStatuses,
                            kDmTwoWayMessages,
                            kDmCurrentAuxStatuses,
                            kDmFirmwareUpdateInfo,
                            kDmGPSInfo,
                            kDmNTPInfo,
                            kDmResendDataInfo,
                            kDmCurrentDecoderStatuses,
                            kDmSystemInfo,
                            kDmVersionInfo,
                            kDmCurrentLoopStatuses,
                            kDmFirstContacts,
                            kDmPassingInfo,
                            kDmCurrentTransponderStatuses}));
  // A last byte of 0 marks a request as withdrawn.
  for (size_t i = 0; i < withdrawn.size(); ++i) EXPECT_EQ(f.fixture.sender.LastByte(i), 0) << i;
}

// Fills the keyed containers, the passings and the GPS information, then checks what a late
// observer is told and in which order a reset reports.
TEST(DMEventDataKinds, ReplayAndResetInMemberOrder) {
  std::vector<std::vector<uint8_t>> bodies = KindBodies();
  LiveEvents f;
  // Only the all-data body of each kind, so every list holds 1 and 2.
  for (size_t k = 0; k < std::size(kKinds); ++k) f.Deliver(kKinds[k].base, bodies[4 * k]);
  f.fixture.Passings(f.events, 0, {{1}});
  f.Deliver(kDmGPSInfo, EventsPythonBodies("print(de.info_body('gps', [dict(decoder_id=7)]).hex())\n").at(0));
  // Neither expected list below has a line for hit groups.
  f.Deliver(kDmHitGroups, {0, 0, 0, 0});
  // A new observer gets the current lists of the keyed containers.
  f.observer.Detach(f.events);
  // Attached only after the data is in, so whatever it records at first is the replay.
  dm_test::AllEvents late;
  late.Attach(f.events);
  // Replayed lists look like all data with request id 0. The GPS information is held but not
  // replayed; it shows up only in the reset.
  EXPECT_EQ(late.all, (Lines{"auxevents 0 #0 [1 2]", "auxstatuses 0 #0 [1 2]", "decoderstatuses 0 #0 [1 2]",
                             "driverinfos 0 #0 [1 2]", "loopstatuses 0 #0 [1 2]", "looptriggers 0 #0 [1 2]",
                             "manualevents 0 #0 [1 2]", "passings 0 #0 [1]", "transponderstatuses 0 #0 [1 2]",
                             "twowaymessages 0 #0 [1 2]"}));
  late.Clear();
  // The reset reports what was held, container by container.
  f.events->Reset(false);
  // The order is that of AddSlot: decoder information is the third slot, so its gps line falls
  // between the aux statuses and the decoder statuses. Containers with latest entries report those
  // first, without an object, and then their list.
  EXPECT_EQ(late.all, (Lines{"auxevents 4 #0 []", "auxstatus 4 -", "auxstatuses 4 #0 []", "gps 4 -",
                             "decoderstatus 4 -", "decoderstatuses 4 #0 []", "driverinfo 4 -", "driverinfos 4 #0 []",
                             "loopstatus 4 -", "loopstatuses 4 #0 []", "looptrigger 4 -", "looptriggers 4 #0 []",
                             "manualevents 4 #0 []", "passings 4 #0 []", "transponderstatus 4 -",
                             "transponderstatuses 4 #0 []", "twowaymessages 4 #0 []"}));
  // The reset also drops the system setup, so edits are refused afterwards.
  EXPECT_EQ(f.events->GetSystemSetupId(), kNoId);
}

TEST(DMEventDataKinds, ManualEventsInsertedUpdatedAndCommitted) {
  TraceCapture trace;
  LiveEvents f;
  // The highest level that may still edit manual events; 90 is refused further down.
  f.fixture.comm.SetUserLevel(89);
  // Inserted without the data requested; updates need it.
  CDMModifyManualEvent* inserted = f.events->InsertManualEvent();
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->GetId(), kNoId);
  EXPECT_EQ(inserted->GetSystemSetupId(), 1u);
  // INT64_MAX stands for a time not yet set.
  EXPECT_EQ(inserted->GetUtcTime(), INT64_MAX);
  EXPECT_EQ(f.events->UpdateManualEvent(4), nullptr);
  // A single line, so the insert before it was accepted without a trace.
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The manual-event data is not requested.\n"}));
  // Drops the first insert. Otherwise the commit below would send two new events and the parsed
  // output would have a line more.
  f.events->RollbackAll();

  f.events->Request(true, CDMEventData::kDataManualEvents, 0);
  f.Deliver(kDmManualEvents, EventsPythonBodies("print(de.KINDS['manual_event'].list_body(\n"
                                                "    [de.make('manual_event', id=4, utctime=10, userdata=3)]).hex())\n")
                                 .at(0));
  trace.Clear();
  // The data is requested now, so the refusal names the missing id instead.
  EXPECT_EQ(f.events->UpdateManualEvent(5), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The manual-event ID '5' is not found.\n"}));
  inserted = f.events->InsertManualEvent();
  // Edits through the public wrapper, which works on the pending object by its handle.
  QBX::CModifyManualEvent edit(inserted->GetModifyHandle());
  edit.SetUtcTime(1700000000000000);
  edit.SetUserData(-2);
  // Byte 1 is the second lowest, so 0x42 arrives as flags 0x4200, and 0x77 in the user flags as
  // 0x7700.
  edit.SetFlagsByte1(0x42);
  edit.SetUserFlags(1, 0x77);
  CDMModifyManualEvent* updated = f.events->UpdateManualEvent(4);
  ASSERT_NE(updated, nullptr);
  QBX::CModifyManualEvent(updated->GetModifyHandle()).SetUserData(99);
  EXPECT_EQ(f.events->FindManualEvent(4)->GetUserData(), 3);  // the cache waits for the answer
  // Removes the data request sent above, so that only the commit's messages are counted.
  f.fixture.sender.Clear();
  EXPECT_TRUE(f.events->CommitAll(6));
  // Inserts and updates travel in separate messages, base + 1 before base + 2, both with the
  // request id given to CommitAll.
  ASSERT_EQ(f.fixture.sender.Ids(), (Ids{kDmManualEvents + 1, kDmManualEvents + 2}));
  for (const auto& m : f.fixture.sender.messages) {
    EXPECT_EQ(m->GetRequestId(), 6u);
    EXPECT_EQ(m->GetContainerId(), 0u);
    EXPECT_EQ(m->GetDestinationAddress(), dm_test::kManagerAddress);
  }
  // The manager's own parser reads them.
  std::string parse =
      "for line in sys.stdin:\n"
      "    for e in de.KINDS['manual_event'].parse_list(bytes.fromhex(line.strip())):\n"
      "        print(e['key'], e['list_systemsetupid'], e['utctime'], e['userdata'], hex(e['flags']),\n"
      "              hex(e['userflags']), e['systemsetupid'])\n";
  // 4294967295 is kNoId in 32 bits. The second line is the copy of event 4: user data changed to
  // 99, time 10 carried over from the cached event.
  EXPECT_EQ(EventsPython(parse, f.fixture.sender.BodyHex(0) + "\n" + f.fixture.sender.BodyHex(1) + "\n"),
            "4294967295 1 1700000000000000 -2 0x4200 0x7700 1\n"
            "4 1 10 99 0x0 0x0 1");
  // The levels: 90 may neither insert nor update.
  f.fixture.comm.SetUserLevel(90);
  trace.Clear();
  // The level is checked before the lookup: event 4 is cached, yet the trace speaks of rights.
  EXPECT_EQ(f.events->InsertManualEvent(), nullptr);
  EXPECT_EQ(f.events->UpdateManualEvent(4), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] The user is not allowed to insert a manual-event.\n",
                                  "[SDK] The user is not allowed to update a manual-event.\n"}));
  f.events->Reset(false);
  trace.Clear();
  EXPECT_EQ(f.events->InsertManualEvent(), nullptr);
  // The level is still 90, but the trace names the missing setup, so that check comes before the
  // rights.
  EXPECT_EQ(trace.Lines(), (Lines{"[SDK] Not subscribed to a system-setup.\n"}));
}

TEST(DMEventDataKinds, TwoWayMessagesWithTheirCanFrames) {
  TraceCapture trace;
  LiveEvents f;
  // The highest level that may insert a 2-way message.
  f.fixture.comm.SetUserLevel(49);
  CDMModifyTwoWayMessage* message = f.events->InsertTwoWayMessage();
  ASSERT_NE(message, nullptr);
  QBX::CModifyTwoWayMessage edit(message->GetModifyHandle());
  edit.SetTransponderId(1234567);
  edit.SetTimeToExpire(15);
  const uint8_t data[3] = {0xDE, 0xAD, 0xBE};
  // 0x123 is 291 in the parsed output, sent as a data frame of three bytes.
  edit.SetCan(0x123, 0, 3, data);
  // The preset messages commit at once, with the one pending.
  EXPECT_TRUE(f.events->SendTwoWayDataCommand(77, 30));
  EXPECT_TRUE(f.events->SendTwoWayRemoteRequest(78, 31));
  // Two messages for three inserts: the first commit took the pending message along with the data
  // command, the second had only the remote request.
  ASSERT_EQ(f.fixture.sender.Ids(), (Ids{kDmTwoWayMessages + 1, kDmTwoWayMessages + 1}));
  std::string parse =
      "for line in sys.stdin:\n"
      "    for m in de.KINDS['two_way_message'].parse_list(bytes.fromhex(line.strip())):\n"
      "        c = de.parse_can(m['frame'])\n"
      "        print(m['key'], m['transponderid'], m['timetoexpire'], m['loopid'], hex(m['flags']), c['id'],\n"
      "              c['rtr'], c['data'])\n";
  // The loop id was never set and goes out as all ones. The last line ends in a blank because a
  // remote request has no data to print.
  EXPECT_EQ(EventsPython(parse, f.fixture.sender.BodyHex(0) + "\n" + f.fixture.sender.BodyHex(1) + "\n"),
            "4294967295 1234567 15 4294967295 0x700 291 0 deadbe\n"
            "4294967295 77 30 4294967295 0x700 2043 0 01\n"
            "4294967295 78 31 4294967295 0x700 160 1 ");
  // The presets commit with request id 0.
  EXPECT_EQ(f.fixture.sender.messages[0]->GetRequestId(), 0u);
  EXPECT_EQ(f.fixture.sender.messages[0]->GetContainerId(), 0u);

  // Received: flagged ones (0x10) are cached and reported like any other.
  f.events->Request(true, CDMEventData::kDataTwoWayMessages, 0);
  f.Deliver(kDmTwoWayMessages,
            EventsPythonBodies("print(de.KINDS['two_way_message'].list_body([de.make('two_way_message', id=5,\n"
                               "    flags=0x10, frame=de.can_frame(2043, 0, [1]))]).hex())\n")
                .at(0));
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"twowaymessages 0 #0 [5]"}));
  // The CAN id is read back from the frame made by the encoder.
  EXPECT_EQ(f.events->GetTwoWayMessageHead()->GetCanId(), 2043u);

  // 50 may not insert; there is no update.
  f.fixture.comm.SetUserLevel(50);
  trace.Clear();
  f.fixture.sender.Clear();
  EXPECT_EQ(f.events->InsertTwoWayMessage(), nullptr);
  // The preset goes through the same insert, so it is refused too, which makes two equal trace
  // lines and no message.
  EXPECT_FALSE(f.events->SendTwoWayDataCommand(1, 1));
  EXPECT_EQ(trace.Count("[SDK] The user is not allowed to insert a 2-way message.\n"), 2u);
  EXPECT_TRUE(f.fixture.sender.messages.empty());
  // Operation 2 is the update, which no level opens for this kind.
  EXPECT_FALSE(f.events->IsAllowed(CDMEventData::kDataTwoWayMessages, 2));
}

}  // namespace
