// The decoder manager's setup data and commands through the public C
// interface against the fake appliance: the lists of decoders, I/O
// terminals, loops, transponders and transponder groups reaching their
// callbacks with the fake's values, their availability, the cleared lists
// of a reset; the decoder and output commands as the fake decodes them,
// with the comm's answer and its refusal lines; and a decoder that goes
// away leaving every event-data handle once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/decoder_session.h"
#include "support/stderr_capture.h"

namespace {

using dm_session::Lines;
using DecoderSetup = dm_session::DecoderSession;

// Works from the strings the callbacks of DecoderSession record: the list kind, the record count,
// a colon, then one group of fields per record. The kinds checked here are 0 for a full list, 1
// inserted, 2 updated, 3 deleted and 4 cleared.
TEST_F(DecoderSetup, EachKindsListsReachTheirCallbacksWithTheFakesValues) {
  Start(10);
  // Following the system setup in Start does not bring the lists in; a kind becomes available
  // after its own subscription.
  EXPECT_FALSE(vkr_objectdata_is_available(client_, VKR_OBJECTDATA_LOOP));
  SubscribeAll();
  // Kind 0 with three records, each as id/name/port/flags & 7. The fake also holds decoder 8, but
  // under system setup 2, so it must be missing here. Pit has no flags in the setup and reads as
  // 0, which the commands below treat as offline.
  EXPECT_EQ(seen_.lists["decoder"], (Lines{"0 3: 5/Start/3097/2 6/Pit/3098/0 9/Spare/0/0"}));
  EXPECT_EQ(seen_.lists["ioterminal"], (Lines{"0 1: 20/Lights/Start lights"}));
  EXPECT_EQ(seen_.lists["loop"], (Lines{"0 2: 10/Finish/-12345 11/Split/0"}));
  // Transponder 1001 has no label in the setup, and its label reads as its id.
  EXPECT_EQ(seen_.lists["transponder"], (Lines{"0 2: 1001/1001 1002/Car 2"}));
  EXPECT_EQ(seen_.lists["transpondergroup"], (Lines{"0 1: 3/Karts"}));
  // The full lists must go, since the loop below waits for exactly three calls per kind and
  // compares the whole record.
  seen_.lists.clear();
  // Each kind's inserted, updated and deleted lists from the manager (a
  // deleted object is seen for the last time as the list carries it).
  struct Change {
    const char* kind;
    const char* inserted;
    const char* updated;
    const char* deleted;
    // The expected callback lines, in the order the three lists are sent.
    Lines lines;
  } changes[] = {
      {"decoder",
       R"({"id":7,"systemsetupid":1,"name":"New","connectionport":4000})",
       R"({"id":6,"systemsetupid":1,"name":"Pit","connectionport":3098,"flags":3})",
       R"({"id":9,"systemsetupid":1})",
       {"1 1: 7/New/4000/0", "2 1: 6/Pit/3098/3", "3 1: 9//0/0"}},
      {"ioterminal",
       R"({"id":21,"systemsetupid":1,"name":"Horn","description":"Pit horn"})",
       R"({"id":20,"systemsetupid":1,"name":"Lights","description":"Red lights"})",
       R"({"id":21,"systemsetupid":1})",
       {"1 1: 21/Horn/Pit horn", "2 1: 20/Lights/Red lights", "3 1: 21//"}},
      {"loop",
       R"({"id":12,"systemsetupid":1,"name":"Pit in"})",
       R"({"id":10,"systemsetupid":1,"name":"Finish 2","latitude0":7})",
       R"({"id":11,"systemsetupid":1})",
       {"1 1: 12/Pit in/0", "2 1: 10/Finish 2/7", "3 1: 11//0"}},
      {"transponder",
       R"({"id":1003,"systemsetupid":1})",
       R"({"id":1002,"systemsetupid":1,"label":"Car 2b"})",
       R"({"id":1001,"systemsetupid":1})",
       {"1 1: 1003/1003", "2 1: 1002/Car 2b", "3 1: 1001/1001"}},
      {"transpondergroup",
       R"({"id":4,"systemsetupid":1,"name":"Cars"})",
       R"({"id":3,"systemsetupid":1,"name":"Karts 2"})",
       R"({"id":4,"systemsetupid":1})",
       {"1 1: 4/Cars", "2 1: 3/Karts 2", "3 1: 4/"}},
  };
  for (const Change& c : changes) {
    // Runs 1, 2, 3 in step with inserted, updated and deleted, so the order of the braced list
    // below matters. The same number comes back as the first figure of each recorded line.
    int change = 1;
    for (const char* object : {c.inserted, c.updated, c.deleted})
      ASSERT_TRUE(Command("dm_setup_send", std::string(R"({"what":"list","kind":")") + c.kind + R"(","change":)" +
                                               std::to_string(change++) + R"(,"objects":[)" + object + "]}"));
    // Each list holds one object and gives one call, so three calls mean that all the changes of
    // this kind have arrived.
    ASSERT_TRUE(PumpUntil([&] { return seen_.Calls(c.kind) == 3; })) << c.kind;
    EXPECT_EQ(seen_.lists[c.kind], c.lines) << c.kind;
  }
  // Leaves the clearing calls as the only entries, so a kind cleared twice would show as a second
  // line.
  seen_.lists.clear();
  // The manager goes away: every kind that held data is cleared, once.
  ASSERT_TRUE(Command("dm_send", R"({"what":"disconnected"})"));
  // Waits for one kind only; the extra round of the queue after it gives the other kinds, and any
  // repeated call, time to be recorded.
  ASSERT_TRUE(PumpUntil([&] { return seen_.Calls("transpondergroup") == 1; }));
  qbx_sdk_messagequeue_process(sdk_, 1, 50000);
  // Kind 4 comes with no records, so Note writes the count 0 and nothing after the colon.
  for (const char* kind : {"decoder", "ioterminal", "loop", "transponder", "transpondergroup"})
    EXPECT_EQ(seen_.lists[kind], (Lines{"4 0:"})) << kind;
  EXPECT_FALSE(vkr_objectdata_is_available(client_, VKR_OBJECTDATA_DECODER));
}

// Issues accepted and refused commands in one run, then checks three things: the return values,
// the frames the fake decoded, and the lines written for the refusals. Adding or moving a call
// changes the frame counts and the order of the lines expected further down.
TEST_F(DecoderSetup, DecoderCommandsReachTheFakeWithTheirExactBodies) {
  Start(10);
  SubscribeAll();
  StderrCapture trace;
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  // Marks the last frame received so far, so that Commands leaves out the traffic of the session's
  // start.
  uint64_t since = LastSeq();
  EXPECT_TRUE(vkr_decoder_connect(client_, 5, 10, 0xFFFFFFFFu));  // online: by id
  EXPECT_TRUE(vkr_decoder_connect(client_, 6, 11, 20));           // offline: by its address
  EXPECT_FALSE(vkr_decoder_connect(client_, 9, 10, 20));          // no address
  EXPECT_FALSE(vkr_decoder_connect(client_, 77, 10, 20));         // not held
  EXPECT_TRUE(vkr_decoder_connect_manual(client_, "127.0.0.1", 3099, 0xFFFFFFFFu, 20));
  // This is the address and port of decoder 5, which is online, so the call is refused although it
  // names no decoder.
  EXPECT_FALSE(vkr_decoder_connect_manual(client_, "10.0.0.7", 3097, 10, 20));  // online there
  EXPECT_FALSE(vkr_decoder_connect_manual(client_, "no.such.host.invalid", 3097, 10, 20));
  EXPECT_FALSE(vkr_decoder_connect_manual(client_, nullptr, 3097, 10, 20));
  EXPECT_TRUE(vkr_decoder_disconnect(client_, 6));
  EXPECT_FALSE(vkr_decoder_disconnect(client_, 77));
  EXPECT_TRUE(vkr_decoder_identify(client_, 5));
  EXPECT_TRUE(vkr_ioterminal_output_set_state(client_, 20, 2, 1));
  EXPECT_TRUE(vkr_ioterminal_analogoutput_set_dac(client_, 20, 1, 255));
  // 300 modulo 256 is 44, so a value narrowed to a byte before the check would pass as valid. The
  // single 0x30061 frame expected below shows that nothing was sent for it.
  EXPECT_FALSE(vkr_ioterminal_analogoutput_set_dac(client_, 20, 1, 300));  // not cut to 44
  EXPECT_FALSE(vkr_ioterminal_output_set_state(client_, 21, 2, 1));
  EXPECT_FALSE(vkr_decoder_connect(nullptr, 5, 10, 20));
  // The DAC command with 255 is the last one accepted, so once its frame is in, those sent before
  // it should be there too.
  ASSERT_TRUE(PumpUntil([&] { return !Commands(0x30061, since).empty(); }));
  qbx_sdk_redirect_to_stderr(sdk_, 0);

  std::vector<fake::ReceivedFrame> by_id = Commands(0x30051, since);
  ASSERT_EQ(by_id.size(), 1u);
  const JsonValue& c = by_id[0].decoded;
  // The body size is checked beside the fields, so a field added, dropped or widened is noticed
  // even if the values still decode.
  EXPECT_EQ(c["size"].AsInt(), 20);
  EXPECT_FALSE(c.Has("size_error"));
  EXPECT_EQ(c["systemsetupid"].AsInt(), 1);
  EXPECT_EQ(c["decoderid"].AsInt(), 5);
  EXPECT_EQ(c["loopid"].AsUint(), 10u);
  EXPECT_EQ(c["ioterminalid"].AsUint(), 0xFFFFFFFFu);
  std::vector<fake::ReceivedFrame> connects = Commands(0x3004E, since);
  // One frame is from decoder 6 and one from the manual connect to 127.0.0.1. The calls with no
  // address, an online address or an unknown host must add none.
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_EQ(connects[0].decoded["ip_text"].AsString(), "10.0.0.8");
  EXPECT_EQ(connects[0].decoded["port"].AsInt(), 3098);
  EXPECT_EQ(connects[0].decoded["loopid"].AsInt(), 11);
  EXPECT_EQ(connects[0].decoded["systemsetupid"].AsInt(), 1);
  EXPECT_EQ(connects[1].decoded["ip_text"].AsString(), "127.0.0.1");
  EXPECT_EQ(connects[1].decoded["port"].AsInt(), 3099);
  EXPECT_EQ(connects[1].decoded["ioterminalid"].AsInt(), 20);
  for (const fake::ReceivedFrame& f : connects) EXPECT_EQ(f.decoded["size"].AsInt(), 18);
  std::vector<fake::ReceivedFrame> off = Commands(0x30050, since);
  // The disconnect of decoder 77, which is not held, must not reach the fake.
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].decoded["size"].AsInt(), 12);
  EXPECT_EQ(off[0].decoded["decoderid"].AsInt(), 6);
  std::vector<fake::ReceivedFrame> identify = Commands(0x30053, since);
  ASSERT_EQ(identify.size(), 1u);
  EXPECT_EQ(identify[0].decoded["size"].AsInt(), 24);
  // The caller passes only the decoder id; 42 and 0 are filled in by the library.
  EXPECT_EQ(identify[0].decoded["value1"].AsInt(), 42);
  EXPECT_EQ(identify[0].decoded["value2"].AsInt(), 0);
  std::vector<fake::ReceivedFrame> state = Commands(0x30060, since), dac = Commands(0x30061, since);
  ASSERT_EQ(state.size(), 1u);
  ASSERT_EQ(dac.size(), 1u);
  EXPECT_EQ(state[0].decoded["size"].AsInt(), 10);
  EXPECT_EQ(state[0].decoded["output"].AsInt(), 2);
  EXPECT_EQ(state[0].decoded["state"].AsInt(), 1);
  EXPECT_EQ(dac[0].decoded["value"].AsInt(), 255);
  // Nine calls above return false but five lines are expected, in call order: some refusals, such
  // as the one for a null handle, are silent.
  EXPECT_EQ(trace.SdkLines(), (Lines{"[SDK] The decoder address 0.0.0.0 cannot be connected to.\n",
                                     "[SDK] The decoder is already online (10.0.0.7).\n",
                                     "[SDK] The decoder address 0.0.0.0 cannot be connected to.\n",
                                     "[SDK] The DAC value 300 is above 255; nothing is sent.\n",
                                     "[SDK] The I/O terminal '21' is not found.\n"}));
}

// A higher number means fewer rights: level 10 could connect by address and disconnect, level 60
// can do neither. Connecting an online decoder by id, identifying and switching an output still
// work.
TEST_F(DecoderSetup, CommandRightsWithTheirLines) {
  Start(60);
  SubscribeAll();
  StderrCapture trace;
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  uint64_t since = LastSeq();
  EXPECT_FALSE(vkr_decoder_connect_manual(client_, "127.0.0.1", 3099, 10, 20));
  EXPECT_FALSE(vkr_decoder_disconnect(client_, 6));
  EXPECT_TRUE(vkr_decoder_connect(client_, 5, 10, 20));  // by id: no level
  EXPECT_TRUE(vkr_decoder_identify(client_, 5));
  EXPECT_TRUE(vkr_ioterminal_output_set_state(client_, 20, 1, 1));
  ASSERT_TRUE(PumpUntil([&] { return !Commands(0x30060, since).empty(); }));
  qbx_sdk_redirect_to_stderr(sdk_, 0);
  EXPECT_EQ(trace.SdkLines(), (Lines{"[SDK] The user is not allowed to connect a decoder.\n",
                                     "[SDK] The user is not allowed to disconnect a decoder.\n"}));
  // A refusal for lack of rights must stop the command before it is sent, not just return false.
  EXPECT_TRUE(Commands(0x3004E, since).empty());
  EXPECT_TRUE(Commands(0x30050, since).empty());
  EXPECT_EQ(Commands(0x30051, since).size(), 1u);
  // At level 60 a loop may be changed but not deleted, while a decoder may not even be changed.
  EXPECT_TRUE(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_LOOP, VKR_OPERATION_UPDATE));
  EXPECT_FALSE(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_LOOP, VKR_OPERATION_DELETE));
  EXPECT_FALSE(vkr_objectdata_is_allowed(client_, VKR_OBJECTDATA_DECODER, VKR_OPERATION_UPDATE));
  // Outside VKR_CONNECTIONSTATE_STREAMING and
  // VKR_CONNECTIONSTATE_STOPPED_STREAMING every command is refused without a
  // line.
  vkr_disconnect(client_);
  // The redirection is still off during the disconnect, so lines the disconnect itself might write
  // stay out of the check that follows.
  ASSERT_TRUE(PumpUntil([&] { return vkr_get_connectionstate(client_) == VKR_CONNECTIONSTATE_INITIAL; }));
  trace.Clear();
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  EXPECT_FALSE(vkr_decoder_identify(client_, 5));
  EXPECT_FALSE(vkr_ioterminal_output_set_state(client_, 20, 1, 1));
  qbx_sdk_redirect_to_stderr(sdk_, 0);
  EXPECT_TRUE(trace.SdkLines().empty());
}

// Tests the limit itself: 90 is refused, while the test above switches an output at 60. Identify
// has no such limit and succeeds here.
TEST_F(DecoderSetup, OutputsNeedALevelBelow90) {
  Start(90);
  SubscribeAll();
  StderrCapture trace;
  qbx_sdk_redirect_to_stderr(sdk_, 1);
  EXPECT_FALSE(vkr_ioterminal_output_set_state(client_, 20, 1, 1));
  EXPECT_FALSE(vkr_ioterminal_analogoutput_set_dac(client_, 20, 1, 1));
  EXPECT_TRUE(vkr_decoder_identify(client_, 5));
  qbx_sdk_redirect_to_stderr(sdk_, 0);
  EXPECT_EQ(trace.SdkLines(), (Lines{"[SDK] The user is not allowed to change the state of an I/O terminal.\n",
                                     "[SDK] The user is not allowed to change the state of an I/O terminal.\n"}));
}

// Ties two sets of data together: a change in the decoder list must remove that decoder's current
// status from both event-data handles, with one callback per handle.
TEST_F(DecoderSetup, ADecoderThatGoesAwayLeavesEveryEventDataHandleOnce) {
  Start(10);
  ASSERT_TRUE(Configure(R"({"dm_events": {"decoder_status": [
      {"id": 1, "systemsetupid": 1, "decoderid": 5}, {"id": 2, "systemsetupid": 1, "decoderid": 6}]}})"));
  vkr_eventdata_t* live = vkr_eventdata_handle_alloc_live(client_, &seen_);
  vkr_eventdata_t* resend = vkr_eventdata_handle_alloc_live_with_resend(client_, 1000, &seen_);
  for (vkr_eventdata_t* events : {live, resend}) {
    vkr_notify_decoderstatus(events, &dm_session::OnDecoderStatus);
    ASSERT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_DECODERSTATUS_CURRENT, 0xFFFFFFFFu, 1));
  }
  // The statuses must be held before the decoder changes, otherwise there would be nothing to drop
  // and no callback to count.
  ASSERT_TRUE(PumpUntil([&] {
    return vkr_decoderstatus_current_find(live, 5) && vkr_decoderstatus_current_find(resend, 5) &&
           vkr_decoderstatus_current_find(resend, 6);
  }));
  // The library has to hold decoder 5 as online (flags 2) to notice the change to flags 1. The
  // statuses are cleared afterwards, so the calls for their arrival do not count.
  SubscribeAll();
  seen_.statuses.clear();
  // Decoder 5 goes offline: each handle drops its status once.
  ASSERT_TRUE(Command("dm_setup_send", R"({"what":"list","kind":"decoder","change":2,"objects":[
      {"id":5,"systemsetupid":1,"connectionip":"10.0.0.7","connectionport":3097,"flags":1}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.statuses.size() >= 2; }));
  // Two calls end the wait; this further round lets a surplus third one show up in the exact
  // comparison.
  qbx_sdk_messagequeue_process(sdk_, 1, 100000);
  // OnDecoderStatus records the handle's address as a decimal number, so the expected lines are
  // built the same way. "3 5" after it is kind 3, deleted, for decoder 5.
  std::string l = std::to_string(reinterpret_cast<uintptr_t>(live));
  std::string r = std::to_string(reinterpret_cast<uintptr_t>(resend));
  EXPECT_EQ(seen_.statuses, (Lines{l + " 3 5", r + " 3 5"}));
  EXPECT_EQ(vkr_decoderstatus_current_find(live, 5), nullptr);
  // Only the status of the decoder that went offline is dropped; the handle keeps the other one.
  EXPECT_NE(vkr_decoderstatus_current_find(live, 6), nullptr);
  // An online decoder deleted: the same; an offline one: nothing.
  seen_.statuses.clear();
  // Decoder 6 starts offline, so it is first put online with flags 2, which must not cause a
  // status call.
  ASSERT_TRUE(Command("dm_setup_send", R"({"what":"list","kind":"decoder","change":2,"objects":[
      {"id":6,"systemsetupid":1,"flags":2}]})"));
  ASSERT_TRUE(Command("dm_setup_send", R"({"what":"list","kind":"decoder","change":3,"objects":[
      {"id":9,"systemsetupid":1}]})"));
  // Sent after the deletion of offline decoder 9, so a wrong call for 9 would be expected ahead of
  // the two for 6 and break the comparison.
  ASSERT_TRUE(Command("dm_setup_send", R"({"what":"list","kind":"decoder","change":3,"objects":[
      {"id":6,"systemsetupid":1}]})"));
  ASSERT_TRUE(PumpUntil([&] { return seen_.statuses.size() >= 2; }));
  qbx_sdk_messagequeue_process(sdk_, 1, 100000);
  EXPECT_EQ(seen_.statuses, (Lines{l + " 3 6", r + " 3 6"}));
}

}  // namespace
