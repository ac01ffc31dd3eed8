/*
 * Exercises the container from both ends: encoded list messages go in through its handlers, and
 * the checks look at the notifications an observer recorded, the cache contents, the requests a
 * recording sender kept and the trace lines. Most tests share a fixture that wires these together;
 * its hook lets a test act from inside a notification, while the handler is still running. The
 * count of live items ties the tests together, since it shows when objects are freed and that none
 * outlive their owner. That count is shared across tests, so a test that leaked items would
 * disturb later ones.
 */
#include "transport/hwl_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_sender.h"
#include "support/trace_capture.h"
#include "transport/container_test_item.h"
#include "transport/hwl_container_test_peer.h"

namespace {

// The handlers are picked by offset from this id: 0 is all data, 1 inserted, 2 updated, 3 deleted.
// A deleted list therefore carries 0x00130015, and a subscribe request carries the base id itself.
constexpr uint32_t kBase = 0x130012;
constexpr uint32_t kVersion = 0x01000008;

struct Fixture {
  Fixture() : container(&observer, "item", kBase, kVersion) { container.SetMessageHeader(&sender, 19, 0xA0B0C0D0); }

  // An entry lists the system-setup id, the key, the value and the text, so {7, 1, 10, "a"} is
  // item 1 of setup 7 with value 10.
  void Receive(uint32_t offset, const std::vector<Entry>& entries, uint32_t request_id = 0) {
    Incoming in(kBase + offset);
    in.Bytes(ListBody<uint32_t>(entries)).RequestId(request_id);
    Deliver(offset, in.Ready());
  }
  // Takes the body as raw bytes, so a test can deliver a list that is cut short or whose count
  // does not match its entries.
  void ReceiveBytes(uint32_t offset, const std::vector<uint8_t>& bytes) {
    Incoming in(kBase + offset);
    in.Bytes(bytes);
    Deliver(offset, in.Ready());
  }
  // Calls the handler directly instead of going through HandleMessage, so the offset alone selects
  // it; an offset other than 0, 1 or 2 ends in OnDeleted.
  void Deliver(uint32_t offset, CMessage& m) {
    switch (offset) {
      case 0: container.OnAllData(m); break;
      case 1: container.OnInserted(m); break;
      case 2: container.OnUpdated(m); break;
      default: container.OnDeleted(m); break;
    }
  }
  // Walks with the container's own cursor, so a call moves the position that a later GetNext or
  // GetPrevious starts from. It restarts at the head and returns the ids in list order, duplicates
  // included.
  std::vector<uint32_t> WalkIds() {
    std::vector<uint32_t> ids;
    for (TestItem* i = container.GetHead(); i; i = container.GetNext()) ids.push_back(i->GetId());
    return ids;
  }

  // The container is given the addresses of the observer and the sender. Keep it declared last:
  // members are built in this order and destroyed in reverse, so both exist for its whole life.
  ItemObserver<uint32_t> observer;
  RecordingSender sender;
  ItemContainer container;
};

using Ids = std::vector<uint32_t>;

// Builds its own container because the fixture sets the message header, which would hide the
// default sender, manager and address.
TEST(HWLContainer, StartsWithTheDefaults) {
  ItemObserver<uint32_t> observer;
  ItemContainer c(&observer, "item", kBase, kVersion);
  EXPECT_FALSE(c.IsRequested());
  EXPECT_FALSE(c.IsSubscribed());
  EXPECT_FALSE(c.IsAvailable());
  EXPECT_TRUE(c.GetKeepIdMap());
  EXPECT_EQ(c.GetCaching(), 0xFFFFFFFFu);
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(c), 0xFFFFFFFFu);
  EXPECT_EQ(c.GetAddress(), 0xFFFFFFFFu);
  EXPECT_EQ(c.GetManager(), 0);
  EXPECT_EQ(c.GetSender(), nullptr);
  EXPECT_STREQ(c.GetName(), "item");
  EXPECT_EQ(c.GetHead(), nullptr);
  EXPECT_EQ(c.GetCount(), 0u);
}

TEST(HWLContainer, SubscribeRequestCarriesTheHeaderAndTheTwentyFiveBytes) {
  Fixture f;
  // The option has to be stored before the request, which writes the stored value into its body.
  f.container.SetRequestOptions(1, 0xFFFFFFFF, 0x11223344);
  ASSERT_TRUE(f.container.Request(true, 7, 1000, kOpenTime, 42, 9));
  ASSERT_EQ(f.sender.messages.size(), 1u);
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(m.GetId(), kBase);
  EXPECT_EQ(m.GetVersion(), kVersion);
  EXPECT_EQ(m.GetDestinationService(), 19);
  EXPECT_EQ(m.GetDestinationAddress(), 0xA0B0C0D0u);
  EXPECT_EQ(m.GetRequestId(), 42u);
  EXPECT_EQ(m.GetContainerId(), 9u);
  // Integers are little-endian: 1000 is 0x3E8 and becomes e803 plus six zero bytes, and the open
  // end INT64_MAX becomes seven ff and a 7f. The fields add up to 4 + 8 + 8 + 4 + 1 = 25 bytes.
  EXPECT_EQ(f.sender.BodyHex(0),
            "07000000"
            "e803000000000000"
            "ffffffffffffff7f"
            "44332211"
            "01");
  EXPECT_TRUE(f.container.IsSubscribed());

  // The same wish again sends nothing.
  EXPECT_FALSE(f.container.Request(true, 7, 1000, kOpenTime, 42, 9));
  EXPECT_EQ(f.sender.messages.size(), 1u);
}

TEST(HWLContainer, UnsubscribeSendsThenClears) {
  Fixture f;
  f.container.Request(true, 7, kOpenTime, kOpenTime, 0, 0);
  f.Receive(0, {{7, 1, 10, "a"}});
  size_t before = f.observer.seen.size();
  f.observer.hook = [&](uint32_t kind, CObjectVector<TestItem>&) {
    if (kind == VKR_KIND_CLEARED) {
      EXPECT_EQ(f.sender.messages.size(), 2u);  // the unsubscribe is out
    }
  };
  ASSERT_TRUE(f.container.Request(false, 7, kOpenTime, kOpenTime, 3, 0));
  ASSERT_EQ(f.observer.seen.size(), before + 1);
  EXPECT_EQ(f.observer.seen.back().kind, VKR_KIND_CLEARED);
  // A cleared report takes its list from the batch, which the reset empties before it notifies, so
  // the observer gets no objects even though the old ones still exist.
  EXPECT_TRUE(f.observer.seen.back().ids.empty());
  ASSERT_EQ(f.sender.messages.size(), 2u);
  EXPECT_EQ(f.sender.LastByte(1), 0);
  EXPECT_FALSE(f.container.IsRequested());
  EXPECT_FALSE(f.container.IsSubscribed());
  EXPECT_FALSE(f.container.IsAvailable());
  EXPECT_EQ(LiveItems(), 0);
}

// An observer that subscribes again from inside the cleared report of an
// unsubscribe: on the wire the subscribe follows the unsubscribe, so the
// manager ends subscribed, as the container believes.
TEST(HWLContainer, SubscribeInsideTheClearedReportOfAnUnsubscribeStands) {
  Fixture f;
  f.container.Request(true, 7, kOpenTime, kOpenTime, 0, 0);
  f.Receive(0, {{7, 1, 10, "a"}});
  f.observer.hook = [&](uint32_t kind, CObjectVector<TestItem>&) {
    if (kind == VKR_KIND_CLEARED) {
      EXPECT_TRUE(f.container.Request(true, 7, kOpenTime, kOpenTime, 0, 0));
    }
  };
  ASSERT_TRUE(f.container.Request(false, 7, kOpenTime, kOpenTime, 0, 0));
  // Subscribe, unsubscribe, subscribe. The inner request is accepted because the outer one lowered
  // the subscribed flag before posting; the reset that follows the post leaves that flag alone, so
  // the inner subscription survives it.
  ASSERT_EQ(f.sender.messages.size(), 3u);
  EXPECT_EQ(f.sender.LastByte(1), 0);
  EXPECT_EQ(f.sender.LastByte(2), 1);
  EXPECT_TRUE(f.container.IsRequested());
  EXPECT_TRUE(f.container.IsSubscribed());
}

// The wish is stored before the checks for a sender and a setup, while the subscribed flag is
// raised only after them. A refused request can therefore be repeated later without being taken
// for a duplicate.
TEST(HWLContainer, RequestRefusedWithoutSenderOrSystemSetupButRemembered) {
  ItemObserver<uint32_t> observer;
  ItemContainer c(&observer, "item", kBase, kVersion);
  EXPECT_FALSE(c.Request(true, 7, kOpenTime, kOpenTime, 0, 0));
  EXPECT_TRUE(c.IsRequested());
  EXPECT_FALSE(c.IsSubscribed());

  RecordingSender sender;
  c.SetMessageHeader(&sender, 19, 0);
  EXPECT_FALSE(c.Request(true, kNoId, kOpenTime, kOpenTime, 0, 0));
  EXPECT_TRUE(c.IsRequested());
  EXPECT_TRUE(sender.messages.empty());
  // The owner's resubscription once a system setup is known.
  EXPECT_TRUE(c.Request(true, 3, kOpenTime, kOpenTime, 0, 0));
  EXPECT_EQ(sender.messages.size(), 1u);
}

TEST(HWLContainer, SecondAllDataClearsThenReplaces) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}}, 5);
  ASSERT_EQ(f.observer.seen.size(), 1u);
  EXPECT_EQ(f.observer.seen[0].kind, VKR_KIND_ALLDATA);
  EXPECT_EQ(f.observer.seen[0].request_id, 5u);
  EXPECT_EQ(f.observer.seen[0].ids, (Ids{1, 2}));
  EXPECT_TRUE(f.container.IsAvailable());
  EXPECT_EQ(LiveItems(), 2);

  // No real count is negative, so a hook that did not run would fail the check below.
  int live_at_clear = -1;
  f.observer.hook = [&](uint32_t kind, CObjectVector<TestItem>&) {
    if (kind == VKR_KIND_CLEARED) live_at_clear = LiveItems();
  };
  // The new list is read into objects before the old content is reset, so a bad list cannot cost
  // the cache its data. That is why old and new objects exist together for a moment: 2 + 1 = 3.
  f.Receive(0, {{7, 3, 30, "c"}});
  ASSERT_EQ(f.observer.seen.size(), 3u);
  EXPECT_EQ(f.observer.seen[1].kind, VKR_KIND_CLEARED);
  EXPECT_TRUE(f.observer.seen[1].ids.empty());
  // The old objects still lived during the VKR_KIND_CLEARED call (beside the
  // new one).
  EXPECT_EQ(live_at_clear, 3);
  EXPECT_EQ(f.observer.seen[2].ids, (Ids{3}));
  EXPECT_EQ(LiveItems(), 1);
  EXPECT_EQ(f.WalkIds(), (Ids{3}));
  EXPECT_EQ(f.container.Find(1), nullptr);
}

TEST(HWLContainer, AllDataTraceLine) {
  TraceCapture trace;
  Fixture f;
  // The count is printed at least three characters wide, hence the two spaces before the 2 in the
  // expected line.
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
  EXPECT_EQ(trace.Count("[SDK] All data (  2 items, 'item') has been received.\n"), 1u);
}

TEST(HWLContainer, InsertedBeforeTheFirstAllDataStay) {
  Fixture f;
  f.Receive(1, {{7, 5, 50, "e"}});
  EXPECT_FALSE(f.container.IsAvailable());
  // All data resets the container only when it was already available. An inserted list does not
  // raise that flag, so item 5 stays and item 1 is appended behind it.
  f.Receive(0, {{7, 1, 10, "a"}});
  EXPECT_EQ(f.WalkIds(), (Ids{5, 1}));
  EXPECT_EQ(f.observer.seen.back().ids, (Ids{5, 1}));  // VKR_KIND_ALLDATA carries the whole cache
}

TEST(HWLContainer, UpdatesAreAppliedInPlace) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
  TestItem* one = f.container.Find(1);
  ASSERT_NE(one, nullptr);
  // Key 9 is not cached, but its body must still be read to move past it; a temporary object takes
  // it and is gone at once, so two items remain alive.
  f.Receive(2, {{7, 1, 11, "A"}, {7, 9, 90, "unknown"}}, 8);
  EXPECT_EQ(f.container.Find(1), one);
  EXPECT_EQ(one->record.value, 11u);
  EXPECT_STREQ(one->record.text, "A");
  EXPECT_EQ(f.observer.seen.back().kind, VKR_KIND_UPDATED);
  EXPECT_EQ(f.observer.seen.back().request_id, 8u);
  EXPECT_EQ(f.observer.seen.back().ids, (Ids{1}));
  EXPECT_EQ(LiveItems(), 2);
}

// The notification goes out even when no entry matched, so an observer must cope with an empty
// list.
TEST(HWLContainer, UpdateOfAnUnknownKeyRaisesAnEmptyList) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}});
  f.Receive(2, {{7, 4, 40, "d"}});
  EXPECT_EQ(f.observer.seen.back().kind, VKR_KIND_UPDATED);
  EXPECT_TRUE(f.observer.seen.back().ids.empty());
  EXPECT_EQ(LiveItems(), 1);
}

TEST(HWLContainer, DeletedObjectLeavesTheCacheBeforeItsNotification) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
  // Both flags start at the failing value, so the test cannot pass unless the hook ran.
  bool found_during = true, walked_during = true;
  int live_during = -1;
  f.observer.hook = [&](uint32_t kind, CObjectVector<TestItem>& list) {
    if (kind != VKR_KIND_DELETED) return;
    found_during = f.container.Find(1) != nullptr;
    walked_during = f.WalkIds() != Ids{2};
    live_during = LiveItems();
    EXPECT_EQ(list.GetCount(), 1u);
  };
  f.Receive(3, {{7, 1, 12, "gone"}, {7, 77, 0, "unknown"}});
  EXPECT_EQ(f.observer.seen.back().ids, (Ids{1}));
  EXPECT_EQ(f.observer.seen.back().values, (std::vector<uint32_t>{12}));  // the body was read into it
  EXPECT_FALSE(found_during);
  EXPECT_FALSE(walked_during);
  // Item 1 has left the list and the id map but is kept by the handler until the notification
  // returns; with the cached item 2 that makes two.
  EXPECT_EQ(live_during, 2);
  EXPECT_EQ(LiveItems(), 1);
  EXPECT_EQ(f.WalkIds(), (Ids{2}));
}

// The list accepts duplicate keys while the map holds one object per key, so the later entry
// replaces the earlier one there. The first object can then be reached only by walking, and the
// list, as owner, still frees both.
TEST(HWLContainer, SameKeyTwiceKeepsBothInTheListAndTheLaterInTheMap) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "first"}, {7, 1, 11, "second"}});
  EXPECT_EQ(f.WalkIds(), (Ids{1, 1}));
  ASSERT_NE(f.container.Find(1), nullptr);
  EXPECT_EQ(f.container.Find(1)->record.value, 11u);
  EXPECT_EQ(f.container.GetCount(), 2u);
}

TEST(HWLContainer, ResetOfANeverAvailableContainerRaisesNothing) {
  Fixture f;
  f.container.Reset(true);
  f.container.Reset(false);
  EXPECT_TRUE(f.observer.seen.empty());
}

TEST(HWLContainer, WalksAndGetAt) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}, {7, 3, 30, "c"}});
  EXPECT_EQ(f.container.GetTail()->GetId(), 3u);
  EXPECT_EQ(f.container.GetPrevious()->GetId(), 2u);
  EXPECT_EQ(f.container.GetAt(0)->GetId(), 1u);
  // GetAt also moves the cursor: after GetAt(0) the next item is 2, whereas continuing from the
  // previous step, which stood on item 2, would give 3.
  EXPECT_EQ(f.container.GetNext()->GetId(), 2u);
  EXPECT_EQ(f.container.GetAt(3), nullptr);
}

TEST(HWLContainer, CheckDataAvailableTellsWhyNot) {
  TraceCapture trace;
  Fixture f;
  EXPECT_FALSE(f.container.CheckDataAvailable());
  f.container.Request(true, 7, kOpenTime, kOpenTime, 0, 0);
  EXPECT_FALSE(f.container.CheckDataAvailable());
  // An empty list is still an answer: it makes the data available with no objects in it.
  f.Receive(0, {});
  EXPECT_TRUE(f.container.CheckDataAvailable());
  // The cache is empty here, so switching caching off does not reset the container and the
  // available flag stays up. Otherwise the check would stop at "not yet available" before it
  // reached caching.
  f.container.SetRequestOptions(1, 0, 0xFFFFFFFF);
  f.Receive(0, {});
  EXPECT_FALSE(f.container.CheckDataAvailable());
  std::vector<std::string> lines;
  for (const auto& l : trace.Lines())
    if (l.find("data is not") != std::string::npos) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"[SDK] The item data is not requested.\n",
                                             "[SDK] The item data is not yet available.\n",
                                             "[SDK] The item data is not available (caching is disabled).\n"}));
}

// The four lists under each option setting (caching on with id map,
// caching on without it, caching off): what the notification carries and
// what the cache holds afterwards.
TEST(HWLContainer, ListsUnderEachOptionSetting) {
  struct Case {
    const char* name;
    uint8_t keep_id_map;
    uint32_t caching;
    Ids all_data, inserted, updated, deleted;  // notification lists
    Ids walk_after;                            // the cache at the end
    bool finds;
  };
  // Without the id map no key can be matched, so with caching on the update and the delete change
  // nothing and 1, 2, 3 remain. With caching off the map makes no difference: updates 2 and 9 are
  // both handed on as new objects, and a delete finds nothing to hand on.
  const Case cases[] = {
      {"cache and id map", 1, 0xFFFFFFFF, {1, 2}, {3}, {2}, {1}, {2, 3}, true},
      {"cache without id map", 0, 0xFFFFFFFF, {1, 2}, {3}, {}, {}, {1, 2, 3}, false},
      {"no cache, id map", 1, 0, {1, 2}, {3}, {2, 9}, {}, {}, false},
      {"no cache, no id map", 0, 0, {1, 2}, {3}, {2, 9}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner scope destroys the fixture before the final count, which then covers what the
      // cache still owned.
      Fixture f;
      f.container.SetRequestOptions(c.keep_id_map, c.caching, 0xFFFFFFFF);
      f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
      f.Receive(1, {{7, 3, 30, "c"}});
      f.Receive(2, {{7, 2, 21, "B"}, {7, 9, 90, "x"}});
      f.Receive(3, {{7, 1, 0, ""}});
      ASSERT_EQ(f.observer.seen.size(), 4u);
      EXPECT_EQ(f.observer.seen[0].ids, c.all_data);
      EXPECT_EQ(f.observer.seen[1].ids, c.inserted);
      EXPECT_EQ(f.observer.seen[2].ids, c.updated);
      EXPECT_EQ(f.observer.seen[3].ids, c.deleted);
      EXPECT_EQ(f.WalkIds(), c.walk_after);
      EXPECT_EQ(f.container.Find(2) != nullptr, c.finds);
      EXPECT_EQ(LiveItems(), static_cast<int>(c.walk_after.size()));
    }
    EXPECT_EQ(LiveItems(), 0);
  }
}

TEST(HWLContainer, SixtyFourBitKeysOnTheWire) {
  ItemObserver<int64_t> observer;
  BasicItemContainer<int64_t> c(&observer, "decoder", 0x30012, 0x01000042);
  Incoming in(0x30012);
  // Both keys need the full 64 bits: -5 must keep its sign, and 0x123456789AB cut to 32 bits would
  // become 0x456789AB.
  in.Bytes(ListBody<int64_t>({{7, -5, 1, "neg"}, {7, 0x123456789AB, 2, "big"}}));
  c.OnAllData(in.Ready());
  ASSERT_NE(c.Find(-5), nullptr);
  ASSERT_NE(c.Find(0x123456789AB), nullptr);
  EXPECT_EQ(c.Find(0x123456789AB)->record.value, 2u);
  EXPECT_EQ(c.GetCount(), 2u);
}

// A list is outside input: one that runs past the end of its body is
// dropped whole, with a trace line, before anything of it is applied.
TEST(HWLContainer, ListsRunningPastTheBodyAreDroppedWhole) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
  TestItem* one = f.container.Find(1);
  const size_t seen_before = f.observer.seen.size();

  struct Case {
    const char* name;
    uint32_t offset;
    std::vector<uint8_t> body;
  };
  std::vector<uint8_t> two = ListBody<uint32_t>({{7, 1, 99, "changed"}, {7, 2, 98, "changed"}});
  std::vector<uint8_t> cut = two;
  // Only the second entry is damaged; the first is still complete. A handler that applied entries
  // while reading would already have set item 1 to 99, which the value check in the loop would
  // show.
  cut.resize(cut.size() - 3);
  // At 8 bytes for a setup id and a key, 0xFFFFFFFF entries need 34359738360 bytes, and 4 are
  // left. The product is formed in 64 bits, so it cannot wrap to a small number.
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
  // Three bytes are too few even for the count, so the list fails before any entry is considered.
  std::vector<uint8_t> count_only = {0x02, 0, 0};
  const Case cases[] = {
      {"all data cut in the last object", 0, cut},
      {"inserted cut", 1, cut},
      {"updated cut", 2, cut},
      {"deleted cut", 3, cut},
      {"all data, absurd count", 0, huge},
      {"updated, absurd count", 2, huge},
      {"deleted, absurd count", 3, huge},
      {"inserted, short count", 1, count_only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case keeps the expected count at one line.
    TraceCapture trace;
    f.ReceiveBytes(c.offset, c.body);
    char line[128];
    snprintf(line, sizeof(line), "[SDK] The item list of message 0x%08X runs past the end of its body; dropped.\n",
             kBase + c.offset);
    EXPECT_EQ(trace.Count(line), 1u);
    EXPECT_EQ(f.observer.seen.size(), seen_before);
    EXPECT_EQ(f.WalkIds(), (Ids{1, 2}));
    EXPECT_EQ(f.container.Find(1), one);
    EXPECT_EQ(one->record.value, 10u);
    EXPECT_EQ(LiveItems(), 2);
  }
  // A well-formed list after all that is taken as before.
  f.Receive(2, {{7, 1, 11, "a"}});
  EXPECT_EQ(one->record.value, 11u);
}

TEST(HWLContainer, UpdatesIntoAnEmptyCacheWithAnAbsurdCountReserveNothing) {
  Fixture f;
  // No reservation of four billion entries: the count is refused first.
  f.ReceiveBytes(2, {0xFF, 0xFF, 0xFF, 0xFF});
  // The count 0x3FFFFFFF would need 8589934584 bytes and eight are left. An update into an empty
  // cache reserves room for its count, so the check has to come before that.
  f.ReceiveBytes(2, {0xFF, 0xFF, 0xFF, 0x3F, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(f.observer.seen.empty());
}

// Switching caching off while objects are cached resets the container
// first, so that a later update or delete never frees a cached object.
TEST(HWLContainer, SwitchingCachingOffClearsTheCacheFirst) {
  Fixture f;
  f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
  f.container.SetRequestOptions(1, 0, 0xFFFFFFFF);
  ASSERT_EQ(f.observer.seen.size(), 2u);
  EXPECT_EQ(f.observer.seen[1].kind, VKR_KIND_CLEARED);
  EXPECT_EQ(f.container.GetCount(), 0u);
  EXPECT_EQ(f.container.Find(1), nullptr);
  EXPECT_EQ(LiveItems(), 0);
  // The earlier item 1 is gone, so this update builds a new object that lives only for its
  // notification.
  f.Receive(2, {{7, 1, 11, "a"}});
  f.Receive(3, {{7, 2, 0, ""}});
  EXPECT_EQ(f.observer.seen[2].ids, (Ids{1}));  // handed on as a new object
  EXPECT_TRUE(f.observer.seen[3].ids.empty());
  EXPECT_EQ(LiveItems(), 0);
  // Switching it back on and off with an empty cache raises nothing.
  f.container.SetRequestOptions(1, 0xFFFFFFFF, 0xFFFFFFFF);
  f.container.SetRequestOptions(1, 0, 0xFFFFFFFF);
  EXPECT_EQ(f.observer.seen.size(), 4u);
}

// An observer that resets the container from inside a notification: the
// handler's own objects are neither freed early nor leaked (the sanitizers
// watch), and cached ones are freed once.
TEST(HWLContainer, ResetFromInsideANotification) {
  for (uint32_t caching : {0xFFFFFFFFu, 0u}) {
    SCOPED_TRACE(caching);
    {
      Fixture f;
      f.container.SetRequestOptions(1, caching, 0xFFFFFFFF);
      f.container.Request(true, 7, kOpenTime, kOpenTime, 0, 0);
      bool once = false;
      f.observer.hook = [&](uint32_t kind, CObjectVector<TestItem>& list) {
        // The request below resets the container, which reports the cleared kind through this same
        // hook; the kind test makes that nested call return at once.
        if (kind != VKR_KIND_ALLDATA || once) return;
        once = true;
        EXPECT_EQ(list.GetCount(), 2u);
        // With caching on this frees the cached objects while the list still points at them, so
        // nothing may read the list afterwards. With caching off they stay alive until the handler
        // finishes.
        f.container.Request(false, 7, kOpenTime, kOpenTime, 0, 0);
      };
      f.Receive(0, {{7, 1, 10, "a"}, {7, 2, 20, "b"}});
      EXPECT_EQ(f.container.GetCount(), 0u);
      f.observer.hook = [&](uint32_t kind, CObjectVector<TestItem>&) {
        if (kind == VKR_KIND_DELETED) f.container.Reset(true);
      };
      // The container was unsubscribed above, but the handlers do not look at that flag, so the
      // list is taken as usual.
      f.Receive(0, {{7, 3, 30, "c"}});
      // With caching on, item 3 has already left the cache when the hook resets it, so only the
      // handler deletes it. With caching off nothing matches, yet the empty notification still
      // triggers the reset.
      f.Receive(3, {{7, 3, 0, ""}});
    }
    EXPECT_EQ(LiveItems(), 0);
  }
}

}  // namespace
