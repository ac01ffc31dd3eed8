// The observer interfaces of the track, timing, beacon and graphics comms,
// ahead of their comms: every operation can be overridden under its name and
// arguments, does nothing by default, and the observer attaches to and
// detaches from a subject as the appliance-manager observer does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/appliance/appliance_comm_observer.h"
#include "managers/beacon/beacon_comm_observer.h"
#include "managers/graphics/graphics_comm_observer.h"
#include "managers/timing/timing_comm_observer.h"
#include "managers/track/track_comm_observer.h"

namespace {

// Checks observer interfaces by recording their callbacks as text. Each recording class overrides
// operations of one interface and appends an entry to the shared log; the tests attach such
// objects to a minimal subject, call the operations through base pointers and compare the whole
// log with an expected list. No comm or message takes part, so the tests make the calls a comm
// would otherwise make. Since the log is global, each test has to clear it before its first call.
template <typename TObserver>
class Subject : public CObserverSubject<TObserver> {
 public:
  // In the initializer the outer name is the member and the inner one the parameter, which hides
  // the member there.
  explicit Subject(int32_t places) : places(places) {}
  // Runs in the destructor body, while the member holding the observers still exists, so an
  // observer that outlives the subject is not left pointing at it.
  ~Subject() override { places.ReleaseAll(this); }
  // Passes on the result of the add, and unlike the comm's version replays nothing to the new
  // observer, so attaching leaves no entry in the log.
  bool AddObserver(TObserver* o) override { return places.Add(o); }
  bool RemoveObserver(TObserver* o) override { return places.Remove(o); }
  CObserverPlaces<TObserver> places;
};

// Entries stand in call order across all observers, so comparing the vector checks order and count
// as well as content.
std::vector<std::string> calls;

// The override keywords make a changed name or argument list in the interface a compile error
// here. Sectors log their first number and groups their second, so between them both positions are
// checked.
class Track : public CTMCommObserver {
 public:
  void OnConnected() override { calls.push_back("connected"); }
  void OnReserved() override { calls.push_back("reserved"); }
  void OnReset() override { calls.push_back("reset"); }
  void OnAddressChanged() override { calls.push_back("address"); }
  void OnSystemSetupSubscribed(uint32_t id) override { calls.push_back("subscribed " + std::to_string(id)); }
  void OnSectors(uint32_t k, uint32_t, CObjectVector<CTMSector>&) override { calls.push_back("sectors " + std::to_string(k)); }
  void OnSegments(uint32_t, uint32_t, CObjectVector<CTMSegment>&) override { calls.push_back("segments"); }
  void OnSegmentDiagSettings(uint32_t, uint32_t, CObjectVector<CTMSegmentDiagSettings>&) override { calls.push_back("diag"); }
  void OnSequences(uint32_t, uint32_t, CObjectVector<CTMSequence>&) override { calls.push_back("sequences"); }
  void OnSequenceSegments(uint32_t, uint32_t, CObjectVector<CTMSequenceSegment>&) override { calls.push_back("seqsegs"); }
  void OnTrackSolutions(uint32_t, uint32_t, CObjectVector<CTMTrackSolution>&) override { calls.push_back("solutions"); }
  void OnTrackSolutionGroups(uint32_t, uint32_t r, CObjectVector<CTMTrackSolutionGroup>&) override {
    calls.push_back("groups #" + std::to_string(r));
  }
};

// Leaves the connection callbacks alone, so calling them on this class reaches the inherited
// defaults.
class Timing : public CTICommObserver {
 public:
  void OnEvents(uint32_t, uint32_t, CObjectVector<CTIEvent>&) override { calls.push_back("events"); }
  void OnRunGroups(uint32_t, uint32_t, CObjectVector<CTIRunGroup>&) override { calls.push_back("run groups"); }
  void OnRunRanges(uint32_t, uint32_t, CObjectVector<CTIRunRange>&) override { calls.push_back("run ranges"); }
  void OnRuns(uint32_t, uint32_t, CObjectVector<CTIRun>&) override { calls.push_back("runs"); }
  void OnCompetitors(uint32_t, uint32_t, CObjectVector<CTICompetitor>&) override { calls.push_back("competitors"); }
  void OnCompetitorGroups(uint32_t, uint32_t, CObjectVector<CTICompetitorGroup>&) override {
    calls.push_back("competitor groups");
  }
  void OnTimingConfigurations(uint32_t, uint32_t, CObjectVector<CTITimingConfiguration>&) override {
    calls.push_back("configurations");
  }
};

class Beacon : public CBMCommObserver {
 public:
  void OnBeaconDownloadConfigs(uint32_t k, uint32_t, CObjectVector<CBMBeaconDownloadConfig>&) override {
    calls.push_back("configs " + std::to_string(k));
  }
};

// The prefix in its connected entry keeps it distinct from the plain one the track recorder
// writes.
class Graphics : public CGMCommObserver {
 public:
  void OnConnected() override { calls.push_back("graphics connected"); }
  void OnChartImage(uint32_t request_id, CGMChartImage&) override { calls.push_back("image #" + std::to_string(request_id)); }
};

TEST(CommObservers, TrackOperationsInOrder) {
  calls.clear();
  Subject<CTMCommObserver> subject(16);
  // Declared after the subject and so destroyed before it, which lets the observer detach while
  // the subject is still alive.
  Track track;
  track.Attach(&subject);
  // Calling through the interface pointer proves that the operations are virtual and reach the
  // overrides.
  CTMCommObserver* o = &track;
  o->OnConnected();
  o->OnReserved();
  o->OnReset();
  o->OnAddressChanged();
  o->OnSystemSetupSubscribed(7);
  // The callbacks take their vectors by non-const reference, so a temporary would not bind and
  // each element type needs a named vector. They can stay empty because the recorders never read
  // them.
  CObjectVector<CTMSector> sectors;
  CObjectVector<CTMSegment> segments;
  CObjectVector<CTMSegmentDiagSettings> diag;
  CObjectVector<CTMSequence> sequences;
  CObjectVector<CTMSequenceSegment> seqsegs;
  CObjectVector<CTMTrackSolution> solutions;
  CObjectVector<CTMTrackSolutionGroup> groups;
  // The 4 must come back as "sectors 4"; with the two numbers swapped on the way the entry would
  // read "sectors 0". The 9 in the groups call does the same for the second position.
  o->OnSectors(4, 0, sectors);
  o->OnSegments(0, 0, segments);
  o->OnSegmentDiagSettings(0, 0, diag);
  o->OnSequences(0, 0, sequences);
  o->OnSequenceSegments(0, 0, seqsegs);
  o->OnTrackSolutions(0, 0, solutions);
  o->OnTrackSolutionGroups(0, 9, groups);
  // The parentheses around the expected vector keep the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(calls, (std::vector<std::string>{"connected", "reserved", "reset", "address", "subscribed 7", "sectors 4",
                                             "segments", "diag", "sequences", "seqsegs", "solutions", "groups #9"}));
  EXPECT_EQ(subject.places.GetObserverCount(), 1u);
}

TEST(CommObservers, TimingBeaconAndGraphicsWithTheirDefaults) {
  calls.clear();
  Subject<CTICommObserver> timing_subject(16);
  Subject<CBMCommObserver> beacon_subject(16);
  Subject<CGMCommObserver> graphics_subject(16);
  {
    // The inner block ends the observers' lives before those of the subjects, so the counts can
    // still be read afterwards.
    Timing timing;
    Beacon beacon;
    Graphics graphics;
    timing.Attach(&timing_subject);
    beacon.Attach(&beacon_subject);
    graphics.Attach(&graphics_subject);
    CTICommObserver* t = &timing;
    t->OnConnected();  // the default does nothing
    // Not overridden by the timing recorder, so the 3 must leave no trace in the log.
    t->OnSystemSetupSubscribed(3);
    CObjectVector<CTIEvent> events;
    CObjectVector<CTIRunGroup> run_groups;
    CObjectVector<CTIRunRange> run_ranges;
    CObjectVector<CTIRun> runs;
    CObjectVector<CTICompetitor> competitors;
    CObjectVector<CTICompetitorGroup> competitor_groups;
    CObjectVector<CTITimingConfiguration> configurations;
    t->OnEvents(0, 0, events);
    t->OnRunGroups(0, 0, run_groups);
    t->OnRunRanges(0, 0, run_ranges);
    t->OnRuns(0, 0, runs);
    t->OnCompetitors(0, 0, competitors);
    t->OnCompetitorGroups(0, 0, competitor_groups);
    t->OnTimingConfigurations(0, 0, configurations);
    CBMCommObserver* b = &beacon;
    b->OnReset();
    CObjectVector<CBMBeaconDownloadConfig> configs;
    b->OnBeaconDownloadConfigs(1, 0, configs);
    CGMCommObserver* g = &graphics;
    g->OnConnected();
    g->OnReset();
    g->OnAddressChanged();
    EXPECT_EQ(timing_subject.places.GetObserverCount(), 1u);
    EXPECT_EQ(graphics_subject.places.GetObserverCount(), 1u);
  }
  // Nine entries for thirteen calls: the two timing connection calls, the beacon reset, and the
  // graphics reset and address change went to defaults.
  EXPECT_EQ(calls, (std::vector<std::string>{"events", "run groups", "run ranges", "runs", "competitors",
                                             "competitor groups", "configurations", "configs 1",
                                             "graphics connected"}));
  // Each detached itself on destruction.
  EXPECT_EQ(timing_subject.places.GetObserverCount(), 0u);
  EXPECT_EQ(beacon_subject.places.GetObserverCount(), 0u);
  EXPECT_EQ(graphics_subject.places.GetObserverCount(), 0u);
}

}  // namespace
