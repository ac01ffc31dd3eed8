/*
 * Drives an appliance event data through the comm fixture, with log messages encoded by hand.
 * LogList builds the list body, DeliverLogs wraps it in a message addressed to one event-data id,
 * and LogObserver turns each notification into a line of text to compare. Delivery is tested
 * without a prior request; the last test requests the items to pin down the subscribe and
 * unsubscribe messages. Where trace lines are counted, the capture is created ahead of the
 * fixture.
 */
#include "managers/appliance/appliance_event_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "managers/appliance/appliance_comm_fixture.h"
#include "managers/event_data_comm_test_peer.h"
#include "support/trace_capture.h"

namespace {

using am_test::CommFixture;
using am_test::kManagerAddress;

// Records a notification as "kind #request [labels state]", for example "0 #0 [boot sync busy]".
// The state word appears only when an event data to watch was given; it is sampled inside the
// callback, the one moment at which the busy flag can be seen set.
class LogObserver : public CAMEventDataObserver {
 public:
  explicit LogObserver(CAMEventData* watched = nullptr) : watched_(watched) {}
  void OnLogItems(uint32_t kind, uint32_t request_id, CObjectVector<CAMLog>& list) override {
    std::string line = std::to_string(kind) + " #" + std::to_string(request_id) + " [";
    // A line still ending in '[' has no label yet, so the first label gets no space before it.
    for (CAMLog* log : list) line += (line.back() == '[' ? "" : " ") + std::string(log->GetLabel());
    if (watched_) line += watched_->IsBusy() ? " busy" : " idle";
    lines.push_back(line + "]");
  }
  std::vector<std::string> lines;

 private:
  CAMEventData* watched_;
};

// Body layout: a u32 item count, then for each item a u32 1, its u32 id and the raw record.
std::vector<uint8_t> LogList(const std::vector<std::pair<uint32_t, const char*>>& items) {
  CRKBuffer b(0);
  b.WriteUInt32(static_cast<uint32_t>(items.size()));
  for (const auto& item : items) {
    qbx_log_t r;
    memset(&r, 0, sizeof(r));
    r.id = item.first;
    // Copying one byte less than the field leaves the last zero of the memset in place, so the
    // label stays terminated.
    strncpy(r.label, item.second, sizeof(r.label) - 1);
    b.WriteUInt32(1).WriteUInt32(item.first).WriteBytes(&r, sizeof(r));
  }
  return CommFixture::Bytes(b);
}

void DeliverLogs(CommFixture& f, uint32_t id, uint32_t event_data_id,
                 const std::vector<std::pair<uint32_t, const char*>>& items) {
  Incoming in(id, kApplianceManagerVersion);
  in.ContainerId(event_data_id).Bytes(LogList(items));
  f.Deliver(in);
}

TEST(AMEventData, FollowsTheCommsConnectionAndSystemSetup) {
  CommFixture f;
  CAMEventData* early = f.comm.AllocEventData(1);
  EXPECT_EQ(early->GetEventDataId(), 1u);
  EXPECT_EQ(early->GetSystemSetupId(), kNoId);
  EXPECT_EQ(early->GetLogContainer().GetAddress(), kNoId);
  f.comm.SetUserLevel(40);
  EXPECT_EQ(early->GetUserLevel(), 40u);
  f.Ready();
  EXPECT_EQ(early->GetLogContainer().GetAddress(), kManagerAddress);
  EXPECT_EQ(early->GetSystemSetupId(), 1u);  // resubscribed with the reply
  CAMEventData* late = f.comm.AllocEventData(1);
  EXPECT_EQ(late->GetEventDataId(), 2u);
  EXPECT_EQ(late->GetSystemSetupId(), 1u);  // at once
  EXPECT_EQ(late->GetUserLevel(), 40u);
  EXPECT_EQ(late->GetLogContainer().GetAddress(), kManagerAddress);
  EXPECT_EQ(CEventDataCommTestPeer::FindEventData(f.comm, 2), late);
  // A new announcement resets them.
  f.Connect();
  EXPECT_EQ(late->GetSystemSetupId(), kNoId);
  // Nothing requested the log items, so nothing was ever sent for them.
  for (const auto& m : f.sender.messages) EXPECT_NE(m->GetId(), kAmLogItems);
  // Both conditions of IsAllowed are probed: the right type with another operation, the right
  // pair, then another type with the read operation.
  EXPECT_FALSE(late->IsAllowed(1, 1));
  EXPECT_TRUE(late->IsAllowed(1, 0));
  EXPECT_FALSE(late->IsAllowed(2, 0));
  EXPECT_TRUE(late->CommitAll(0));
}

TEST(AMEventData, LogItemsThatArriveReachTheObserverOnly) {
  TraceCapture trace;
  CommFixture f;
  f.Ready();
  CAMEventData* data = f.comm.AllocEventData(1);
  LogObserver observer(data);
  observer.Attach(data);
  LogObserver second;
  EXPECT_FALSE(data->AddObserver(&second));  // one place
  DeliverLogs(f, kAmLogItems, data->GetEventDataId(), {{1, "boot"}, {2, "sync"}});
  DeliverLogs(f, kAmLogItems + 1, data->GetEventDataId(), {{3, "lap"}});
  EXPECT_EQ(observer.lines, (std::vector<std::string>{"0 #0 [boot sync busy]", "1 #0 [lap busy]"}));
  EXPECT_FALSE(data->IsBusy());
  // The inserted item joined the two of the full list: 2 + 1 = 3.
  EXPECT_EQ(data->GetLogContainer().GetCount(), 3u);
  EXPECT_TRUE(f.observer.Take().empty());  // the comm's observers hear nothing of it
  // A new observer hears the cached items.
  observer.Detach(data);
  LogObserver replay;
  replay.Attach(data);
  // All three cached items come in one call of kind 0, although "lap" had arrived as an insertion.
  // No state word follows, as this observer watches nothing.
  EXPECT_EQ(replay.lines, (std::vector<std::string>{"0 #0 [boot sync lap]"}));
  // Updated and deleted log items are not the comm's.
  Incoming updated(kAmLogItems + 2, kApplianceManagerVersion);
  updated.ContainerId(data->GetEventDataId());
  f.Deliver(updated);
  EXPECT_EQ(trace.Count("Message 0x0010000F not implemented (0x0010 -> 0x0000)!\r\n"), 1u);
}

TEST(AMEventData, FreeingSendsNothingAndForgetsTheId) {
  TraceCapture trace;
  CommFixture f;
  f.Ready();
  CAMEventData* data = f.comm.AllocEventData(1);
  uint32_t id = data->GetEventDataId();
  EXPECT_TRUE(f.comm.FreeEventData(id));
  // The id is forgotten with the first call, so a second one finds nothing to free.
  EXPECT_FALSE(f.comm.FreeEventData(id));
  EXPECT_TRUE(f.sender.messages.empty());
  DeliverLogs(f, kAmLogItems, id, {{1, "late"}});
  EXPECT_EQ(trace.Count("[SDK] Received message 0x0010000D for unknown container (" + std::to_string(id) + ")\n"), 1u);
}

// Nothing in the library asks for log items; were they asked for, the
// request would carry the handle's time range and event-data id.
TEST(AMEventData, RequestCarriesTheTimeRangeAndItsId) {
  CommFixture f;
  f.Ready();
  CAMEventData* data = f.comm.AllocEventData(1);
  // The request is accepted before a time range exists, but its message goes out only once
  // SetTimeRange supplies one.
  EXPECT_TRUE(data->Request(true, CAMEventData::kDataLogItems, 3));
  EXPECT_TRUE(f.sender.messages.empty());  // no time range yet
  data->SetTimeRange(1000, 2000);
  ASSERT_EQ(f.sender.Ids(), (std::vector<uint32_t>{kAmLogItems}));
  const CMessage& m = *f.sender.messages[0];
  EXPECT_EQ(m.GetContainerId(), data->GetEventDataId());
  EXPECT_EQ(m.GetDestinationAddress(), kManagerAddress);
  // The range is visible as two little-endian 64-bit values: e803 is 0x03E8 = 1000 and d007 is
  // 0x07D0 = 2000. The last byte is 01 here and 00 in the unsubscription below.
  EXPECT_EQ(f.sender.BodyHex(0), "01000000e803000000000000d007000000000000ffffffff01");
  EXPECT_FALSE(data->Request(true, 2, 0));
  // Freeing it while connected with a system setup unsubscribes it.
  f.sender.Clear();
  EXPECT_TRUE(f.comm.FreeEventData(data->GetEventDataId()));
  ASSERT_EQ(f.sender.Ids(), (std::vector<uint32_t>{kAmLogItems}));
  EXPECT_EQ(f.sender.LastByte(0), 0);
}

}  // namespace
