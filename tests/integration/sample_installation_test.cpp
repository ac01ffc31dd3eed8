// The sample installation (tools/demo/sample_installation.py) through the
// public C interface: every kind it holds is subscribed and arrives whole,
// with no trace line of a dropped or refused message; the ids refer to
// objects the library holds; the bitmasks and points find the sequence
// segments the sample draws; the stored passings, beacon statuses,
// triggers and logs arrive on an event-data handle. And each kind's insert
// starts from the defaults the public header gives.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "support/fake_appliance.h"
#include "support/library_session.h"
#include "support/python.h"
#include "support/source_dir.h"
#include "support/stderr_capture.h"

namespace {

// The sample's settings and modules, as the demo appliance gives them.
bool SampleSettings(JsonValue* settings, std::vector<std::string>* modules) {
  // The script's only output is one JSON text with both parts, so a single parse gives settings
  // and modules. The settings are built around the current time in microseconds, which keeps the
  // stored passings recent enough for the resend the first test asks for. Turning bytecode off
  // keeps the import from leaving cache files in the source tree.
  const std::string script =
      "import json, sys, time\n"
      "sys.dont_write_bytecode = True\n"
      "sys.path.insert(0, '" +
      TestSourceDir() +
      "/tools/demo')\n"
      "import sample_installation as s\n"
      "print(json.dumps({'settings': s.settings(int(time.time() * 1e6)), 'modules': s.MODULES}))\n";
  std::string out;
  JsonValue all;
  // The parse runs only if the script succeeded. On either failure the function returns before it
  // touches settings or modules.
  if (!RunPython(script, "", &out) || !JsonValue::Parse(out, &all)) return false;
  *settings = all["settings"];
  // The names are appended, not assigned, so the caller must pass an empty vector.
  for (size_t i = 0; i < all["modules"].size(); ++i) modules->push_back(all["modules"][i].AsString());
  return true;
}

// The context both handles of the first test pass to their callbacks, which cast it back from void
// pointer. It has to outlive the two handles, since they keep only its address.
struct Seen {
  std::map<std::string, int> lists;  // kind name -> lists received
  // Counts records, not callbacks: one callback may bring several passings.
  uint32_t passings = 0;
  // Counts callbacks, one for each log; the data records inside them add up in samples.
  uint32_t logs = 0;
  uint32_t samples = 0;
};

// Defines one callback for each record type, as the C interface needs a function of the exact
// signature for each kind. The name is pasted into the function name and also becomes the map key,
// so the loop kind gives On_loop and lists["loop"]. The map starts a new key at zero, hence a kind
// whose callback never runs has no entry at all.
#define KESTRO_SAMPLE_LIST(record, name)                                                            \
  void QBX_CALL On_##name(vkr_handle_t*, uint32_t, const record* const*, uint32_t, void* context) { \
    ++static_cast<Seen*>(context)->lists[#name];                                                    \
  }
KESTRO_SAMPLE_LIST(qbx_decoder_t, decoder)
KESTRO_SAMPLE_LIST(qbx_ioterminal_t, ioterminal)
KESTRO_SAMPLE_LIST(qbx_loop_t, loop)
KESTRO_SAMPLE_LIST(qbx_transponder_t, transponder)
KESTRO_SAMPLE_LIST(qbx_transpondergroup_t, transpondergroup)
KESTRO_SAMPLE_LIST(qbx_tracksolution_t, tracksolution)
KESTRO_SAMPLE_LIST(qbx_tracksolutiongroup_t, tracksolutiongroup)
KESTRO_SAMPLE_LIST(qbx_sequence_t, sequence)
KESTRO_SAMPLE_LIST(qbx_sequencesegment_t, sequencesegment)
KESTRO_SAMPLE_LIST(qbx_sector_t, sector)
KESTRO_SAMPLE_LIST(qbx_segment_t, segment)
KESTRO_SAMPLE_LIST(qbx_segmentdiagsettings_t, segmentdiagsettings)
KESTRO_SAMPLE_LIST(qbx_beacondownloadconfig_t, beacondownloadconfig)
#undef KESTRO_SAMPLE_LIST

void QBX_CALL OnPassing(vkr_eventdata_t*, uint32_t, const qbx_passing_t* const*, uint32_t count, void* context) {
  // Adds the size of the batch, so twelve passings count as 12 whether they come in one callback
  // or in twelve.
  static_cast<Seen*>(context)->passings += count;
}
void QBX_CALL OnLog(vkr_eventdata_t*, uint32_t, const qbx_beaconlog_t*, const qbx_beacondata_t* const*, uint32_t count,
                    void* context) {
  // One call carries one log and its count data records; a single log with five records leaves
  // logs at 1 and samples at 5.
  Seen* seen = static_cast<Seen*>(context);
  ++seen->logs;
  seen->samples += count;
}

// The fake appliance serving the sample, account demo/demo at level 50 (and
// chief/chief at 10, who may insert every kind).
std::unique_ptr<fake::FakeAppliance> StartSample() {
  JsonValue settings;
  std::vector<std::string> modules;
  // A null result means the Python step failed. It is kept apart from an appliance that was
  // created but did not start, which the caller sees through ok().
  if (!SampleSettings(&settings, &modules)) return nullptr;
  fake::FakeAppliance::Options o;
  o.host = fake::UniqueLoopbackHost();
  // Both tests use this same port, so the host chosen above is what can tell their appliances
  // apart.
  o.port = 30709;
  o.accounts = {{"demo", "demo", 50, {}}, {"chief", "chief", 10, {}}};
  o.modules = modules;
  o.settings = settings;
  return std::make_unique<fake::FakeAppliance>(o);
}

// Runs from subscription to teardown on one connection: wait until everything is held, check
// counts, then references between kinds, then geometry, then event data. The later parts rely on
// the wait, because the find and count functions read what the library holds at that moment.
TEST(SampleInstallation, EveryKindArrivesWholeAndConsistent) {
  std::unique_ptr<fake::FakeAppliance> sample = StartSample();
  // The pointer is tested before ok() and again in the message, so a null appliance ends the test
  // with a text and is not dereferenced.
  ASSERT_TRUE(sample && sample->ok()) << (sample ? sample->error() : "no sample settings");
  fake::FakeAppliance& appliance = *sample;

  // The capture starts before the library is created and asked to trace to stderr, so the lines of
  // the whole session are there for the check at the end.
  StderrCapture trace;
  Seen seen;
  qbx_sdk_t* sdk = qbx_sdk_alloc("sample-test", nullptr);
  qbx_sdk_redirect_to_stderr(sdk, 1);
  vkr_handle_t* client = vkr_handle_alloc(sdk, &seen);
  // All callbacks are set before connecting; a list that arrived earlier than its callback would
  // be missing from seen.lists.
  vkr_notify_decoder(client, &On_decoder);
  vkr_notify_ioterminal(client, &On_ioterminal);
  vkr_notify_loop(client, &On_loop);
  vkr_notify_transponder(client, &On_transponder);
  vkr_notify_transpondergroup(client, &On_transpondergroup);
  vkr_notify_tracksolution(client, &On_tracksolution);
  vkr_notify_tracksolutiongroup(client, &On_tracksolutiongroup);
  vkr_notify_sequence(client, &On_sequence);
  vkr_notify_sequencesegment(client, &On_sequencesegment);
  vkr_notify_sector(client, &On_sector);
  vkr_notify_segment(client, &On_segment);
  vkr_notify_segmentdiagsettings(client, &On_segmentdiagsettings);
  vkr_notify_beacondownloadconfig(client, &On_beacondownloadconfig);
  // These thirteen kinds match the thirteen callbacks above. A new kind needs a callback, its
  // registration, an entry here and a higher number in the size check below.
  const uint32_t kinds[] = {VKR_OBJECTDATA_DECODER,
                            VKR_OBJECTDATA_IOTERMINAL,
                            VKR_OBJECTDATA_LOOP,
                            VKR_OBJECTDATA_TRANSPONDER,
                            VKR_OBJECTDATA_TRANSPONDERGROUP,
                            VKR_OBJECTDATA_TRACKSOLUTION,
                            VKR_OBJECTDATA_TRACKSOLUTIONGROUP,
                            VKR_OBJECTDATA_SEQUENCE,
                            VKR_OBJECTDATA_SEQUENCESEGMENT,
                            VKR_OBJECTDATA_SECTOR,
                            VKR_OBJECTDATA_SEGMENT,
                            VKR_OBJECTDATA_SEGMENTDIAGSETTINGS,
                            VKR_OBJECTDATA_BEACONDOWNLOADCONFIG};
  // Subscribing comes before vkr_connect and must already succeed then; the wait below shows that
  // the wishes have been carried out.
  for (uint32_t kind : kinds) ASSERT_TRUE(vkr_objectdata_subscribe(client, kind)) << kind;
  // The stored passings of the minute before, and the beacon data.
  vkr_eventdata_t* events = vkr_eventdata_handle_alloc_live_with_resend(client, 0, &seen);
  // Only passings and logs have a callback here. Statuses and triggers are followed through their
  // counts on the event handle.
  vkr_notify_passing(events, &OnPassing);
  vkr_notify_beaconlog(events, &OnLog);
  ASSERT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_PASSING, VKR_EVENTDATA_OPTION_DEFAULT, 1));
  ASSERT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_BEACONDOWNLOADSTATUS, VKR_EVENTDATA_OPTION_DEFAULT, 1));
  ASSERT_TRUE(vkr_eventdata_subscribe(events, VKR_EVENTDATA_BEACONDOWNLOADTRIGGER, VKR_EVENTDATA_OPTION_DEFAULT, 1));
  ASSERT_TRUE(vkr_connect(client, appliance.host().c_str(), "demo", "demo", 1));
  // Pumps the library until each kind is available and the stored event data is in. The event
  // counts are compared with at least, not with equal, so an extra record would not stall the
  // wait. If it times out, the connection state is printed to show how far the client came.
  ASSERT_TRUE(fake::PumpUntil(sdk,
                              [&] {
                                for (uint32_t kind : kinds)
                                  if (!vkr_objectdata_is_available(client, kind)) return false;
                                return vkr_passing_get_count(events) >= 12 &&
                                       vkr_beacondownloadtrigger_get_count(events) >= 3 &&
                                       vkr_beacondownloadstatus_get_count(events) >= 3;
                              }))
      << "state " << vkr_get_connectionstate(client);

  // Each kind whole: the counts the sample holds.
  EXPECT_EQ(vkr_decoder_get_count(client), 3u);
  EXPECT_EQ(vkr_loop_get_count(client), 3u);
  EXPECT_EQ(vkr_ioterminal_get_count(client), 3u);
  EXPECT_EQ(vkr_transponder_get_count(client), 8u);
  EXPECT_EQ(vkr_transpondergroup_get_count(client), 2u);
  EXPECT_EQ(vkr_tracksolutiongroup_count(client), 1u);
  EXPECT_EQ(vkr_tracksolution_count(client), 1u);
  EXPECT_EQ(vkr_sequence_count(client), 1u);
  EXPECT_EQ(vkr_sequencesegment_count(client), 3u);
  EXPECT_EQ(vkr_sector_count(client), 3u);
  EXPECT_EQ(vkr_segment_get_count(client), 3u);
  EXPECT_EQ(vkr_segmentdiagsettings_get_count(client), 3u);
  EXPECT_EQ(vkr_beacondownloadconfig_get_count(client), 3u);
  // This loop sees just the kinds that have an entry and would pass on an empty map. The size
  // check after it proves that all thirteen callbacks ran.
  for (const auto& kind : seen.lists) EXPECT_GE(kind.second, 1) << kind.first;
  EXPECT_EQ(seen.lists.size(), 13u);

  // The ids refer to objects the library holds.
  for (const qbx_decoder_t* d = vkr_decoder_get_head(client); d; d = vkr_decoder_get_next(client)) {
    EXPECT_TRUE(vkr_loop_find(client, d->loopid)) << d->id;
    EXPECT_TRUE(vkr_ioterminal_find(client, d->ioterminalid)) << d->id;
  }
  // Slots by group id modulo 3: group 1 lands in slot 1 and group 2 in slot 2, and no id can index
  // outside the array. The expected 6 and 2 add up to the 8 transponders counted above, which
  // leaves none for slot 0.
  uint32_t in_group[3] = {0, 0, 0};
  // The next call takes only the client, so the position of the walk is not held by the caller.
  // The body looks up another kind and starts no second walk over transponders.
  for (const qbx_transponder_t* t = vkr_transponder_get_head(client); t; t = vkr_transponder_get_next(client)) {
    ASSERT_TRUE(vkr_transpondergroup_find(client, t->groupid)) << t->id;
    ++in_group[t->groupid % 3];
  }
  EXPECT_EQ(in_group[1], 6u);
  EXPECT_EQ(in_group[2], 2u);
  EXPECT_STREQ(vkr_transponder_find(client, 1001)->label, "Car 1");
  // The count above allows one track solution, so the head is the one that all sequence segments
  // must name. It is also the track for the point lookups further down.
  const qbx_tracksolution_t* track = vkr_tracksolution_get_head(client);
  ASSERT_TRUE(track);
  EXPECT_TRUE(vkr_tracksolutiongroup_find(client, track->groupid));
  for (const qbx_sequencesegment_t* s = vkr_sequencesegment_get_head(client); s;
       s = vkr_sequencesegment_get_next(client)) {
    EXPECT_EQ(s->tracksolutionid, track->id);
    EXPECT_TRUE(vkr_sequence_find(client, s->sequenceid)) << s->id;
    const qbx_segment_t* segment = vkr_segment_find(client, s->segmentid);
    // Fatal, unlike the checks around it, because the next lines read through the pointer.
    ASSERT_TRUE(segment) << s->id;
    // The sequence segment must run the same way as its segment, in at loopid1 and out at loopid2.
    // Swapped loops would fail here even though both exist.
    EXPECT_EQ(segment->loopid1, s->entryloopid);
    EXPECT_EQ(segment->loopid2, s->exitloopid);
    EXPECT_TRUE(vkr_loop_find(client, s->entryloopid) && vkr_loop_find(client, s->exitloopid)) << s->id;
  }
  for (const qbx_sector_t* s = vkr_sector_get_head(client); s; s = vkr_sector_get_next(client))
    EXPECT_TRUE(vkr_loop_find(client, s->entryloopid) && vkr_loop_find(client, s->exitloopid)) << s->id;
  for (const qbx_segmentdiagsettings_t* d = vkr_segmentdiagsettings_get_head(client); d;
       d = vkr_segmentdiagsettings_get_next(client)) {
    EXPECT_TRUE(vkr_segment_find(client, d->segmentid)) << d->id;
    EXPECT_TRUE(vkr_transpondergroup_find(client, d->transpondergroupid)) << d->id;
  }
  for (const qbx_beacondownloadconfig_t* c = vkr_beacondownloadconfig_get_head(client); c;
       c = vkr_beacondownloadconfig_get_next(client)) {
    EXPECT_TRUE(vkr_loop_find(client, c->loopid) && vkr_ioterminal_find(client, c->ioterminalid)) << c->id;
    EXPECT_TRUE(vkr_transponder_find(client, c->transponderid)) << c->id;
  }

  // Bits by coordinates relative to the segment's rectangle, points by
  // absolute ones: segment 2's rectangle starts at row 8.
  EXPECT_TRUE(vkr_segment_bitmask_bit_is_set(client, 1, 10, 2));
  // Row 21 of the rectangle plus its first row 8 gives the absolute row 29.
  EXPECT_TRUE(vkr_segment_bitmask_bit_is_set(client, 2, 45, 21));  // the point (45, 29)
  // The same point with its absolute row must not be found: row 29 of the rectangle would be
  // absolute row 37. This tells apart a lookup that takes relative coordinates from one that takes
  // absolute ones.
  EXPECT_FALSE(vkr_segment_bitmask_bit_is_set(client, 2, 45, 29));
  EXPECT_TRUE(vkr_segment_bitmask_bit_is_set(client, 3, 2, 20));
  // Absolute points with the id of the sequence segment expected there. Two separate points lead
  // to 12, and the last lies on no segment.
  const struct {
    uint16_t x, y;
    uint32_t sequencesegment;  // 0: none
  } points[] = {{20, 2, 11}, {45, 20, 12}, {20, 29, 12}, {2, 15, 13}, {20, 15, 0}};
  for (const auto& p : points) {
    const qbx_sequencesegment_t* s = vkr_sequencesegment_get_at_point(client, track, p.x, p.y);
    // A null result is turned into 0, so the point without a segment is compared in the same way
    // as the others.
    EXPECT_EQ(s ? s->id : 0u, p.sequencesegment) << p.x << "," << p.y;
  }

  // Passings of the sample's transponders on its loops.
  EXPECT_GE(seen.passings, 12u);
  // The passings are walked on the event handle, while the transponders and loops they name are
  // looked up on the client.
  for (const qbx_passing_t* p = vkr_passing_get_head(events); p; p = vkr_passing_get_next(events)) {
    EXPECT_TRUE(vkr_transponder_find(client, p->transponderid)) << p->id;
    EXPECT_TRUE(vkr_loop_find(client, p->loopid)) << p->id;
  }
  // Beacon statuses of the triggers, and the logs of the first trigger.
  for (const qbx_beacondownloadstatus_t* s = vkr_beacondownloadstatus_get_head(events); s;
       s = vkr_beacondownloadstatus_get_next(events))
    EXPECT_TRUE(vkr_beacondownloadtrigger_find(events, s->triggerid)) << s->id;
  // Logs do not come with the subscriptions above: they are requested for a trigger id, here 1,
  // and the answer has to be pumped in before it can be counted.
  ASSERT_TRUE(vkr_beaconlog_request(events, 1));
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] { return seen.logs >= 1; }));
  EXPECT_EQ(vkr_beaconlog_count(events, 1), 1u);
  // The five data records of that one log, as summed by OnLog.
  EXPECT_EQ(seen.samples, 5u);

  // Teardown runs from the inside out: the event handle is released through the client, and the
  // client through the library object, so each must go before the one it was allocated from.
  vkr_disconnect(client);
  vkr_eventdata_handle_dealloc(client, events);
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
  qbx_sdk_redirect_to_stderr(nullptr, 0);  // process-wide: the next test starts as this one did
  // Read cleanly: no message was dropped or refused on the way.
  for (const std::string& line : trace.Lines()) {
    // The first letter is left off so that the word matches with a capital or a small one. Lines
    // written during the teardown are searched too, as it has already run.
    EXPECT_EQ(line.find("ropped"), std::string::npos) << line;
    EXPECT_EQ(line.find("efused"), std::string::npos) << line;
    EXPECT_EQ(line.find("nvalid"), std::string::npos) << line;
  }
}

// Each insert hands back an editable record, which is read before any field is set, so the values
// seen are the defaults. Nothing is committed; both handles are rolled back at the end.
TEST(SampleInstallation, InsertsStartFromTheDocumentedDefaults) {
  std::unique_ptr<fake::FakeAppliance> sample = StartSample();
  ASSERT_TRUE(sample && sample->ok()) << (sample ? sample->error() : "no sample settings");
  qbx_sdk_t* sdk = qbx_sdk_alloc("sample-defaults", nullptr);
  // No callback is registered in this test, so there is no context to pass.
  vkr_handle_t* client = vkr_handle_alloc(sdk, nullptr);
  // The decoder kind is left out, as no decoder is inserted below.
  const uint32_t kinds[] = {VKR_OBJECTDATA_IOTERMINAL,
                            VKR_OBJECTDATA_LOOP,
                            VKR_OBJECTDATA_TRANSPONDER,
                            VKR_OBJECTDATA_TRANSPONDERGROUP,
                            VKR_OBJECTDATA_BEACONDOWNLOADCONFIG,
                            VKR_OBJECTDATA_TRACKSOLUTION,
                            VKR_OBJECTDATA_TRACKSOLUTIONGROUP,
                            VKR_OBJECTDATA_SEQUENCE,
                            VKR_OBJECTDATA_SEQUENCESEGMENT,
                            VKR_OBJECTDATA_SECTOR,
                            VKR_OBJECTDATA_SEGMENT,
                            VKR_OBJECTDATA_SEGMENTDIAGSETTINGS};
  for (uint32_t kind : kinds) ASSERT_TRUE(vkr_objectdata_subscribe(client, kind));
  // Nothing is subscribed on this handle; it serves for the two inserts that belong to event data,
  // the manual event and the two-way message.
  vkr_eventdata_t* events = vkr_eventdata_handle_alloc_live(client, nullptr);
  // Uses the chief account, because the inserts need its rights.
  ASSERT_TRUE(vkr_connect(client, sample->host().c_str(), "chief", "chief", 1));
  ASSERT_TRUE(fake::PumpUntil(sdk, [&] {
    for (uint32_t kind : kinds)
      if (!vkr_objectdata_is_available(client, kind)) return false;
    return true;
  }));
  // The value an unset 32-bit id, order or time holds in most of the records below. Some fields
  // start at 0 instead, so each is checked for itself.
  const uint32_t kNone = 0xFFFFFFFFu;
  // The system setup in use. The inserts are not given it as an argument, yet the new records must
  // carry it.
  const uint32_t setup = 1;

  qbx_systemsetup_t* s = vkr_systemsetup_insert(client, 7);
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->description, "Default");
  EXPECT_STREQ(s->timezoneid, "Europe/Amsterdam");
  EXPECT_EQ(s->syncpulseinput, 2);
  // An unset 64-bit time is the largest signed value, while the two 32-bit times after it use
  // kNone.
  EXPECT_EQ(s->replayerutcstarttime, INT64_MAX);
  EXPECT_EQ(s->replayerutcbegintime, kNone);
  EXPECT_EQ(s->replayerutcendtime, kNone);
  EXPECT_EQ(s->flags, 0u);
  EXPECT_STREQ(s->masterhostname, "");

  // Id 70 serves for one kind after another, since an id has to be unique only within its kind.
  qbx_ioterminal_t* io = vkr_ioterminal_insert(client, 70);
  ASSERT_TRUE(io);
  EXPECT_EQ(io->systemsetupid, setup);
  EXPECT_EQ(io->order, kNone);
  EXPECT_EQ(io->flags, 4u);
  EXPECT_EQ(io->syncmethod, 1);
  qbx_loop_t* loop = vkr_loop_insert(client, 70);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->order, kNone);
  EXPECT_EQ(loop->flags, 8u);
  EXPECT_EQ(loop->syncmethod, 1);
  EXPECT_EQ(loop->twowayid, 0u);
  qbx_transponder_t* t = vkr_transponder_insert(client, 4711);
  ASSERT_TRUE(t);
  // The default label is the id written in decimal.
  EXPECT_STREQ(t->label, "4711");
  EXPECT_EQ(t->shortid, kNone);
  EXPECT_EQ(t->groupid, kNone);
  EXPECT_EQ(t->lastactivitydate, kNone);
  EXPECT_EQ(t->flags, 0u);
  // The all-ones id is accepted as well, and its label must be the unsigned number, not -1.
  qbx_transponder_t* any = vkr_transponder_insert(client, kNone);
  ASSERT_TRUE(any);
  EXPECT_STREQ(any->label, "4294967295");
  qbx_transpondergroup_t* g = vkr_transpondergroup_insert(client, 70);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->flags, 0u);
  EXPECT_STREQ(g->name, "");

  qbx_beacondownloadconfig_t* c = vkr_beacondownloadconfig_insert(client, 70);
  ASSERT_TRUE(c);
  for (uint32_t v : {c->loopid, c->ioterminalid, c->transponderid, c->transpondershortid, c->resolution, c->timeout,
                     c->offset, c->duration})
    EXPECT_EQ(v, kNone);
  // These two start at 255 and not at kNone, so they stand outside the loop above.
  EXPECT_EQ(c->type, 255u);
  EXPECT_EQ(c->input, 255);

  // Sectors, sequences and sequence segments are inserted under a track solution. The held one
  // with id 1 is passed in, and each new record must take its tracksolutionid from it.
  const qbx_tracksolution_t* track = vkr_tracksolution_find(client, 1);
  ASSERT_TRUE(track);
  qbx_sector_t* sector = vkr_sector_insert(client, track, 70);
  ASSERT_TRUE(sector);
  EXPECT_EQ(sector->tracksolutionid, 1u);
  EXPECT_EQ(sector->order, kNone);
  EXPECT_EQ(sector->entryloopid, kNone);
  EXPECT_EQ(sector->exitloopid, kNone);
  qbx_sequence_t* sequence = vkr_sequence_insert(client, track, 70);
  ASSERT_TRUE(sequence);
  EXPECT_EQ(sequence->tracksolutionid, 1u);
  EXPECT_EQ(sequence->weight, kNone);
  qbx_sequencesegment_t* ss = vkr_sequencesegment_insert(client, track, 70);
  ASSERT_TRUE(ss);
  EXPECT_EQ(ss->tracksolutionid, 1u);
  for (uint32_t v : {ss->sequenceid, ss->segmentid, ss->entryloopid, ss->exitloopid}) EXPECT_EQ(v, kNone);
  // Starts at 0, whereas the order of a sector starts at kNone.
  EXPECT_EQ(ss->order, 0u);
  EXPECT_EQ(ss->status, 0);
  qbx_segment_t* segment = vkr_segment_insert(client, 70);
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->systemsetupid, setup);
  EXPECT_EQ(segment->loopid1, kNone);
  EXPECT_EQ(segment->loopid2, kNone);
  // With a width of 0 no column is in range, so even the bit at (0, 0) is refused below.
  // vkr_segment_bitmask_create has to give the copy a size first.
  EXPECT_EQ(segment->bitmaskwidth, 0);
  EXPECT_FALSE(vkr_segment_bitmask_set_bit(client, segment, 0, 0));  // no bitmask yet
  qbx_segmentdiagsettings_t* diag = vkr_segmentdiagsettings_insert(client, 70);
  ASSERT_TRUE(diag);
  // The segment reference starts at 0 here, not at kNone as the loop ids of a segment do.
  EXPECT_EQ(diag->segmentid, 0u);
  EXPECT_EQ(diag->minimumduration, 0);
  qbx_tracksolution_t* solution = vkr_tracksolution_insert(client, 70);
  ASSERT_TRUE(solution);
  EXPECT_EQ(solution->flags, 0u);
  EXPECT_EQ(solution->length, 0);
  qbx_tracksolutiongroup_t* group = vkr_tracksolutiongroup_insert(client, 70);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->flags, 0u);

  qbx_manualevent_t* manual = vkr_manualevent_insert(events);
  ASSERT_TRUE(manual);
  // This insert takes no id, so the record holds kNone in its place.
  EXPECT_EQ(manual->id, kNone);
  EXPECT_EQ(manual->systemsetupid, setup);
  EXPECT_EQ(manual->utctime, INT64_MAX);
  EXPECT_EQ(manual->flags, 0u);
  qbx_twowaymessage_t* message = vkr_twowaymessage_insert(events);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, kNone);
  EXPECT_EQ(message->loopid, kNone);
  EXPECT_EQ(message->timetoexpire, 120);
  // Bits 8, 9 and 10 are set, which makes 0x700.
  EXPECT_EQ(message->flags, 7u << 8);

  // The edits of the client and those of the event handle are rolled back by separate calls. The
  // records returned above must not be used after this.
  vkr_changes_rollback(client);
  vkr_eventdata_changes_rollback(events);
  vkr_disconnect(client);
  vkr_eventdata_handle_dealloc(client, events);
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
}

}  // namespace
