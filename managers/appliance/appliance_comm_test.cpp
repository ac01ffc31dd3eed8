/*
 * Drives a CAMComm by delivering manager messages to it and comparing what it sends, what it tells
 * its observer and what it traces. Some bodies are written by the fixture, others by a Python
 * encoder, and committed edits are checked against Python too, so that the wire form does not rest
 * on the C++ code alone. Most tests connect first, then deliver a list, then subscribe, because
 * requests and edits depend on that state. The recorders accumulate, so a test empties them with
 * Take or Clear before the step it wants to look at. Incoming lists and pictures change the
 * container; a commit only sends.
 */
#include "managers/appliance/appliance_comm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/appliance/appliance_comm_fixture.h"
#include "managers/appliance/appliance_comm_test_peer.h"
#include "managers/appliance/appliance_test_support.h"
#include "managers/comm_link_test_peer.h"
#include "managers/system_setup_following_test_peer.h"
#include "support/json_value.h"
#include "support/trace_capture.h"

namespace {

using am_test::CommFixture;
using am_test::kManagerAddress;
using am_test::RecordingObserver;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// The little-endian bytes of INT64_MAX (0x7FFFFFFFFFFFFFFF) as BodyHex prints them. The subscribe
// bodies carry it twice, directly after the system-setup id.
constexpr const char* kOpen = "ffffffffffffff7f";

// An announcement must store the manager's address, name and word, and then ask for the time zones
// before the system setups. It must not choose a current system setup by itself.
TEST(AMComm, ManagerAnnouncesItself) {
  CommFixture f;
  CRKBuffer b(0);
  b.WriteString("appliance-manager").WriteUInt32(7);
  f.Deliver(kAmConnected, CommFixture::Bytes(b));
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_EQ(f.comm.GetManagerName(), "appliance-manager");
  EXPECT_EQ(CCommLinkTestPeer::GetManagerWord(f.comm), 7u);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmTimezones, kAmSystemSetups}));
  for (const auto& m : f.sender.messages) {
    EXPECT_EQ(m->GetDestinationService(), kApplianceManager);
    EXPECT_EQ(m->GetDestinationAddress(), kManagerAddress);
    EXPECT_EQ(m->GetVersion(), kApplianceManagerVersion);
    EXPECT_EQ(m->GetRequestId(), 0u);
    EXPECT_EQ(m->GetContainerId(), 0u);
  }
  EXPECT_EQ(f.sender.BodyHex(0), "ffffffff");
  EXPECT_EQ(f.sender.BodyHex(1), std::string("00000000") + kOpen + kOpen + "ffffffff01");
  // The recorder prints the request id as a signed number, so 0xFFFFFFFF reads as -1. The picture
  // drop is reported even though no picture is held, while an empty list gives no clear line.
  // "connected" comes last, when the old state is gone.
  EXPECT_EQ(f.observer.Take(), (Lines{"picture 4 none #-1", "picture 4 none #-1", "connected"}));

  // Again, with data held: everything is dropped once and asked for again.
  f.Setups(0, {{1}, {2}});
  f.observer.Take();
  f.sender.Clear();
  f.Deliver(kAmConnected, CommFixture::Bytes(b));
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 4 #0 []", "picture 4 none #-1", "picture 4 none #-1", "connected"}));
  EXPECT_EQ(f.sender.Ids(), (Ids{kAmTimezones, kAmSystemSetups}));
  // The second announcement only asked for the list again; until the manager answers, the
  // container stays empty.
  EXPECT_EQ(f.comm.GetContainer().GetCount(), 0u);
}

// Decodes a list from the Python encoder, which checks field offsets that a matching mistake in
// the C++ fixture would hide.
TEST(AMComm, SystemSetupListArrivesFromTheManagersEncoder) {
  TraceCapture trace;
  CommFixture f;
  f.Connect();
  std::string hex = am_test::Python(
      "print(am.setup_list([am.setup(id=1, description='Practice', flags=1), am.setup(id=2, description='Race'),\n"
      "                     am.setup(id=3, description='Night', timezoneid='Asia/Tokyo')]).hex())\n");
  f.Deliver(kAmSystemSetups, am_test::Unhex(hex), 5);
  // The list is reported before the in-use change, so an observer already has setup 1 when it
  // hears that it is in use. The 5 is the request id of the delivered message.
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 0 #5 [1 2 3]", "in use 1"}));
  EXPECT_EQ(trace.Count("[SDK] All data (  3 items, 'system-setup') has been received.\n"), 1u);
  EXPECT_EQ(f.comm.GetContainer().GetCount(), 3u);
  EXPECT_STREQ(f.comm.FindSystemSetup(3)->GetTimezoneId(), "Asia/Tokyo");
  std::vector<std::string> names;
  // GetHead and GetNext share a position kept in the container, so this walk must not be mixed
  // with another one. The order is that of the received list.
  for (CAMSystemSetup* s = f.comm.GetContainer().GetHead(); s; s = f.comm.GetContainer().GetNext())
    names.push_back(s->GetDescription());
  EXPECT_EQ(names, (Lines{"Practice", "Race", "Night"}));
  EXPECT_EQ(CAMCommTestPeer::GetInUseSystemSetupId(f.comm), 1u);
  // In use on the appliance is not the same as current: setup 1 carries the flag, but this client
  // has not subscribed to it.
  EXPECT_EQ(f.comm.GetCurrentSystemSetup(), nullptr);
}

// The comm remembers the setup it last reported as in use and speaks up only when a list flags a
// different one. Offset 2 delivers an update, reported as kind 2, which leaves out the clear that
// a full list causes.
TEST(AMComm, TheSystemSetupInUseIsFollowed) {
  CommFixture f;
  f.Connect();
  f.Setups(0, {{1, 1}, {2, 0}});
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 0 #0 [1 2]", "in use 1"}));
  f.Setups(2, {{1, 1}}, 3);  // still the same one: nothing new
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 2 #3 [1]"}));
  f.Setups(2, {{1, 0}, {2, 1}});
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 2 #0 [1 2]", "in use 2"}));
  // Two flagged: the first that is not the one reported last.
  f.Setups(2, {{2, 1}, {1, 1}});
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 2 #0 [2 1]", "in use 1"}));
  // Only bit 0 of the flags counts.
  f.Setups(2, {{2, 0xFFFFFFFE}});
  // 0xFFFFFFFE has each bit set but bit 0, so no setup counts as in use and the remembered id
  // stays 1.
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 2 #0 [2]"}));
  // After a clear the flagged setup is reported again.
  f.Setups(0, {{1, 1}});
  // Setup 1 was also the last one reported, so the repeated "in use 1" shows that the clear reset
  // the remembered id. The kind 4 line appears because the full list replaces one that was held.
  EXPECT_EQ(f.observer.Take(), (Lines{"setups 4 #0 []", "setups 0 #0 [1]", "in use 1"}));
}

// A subscription takes effect only with the manager's reply; between request and reply there is no
// current system setup.
TEST(AMComm, SwitchingSystemSetups) {
  CommFixture f;
  f.Connect();
  f.Setups(0, {{1, 1}, {2}});
  f.observer.Take();
  f.comm.SubscribeSystemSetup(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmSystemSetupSubscribe}));
  // Id 1 in little-endian order, followed by the two open times.
  EXPECT_EQ(f.sender.BodyHex(0), std::string("01000000") + kOpen + kOpen);
  EXPECT_EQ(f.sender.messages[0]->GetDestinationAddress(), kManagerAddress);
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  f.Subscribed(1);
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 1u);
  EXPECT_EQ(f.comm.GetCurrentSystemSetup(), f.comm.FindSystemSetup(1));
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 1"}));

  f.sender.Clear();
  f.comm.SubscribeSystemSetup(1);  // the current one
  EXPECT_TRUE(f.sender.messages.empty());
  f.comm.SubscribeSystemSetup(2);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);  // forgotten while pending
  EXPECT_EQ(f.observer.Take(), (Lines{"picture 4 none #-1"}));
  f.Subscribed(2);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 2u);
  // The whole switch costs one message: there is no separate unsubscribe for setup 1, and no
  // picture request because none was asked for.
  EXPECT_EQ(f.sender.Ids(), (Ids{kAmSystemSetupSubscribe}));
}

// A switch while a subscription is pending is not lost: once the reply has
// come, the newest wish is subscribed, and the current setup ends as asked.
TEST(AMComm, SwitchDuringAPendingSubscription) {
  CommFixture f;
  f.Connect();
  f.Setups(0, {{1}, {2}, {3}});
  f.comm.SubscribeSystemSetup(1);
  f.comm.SubscribeSystemSetup(2);
  f.comm.SubscribeSystemSetup(3);
  EXPECT_EQ(f.sender.Ids(), (Ids{kAmSystemSetupSubscribe}));  // nothing more while pending
  f.observer.Take();
  // The reply confirms setup 1, but the newest wish is 3. The comm reports 1 as subscribed, leaves
  // it at once (hence the picture drop) and subscribes 3; setup 2 is never sent.
  f.Subscribed(1);
  EXPECT_EQ(f.observer.Take(), (Lines{"subscribed 1", "picture 4 none #-1"}));
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmSystemSetupSubscribe, kAmSystemSetupSubscribe}));
  EXPECT_EQ(f.sender.BodyHex(1).substr(0, 8), "03000000");
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  f.Subscribed(3);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 3u);
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  // The reply for 3 matches the wish, so no further request follows.
  EXPECT_EQ(f.sender.messages.size(), 2u);

  // Switching away and back before the reply leaves the pending one.
  f.comm.SubscribeSystemSetup(2);
  // The call before this one sent the request for 2, the third message. Wishing for 1 and then 2
  // again ends at the pending id, so the reply settles it and the count stays at 3.
  f.comm.SubscribeSystemSetup(1);
  f.comm.SubscribeSystemSetup(2);
  f.Subscribed(2);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), 2u);
  EXPECT_EQ(f.sender.messages.size(), 3u);

  // A reset forgets the wish: the client subscribes its own current setup
  // when the manager announces itself again.
  f.comm.SubscribeSystemSetup(1);
  f.comm.SubscribeSystemSetup(3);
  f.Connect();
  EXPECT_FALSE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  // A reply to the request made before the reset arrives late. If the wish for 3 had survived,
  // this would send a subscription for it.
  f.Subscribed(1);
  EXPECT_TRUE(f.sender.messages.empty());
}

// The wish for a picture outlives the system setup it was made under: it is kept while there is no
// current one and sent again after each confirmed switch.
TEST(AMComm, PictureFollowsTheCurrentSystemSetup) {
  TraceCapture trace;
  CommFixture f;
  f.Connect();
  f.Setups(0, {{1}, {2}});
  EXPECT_TRUE(f.comm.RequestData(true, CAMPictureKind::kDataType, 4));
  // The system-setup kind refuses requests from outside, since the comm asks for the list itself
  // on an announcement.
  EXPECT_FALSE(f.comm.RequestData(true, CAMSystemSetupKind::kDataType, 4));
  EXPECT_TRUE(f.sender.messages.empty());  // no current setup yet
  f.comm.SubscribeSystemSetup(1);
  f.Subscribed(1);
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmSystemSetupSubscribe, kAmPictureSubscribe}));
  // The caller gave request id 4, but a request sent by the comm after a subscription carries 0.
  EXPECT_EQ(f.sender.messages[1]->GetRequestId(), 0u);
  // Setup id 1, the two open times, four zero bytes and a final 01 that means subscribe; the
  // unsubscribe further down ends in 00.
  EXPECT_EQ(f.sender.BodyHex(1), std::string("01000000") + kOpen + kOpen + "0000000001");
  f.observer.Take();

  // The picture arrives (VKR_KIND_ALLDATA), then again with only the setup id
  // (VKR_KIND_UPDATED).
  std::string hex = am_test::Python(
      "print((struct.pack('<I', 1) + am.picture_body({'systemsetupid': 1, 'format': 2, 'data': 'aabbcc'})).hex())\n");
  f.Deliver(kAmPictureSubscribe, am_test::Unhex(hex), 6);
  EXPECT_EQ(trace.Count("[SDK] System-setup picture (3 bytes) has been received.\n"), 1u);
  // A body of just the four id bytes leaves the held picture's content alone: it still reports 3
  // bytes, and format 2 below.
  f.Deliver(kAmPicture, CommFixture::U32(1), 7);
  EXPECT_EQ(f.observer.Take(), (Lines{"picture 0 1/3 #6", "picture 2 1/3 #7"}));
  ASSERT_TRUE(f.comm.GetContainer().IsPictureAvailable());
  EXPECT_EQ(f.comm.GetContainer().GetPicture()->GetFormat(), 2u);

  // A new observer gets the list and the picture at once.
  RecordingObserver late;
  // The observer was declared after the fixture, so it is destroyed first, and its destructor
  // detaches it while the comm still exists.
  late.Attach(&f.comm);
  EXPECT_EQ(late.Take(), (Lines{"setups 0 #0 [1 2]", "picture 0 1/3 #0"}));

  // Switching drops the picture and asks for the new one after the reply.
  f.sender.Clear();
  f.comm.SubscribeSystemSetup(2);
  // The clear still hands over the picture being dropped, 1/3 here; with none held the line reads
  // "none".
  EXPECT_EQ(f.observer.Take(), (Lines{"picture 4 1/3 #-1"}));
  EXPECT_FALSE(f.comm.GetContainer().IsPictureAvailable());
  f.Subscribed(2);
  EXPECT_EQ(f.sender.Ids(), (Ids{kAmSystemSetupSubscribe, kAmPictureSubscribe}));
  EXPECT_EQ(f.sender.BodyHex(1).substr(0, 8), "02000000");
  trace.Clear();
  f.Deliver(kAmPicture, CommFixture::U32(2));
  // The same id-only body now gives 0 bytes, because the picture of setup 1 was dropped at the
  // switch and nothing of it may turn up under setup 2.
  EXPECT_EQ(trace.Count("[SDK] System-setup picture (0 bytes) has been received.\n"), 1u);

  // Unsubscribing sends the request but keeps the picture.
  f.sender.Clear();
  f.comm.RequestData(false, CAMPictureKind::kDataType, 9);
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmPictureSubscribe}));
  // With a current system setup the request goes out directly and keeps the caller's id, unlike
  // the one sent after a subscription.
  EXPECT_EQ(f.sender.messages[0]->GetRequestId(), 9u);
  EXPECT_EQ(f.sender.LastByte(0), 0);
  EXPECT_TRUE(f.comm.GetContainer().IsPictureAvailable());
}

// There is at most one open picture edit, a copy of the held picture, and it ends with a commit or
// a rollback. The update checks for a subscription first and for the right next, as the two trace
// lines show.
TEST(AMComm, PictureEditsCommitAndRollback) {
  TraceCapture trace;
  CommFixture f;
  EXPECT_EQ(f.comm.UpdateSystemSetupPicture(), nullptr);
  EXPECT_EQ(trace.Count("[SDK] Not subscribed to a system-setup.\n"), 1u);
  f.Ready();
  f.Deliver(kAmPicture,
            am_test::Unhex(am_test::Python(
                "print((struct.pack('<I', 1) + am.picture_body({'systemsetupid': 1, 'data': '01'})).hex())\n")));
  EXPECT_EQ(f.comm.UpdateSystemSetupPicture(), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The user is not allowed to update the system-setup picture.\n"), 1u);
  // Lower numbers grant more: 89 is the highest level that may still edit, and 90 is refused.
  f.comm.SetUserLevel(89);
  CAMModifySystemSetupPicture* edit = f.comm.UpdateSystemSetupPicture();
  ASSERT_NE(edit, nullptr);
  // Asking again returns the open edit, so changes already made to it are not lost.
  EXPECT_EQ(f.comm.UpdateSystemSetupPicture(), edit);
  EXPECT_EQ(f.comm.GetModifySystemSetupPicture(edit->GetModifyHandle()), edit);
  // Only the edit's own handle finds it; the record of the held picture does not.
  EXPECT_EQ(f.comm.GetModifySystemSetupPicture(f.comm.GetContainer().GetPicture()->GetRecord()), nullptr);
  edit->SetFormat(5);
  const uint8_t data[] = {9, 8};
  edit->SetData(data, 2);

  // A rolled-back picture is never sent by a later commit.
  const void* handle = edit->GetModifyHandle();
  // The handle was read before this call because the edit can no longer be looked up afterwards.
  f.comm.RollbackAll();
  EXPECT_EQ(f.comm.GetModifySystemSetupPicture(handle), nullptr);
  // A commit without open edits succeeds and sends nothing.
  EXPECT_TRUE(f.comm.CommitAll(0));
  EXPECT_TRUE(f.sender.messages.empty());

  edit = f.comm.UpdateSystemSetupPicture();
  EXPECT_EQ(edit->GetFormat(), 0u);  // a fresh copy of the held picture
  edit->SetFormat(5);
  edit->SetData(data, 2);
  EXPECT_TRUE(f.comm.CommitAll(0));
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmPicture}));
  // The expected body starts with the system-setup id and then holds the full picture, not just
  // the changed fields.
  EXPECT_EQ(f.sender.BodyHex(0), am_test::Python("print((struct.pack('<I', 1) + am.picture_body({'systemsetupid': 1, "
                                                 "'format': 5, 'data': '0908'})).hex())\n"));
  // The held picture changes only when the manager sends it again.
  EXPECT_EQ(f.comm.GetContainer().GetPicture()->GetFormat(), 0u);
  CAMModifySystemSetupPicture* next = f.comm.UpdateSystemSetupPicture();
  ASSERT_NE(next, nullptr);
  // The new edit starts from the held picture with format 0, not from the committed one with
  // format 5.
  EXPECT_EQ(next->GetFormat(), 0u);
  f.sender.Clear();
  f.comm.CommitAll(0);
  // An edit that was opened but not changed is still sent on commit.
  EXPECT_EQ(f.sender.messages.size(), 1u);
}

// Edits of system setups: the commit messages carry exactly the manager's
// list form, read back here by the fake appliance's decoder.
TEST(AMComm, SystemSetupEditsCommitAndRollback) {
  CommFixture f;
  f.Ready();
  f.comm.SetUserLevel(10);
  // With kNoId the new setup has no id yet; it goes out with 4294967295 as both key and id, as the
  // decoded output shows.
  CAMModifySystemSetup* added = f.comm.Insert<CAMSystemSetupKind>(kNoId);
  ASSERT_NE(added, nullptr);
  added->SetDescription("Qualifying");
  added->SetMaster("m", "u", "p");
  CAMModifySystemSetup* changed = f.comm.Update<CAMSystemSetupKind>(2);
  ASSERT_NE(changed, nullptr);
  changed->SetDescription("Final");
  changed->AddUserData("lap", "12");
  EXPECT_EQ(f.comm.GetModify<CAMSystemSetupKind>(changed->GetModifyHandle()), changed);
  EXPECT_EQ(f.comm.GetModify<CAMSystemSetupKind>(added->GetModifyHandle()), added);
  EXPECT_TRUE(f.comm.Delete<CAMSystemSetupKind>(1));
  EXPECT_TRUE(f.comm.CommitAll(0));
  // One message for each kind of change, in the order insert, update, delete, at offsets 1, 2 and
  // 3 from the list message.
  ASSERT_EQ(f.sender.Ids(), (Ids{kAmSystemSetups + 1, kAmSystemSetups + 2, kAmSystemSetups + 3}));
  std::string input;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.sender.messages[i]->GetDestinationAddress(), kManagerAddress);
    EXPECT_EQ(f.sender.messages[i]->GetVersion(), kApplianceManagerVersion);
    input += f.sender.BodyHex(i) + "\n";
  }
  std::string out = am_test::Python(
      "for line in sys.stdin.read().split():\n"
      "    for s in am.parse_setup_list(bytes.fromhex(line)):\n"
      "        print(s['key'], s['id'], s['description'], s['timezoneid'], s['masterpassword'], s['userdata'])\n",
      input);
  // The columns are key, id, description, time zone, master password and user data. An empty
  // password leaves two spaces in a row. The delete sends the full entry of setup 1, not just its
  // id.
  EXPECT_EQ(out,
            "4294967295 4294967295 Qualifying Europe/Amsterdam p {}\n"
            "2 2 Final Europe/Amsterdam  {'lap': '12'}\n"
            "1 1 Practice Europe/Amsterdam  {}");
  // The local copy is untouched until the manager answers.
  EXPECT_STREQ(f.comm.FindSystemSetup(2)->GetDescription(), "Race");
  EXPECT_NE(f.comm.FindSystemSetup(1), nullptr);

  f.sender.Clear();
  // One update and one insert are left open, so the rollback has to discard both sorts of edit for
  // the commit to send nothing.
  f.comm.Update<CAMSystemSetupKind>(1);
  f.comm.Insert<CAMSystemSetupKind>(7);
  f.comm.RollbackAll();
  f.comm.CommitAll(0);
  EXPECT_TRUE(f.sender.messages.empty());
}

TEST(AMComm, EditRightsAndRefusals) {
  CommFixture f;
  f.Ready();
  // Started after Ready, so the exact comparison of lines below holds nothing from the
  // preparation.
  TraceCapture trace;
  EXPECT_EQ(f.comm.Insert<CAMSystemSetupKind>(5), nullptr);
  EXPECT_EQ(f.comm.Update<CAMSystemSetupKind>(1), nullptr);
  // Looking up an edit checks the update right before the handle, which is why the update refusal
  // is traced twice below.
  EXPECT_EQ(f.comm.GetModify<CAMSystemSetupKind>(&trace), nullptr);
  // Level 50 may insert and update but not delete, so the two calls after the delete fail on their
  // ids and not on the right.
  f.comm.SetUserLevel(50);
  EXPECT_FALSE(f.comm.Delete<CAMSystemSetupKind>(1));
  EXPECT_EQ(f.comm.Insert<CAMSystemSetupKind>(1), nullptr);
  EXPECT_EQ(f.comm.Update<CAMSystemSetupKind>(9), nullptr);
  EXPECT_EQ(trace.Lines(), (Lines{
                               "[SDK] The user is not allowed to insert a system-setup.\n",
                               "[SDK] The user is not allowed to update a system-setup.\n",
                               "[SDK] The user is not allowed to update a system-setup.\n",
                               "[SDK] The user is not allowed to delete a system-setup.\n",
                               "[SDK] The system-setup ID '1' is already in use.\n",
                               "[SDK] The system-setup ID '9' is not found.\n",
                           }));

  struct Case {
    uint32_t level, type, operation;
    bool allowed;
  };
  // Each row is level, type, operation and expected answer. Operations 1, 2 and 3 are insert,
  // update and delete. The edit limit lies between 89 and 90, the delete limit between 49 and 50.
  // Inserting or deleting a picture is refused even at level 0, as are types 0 and 3, which name
  // no kind, and operation 4.
  const Case cases[] = {
      {100, 1, 0, true}, {90, 1, 1, false}, {89, 1, 1, true},  {89, 1, 2, true}, {50, 1, 3, false},
      {49, 1, 3, true},  {0, 1, 4, false},  {100, 2, 0, true}, {89, 2, 2, true}, {90, 2, 2, false},
      {0, 2, 1, false},  {0, 2, 3, false},  {0, 3, 0, false},  {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    f.comm.SetUserLevel(c.level);
    EXPECT_EQ(f.comm.IsAllowed(c.type, c.operation), c.allowed) << c.level << " " << c.type << " " << c.operation;
  }
}

TEST(AMComm, ObserverPlaces) {
  CommFixture f;
  f.Ready();
  std::vector<RecordingObserver> more(16);
  // The fixture's own observer holds one of the sixteen places, so fifteen more fit.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(f.comm.AddObserver(&more[i])) << i;
  EXPECT_FALSE(f.comm.AddObserver(&more[15]));  // sixteen places taken
  EXPECT_TRUE(more[15].events.empty());
  EXPECT_FALSE(f.comm.AddObserver(&f.observer));
  EXPECT_TRUE(f.comm.RemoveObserver(&more[3]));
  EXPECT_FALSE(f.comm.RemoveObserver(&more[3]));
  EXPECT_TRUE(f.comm.AddObserver(&more[15]));
  // An observer added late is brought up to date at once with the held list. No picture line
  // follows, since none has arrived.
  EXPECT_EQ(more[15].Take(), (Lines{"setups 0 #0 [1 2]"}));
  for (auto& o : more) f.comm.RemoveObserver(&o);
}

// Both ways of losing the manager drop the same state, but only the disconnect sends the client a
// notice; the move reports "address" before the reset.
TEST(AMComm, ManagerGoesAwayOrMoves) {
  CommFixture f;
  f.Ready();
  f.Deliver(kAmDisconnected);
  EXPECT_EQ(f.observer.Take(), (Lines{"reset", "setups 4 #0 []", "picture 4 none #-1"}));
  EXPECT_EQ(f.comm.GetManagerAddress(), kNoId);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  // The notice for the client: id 1, no service.
  ASSERT_EQ(f.sender.Ids(), (Ids{1}));
  EXPECT_EQ(f.sender.messages[0]->GetDestinationService(), 0);

  f.Ready();
  Incoming moved(kAmAddressChanged, kApplianceManagerVersion);
  moved.SourceAddress(0x20);
  f.Deliver(moved);
  EXPECT_EQ(f.observer.Take(), (Lines{"address", "reset", "setups 4 #0 []", "picture 4 none #-1"}));
  // The new address 0x20 is not taken over from this message; the comm has no manager address
  // until the next announcement.
  EXPECT_EQ(f.comm.GetManagerAddress(), kNoId);
  EXPECT_TRUE(f.sender.messages.empty());
}

// A lost connection forgets the system setup and keeps the data; a forced
// disconnect (the client's reset) drops everything.
TEST(AMComm, LostConnectionKeepsTheDataResetDropsIt) {
  CommFixture f;
  f.Ready();
  f.Deliver(kAmPicture, CommFixture::U32(1));
  f.observer.Take();
  // With false, only the current system setup is forgotten: list, picture and manager address
  // stay, and neither the observer nor the manager is told.
  f.comm.UnsubscribeSystemSetup(false);
  EXPECT_EQ(f.comm.GetCurrentSystemSetupId(), kNoId);
  EXPECT_EQ(f.comm.GetContainer().GetCount(), 2u);
  EXPECT_TRUE(f.comm.GetContainer().IsPictureAvailable());
  EXPECT_EQ(f.comm.GetManagerAddress(), kManagerAddress);
  EXPECT_TRUE(f.observer.Take().empty());
  EXPECT_TRUE(f.sender.messages.empty());
  // The picture is dropped on request even though no system setup is current any more.
  f.comm.UnsubscribeSystemSetup(true);
  EXPECT_FALSE(f.comm.GetContainer().IsPictureAvailable());

  f.comm.Reset(true);
  EXPECT_EQ(f.comm.GetContainer().GetCount(), 0u);
  // The in-use id must go with the list, or a later list flagging the same setup would not be
  // reported.
  EXPECT_EQ(CAMCommTestPeer::GetInUseSystemSetupId(f.comm), kNoId);
  EXPECT_EQ(f.comm.GetManagerAddress(), kNoId);
  EXPECT_FALSE(f.comm.GetContainer().IsSubscribed());
  EXPECT_TRUE(f.comm.GetContainer().IsRequested());  // the wish stays
}

// Unknown message ids and list items for an unknown container end in a trace line. The exact
// comparison also shows that connecting traces nothing.
TEST(AMComm, MessagesItDoesNotHandle) {
  TraceCapture trace;
  CommFixture f;
  f.Connect();
  f.Deliver(0x100008);
  f.Deliver(0x100015);
  Incoming log(kAmLogItems, kApplianceManagerVersion);
  // No event data with container id 4 was created, so the items have no receiver.
  log.ContainerId(4).Bytes(CommFixture::U32(0));
  f.Deliver(log);
  EXPECT_EQ(trace.Lines(), (Lines{"Message 0x00100008 not implemented (0x0010 -> 0x0000)!\r\n",
                                  "Message 0x00100015 not implemented (0x0010 -> 0x0000)!\r\n",
                                  "[SDK] Received message 0x0010000D for unknown container (4)\n"}));
}

// Bodies shorter than their fields are dropped with a trace line and
// change nothing.
TEST(AMComm, ShortBodiesAreDropped) {
  TraceCapture trace;
  CommFixture f;
  // The string announces 3 characters but only one follows. Nothing of the message may be kept, so
  // there is no address and no request goes out.
  f.Deliver(kAmConnected, {3, 0, 0, 0, 'a'});
  EXPECT_EQ(f.comm.GetManagerAddress(), kNoId);
  EXPECT_TRUE(f.sender.messages.empty());
  f.Connect();
  f.comm.SubscribeSystemSetup(1);
  f.Deliver(kAmSystemSetupSubscribe, {1, 0});
  // Two bytes cannot hold the four-byte id, so the subscription goes on waiting for a proper
  // reply.
  EXPECT_TRUE(CSystemSetupFollowingTestPeer::IsSubscribePending(f.comm));
  f.Deliver(kAmManagerValues, {1, 0, 0, 0, 2, 0, 0, 0});
  // Eight bytes hold two of the three values. The first stays 0 although it was present, because
  // the message is taken as a whole or not at all.
  EXPECT_EQ(CAMCommTestPeer::GetManagerValues(f.comm)[0], 0u);
  f.Deliver(kAmManagerValues, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  EXPECT_EQ(CAMCommTestPeer::GetManagerValues(f.comm)[2], 3u);
  f.Deliver(kAmPicture, {1});
  EXPECT_FALSE(f.comm.GetContainer().IsPictureAvailable());
  EXPECT_EQ(trace.Count("[SDK] Message 0x00100001 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Message 0x00100007 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] Message 0x00100017 is shorter than its fields; dropped.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] The picture of message 0x00100006 runs past the end of its body; dropped.\n"), 1u);
}

// The master password never reaches a trace line, whatever passes.
TEST(AMComm, MasterPasswordIsNeverTraced) {
  TraceCapture trace;
  CommFixture f;
  f.Ready();
  // Level 0 grants the update and insert rights, so the calls below get past the rights check.
  f.comm.SetUserLevel(0);
  CAMModifySystemSetup* m = f.comm.Update<CAMSystemSetupKind>(1);
  m->SetMaster("host", "user", "hunter2-secret");
  f.comm.CommitAll(0);
  // The incoming update and the two refused edits after it cover paths other than the commit, with
  // the refusals tracing lines of their own.
  f.Setups(2, {{1, 1}});
  f.comm.Insert<CAMSystemSetupKind>(1);
  f.comm.Update<CAMSystemSetupKind>(77);
  // Only the start of the password is searched for, so a shortened copy in a line would be found
  // too.
  for (const auto& line : trace.Lines()) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
