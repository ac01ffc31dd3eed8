// The dispatch tables every comm and event data now derives from its
// containers, against the id lists of the managers' wire tables: what each
// comm routes to its event datas, and what its own containers take. A
// container that took one id more or less would show here.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "managers/appliance/appliance_comm.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/timing/timing_comm.h"
#include "managers/track/track_comm.h"
#include "support/recording_sender.h"

namespace {

// A manager's own orders are taken where it names them, the fallbacks where
// it does not (the appliance names its requests and resubscription, not its
// commits; the decoder names its commits and replays).
static_assert(std::is_same_v<comm_kinds_detail::RequestsOf<CAMKinds>::type, CAMKinds::Requests>);
static_assert(std::is_same_v<comm_kinds_detail::ResubscribeOf<CAMKinds>::type, CAMKinds::Resubscribe>);
static_assert(std::is_same_v<comm_kinds_detail::CommitOf<CAMKinds>::type, CAMKinds::All>);
static_assert(std::is_same_v<comm_kinds_detail::ReplayOf<CAMKinds>::type, CAMKinds::All>);
static_assert(std::is_same_v<comm_kinds_detail::CommitOf<CDMKinds>::type, CDMKinds::Commit>);
static_assert(std::is_same_v<comm_kinds_detail::ReplayOf<CDMKinds>::type, CDMKinds::Replay>);

using Ids = std::vector<uint32_t>;

// first..last, each range inclusive.
Ids Ranges(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  Ids ids;
  for (const auto& r : ranges)
    for (uint32_t id = r.first; id <= r.second; ++id) ids.push_back(id);
  return ids;
}

template <typename Comm>
Ids Routed(uint32_t service_base) {
  Ids ids;
  for (uint32_t id = service_base; id < service_base + 0x200; ++id)
    if (Comm::IsEventDataMessage(id)) ids.push_back(id);
  return ids;
}

// What the comm's own containers take (a comm with a container of every
// kind: the slots' table).
template <typename Comm>
struct Probe : Comm {
  using Comm::Comm;
  Ids Taken() const { return this->Slots().GetMessageIds(); }
};

}  // namespace

TEST(CommDispatch, EventDataMessagesAreExactlyThoseOfTheWireTables) {
  EXPECT_EQ(Routed<CAMComm>(0x100000), Ranges({{0x10000D, 0x10000E}}));
  EXPECT_EQ(Routed<CBMComm>(0x290000), Ranges({{0x29000A, 0x29000F}, {0x290011, 0x290013}}));
  EXPECT_EQ(Routed<CDMComm>(0x30000), Ranges({{0x30006, 0x30006},
                                              {0x3000A, 0x3000D},
                                              {0x3000E, 0x30011},
                                              {0x30016, 0x30019},
                                              {0x3001A, 0x3001D},
                                              {0x3001E, 0x3001F},
                                              {0x3002A, 0x3002D},
                                              {0x3002E, 0x30031},
                                              {0x30032, 0x30035},
                                              {0x30046, 0x30049},
                                              {0x3004A, 0x3004D},
                                              {0x30055, 0x3005C},
                                              {0x3005D, 0x3005F},
                                              {0x30062, 0x30063},
                                              {0x30064, 0x30067}}));
}

TEST(CommDispatch, EachCommsContainersTakeTheirListsAndNothingElse) {
  RecordingSender sender;
  EXPECT_EQ(Probe<CAMComm>(&sender, nullptr, "t", 1).Taken(), Ranges({{0x100004, 0x100006}, {0x100009, 0x10000C}}));
  EXPECT_EQ(Probe<CBMComm>(&sender, nullptr, "t", 1).Taken(), Ranges({{0x290006, 0x290009}}));
  EXPECT_EQ(Probe<CDMComm>(&sender, nullptr, "t", 1).Taken(),
            Ranges({{0x30012, 0x30015}, {0x30022, 0x30029}, {0x3003E, 0x30045}}));
  EXPECT_EQ(Probe<CTIComm>(&sender, nullptr, "t", 1).Taken(), Ranges({{0x140006, 0x14001D}, {0x140100, 0x140103}}));
  EXPECT_EQ(Probe<CTMComm>(&sender, nullptr, "t", 1).Taken(), Ranges({{0x130006, 0x130021}}));
}
