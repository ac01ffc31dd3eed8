// The decoder-manager comm: the manager's announcement, address change and
// disconnection, following the system setup (with a switch asked for while
// a reply is pending), routing to event datas by id, event-data allocation
// and freeing with their subscriptions, rights, diagnostic settings, and
// the passing road from the manager's frames through the framer to the
// event data's observer.
#include "managers/decoder/decoder_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/comm_link_test_peer.h"
#include "managers/decoder/decoder_comm_fixture.h"
#include "managers/decoder/decoder_comm_test_peer.h"
#include "managers/decoder/diagnostic_settings_test_peer.h"
#include "managers/decoder/passing_container_test_peer.h"
#include "managers/event_data_comm_test_peer.h"
#include "managers/system_setup_following_test_peer.h"
#include "support/python_reference.h"
#include "support/trace_capture.h"
#include "transport/stream_framer.h"

namespace {

using dm_test::DecoderFixture;
using dm_test::Entry;
using dm_test::EventObserver;
using dm_test::kManagerAddress;
using dm_test::kOpenHex;
using dm_test::U32;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

TEST(DMComm, ManagerAnnouncesItself) {
  TraceCapture trace;
  DecoderFixture f;
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetUserLevel(), 100u);
  CRKBuffer b(0);
  b.WriteString("decoder-manager").WriteUInt32(7);
  f.Deliver(kDmConnected, dm_test::Bytes(b));
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_EQ(f.comm.GetManagerName(), "decoder-manager");
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), 7u);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_EQ(f.observer.Take(), (Lines{"connected"}));
  // The comm subscribes nothing itself: the client handle does.
  EXPECT_TRUE(f.sender.messages.empty());

  // A body that runs short changes nothing.
  f.Deliver(kDmConnected, {1, 0, 0, 0});
  EXPECT_EQ(trace.Count("[SDK] Message 0x00030001 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_EQ(f.comm.GetManagerName(), "decoder-manager");
}

TEST(DMComm, FollowsTheSystemSetup) {
  DecoderFixture f;
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmSystemSetupSubscribe}));
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(f.sender.BodyHex(0), "01000000");
  EXPECT_EQ(m.GetDestinationService(), kDecoderManager);
  EXPECT_EQ(m.GetDestinationAddress(), kManagerAddress);
  EXPECT_EQ(m.GetVersion(), kDecoderManagerVersion);
  EXPECT_EQ(m.GetRequestId(), 0u);
  EXPECT_EQ(m.GetContainerId(), 0u);
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  // While the reply is pending nothing more is sent.
  f.comm.SubscribeSystemSetup(1);
  EXPECT_EQ(f.sender.messages.size(), 1u);
  // The reply's id is current, whatever was asked for.
  f.Subscribed(3);
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 3u);
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 3"}));
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(3);  // the current one
  EXPECT_TRUE(f.sender.messages.empty());

  // A switch asked for while another is pending goes out after its reply,
  // so the comm ends on the newest wish.
  f.comm.SubscribeSystemSetup(4);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  f.comm.SubscribeSystemSetup(5);
  f.comm.SubscribeSystemSetup(6);
  EXPECT_EQ(f.sender.messages.size(), 1u);
  f.Subscribed(4);
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmSystemSetupSubscribe, kDmSystemSetupSubscribe}));
  EXPECT_EQ(f.sender.BodyHex(1), "06000000");
  f.Subscribed(6);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 6u);
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 4", "subscribed 6"}));
  // A wish for the one pending is no switch.
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(7);
  f.comm.SubscribeSystemSetup(7);
  f.Subscribed(7);
  EXPECT_EQ(f.sender.messages.size(), 1u);

  // A short reply is dropped and the subscription stays pending.
  TraceCapture trace;
  f.comm.SubscribeSystemSetup(8);
  f.Deliver(kDmSystemSetupSubscribe, {8, 0});
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  EXPECT_EQ(trace.Count("[SDK] Message 0x00030005 is shorter than its fields; dropped.\n"), 1u);
}

TEST(DMComm, LivePassingSubscription) {
  DecoderFixture f;
  f.Ready();
  f.comm.SetUserLevel(40);
  EventObserver events;
  CDMEventData* e = f.comm.AllocEventData(1);
  EXPECT_EQ(e->GetEventDataId(), 0u);
  EXPECT_EQ(e->GetUserLevel(), 40u);
  EXPECT_EQ(e->GetSystemSetupId(), 1u);
  EXPECT_EQ(CEventDataCommTestPeer::FindEventData(f.comm, 0), e);
  e->SetTimeRange(kOpenTime, kOpenTime);
  events.Attach(e);
  EXPECT_TRUE(e->Request(true, CDMEventData::kDataPassings, 12));
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmPassings}));
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(f.sender.BodyHex(0), std::string("01000000") + kOpenHex + kOpenHex + "ffffffff" + "01");
  EXPECT_EQ(m.GetDestinationService(), kDecoderManager);
  EXPECT_EQ(m.GetDestinationAddress(), kManagerAddress);
  EXPECT_EQ(m.GetVersion(), kDecoderManagerVersion);
  EXPECT_EQ(m.GetRequestId(), 12u);
  EXPECT_EQ(m.GetContainerId(), 0u);

  // The manager answers with an (empty) all-data list, then live passings.
  f.Deliver(kDmPassings, U32(0), 12, 0);
  f.Passings(e, 1, {{1}, {2}});
  EXPECT_EQ(events.Take(), (Lines{"passings 0 #12 []", "passings 1 #0 [1 2]"}));
  EXPECT_EQ(e->GetPassingContainer().FindLatestPassing(7)->GetId(), 1u);
}

TEST(DMComm, ResendWindowFromTheManagersEncoder) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events, 1700000000000000, kOpenTime);
  CRKBuffer from(0);
  from.WriteInt64(1700000000000000);
  EXPECT_EQ(f.sender.BodyHex(0), "01000000" + am_test::BodyHex(from) + kOpenHex + "ffffffff" + "01");
  // The history of the window, then the first live passing.
  std::string hex = dm_test::Python(
      "print(dm.passing_list([dm.passing(id=i, utctime=1700000000000000 + i, transponderid=40 + i % 2, loopid=2,\n"
      "                                  flags=0x00040000) for i in range(1, 6)]).hex())\n");
  f.Deliver(kDmPassings, dm_test::Unhex(hex), 0, e->GetEventDataId());
  f.Passings(e, 1, {{9}});
  EXPECT_EQ(events.Take(), (Lines{"passings 0 #0 [1 2 3 4 5]", "passings 1 #0 [9]"}));
  CPassingContainer& passings = e->GetPassingContainer();
  EXPECT_EQ(passings.FindLatestPassing(41)->GetId(), 5u);
  EXPECT_EQ(passings.FindLatestLoopPassing(40, 2)->GetId(), 4u);
  EXPECT_EQ(passings.Find(3)->GetTimeOfDay(), 1700000000000003 + 3600000000);
  EXPECT_EQ(passings.GetCount(), 6u);
  // A closed window in its place: everything cleared, asked for again.
  f.sender.Clear();
  e->SetTimeRange(10, 20);
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  EXPECT_EQ(f.sender.BodyHex(0),
            "01000000"
            "0a00000000000000"
            "1400000000000000"
            "ffffffff"
            "01");
}

TEST(DMComm, ResubscriptionAfterASystemSetupSwitch) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  e->Request(true, CDMEventData::kDataPassingInfo, 0);
  e->Request(true, CDMEventData::kDataFirstContacts, 0);
  f.Passings(e, 1, {{1}});
  events.Take();
  f.sender.Clear();
  // Switching drops the event data (VKR_KIND_CLEARED) and asks for the new
  // setup...
  f.comm.SubscribeSystemSetup(2);
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  EXPECT_EQ(e->GetSystemSetupId(), kNoId);
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmSystemSetupSubscribe}));
  // ... edits wait meanwhile ...
  f.comm.SetUserLevel(0);
  EXPECT_EQ(e->InsertPassing(), nullptr);
  // ... and the reply sends every wish again for it, own requests first.
  f.Subscribed(2);
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmSystemSetupSubscribe, kDmPassings, kDmFirstContacts, kDmPassingInfo}));
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(f.sender.BodyHex(i).substr(0, 8), "02000000") << i;
    EXPECT_EQ(f.sender.LastByte(i), 1) << i;
    EXPECT_EQ(f.sender.messages[i]->GetContainerId(), e->GetEventDataId());
  }
  EXPECT_EQ(e->GetSystemSetupId(), 2u);
  EXPECT_NE(e->InsertPassing(), nullptr);

  // A lost connection forgets the setup without a word to the manager.
  f.sender.Clear();
  f.comm.UnsubscribeSystemSetup(false);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_EQ(e->GetSystemSetupId(), kNoId);
  EXPECT_TRUE(f.sender.messages.empty());
  // An event data allocated while a setup is current subscribes at once.
  f.comm.SubscribeSystemSetup(2);
  f.Subscribed(2);
  f.sender.Clear();
  CDMEventData* later = f.comm.AllocEventData(1);
  later->SetTimeRange(kOpenTime, kOpenTime);
  EXPECT_TRUE(f.sender.messages.empty());  // nothing wanted yet
  later->Request(true, CDMEventData::kDataFirstContacts, 0);
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmFirstContacts}));
  EXPECT_EQ(f.sender.messages[0]->GetContainerId(), 1u);
}

TEST(DMComm, AddressChangeAndDisconnectionDropEverything) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  f.Passings(e, 1, {{1}});
  events.Take();
  f.sender.Clear();
  Incoming moved(kDmAddressChanged, kDecoderManagerVersion);
  moved.SourceAddress(0x30);
  f.Deliver(moved);
  EXPECT_EQ(f.observer.Take(), (Lines{"address", "reset"}));
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_TRUE(f.sender.messages.empty());

  // Announced again at the new address: the event data follows it and
  // resubscribes with the next reply.
  CRKBuffer b(0);
  b.WriteString("decoder-manager").WriteUInt32(1);
  Incoming again(kDmConnected, kDecoderManagerVersion);
  again.Bytes(dm_test::Bytes(b)).SourceAddress(0x30);
  f.Deliver(again);
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmSystemSetupSubscribe, kDmPassings}));
  EXPECT_EQ(f.sender.messages[1]->GetDestinationAddress(), 0x30u);
  f.Passings(e, 1, {{2}});
  events.Take();
  f.observer.Take();
  f.sender.Clear();

  f.Deliver(kDmDisconnected);
  EXPECT_EQ(f.observer.Take(), (Lines{"reset"}));
  EXPECT_EQ(events.Take(), (Lines{"passings 4 #0 []"}));
  // The notice for the client: id 1, no service.
  ASSERT_EQ(f.sender.Ids(), (Ids{1}));
  EXPECT_EQ(f.sender.messages[0]->GetDestinationService(), 0);
  EXPECT_EQ(f.sender.messages[0]->GetVersion(), 0u);
  EXPECT_FALSE(f.comm.IsConnected());
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
}

TEST(DMComm, RoutesEventDataByIdAndLogsTheRest) {
  TraceCapture trace;
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  f.Passings(e, 1, {{1}});
  EXPECT_EQ(events.Take().back(), "passings 1 #0 [1]");
  // Never allocated, and freed: logged and deleted.
  f.Deliver(kDmPassings + 1, dm_test::List({{2}}), 0, 5);
  EXPECT_TRUE(f.comm.FreeEventData(0));
  EXPECT_FALSE(f.comm.FreeEventData(0));
  f.Deliver(kDmPassings + 1, dm_test::List({{3}}), 0, 0);
  EXPECT_EQ(trace.Count("[SDK] Received message 0x00030033 for unknown container (5)\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Received message 0x00030033 for unknown container (0)\n"), 1u);
  // Ids are never given twice.
  EXPECT_EQ(f.comm.AllocEventData(1)->GetEventDataId(), 1u);

  // The comm's own not-implemented ids: commands it sends and ids past the
  // event-data ranges.
  for (uint32_t id : {0x30068u, 0x3004Eu, 0x30050u, 0x30051u, 0x30053u, 0x30060u, 0x30061u, 0x30004u, 0x3006Au}) {
    trace.Clear();
    f.Deliver(id, U32(0));
    char line[80];
    snprintf(line, sizeof(line), "Message 0x%08X not implemented (0x0003 -> 0x0000)!\r\n", id);
    EXPECT_EQ(trace.Lines(), (Lines{line}));
  }
  EXPECT_TRUE(f.observer.Take().empty());
  f.comm.OnMessage(nullptr);
}

TEST(DMComm, FreeingWithdrawsTheSubscriptions) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  e->Request(true, CDMEventData::kDataFirstContacts, 0);
  f.sender.Clear();
  EXPECT_TRUE(f.comm.FreeEventData(e->GetEventDataId()));
  ASSERT_EQ(f.sender.Ids(), (Ids{kDmPassings, kDmFirstContacts}));
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(f.sender.LastByte(i), 0);
    EXPECT_EQ(f.sender.messages[i]->GetContainerId(), 0u);
  }
  EXPECT_EQ(events.GetSubject(), nullptr);
  EXPECT_EQ(CEventDataCommTestPeer::GetEventDataCount(f.comm), 0u);
  // Without a current system setup nothing is withdrawn on the wire.
  CDMEventData* quiet = f.LivePassings(events);
  f.comm.UnsubscribeSystemSetup(false);
  f.sender.Clear();
  EXPECT_TRUE(f.comm.FreeEventData(quiet->GetEventDataId()));
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(DMComm, RightsAndDataTypes) {
  DecoderFixture f;
  struct Case {
    uint32_t level;
    bool edit, remove;
  } cases[] = {{0, true, true}, {49, true, true}, {50, true, false}, {89, true, false}, {90, false, false}};
  for (const Case& c : cases) {
    f.comm.SetUserLevel(c.level);
    for (uint32_t type = CDMIOTerminalKind::kDataType; type <= CDMTransponderGroupKind::kDataType; ++type) {
      EXPECT_TRUE(f.comm.IsAllowed(type, 0));
      EXPECT_EQ(f.comm.IsAllowed(type, 1), c.edit) << type << " at " << c.level;
      EXPECT_EQ(f.comm.IsAllowed(type, 2), c.edit) << type << " at " << c.level;
      EXPECT_EQ(f.comm.IsAllowed(type, 3), c.remove) << type << " at " << c.level;
      EXPECT_FALSE(f.comm.IsAllowed(type, 4));
    }
    EXPECT_TRUE(f.comm.IsAllowed(CDMDecoderKind::kDataType, 0));
    for (uint32_t operation : {1u, 2u, 3u, 4u}) EXPECT_FALSE(f.comm.IsAllowed(CDMDecoderKind::kDataType, operation));
    EXPECT_FALSE(f.comm.IsAllowed(0, 0));
    EXPECT_FALSE(f.comm.IsAllowed(6, 0));
  }
  // Types beyond the five setup kinds are refused; nothing pending, nothing
  // committed.
  f.Ready();
  for (uint32_t type : {0u, 6u}) EXPECT_FALSE(f.comm.RequestData(true, type, 0)) << type;
  EXPECT_TRUE(f.sender.messages.empty());
  EXPECT_TRUE(f.comm.CommitAll(0));
  f.comm.RollbackAll();
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(DMComm, DiagnosticSettingsAreKept) {
  TraceCapture trace;
  DecoderFixture f;
  const CDMDiagnosticSettings& settings = CDMCommTestPeer::GetDiagnosticSettings(f.comm);
  EXPECT_EQ(settings.GetKey(), 0u);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 2), 60);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 7), -60);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 20), 600000);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 23), -65);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 27), 0);
  CRKBuffer b(0);
  b.WriteUInt32(9);  // the message's key, dropped
  for (int32_t i = 0; i < 28; ++i) b.WriteInt32(1000 + i);
  f.Deliver(kDmDiagnosticSettings, dm_test::Bytes(b));
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 0), 0);  // its own key stays
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 1), 1001);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 27), 1027);
  std::vector<uint8_t> short_body = dm_test::Bytes(b);
  short_body.resize(100);
  f.Deliver(kDmDiagnosticSettings, short_body);
  EXPECT_EQ(CDMDiagnosticSettingsTestPeer::GetWord(settings, 1), 1001);
  EXPECT_EQ(trace.Count("[SDK] Message 0x00030069 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_TRUE(f.observer.Take().empty());
}

// First contacts and passing information from the manager's encoders reach
// the event data's observer through the comm, while the event data is busy.
TEST(DMComm, FirstContactsAndPassingInfoReachTheObserver) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  events.Take();
  std::vector<std::string> bodies = SplitLines(dm_test::Python(
      "print(dm.first_contact_record(dm.first_contact(utctime=7000000000, transponderid=4242, loopid=2,\n"
      "                                               flags=0x00FC0000)).hex())\n"
      "print(dm.passing_info_body(dm.passing_info(id=77, key=3)).hex())\n"));
  ASSERT_EQ(bodies.size(), 2u);
  f.Deliver(kDmFirstContacts, dm_test::Unhex(bodies[0]), 0, e->GetEventDataId());
  f.Deliver(kDmPassingInfo, dm_test::Unhex(bodies[1]), 0, e->GetEventDataId());
  EXPECT_EQ(events.Take(), (Lines{"first contact 1 4242", "passing info 1 3"}));
  EXPECT_TRUE(events.busy);
  EXPECT_EQ(events.last_contact.loopid, 2u);
  EXPECT_EQ(events.last_contact.timeofday, 7000000000 - 3600000000);
  EXPECT_EQ(e->GetPassingContainer().FindPassingInfo(3)->GetId(), 77u);
}

// The version word is the client's to check: whatever reaches the comm is
// dispatched by its id alone, and nothing of it is read as a version.
TEST(DMComm, TheVersionWordIsNotTheCommsToCheck) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  for (uint32_t version : {0x01000041u, 0u, 0xFFFFFFFFu}) {
    Incoming in(kDmPassings + 1, version);
    in.Bytes(dm_test::List({{version & 0xFF}})).ContainerId(e->GetEventDataId());
    f.Deliver(in);
  }
  EXPECT_EQ(events.Take(), (Lines{"passings 1 #0 [65]", "passings 1 #0 [0]", "passings 1 #0 [255]"}));
  EXPECT_EQ(e->FindPassing(65)->GetTimeOfDay(), 1000);
}

// A framer whose messages go to the comm, as the client's would after its
// version check.
class FramerToComm : public CPFUStreamFramer {
 public:
  explicit FramerToComm(CDMComm& comm) : comm_(comm) {}

 protected:
  void Dispatch(CMessage* message) override { comm_.OnMessage(message); }

 private:
  CDMComm& comm_;
};

// Lists of 1, 100 and 10,000 passings as the manager frames them, plain
// and compressed, fed in small reads: every passing arrives, in order,
// with its fields and its local time, and the latest maps follow.
TEST(DMComm, PassingRoadThroughTheFramer) {
  DecoderFixture f;
  f.Ready();
  EventObserver events;
  CDMEventData* e = f.LivePassings(events);
  std::vector<std::vector<uint32_t>> received;
  events.on_passings = [&](uint32_t kind, CObjectVector<CDMPassing>& list) {
    if (kind != VKR_KIND_INSERTED) return;
    received.emplace_back();
    for (CDMPassing* p : list) received.back().push_back(p->GetId());
  };
  std::string script =
      "for n, base, compress in ((1, 0, False), (100, 100, False), (10000, 1000, False),\n"
      "                          (1, 20000, True), (100, 20100, True), (10000, 21000, True)):\n"
      "    ps = [dm.passing(id=base + i, utctime=1700000000000000 + (base + i) * 1000, transponderid=500 + i % 37,\n"
      "                     loopid=1 + i % 3, flags=0x06F80000, hits=i % 65536, strength=i % 700 - 350)\n"
      "          for i in range(n)]\n"
      "    print(wire.encode_frame(dm.PASSINGS_INSERTED, dm.passing_list(ps), compress=compress,\n"
      "                            source_address=0x20, event_data_id=0, session_id=0x10001).hex())\n";
  std::vector<std::string> frames = SplitLines(dm_test::Python(script));
  ASSERT_EQ(frames.size(), 6u);
  FramerToComm framer(f.comm);
  for (const std::string& hex : frames) {
    std::vector<uint8_t> bytes = dm_test::Unhex(hex);
    for (size_t at = 0; at < bytes.size(); at += 4093)
      ASSERT_TRUE(framer.OnData(bytes.data() + at, std::min<size_t>(4093, bytes.size() - at)));
  }
  const uint32_t counts[] = {1, 100, 10000, 1, 100, 10000};
  const uint32_t bases[] = {0, 100, 1000, 20000, 20100, 21000};
  ASSERT_EQ(received.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    ASSERT_EQ(received[k].size(), counts[k]) << k;
    for (uint32_t i = 0; i < counts[k]; ++i) ASSERT_EQ(received[k][i], bases[k] + i) << k;
  }
  CPassingContainer& passings = e->GetPassingContainer();
  EXPECT_EQ(passings.GetCount(), 20202u);
  const CDMPassing* p = passings.Find(21000 + 4321);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetTransponderId(), 500u + 4321 % 37);
  EXPECT_EQ(p->GetLoopId(), 1u + 4321 % 3);
  EXPECT_EQ(p->GetHits(), 4321);
  EXPECT_EQ(p->GetRecord()->strength, 4321 % 700 - 350);
  EXPECT_EQ(p->GetTimeOfDay(), p->GetUtcTime() - 7200000000);
  EXPECT_EQ(p->GetTransponderType(), 6u);
  // The latest of each transponder and loop is the last one sent for it.
  EXPECT_EQ(CPassingContainerTestPeer::GetLatestCount(passings), 37u);
  EXPECT_EQ(CPassingContainerTestPeer::GetLatestOnLoopCount(passings), 37u * 3);
  for (uint32_t i = 10000 - 37; i < 10000; ++i) {
    EXPECT_EQ(passings.FindLatestPassing(500 + i % 37)->GetId(), 21000 + i);
    EXPECT_EQ(passings.FindLatestLoopPassing(500 + i % 37, 1 + i % 3)->GetId(), 21000 + i);
  }
}

}  // namespace
