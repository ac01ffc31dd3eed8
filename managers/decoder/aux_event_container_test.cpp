// The aux-event container through the event data's dispatch: the index of
// the latest flagged event per decoder and flags byte (list order, caching
// off, updates, the top bits of the decoder id, negative ids), an event
// that a deleted list removes (the index forgets it), clears, and the
// public subscription without an id map.
#include "managers/decoder/aux_event_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/decoder/aux_event_container_test_peer.h"
#include "managers/decoder/decoder_events_fixture.h"

namespace {

using dm_test::LiveEvents;
using Lines = std::vector<std::string>;

struct Event {
  uint32_t id;
  int64_t decoder;
  uint32_t flags;
};

std::vector<uint8_t> Events(const std::vector<Event>& events) {
  CRKBuffer b(0);
  b.WriteUInt32(static_cast<uint32_t>(events.size()));
  for (const Event& e : events) {
    CDMAuxEvent event(1, e.id);
    event.MutableRecord().decoderid = e.decoder;
    event.MutableRecord().flags = e.flags;
    WriteObject(b, event);
  }
  return dm_test::Bytes(b);
}

uint32_t LatestId(CDMEventData& e, int64_t decoder, uint8_t flags) {
  CDMAuxEvent* latest = e.FindLatestAuxEvent(decoder, flags);
  return latest ? latest->GetId() : 0;
}

TEST(AuxEvents, TheLatestFlaggedEventPerDecoderAndFlagsByte) {
  LiveEvents f;
  f.Deliver(kDmAuxEvents, Events({{1, 16, 0x101}, {2, 16, 0x101}, {3, 16, 0x002}}), 3);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"auxevents 0 #3 [1 2 3]"}));
  EXPECT_EQ(LatestId(*f.events, 16, 1), 2u);
  EXPECT_EQ(LatestId(*f.events, 16, 2), 0u);
  // The top 8 bits of the decoder id take no part in the key; negative ids
  // index like any other.
  EXPECT_EQ(LatestId(*f.events, 16 | (int64_t{0x7F} << 56), 1), 2u);
  f.Deliver(kDmAuxEvents + 1, Events({{4, -16, 0x1FF}, {5, 17, 0x100}}));
  EXPECT_EQ(LatestId(*f.events, -16, 0xFF), 4u);
  EXPECT_EQ(LatestId(*f.events, 17, 0), 5u);
  // Updates leave the index, whatever they carry.
  f.Deliver(kDmAuxEvents + 2, Events({{3, 16, 0x102}, {6, 18, 0x100}}));
  EXPECT_EQ(LatestId(*f.events, 16, 2), 0u);
  EXPECT_EQ(LatestId(*f.events, 18, 0), 0u);
  EXPECT_EQ(CAuxEventContainerTestPeer::GetLatestCount(f.events->GetAuxEventContainer()), 3u);

  // A deleted event leaves the index before it is deleted (the sanitizer
  // sees any later use); found by the event, not by what the delete reads.
  f.Deliver(kDmAuxEvents + 3, Events({{2, 99, 0}, {4, 0, 0}}));
  EXPECT_EQ(LatestId(*f.events, 16, 1), 0u);
  EXPECT_EQ(LatestId(*f.events, -16, 0xFF), 0u);
  EXPECT_EQ(LatestId(*f.events, 17, 0), 5u);
  EXPECT_EQ(f.events->GetAuxEventCount(), 3u);

  // A clear empties it.
  f.observer.Clear();
  f.events->Reset(false);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"auxevents 4 #0 []"}));
  EXPECT_EQ(CAuxEventContainerTestPeer::GetLatestCount(f.events->GetAuxEventContainer()), 0u);
  EXPECT_EQ(f.events->GetAuxEventHead(), nullptr);
}

TEST(AuxEvents, CachingOffKeepsNoIndexAndThePublicSubscriptionNoIdMap) {
  LiveEvents f;
  // As the public subscription of aux events sets them, caching on.
  f.events->SetRequestOptions(CDMEventData::kDataAuxEvents, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
  f.Deliver(kDmAuxEvents, Events({{1, 16, 0x101}, {2, 16, 0x102}}));
  EXPECT_EQ(f.events->FindAuxEvent(1), nullptr);
  EXPECT_EQ(f.events->GetAuxEventHead()->GetId(), 1u);
  EXPECT_EQ(f.events->GetAuxEventNext()->GetId(), 2u);
  EXPECT_EQ(f.events->GetAuxEventAt(1)->GetId(), 2u);
  EXPECT_EQ(f.events->GetAuxEventNext(), nullptr);
  EXPECT_EQ(LatestId(*f.events, 16, 2), 2u);
  // Without an id map a delete finds nothing to remove: the events and
  // their index entries stay.
  f.Deliver(kDmAuxEvents + 3, Events({{2, 16, 0x102}}));
  EXPECT_EQ(LatestId(*f.events, 16, 2), 2u);

  f.events->SetRequestOptions(CDMEventData::kDataAuxEvents, 1, 0, 0);
  f.observer.Clear();
  f.Deliver(kDmAuxEvents, Events({{1, 16, 0x101}, {2, 16, 0x101}, {3, 16, 0x102}}));
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"auxevents 0 #0 [1 2 3]"}));
  EXPECT_EQ(CAuxEventContainerTestPeer::GetLatestCount(f.events->GetAuxEventContainer()), 0u);
  EXPECT_EQ(f.events->GetAuxEventCount(), 0u);
}

}  // namespace
