/*
 * Checks the editing side of a container: pending inserts, updates and deletes are collected,
 * found by handle, then sent by Commit or dropped by Rollback. Most tests start from a fixture
 * whose container already holds two items and whose sender records what is posted, so message ids
 * and bodies can be compared as hex text. The manager's answer to a commit is not simulated, which
 * lets the tests show that committing leaves the local data alone. The pending lists are read
 * through a test peer, and refusals through captured trace lines.
 */
#include "transport/modify_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/recording_sender.h"
#include "support/trace_capture.h"
#include "transport/container_test_item.h"
#include "transport/modify_container_test_peer.h"

namespace {

constexpr uint32_t kBase = 0x100009;
constexpr uint32_t kVersion = 0x0100000A;

// A container whose data is requested and has arrived: ids 1 and 2.
struct Editable {
  // Brings the container to the state in which checked edits are accepted. The header comes before
  // the request so that there is a sender to carry it, and OnAllData then delivers the answer. The
  // final Clear drops the messages sent during setup, so messages[0] in a test is the first one
  // the test itself caused.
  Editable() : container(&observer, "item", kBase, kVersion) {
    container.SetMessageHeader(&sender, 16, 0x55);
    container.Request(true, 7, kOpenTime, kOpenTime, 0, 0);
    Incoming in(kBase);
    in.Bytes(ListBody<uint32_t>({{7, 1, 10, "one"}, {7, 2, 20, "two"}}));
    container.OnAllData(in.Ready());
    sender.Clear();
  }
  // The observer and the sender are declared before the container, which is given pointers to
  // both, so they are destroyed after it.
  ItemObserver<uint32_t> observer;
  RecordingSender sender;
  ItemContainer container;
};

// Writes the high half of each byte first, so 0x2a becomes "2a".
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// The list-body form of one item, as the manager reads it.
std::string EntryHex(uint32_t system_setup_id, uint32_t id, uint32_t value, const char* text) {
  // ListBody starts with the u32 count, which takes 4 bytes or 8 hex digits ("01000000" for one
  // entry). Cutting it off leaves the bare entry, and a test can put its own count in front of
  // several.
  return Hex(ListBody<uint32_t>({{system_setup_id, id, value, text}})).substr(8);
}

TEST(ModifyContainer, UpdateTwiceSendsBothCopiesInOneListInCallOrder) {
  Editable e;
  TestModifyItem* first = e.container.Update(1);
  TestModifyItem* second = e.container.Update(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  first->record.value = 100;
  second->record.value = 200;
  EXPECT_EQ(e.container.GetModify(second->GetModifyHandle()), second);
  EXPECT_EQ(e.container.GetModify(first->GetModifyHandle()), first);
  e.container.Commit(77);
  // Only B+2 was posted: the empty insert and delete lists send no message of their own.
  ASSERT_EQ(e.sender.Ids(), (std::vector<uint32_t>{kBase + 2}));
  const CMessage& m = *e.sender.messages[0];
  EXPECT_EQ(m.GetRequestId(), 77u);
  EXPECT_EQ(m.GetContainerId(), 0u);
  EXPECT_EQ(m.GetDestinationService(), 16);
  EXPECT_EQ(m.GetDestinationAddress(), 0x55u);
  EXPECT_EQ(m.GetVersion(), kVersion);
  // The count 2 is written low byte first. Both copies started from the cached item, so they keep
  // the text "one" and differ only in the changed value; the second copy did not pick up the 100
  // of the first.
  EXPECT_EQ(e.sender.BodyHex(0), "02000000" + EntryHex(7, 1, 100, "one") + EntryHex(7, 1, 200, "one"));
  EXPECT_EQ(CModifyContainerTestPeer::GetPending(e.container).GetUpdateCount(), 0u);
}

TEST(ModifyContainer, CommitSendsInsertsUpdatesDeletesInThatOrderAndNothingWhenEmpty) {
  Editable e;
  e.container.Commit(1);
  EXPECT_TRUE(e.sender.messages.empty());

  ASSERT_TRUE(e.container.Delete(2));
  e.container.Commit(1);
  ASSERT_EQ(e.sender.Ids(), (std::vector<uint32_t>{kBase + 3}));
  EXPECT_EQ(e.sender.BodyHex(0), "01000000" + EntryHex(7, 2, 20, "two"));

  e.sender.Clear();
  // The edits are made in the order delete, update, insert, so the order of the ids below comes
  // from Commit and not from the calls.
  ASSERT_NE(e.container.Delete(1), false);
  ASSERT_NE(e.container.Update(2), nullptr);
  TestModifyItem* added = e.container.Insert(9, 5, true);
  ASSERT_NE(added, nullptr);
  e.container.Commit(0);
  EXPECT_EQ(e.sender.Ids(), (std::vector<uint32_t>{kBase + 1, kBase + 2, kBase + 3}));
  // The new item was left as it was built: system-setup id 9, id 5, value 0 and no text.
  EXPECT_EQ(e.sender.BodyHex(0), "01000000" + EntryHex(9, 5, 0, ""));
}

TEST(ModifyContainer, CommitChangesNothingLocally) {
  Editable e;
  TestModifyItem* copy = e.container.Update(1);
  copy->record.value = 999;
  e.container.Delete(2);
  // Taken right before Commit, so any call to the observer during the commit would show as a
  // difference.
  size_t seen = e.observer.seen.size();
  e.container.Commit(0);
  EXPECT_EQ(e.container.Find(1)->record.value, 10u);
  EXPECT_NE(e.container.Find(2), nullptr);
  EXPECT_EQ(e.container.GetCount(), 2u);
  EXPECT_EQ(e.observer.seen.size(), seen);
}

TEST(ModifyContainer, InsertChecks) {
  TraceCapture trace;
  ItemObserver<uint32_t> observer;
  RecordingSender sender;
  ItemContainer c(&observer, "item", kBase, kVersion);
  c.SetMessageHeader(&sender, 16, 0);
  // Id all ones, no check: taken while the data is not even requested.
  TestModifyItem* any = c.Insert(7, kNoId, false);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->GetId(), kNoId);
  EXPECT_EQ(any->record.system_setup_id, 7u);
  // With a check the data must be there.
  EXPECT_EQ(c.Insert(7, 4, true), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The item data is not requested.\n"), 1u);
  // The request goes out but no answer is fed in, so the second refusal gives a different reason
  // from the first.
  c.Request(true, 7, kOpenTime, kOpenTime, 0, 0);
  EXPECT_EQ(c.Insert(7, 4, true), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The item data is not yet available.\n"), 1u);

  // A second container, this one with data. It has the same name "item", and its trace lines land
  // in the same capture.
  Editable e;
  EXPECT_EQ(e.container.Insert(7, 1, true), nullptr);  // cached
  ASSERT_NE(e.container.Insert(7, 3, true), nullptr);
  // Id 3 is not in the cache, since an insert is never stored there locally; the refusal comes
  // from the search of the pending inserts.
  EXPECT_EQ(e.container.Insert(7, 3, true), nullptr);  // pending already
  EXPECT_EQ(trace.Count("[SDK] The item ID '1' is already in use.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] The item ID '3' is already in use.\n"), 1u);
  EXPECT_EQ(CModifyContainerTestPeer::GetPending(e.container).GetInsertCount(), 1u);
}

TEST(ModifyContainer, UpdateAndDeleteOfUnknownIds) {
  TraceCapture trace;
  Editable e;
  EXPECT_EQ(e.container.Update(8), nullptr);
  EXPECT_FALSE(e.container.Delete(9));
  EXPECT_EQ(trace.Count("[SDK] The item ID '8' is not found.\n"), 1u);
  EXPECT_EQ(trace.Count("[SDK] The item ID '9' is not found.\n"), 1u);
  // Without the id map every update and delete ends there.
  e.container.SetRequestOptions(0, 0xFFFFFFFF, 0xFFFFFFFF);
  // Item 1 did arrive, but Update looks it up by id and so reports it as not found.
  EXPECT_EQ(e.container.Update(1), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The item ID '1' is not found.\n"), 1u);
}

TEST(ModifyContainer, ModifyHandles) {
  Editable e;
  // Created after the fixture, so the check for an empty trace is not disturbed by anything
  // written during setup.
  TraceCapture trace;
  EXPECT_EQ(e.container.GetModify(nullptr), nullptr);
  EXPECT_TRUE(trace.Lines().empty());
  TestModifyItem* inserted = e.container.Insert(7, 3, true);
  TestModifyItem* updated = e.container.Update(1);
  ASSERT_TRUE(e.container.Delete(2));
  // Delete returns only a bool, so the handle of its copy can be had only through the test peer.
  const void* delete_handle = CModifyContainerTestPeer::GetPending(e.container).GetDeletes()[0]->GetModifyHandle();
  EXPECT_EQ(e.container.GetModify(inserted->GetModifyHandle()), inserted);
  EXPECT_EQ(e.container.GetModify(updated->GetModifyHandle()), updated);
  EXPECT_EQ(e.container.GetModify(delete_handle), nullptr);
  EXPECT_EQ(trace.Count("[SDK] The item modify handle is not found.\n"), 1u);
}

TEST(ModifyContainer, CommitWithoutSenderLosesNothing) {
  ItemObserver<uint32_t> observer;
  ItemContainer c(&observer, "item", kBase, kVersion);
  c.Insert(7, kNoId, false);
  // With no sender, Commit returns before it reaches the Clear of the pending lists.
  c.Commit(0);
  EXPECT_EQ(CModifyContainerTestPeer::GetPending(c).GetInsertCount(), 1u);
  RecordingSender sender;
  c.SetMessageHeader(&sender, 16, 0);
  // The same insert that survived the first Commit goes out now, and only then leaves the pending
  // list.
  c.Commit(0);
  EXPECT_EQ(sender.Ids(), (std::vector<uint32_t>{kBase + 1}));
  EXPECT_EQ(CModifyContainerTestPeer::GetPending(c).GetInsertCount(), 0u);
}

TEST(ModifyContainer, RollbackAndResetAndDestruction) {
  {
    Editable e;
    e.container.Update(1);
    e.container.Insert(7, kNoId, false);
    e.container.Delete(2);
    e.container.Reset(false);  // pending edits stay over a reset
    EXPECT_EQ(CModifyContainerTestPeer::GetPending(e.container).GetUpdateCount(), 1u);
    e.container.Rollback();
    const auto& pending = CModifyContainerTestPeer::GetPending(e.container);
    EXPECT_EQ(pending.GetInsertCount() + pending.GetUpdateCount() + pending.GetDeleteCount(), 0u);
    e.container.Commit(0);
    // Nothing was posted since the fixture was built, so the reset and the rollback were silent
    // too.
    EXPECT_TRUE(e.sender.messages.empty());
    e.container.Update(8);
    // Leaves a copy pending on purpose, for the container's destructor to delete; LiveItems below
    // would count it otherwise.
    e.container.Insert(7, kNoId, false);
  }
  EXPECT_EQ(LiveItems(), 0);
}

}  // namespace
