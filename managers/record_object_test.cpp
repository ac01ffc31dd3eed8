// The event-data kinds whose list entries all have one size: what each
// writes after its ids, and what it reads of an entry, is its
// kEntryBodySize, which the containers check a list's fit by before they
// apply anything (a kind that read more than it says would be half
// applied from a list cut short).
#include <gtest/gtest.h>

#include "managers/beacon/beacon_records.h"
#include "managers/decoder/aux_event.h"
#include "managers/decoder/manual_event.h"
#include "managers/decoder/passing.h"
#include "managers/decoder/status_records.h"
#include "managers/decoder/two_way_message.h"
#include "transport/message.h"

namespace {

template <typename T>
class EntryBodySize : public ::testing::Test {};

using Kinds = ::testing::Types<CDMPassing, CDMDecoderStatus, CDMLoopStatus, CDMAuxStatus, CDMTransponderStatus,
                               CDMDriverInfo, CDMManualEvent, CDMAuxEvent, CDMTwoWayMessage, CBMBeaconDownloadStatus,
                               CBMBeaconDownloadTrigger, CBMBeaconDownloadConfig>;
TYPED_TEST_SUITE(EntryBodySize, Kinds);

TYPED_TEST(EntryBodySize, IsWhatTheKindWritesAndReads) {
  TypeParam written(7, 9);
  CMessage m(1, 0, 0, 0);
  written.SerializeBinary(m, false);
  ASSERT_EQ(m.GetLength(), 8 + TypeParam::kEntryBodySize);
  // Read as a container reads an entry: its ids first, then the object.
  m.Rewind();
  uint32_t system_setup_id = 0, id = 0;
  m.ReadUInt32(system_setup_id).ReadUInt32(id);
  TypeParam read(system_setup_id, id);
  read.SerializeBinary(m, true);
  EXPECT_FALSE(m.HasFailed());
  EXPECT_EQ(m.GetPosition(), m.GetLength());
  // One byte short: refused, nothing read into the object.
  CMessage cut(1, 0, 0, 0);
  cut.WriteBytes(m.GetData() + 8, TypeParam::kEntryBodySize - 1);
  cut.Rewind();
  TypeParam untouched(7, 9);
  untouched.SerializeBinary(cut, true);
  EXPECT_TRUE(cut.HasFailed());
}

}  // namespace
