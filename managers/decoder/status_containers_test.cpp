// The latest-status containers through the event data's dispatch: the
// latest entry per key of each kind (walk order, time rule, kinds that
// count, the kind a new entry is reported with), driver infos by their end
// time, current entries with caching off, clears and resets, decoders that
// go away, the current requests, and a reset from inside a report.
#include "managers/decoder/status_containers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "managers/decoder/decoder_events_fixture.h"
#include "support/trace_capture.h"

namespace {

using dm_test::kOpenHex;
using dm_test::LiveEvents;
using Lines = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// The objects of one list message, written as the manager writes them.
template <typename T>
class Rows {
 public:
  typename T::RecordType& Add(uint32_t id, uint32_t system_setup_id = 1) {
    rows_.emplace_back(new T(system_setup_id, id));
    return rows_.back()->MutableRecord();
  }
  std::vector<uint8_t> Body() const {
    CRKBuffer b(0);
    b.WriteUInt32(static_cast<uint32_t>(rows_.size()));
    for (const auto& row : rows_) WriteObject(b, *row);
    return dm_test::Bytes(b);
  }

 private:
  std::vector<std::unique_ptr<T>> rows_;
};

std::vector<uint8_t> TransponderStatuses(const std::vector<std::pair<uint32_t, int64_t>>& rows, uint32_t first_id = 1) {
  Rows<CDMTransponderStatus> list;
  uint32_t id = first_id;
  for (auto& row : rows) {
    auto& r = list.Add(id++);
    r.transponderid = row.first;
    r.utctime = row.second;
  }
  return list.Body();
}

TEST(LatestStatus, TransponderStatusesKeepTheNewestPerTransponder) {
  LiveEvents f;
  f.Deliver(kDmTransponderStatuses, TransponderStatuses({{5, 100}, {5, 200}, {6, 50}}), 4);
  // Walked from the back: 6 is new, then 200 of 5; 100 is older and skipped.
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"transponderstatus 0 3", "transponderstatus 0 2"}));
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"transponderstatuses 0 #4 [1 2 3]"}));
  CDMTransponderStatus* current = f.events->FindCurrentTransponderStatus(5);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetUtcTime(), 200);
  // The entry is a copy of its own.
  EXPECT_NE(current, f.events->GetTransponderStatusContainer().Find(2));
  EXPECT_EQ(f.events->FindCurrentTransponderStatus(7), nullptr);

  // Inserted: new keys with VKR_KIND_INSERTED, equal or newer times overwrite
  // (VKR_KIND_UPDATED), older ones change nothing.
  f.Deliver(kDmTransponderStatuses + 1, TransponderStatuses({{7, 10}, {5, 150}, {6, 50}}, 10));
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"transponderstatus 2 12", "transponderstatus 1 10"}));
  EXPECT_EQ(f.events->FindCurrentTransponderStatus(6)->GetId(), 12u);
  EXPECT_EQ(f.events->FindCurrentTransponderStatus(5)->GetUtcTime(), 200);
  // Updated and deleted lists are reported but leave the entries.
  f.Deliver(kDmTransponderStatuses + 2, TransponderStatuses({{5, 900}}, 2));
  f.Deliver(kDmTransponderStatuses + 3, TransponderStatuses({{5, 900}}, 2));
  EXPECT_TRUE(f.observer.Take(f.observer.singles).empty());
  EXPECT_EQ(f.events->FindCurrentTransponderStatus(5)->GetUtcTime(), 200);
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"transponderstatuses 1 #0 [10 11 12]",
                                                      "transponderstatuses 2 #0 [2]", "transponderstatuses 3 #0 [2]"}));

  // All data again: cleared first (a null entry, an empty list), then
  // rebuilt from the new list alone; 0x30062 is the same path.
  f.Deliver(kDmCurrentTransponderStatuses, TransponderStatuses({{9, 1}}, 20));
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"transponderstatus 4 -", "transponderstatus 0 20"}));
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"transponderstatuses 4 #0 []", "transponderstatuses 0 #0 [20]"}));
  EXPECT_EQ(f.events->FindCurrentTransponderStatus(5), nullptr);
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCurrentCount(), 1u);
}

// The other kinds: their walk order, time rule and the kinds that count.
TEST(LatestStatus, EachKindByItsRule) {
  LiveEvents f;
  // Loop statuses of one loop with equal times: the front one wins, new
  // (1) from the back, then overwritten (2).
  Rows<CDMLoopStatus> loops;
  for (uint32_t id : {1u, 2u}) {
    auto& r = loops.Add(id);
    r.loopid = 3;
    r.utctime = 100;
  }
  f.Deliver(kDmLoopStatuses + 1, loops.Body());
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"loopstatus 1 2", "loopstatus 2 1"}));
  EXPECT_EQ(f.events->FindCurrentLoopStatus(3)->GetId(), 1u);

  // A stored loop trigger of 300 and an inserted one of 299: no report of
  // the entry, the list still reported.
  Rows<CLoopTrigger> triggers, older;
  auto& t = triggers.Add(1);
  t.loopid = 4;
  t.utctime = 300;
  auto& o = older.Add(2);
  o.loopid = 4;
  o.utctime = 299;
  f.Deliver(kDmLoopTriggers, triggers.Body());
  f.Deliver(kDmLoopTriggers + 1, older.Body());
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"looptrigger 1 1"}));
  EXPECT_EQ(f.events->FindCurrentLoopTrigger(4)->GetUtcTime(), 300);

  // Decoder statuses: first to last, no time rule: the last one wins.
  Rows<CDMDecoderStatus> decoders;
  for (auto row : {std::pair<uint32_t, int64_t>{1, 200}, {2, 100}}) {
    auto& r = decoders.Add(row.first);
    r.decoderid = -7;
    r.utctime = row.second;
  }
  f.Deliver(kDmDecoderStatuses, decoders.Body());
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"decoderstatus 1 1", "decoderstatus 2 2"}));
  EXPECT_EQ(f.events->FindCurrentDecoderStatus(-7)->GetUtcTime(), 100);

  // Aux statuses count updated lists too; their key is the I/O terminal.
  Rows<CDMAuxStatus> aux, updated;
  auto& a = aux.Add(1);
  a.ioterminalid = 0x80000001u;
  a.utctime = 10;
  f.Deliver(kDmAuxStatuses, aux.Body());
  auto& u = updated.Add(1);
  u.ioterminalid = 0x80000001u;
  u.utctime = 11;
  u.input = 0x0F;
  f.Deliver(kDmAuxStatuses + 2, updated.Body());
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"auxstatus 1 1", "auxstatus 2 1"}));
  EXPECT_EQ(f.events->FindCurrentAuxStatus(0x80000001u)->GetInputs(), 0x0F);
  EXPECT_EQ(f.events->FindCurrentAuxStatus(1), nullptr);
  // An updated transponder status list does not count.
  f.Deliver(kDmTransponderStatuses + 2, TransponderStatuses({{5, 1}}));
  EXPECT_TRUE(f.observer.Take(f.observer.singles).empty());
}

// Driver infos: the open one is current; an end time of the same record
// ends it (3), of another record changes nothing.
TEST(LatestStatus, DriverInfosByTheirEndTime) {
  LiveEvents f;
  auto list = [](uint32_t id, uint32_t transponder, int64_t end) {
    Rows<CDMDriverInfo> rows;
    auto& r = rows.Add(id);
    r.transponderid = transponder;
    r.utcbegintime = 5;
    r.utcendtime = end;
    return rows.Body();
  };
  f.Deliver(kDmDriverInfos, list(1, 9, kOpenTime));
  f.Deliver(kDmDriverInfos + 1, list(2, 9, 500));  // another record: nothing
  ASSERT_NE(f.events->FindCurrentDriverInfo(9), nullptr);
  f.Deliver(kDmDriverInfos + 2, list(1, 9, kOpenTime));  // open again: updated
  f.Deliver(kDmDriverInfos + 2, list(1, 9, 600));
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"driverinfo 1 1", "driverinfo 2 1", "driverinfo 3 1"}));
  EXPECT_EQ(f.events->FindCurrentDriverInfo(9), nullptr);
  // An open one stays current through a deleted list of its record.
  f.Deliver(kDmDriverInfos + 1, list(3, 8, kOpenTime));
  f.Deliver(kDmDriverInfos + 3, list(3, 8, kOpenTime));
  f.Deliver(kDmDriverInfos + 1, list(4, 10, kOpenTime));
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"driverinfo 1 3", "driverinfo 2 3", "driverinfo 1 4"}));
  EXPECT_EQ(f.events->GetCurrentDriverInfoHead()->GetTransponderId(), 8u);
  EXPECT_EQ(f.events->GetCurrentDriverInfoNext()->GetTransponderId(), 10u);
  EXPECT_EQ(f.events->GetCurrentDriverInfoNext(), nullptr);
  EXPECT_TRUE(f.events->IsDriverInfoAvailable());
  EXPECT_EQ(f.events->GetDriverInfoCount(), 3u);  // 1 (updated in place), 2 and 4; 3 deleted
}

// The public current subscriptions run with caching off: every list lives
// for one report, the current entries stay; a reset of a container
// without a current request leaves them while it held no data.
TEST(LatestStatus, CurrentEntriesOutliveTheirLists) {
  LiveEvents f;
  f.events->SetRequestOptions(CDMEventData::kDataCurrentTransponderStatuses, 0, 0, 0);
  f.events->SetRequestOptions(CDMEventData::kDataCurrentDecoderStatuses, 0, 0, 0);
  f.Deliver(kDmTransponderStatuses + 1, TransponderStatuses({{5, 100}, {6, 100}}));
  f.Deliver(kDmTransponderStatuses + 1, TransponderStatuses({{5, 300}}, 3));
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCount(), 0u);
  EXPECT_EQ(f.events->GetTransponderStatusHead(), nullptr);
  EXPECT_EQ(f.events->FindCurrentTransponderStatus(5)->GetUtcTime(), 300);
  EXPECT_EQ(f.events->GetCurrentTransponderStatusHead()->GetTransponderId(), 5u);
  EXPECT_EQ(f.events->GetCurrentTransponderStatusNext()->GetTransponderId(), 6u);
  EXPECT_EQ(f.events->GetCurrentTransponderStatusNext(), nullptr);

  Rows<CDMDecoderStatus> decoders;
  decoders.Add(1).decoderid = 4;
  decoders.Add(2).decoderid = -4;
  f.Deliver(kDmDecoderStatuses + 1, decoders.Body());
  EXPECT_EQ(f.events->GetCurrentDecoderStatusHead()->GetDecoderId(), -4);  // signed order
  f.observer.Clear();
  // No data held: the decoder statuses keep their entries through a reset;
  // the transponder statuses empty theirs without a report.
  f.events->GetDecoderStatusContainer().Reset(false);
  f.events->GetTransponderStatusContainer().Reset(false);
  EXPECT_EQ(f.events->GetDecoderStatusContainer().GetCurrentCount(), 2u);
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCurrentCount(), 0u);
  EXPECT_TRUE(f.observer.singles.empty());
  EXPECT_TRUE(f.observer.lists.empty());
  // A whole reset of the event data reports the containers that held data.
  f.Deliver(kDmLoopTriggers, {0, 0, 0, 0});
  f.events->Reset(true);
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"looptrigger 4 -"}));
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"looptriggers 0 #0 []", "looptriggers 4 #0 []"}));
}

TEST(LatestStatus, DecodersThatGoAway) {
  LiveEvents f;
  Rows<CDMAuxStatus> aux;
  for (uint32_t terminal : {30u, 20u, 40u}) {
    auto& r = aux.Add(terminal);
    r.ioterminalid = terminal;
    r.decoderid = terminal == 40 ? 8 : 7;
  }
  f.Deliver(kDmAuxStatuses, aux.Body());
  Rows<CDMDecoderStatus> decoders;
  decoders.Add(1).decoderid = 7;
  f.Deliver(kDmDecoderStatuses, decoders.Body());
  f.observer.Clear();
  f.events->RemoveDecoder(9);  // nothing kept of it
  EXPECT_TRUE(f.observer.singles.empty());
  // One aux status per call, that of the lowest I/O terminal.
  f.events->RemoveDecoder(7);
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"decoderstatus 3 1", "auxstatus 3 20"}));
  EXPECT_EQ(f.events->FindCurrentAuxStatus(20), nullptr);
  EXPECT_NE(f.events->FindCurrentAuxStatus(30), nullptr);
  EXPECT_EQ(f.events->FindCurrentDecoderStatus(7), nullptr);
  // Through the comm's list of the ids that went.
  f.events->OnDecoderRemoved({7});
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"auxstatus 3 30"}));
  EXPECT_NE(f.events->FindCurrentAuxStatus(40), nullptr);
  EXPECT_TRUE(f.observer.lists.empty());
}

TEST(LatestStatus, CurrentRequests) {
  LiveEvents f;
  struct Case {
    uint32_t type;
    uint32_t id;
  } cases[] = {{CDMEventData::kDataCurrentTransponderStatuses, kDmCurrentTransponderStatuses},
               {CDMEventData::kDataCurrentLoopStatuses, kDmCurrentLoopStatuses},
               {CDMEventData::kDataCurrentAuxStatuses, kDmCurrentAuxStatuses},
               {CDMEventData::kDataCurrentDecoderStatuses, kDmCurrentDecoderStatuses}};
  for (const Case& c : cases) {
    f.fixture.sender.Clear();
    EXPECT_TRUE(f.events->Request(true, c.type, 7));
    EXPECT_TRUE(f.events->Request(true, c.type, 7));  // once
    ASSERT_EQ(f.fixture.sender.Ids(), (Ids{c.id}));
    const CMessage& m = *f.fixture.sender.messages[0];
    EXPECT_EQ(m.GetRequestId(), 7u);
    EXPECT_EQ(m.GetContainerId(), f.events->GetEventDataId());
    EXPECT_EQ(m.GetDestinationAddress(), dm_test::kManagerAddress);
    EXPECT_EQ(m.GetVersion(), kDecoderManagerVersion);
    // The option word is 0 whatever the container holds.
    EXPECT_EQ(f.fixture.sender.BodyHex(0), std::string("01000000") + kOpenHex + kOpenHex + "00000000" + "01");
  }
  // Withdrawn without a reset: the entries stay.
  f.Deliver(kDmTransponderStatuses, TransponderStatuses({{5, 1}}));
  f.fixture.sender.Clear();
  EXPECT_TRUE(f.events->Request(false, CDMEventData::kDataCurrentTransponderStatuses, 0));
  ASSERT_EQ(f.fixture.sender.Ids(), (Ids{kDmCurrentTransponderStatuses}));
  EXPECT_EQ(f.fixture.sender.LastByte(0), 0);
  EXPECT_NE(f.events->FindCurrentTransponderStatus(5), nullptr);
  // A reset with unsubscribe forgets the state, not the wish: the next
  // subscription of the system setup sends the wishes again.
  f.fixture.sender.Clear();
  f.events->Reset(true);
  f.events->Resubscribe(1, true);
  EXPECT_EQ(f.fixture.sender.Ids(), (Ids{kDmCurrentAuxStatuses, kDmCurrentDecoderStatuses, kDmCurrentLoopStatuses}));
  // Without a sender the container sends nothing but keeps the wish.
  dm_test::AllEvents owner;
  CTransponderStatusContainer alone(&owner);
  EXPECT_FALSE(alone.RequestCurrent(true, 1, kOpenTime, kOpenTime, 0, 0));
  EXPECT_TRUE(alone.IsCurrentRequested());
  EXPECT_FALSE(alone.IsCurrentSubscribed());
}

// An observer that resets from inside a report of a latest entry: the walk
// stops and the list, whose cached objects are gone, is not reported.
TEST(LatestStatus, ResetFromInsideAReport) {
  LiveEvents f;
  int resets = 0;
  f.observer.on_single = [&](const std::string& name, uint32_t kind) {
    if (name == "transponderstatus" && kind == VKR_KIND_INSERTED && resets++ == 0)
      f.events->GetTransponderStatusContainer().Reset(false);
  };
  f.Deliver(kDmTransponderStatuses, TransponderStatuses({{5, 1}}));
  f.observer.Clear();
  f.Deliver(kDmTransponderStatuses + 1, TransponderStatuses({{6, 1}, {7, 1}, {8, 1}}, 2));
  EXPECT_EQ(f.observer.Take(f.observer.singles), (Lines{"transponderstatus 1 4", "transponderstatus 4 -"}));
  EXPECT_EQ(f.observer.Take(f.observer.lists), (Lines{"transponderstatuses 4 #0 []"}));
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCount(), 0u);
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCurrentCount(), 0u);
  // And with caching off, where the handler owns the list.
  f.events->SetRequestOptions(CDMEventData::kDataTransponderStatuses, 1, 0, 0);
  resets = 0;
  f.Deliver(kDmTransponderStatuses + 1, TransponderStatuses({{6, 1}, {7, 1}}, 2));
  EXPECT_EQ(f.events->GetTransponderStatusContainer().GetCurrentCount(), 0u);
}

}  // namespace
