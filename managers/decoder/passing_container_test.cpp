// The passing container: the latest passing per transponder and per
// transponder and loop through inserts, all data, updates and deletes (a
// deleted passing never stays in a map), with caching off; first contacts
// and passing information; the two additional requests and their state.
#include "managers/decoder/passing_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managers/decoder/decoder_comm_fixture.h"
#include "managers/decoder/passing_container_test_peer.h"
#include "support/trace_capture.h"

namespace {

using dm_test::Entry;
using dm_test::EventObserver;
using dm_test::Unhex;
using Lines = std::vector<std::string>;

struct ContainerFixture {
  ContainerFixture() : container(&owner) { container.SetMessageHeader(&sender, kDecoderManager, 0x20); }

  void List(uint32_t offset, const std::vector<Entry>& entries, uint32_t request_id = 0) {
    Incoming in(kDmPassings + offset, kDecoderManagerVersion);
    in.Bytes(dm_test::List(entries)).RequestId(request_id);
    CMessage& m = in.Ready();
    switch (offset) {
      case 0: container.OnAllData(m); break;
      case 1: container.OnInserted(m); break;
      case 2: container.OnUpdated(m); break;
      default: container.OnDeleted(m); break;
    }
  }
  // The passing ids the maps hold under the keys, as "7:1 7/3:1" (0: none).
  std::string Latest(const std::vector<uint32_t>& transponders,
                     const std::vector<std::pair<uint32_t, uint32_t>>& loops) const {
    std::string out;
    auto id = [](const CDMPassing* p) { return p ? std::to_string(p->GetId()) : std::string("-"); };
    for (uint32_t t : transponders)
      out += (out.empty() ? "" : " ") + std::to_string(t) + ":" + id(container.FindLatestPassing(t));
    for (auto& l : loops)
      out += " " + std::to_string(l.first) + "/" + std::to_string(l.second) + ":" +
             id(container.FindLatestLoopPassing(l.first, l.second));
    return out;
  }

  RecordingSender sender;
  EventObserver owner;
  CPassingContainer container;
};

Entry At(uint32_t id, uint32_t transponder, uint32_t loop, int64_t utctime) {
  Entry e{id};
  e.transponder = transponder;
  e.loop = loop;
  e.utctime = utctime;
  return e;
}

TEST(PassingContainer, LatestPerTransponderAndLoop) {
  ContainerFixture f;
  // Equal times: the first stays, in one list and across lists.
  f.List(1, {At(1, 7, 3, 100), At(2, 7, 3, 100)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:1 7/3:1");
  // An earlier one on another loop: cached and reported, the transponder's
  // latest stays.
  f.List(1, {At(3, 7, 4, 50), At(4, 8, 3, 60)});
  EXPECT_EQ(f.Latest({7, 8}, {{7, 3}, {7, 4}, {8, 3}}), "7:1 8:4 7/3:1 7/4:3 8/3:4");
  EXPECT_EQ(f.container.FindLatestLoopPassing(7, 9), nullptr);
  EXPECT_EQ(f.container.FindLatestPassing(9), nullptr);
  f.List(1, {At(5, 7, 3, 200)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}, {7, 4}}), "7:5 7/3:5 7/4:3");
  // Updates are reported but move nothing, whatever their time.
  f.List(2, {At(3, 7, 4, 900), At(1, 7, 3, 950)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}, {7, 4}}), "7:5 7/3:5 7/4:3");
  EXPECT_EQ(f.container.Find(1)->GetUtcTime(), 950);
  EXPECT_EQ(f.owner.Take(),
            (Lines{"passings 1 #0 [1 2]", "passings 1 #0 [3 4]", "passings 1 #0 [5]", "passings 2 #0 [3 1]"}));

  // A deleted latest passing: its keys fall back to the latest of those
  // left (by their times now), in the order they came.
  f.List(3, {At(5, 7, 3, 200)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}, {7, 4}}), "7:1 7/3:1 7/4:3");
  // A delete whose body carries other ids still finds the entries of the
  // passing it deletes.
  f.List(3, {At(1, 99, 98, 0), At(3, 0, 0, 0)});
  EXPECT_EQ(f.Latest({7, 99}, {{7, 3}, {7, 4}, {99, 98}}), "7:2 99:- 7/3:2 7/4:- 99/98:-");
  f.List(3, {At(2, 7, 3, 100), At(4, 8, 3, 60)});
  EXPECT_EQ(f.Latest({7, 8}, {{7, 3}, {8, 3}}), "7:- 8:- 7/3:- 8/3:-");
  EXPECT_EQ(CPassingContainerTestPeer::GetLatestCount(f.container), 0u);
  EXPECT_EQ(CPassingContainerTestPeer::GetLatestOnLoopCount(f.container), 0u);
  EXPECT_EQ(f.owner.Take(), (Lines{"passings 3 #0 [5]", "passings 3 #0 [1 3]", "passings 3 #0 [2 4]"}));
}

TEST(PassingContainer, AllDataRebuildsTheMapsAndCachingOffKeepsNone) {
  ContainerFixture f;
  f.List(0, {At(1, 7, 3, 300), At(2, 7, 3, 200)}, 4);
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:1 7/3:1");
  // Out of order: a later list with an earlier time leaves the entry.
  f.List(1, {At(3, 7, 3, 250)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:1 7/3:1");
  // All data again: cleared first, then rebuilt over the new list only.
  f.List(0, {At(9, 7, 3, 10), At(8, 7, 5, 20)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}, {7, 5}}), "7:8 7/3:9 7/5:8");
  EXPECT_EQ(f.owner.Take(),
            (Lines{"passings 0 #4 [1 2]", "passings 1 #0 [3]", "passings 4 #0 []", "passings 0 #0 [9 8]"}));

  // Caching off: the options reset the cache; lists are reported and
  // dropped; the maps stay empty.
  f.container.SetRequestOptions(1, 0, 0xFFFFFFFFu);
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:- 7/3:-");
  f.List(1, {At(4, 7, 3, 500)});
  f.List(0, {At(5, 7, 3, 600)});
  f.List(3, {At(5, 7, 3, 600)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:- 7/3:-");
  EXPECT_EQ(f.container.GetCount(), 0u);
  EXPECT_EQ(f.owner.Take(), (Lines{"passings 4 #0 []", "passings 1 #0 [4]", "passings 0 #0 [5]", "passings 3 #0 []"}));
}

TEST(PassingContainer, ResetFromInsideTheNotification) {
  ContainerFixture f;
  f.List(1, {At(1, 7, 3, 100)});
  f.owner.on_passings = [&](uint32_t kind, CObjectVector<CDMPassing>&) {
    if (kind == VKR_KIND_INSERTED || kind == VKR_KIND_DELETED) f.container.Reset(true);
  };
  f.List(1, {At(2, 7, 3, 200)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:- 7/3:-");
  f.owner.on_passings = nullptr;
  f.List(1, {At(3, 7, 3, 300)});
  f.owner.on_passings = [&](uint32_t kind, CObjectVector<CDMPassing>&) {
    if (kind == VKR_KIND_DELETED) f.container.Reset(false);
  };
  f.List(3, {At(3, 7, 3, 300)});
  EXPECT_EQ(f.Latest({7}, {{7, 3}}), "7:- 7/3:-");
  EXPECT_EQ(f.container.GetCount(), 0u);
}

// A list received from inside the notification of another (the application
// pumping in its callback): each is reported whole, and the outer list's
// passings stay as received through the inner one, with caching off (the
// outer list's in the reused block, the inner one's apart) and on.
TEST(PassingContainer, AListReceivedInsideTheNotificationOfAnother) {
  for (uint32_t caching : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(caching);
    ContainerFixture f;
    f.container.SetRequestOptions(1, caching, 0xFFFFFFFFu);
    std::vector<std::string> after;
    int depth = 0;
    f.owner.on_passings = [&](uint32_t kind, CObjectVector<CDMPassing>& list) {
      if (kind != VKR_KIND_INSERTED || depth++ != 0) return;
      f.List(1, {At(3, 8, 1, 300), At(4, 8, 1, 400), At(5, 8, 1, 500)});
      for (CDMPassing* p : list) after.push_back(std::to_string(p->GetId()) + "@" + std::to_string(p->GetUtcTime()));
    };
    f.List(1, {At(1, 7, 3, 100), At(2, 7, 3, 200)});
    EXPECT_EQ(after, (Lines{"1@100", "2@200"}));
    EXPECT_EQ(f.owner.Take(), (Lines{"passings 1 #0 [1 2]", "passings 1 #0 [3 4 5]"}));
    EXPECT_EQ(f.container.GetCount(), caching ? 5u : 0u);
    // The next lists go on as before.
    depth = 1;
    f.List(1, {At(6, 7, 3, 600)});
    f.List(2, {At(6, 7, 3, 650), At(9, 7, 3, 900)});
    // Cached, the unknown id 9 is not reported updated; not cached, both are.
    const Lines updated =
        caching ? Lines{"passings 1 #0 [6]", "passings 2 #0 [6]"} : Lines{"passings 1 #0 [6]", "passings 2 #0 [6 9]"};
    EXPECT_EQ(f.owner.Take(), updated);
  }
}

// Passings all have one entry size: a list is checked against it at once,
// and one that does not fit is dropped whole, before anything is applied.
TEST(PassingContainer, ListsThatDoNotFitTheirBodyAreDroppedWhole) {
  ContainerFixture f;
  f.List(1, {At(1, 7, 3, 100)});
  f.owner.Take();
  std::vector<uint8_t> two = dm_test::List({At(1, 7, 3, 900), At(2, 7, 3, 950)});
  for (uint32_t offset : {0u, 1u, 2u, 3u}) {
    for (size_t cut : {size_t{1}, size_t{40}}) {
      SCOPED_TRACE(std::to_string(offset) + " cut " + std::to_string(cut));
      TraceCapture trace;
      Incoming in(kDmPassings + offset, kDecoderManagerVersion);
      in.Bytes(std::vector<uint8_t>(two.begin(), two.end() - static_cast<std::ptrdiff_t>(cut)));
      CMessage& m = in.Ready();
      switch (offset) {
        case 0: f.container.OnAllData(m); break;
        case 1: f.container.OnInserted(m); break;
        case 2: f.container.OnUpdated(m); break;
        default: f.container.OnDeleted(m); break;
      }
      char line[128];
      snprintf(line, sizeof(line), "[SDK] The passing list of message 0x%08X runs past the end of its body; dropped.\n",
               kDmPassings + offset);
      EXPECT_EQ(trace.Count(line), 1u);
      EXPECT_TRUE(f.owner.Take().empty());
      EXPECT_EQ(f.container.GetCount(), 1u);
      EXPECT_EQ(f.container.Find(1)->GetUtcTime(), 100);
    }
  }
}

TEST(PassingContainer, FirstContactsAreHandedOnAndNotKept) {
  TraceCapture trace;
  ContainerFixture f;
  std::string hex = dm_test::Python(
      "print(dm.first_contact_record(dm.first_contact(utctime=10, transponderid=77, flags=0x00FF0001)).hex())\n");
  Incoming in(kDmFirstContacts, kDecoderManagerVersion);
  in.Bytes(Unhex(hex));
  f.container.OnFirstContact(in.Ready());
  EXPECT_EQ(f.owner.Take(), (Lines{"first contact 1 77"}));
  EXPECT_EQ(f.owner.last_contact.timeofday, 10 - 900000000);
  EXPECT_EQ(f.owner.last_contact.flags, 0x00FF0001u);
  EXPECT_FALSE(f.container.IsFirstContactRequested());

  Incoming short_in(kDmFirstContacts, kDecoderManagerVersion);
  short_in.Bytes(std::vector<uint8_t>(39, 1));
  f.container.OnFirstContact(short_in.Ready());
  EXPECT_TRUE(f.owner.Take().empty());
  EXPECT_EQ(trace.Count("[SDK] Message 0x0003005A is shorter than its fields; dropped.\n"), 1u);
}

TEST(PassingContainer, PassingInfoIsKeptByKeyWhileCaching) {
  TraceCapture trace;
  ContainerFixture f;
  auto deliver = [&](uint64_t id, uint32_t key, size_t cut = 0) {
    std::string hex = dm_test::Python("print(dm.passing_info_body(dm.passing_info(id=" + std::to_string(id) +
                                      ", key=" + std::to_string(key) + ")).hex())\n");
    std::vector<uint8_t> body = Unhex(hex);
    body.resize(body.size() - cut);
    Incoming in(kDmPassingInfo, kDecoderManagerVersion);
    in.Bytes(body);
    f.container.OnPassingInfo(in.Ready());
  };
  deliver(1, 5);
  deliver(2, 6);
  deliver(3, 5);  // the same key: replaces
  EXPECT_EQ(CPassingContainerTestPeer::GetPassingInfoCount(f.container), 2u);
  EXPECT_EQ(f.container.FindPassingInfo(5)->GetId(), 3u);
  EXPECT_EQ(f.owner.Take(), (Lines{"passing info 1 5", "passing info 1 6", "passing info 1 5"}));
  deliver(4, 7, 1);
  EXPECT_EQ(trace.Count("[SDK] Message 0x0003005B is shorter than its fields; dropped.\n"), 1u);
  EXPECT_EQ(CPassingContainerTestPeer::GetPassingInfoCount(f.container), 2u);

  // A reset drops them; with caching off they are not even read.
  f.container.Reset(false);
  EXPECT_EQ(CPassingContainerTestPeer::GetPassingInfoCount(f.container), 0u);
  f.container.SetRequestOptions(1, 0, 0xFFFFFFFFu);
  deliver(5, 8);
  deliver(6, 9, 100);
  EXPECT_EQ(CPassingContainerTestPeer::GetPassingInfoCount(f.container), 0u);
  EXPECT_TRUE(f.owner.Take().empty());
  EXPECT_EQ(trace.Count("[SDK] Message 0x0003005B is shorter than its fields; dropped.\n"), 1u);
}

TEST(PassingContainer, AdditionalRequests) {
  ContainerFixture f;
  using Request = bool (CPassingContainer::*)(bool, uint32_t, int64_t, int64_t, uint32_t, uint32_t);
  struct Case {
    Request request;
    bool (CPassingContainer::*requested)() const;
    bool (*subscribed)(const CPassingContainer&);
    uint32_t id;
  } cases[] = {
      {&CPassingContainer::RequestFirstContacts, &CPassingContainer::IsFirstContactRequested,
       &CPassingContainerTestPeer::IsFirstContactSubscribed, kDmFirstContacts},
      {&CPassingContainer::RequestPassingInfo, &CPassingContainer::IsPassingInfoRequested,
       &CPassingContainerTestPeer::IsPassingInfoSubscribed, kDmPassingInfo},
  };
  for (const Case& c : cases) {
    f.sender.Clear();
    // No system setup: the wish only.
    EXPECT_FALSE((f.container.*c.request)(true, kNoId, 5, kOpenTime, 1, 2));
    EXPECT_TRUE((f.container.*c.requested)());
    EXPECT_FALSE(c.subscribed(f.container));
    EXPECT_TRUE(f.sender.messages.empty());
    EXPECT_TRUE((f.container.*c.request)(true, 3, 5, kOpenTime, 1, 2));
    EXPECT_FALSE((f.container.*c.request)(true, 3, 5, kOpenTime, 1, 2));  // once
    ASSERT_EQ(f.sender.Ids(), (std::vector<uint32_t>{c.id}));
    const CMessage& m = *f.sender.messages[0];
    EXPECT_EQ(m.GetDestinationService(), kDecoderManager);
    EXPECT_EQ(m.GetDestinationAddress(), 0x20u);
    EXPECT_EQ(m.GetVersion(), kDecoderManagerVersion);
    EXPECT_EQ(m.GetRequestId(), 1u);
    EXPECT_EQ(m.GetContainerId(), 2u);
    EXPECT_EQ(f.sender.BodyHex(0),
              std::string("03000000") + "0500000000000000" + dm_test::kOpenHex + "00000000" + "01");
    // A reset with unsubscribe forgets the state, keeps the wish.
    f.container.Reset(true);
    EXPECT_TRUE((f.container.*c.requested)());
    EXPECT_FALSE(c.subscribed(f.container));
    EXPECT_TRUE((f.container.*c.request)(true, 3, 5, kOpenTime, 0, 2));
    // An unsubscribe does not reset the container.
    f.List(1, {At(1, 7, 3, 100)});
    EXPECT_TRUE((f.container.*c.request)(false, 3, 5, kOpenTime, 0, 2));
    EXPECT_EQ(f.sender.LastByte(2), 0);
    EXPECT_EQ(f.container.GetCount(), 1u);
    EXPECT_FALSE((f.container.*c.requested)());
    f.container.Reset(false);
  }
  CPassingContainer unsent(&f.owner);
  EXPECT_FALSE(unsent.RequestFirstContacts(true, 3, kOpenTime, kOpenTime, 0, 0));  // no sender
  EXPECT_TRUE(unsent.IsFirstContactRequested());
}

// Withdrawing the passings resets the container, but the additional
// requests stay subscribed, so their own unsubscribes still go out.
TEST(PassingContainer, UnsubscribingPassingsKeepsTheOtherSubscriptions) {
  ContainerFixture f;
  EXPECT_TRUE(f.container.Request(true, 3, kOpenTime, kOpenTime, 0, 2));
  EXPECT_TRUE(f.container.RequestFirstContacts(true, 3, kOpenTime, kOpenTime, 0, 2));
  EXPECT_TRUE(f.container.RequestPassingInfo(true, 3, kOpenTime, kOpenTime, 0, 2));
  f.List(0, {At(1, 7, 3, 100)});
  f.owner.Take();
  f.sender.Clear();
  EXPECT_TRUE(f.container.Request(false, 3, kOpenTime, kOpenTime, 0, 2));
  EXPECT_EQ(f.owner.Take(), (Lines{"passings 4 #0 []"}));
  EXPECT_TRUE(CPassingContainerTestPeer::IsFirstContactSubscribed(f.container));
  EXPECT_TRUE(CPassingContainerTestPeer::IsPassingInfoSubscribed(f.container));
  EXPECT_TRUE(f.container.RequestFirstContacts(false, 3, kOpenTime, kOpenTime, 0, 2));
  EXPECT_TRUE(f.container.RequestPassingInfo(false, 3, kOpenTime, kOpenTime, 0, 2));
  EXPECT_EQ(f.sender.Ids(), (std::vector<uint32_t>{kDmPassings, kDmFirstContacts, kDmPassingInfo}));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.sender.LastByte(i), 0);
}

}  // namespace
