// The track-manager comm over arbitrary bodies: its own messages (the
// announcement, disconnect, address change, system-setup reply) and the
// four lists of each of its seven kinds, with resets, lost connections,
// subscriptions and withdrawals between them, as a run of entries
// (fuzz/message_sequence.h); the sectors computed from what arrived, point
// hit tests, and callbacks that unsubscribe a kind from inside; and JSON
// text read into an editable segment followed by bit sets and tests, and
// bitmasks made from the entry's bytes.
// After each entry the comm must be consistent: every cached object writes
// and reads back unchanged, the flagged track solution is a cached one, and
// every observer call gets a walkable list whose records end their texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "foundation/parameters.h"
#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/track/track_comm.h"
#include "managers/track/track_protocol.h"

namespace {

// Touches every record of every list, so a freed one shows; once armed,
// unsubscribes a kind from inside the next call (after which the list in
// hand may be gone, so nothing touches it again).
class Walker : public CTMCommObserver {
 public:
  void Arm(CTMComm* comm, uint32_t type) {
    comm_ = comm;
    type_ = type;
  }
  template <typename T>
  void Walk(CObjectVector<T>& list) {
    for (T* object : list) {
      const auto* record = object->GetRecord();
      sum += record->id + record->systemsetupid;
      char value[8];
      if (object->GetUserData("k", value, sizeof(value))) sum += strlen(value);
    }
    if (CTMComm* comm = comm_) {
      comm_ = nullptr;
      comm->RequestData(false, type_, 0);
    }
  }
  void OnSectors(uint32_t, uint32_t, CObjectVector<CTMSector>& l) override {
    for (CTMSector* s : l) sum += s->GetComputedLength() + s->GetPath().size();
    Walk(l);
  }
  void OnSegments(uint32_t, uint32_t, CObjectVector<CTMSegment>& l) override {
    for (CTMSegment* s : l) sum += s->BitmaskBitIsSet(static_cast<uint16_t>(sum), 0);
    Walk(l);
  }
  void OnSegmentDiagSettings(uint32_t, uint32_t, CObjectVector<CTMSegmentDiagSettings>& l) override { Walk(l); }
  void OnSequences(uint32_t, uint32_t, CObjectVector<CTMSequence>& l) override { Walk(l); }
  void OnSequenceSegments(uint32_t, uint32_t, CObjectVector<CTMSequenceSegment>& l) override { Walk(l); }
  void OnTrackSolutions(uint32_t, uint32_t, CObjectVector<CTMTrackSolution>& l) override { Walk(l); }
  void OnTrackSolutionGroups(uint32_t, uint32_t, CObjectVector<CTMTrackSolutionGroup>& l) override { Walk(l); }
  uint64_t sum = 0;

 private:
  CTMComm* comm_ = nullptr;
  uint32_t type_ = 0;
};

// Every cached object of the kind writes and reads back to the same record
// and tail, and its texts end inside their fields.
template <typename K>
void CheckKind(const CTMComm& comm) {
  for (typename K::Object* o : comm.Container<K>().GetCached()) {
    CRKBuffer b(0);
    WriteObject(b, *o);
    b.Rewind();
    uint32_t system_setup_id = 0, id = 0;
    b.ReadUInt32(system_setup_id).ReadUInt32(id);
    typename K::Object back(system_setup_id, id);
    back.SerializeBinary(b, true);
    if (b.HasFailed() || b.GetRemaining() != 0) abort();
    if (memcmp(back.GetRecord(), o->GetRecord(), sizeof(*o->GetRecord())) != 0) abort();
    if (back.GetDatabaseId() != o->GetDatabaseId() || !back.GetUserDataSet().Equals(o->GetUserDataSet())) abort();
  }
}

void Check(const CTMComm& comm) {
  if (comm.IsConnected() != (comm.GetManagerAddress() != kNoId)) abort();
  CheckKind<CTMSectorKind>(comm);
  CheckKind<CTMSegmentKind>(comm);
  CheckKind<CTMSegmentDiagSettingsKind>(comm);
  CheckKind<CTMSequenceKind>(comm);
  CheckKind<CTMSequenceSegmentKind>(comm);
  CheckKind<CTMTrackSolutionKind>(comm);
  CheckKind<CTMTrackSolutionGroupKind>(comm);
  if (CTMTrackSolution* flagged = comm.GetFlaggedTrackSolution()) {
    bool cached = false;
    for (CTMTrackSolution* t : comm.Container<CTMTrackSolutionKind>().GetCached()) cached = cached || t == flagged;
    if (!cached || !flagged->GetFlagsBit0()) abort();
  }
}

// The JSON text of the entry read into a segment copy, then bits set and
// tested over its rectangle and beyond; nothing may reach past the bytes.
void SegmentJson(const CFuzzEntry& entry) {
  CTMModifySegment segment(1, 2);
  if (entry.length && (entry.body[0] & 1)) segment.BitmaskCreate(3, 4, entry.body[0], entry.length & 0x3F);
  CParameters parameters;
  if (parameters.FromJson(reinterpret_cast<const char*>(entry.body), entry.length))
    segment.SerializeParameters(parameters, true);
  const qbx_segment_t& r = *segment.GetRecord();
  const uint16_t xs[] = {0, 7, 8, static_cast<uint16_t>(r.bitmaskwidth - 1), r.bitmaskwidth, 65535};
  const uint16_t ys[] = {0, 1, static_cast<uint16_t>(r.bitmaskheight - 1), r.bitmaskheight, 65535};
  for (uint16_t x : xs)
    for (uint16_t y : ys)
      if (segment.BitmaskSetBit(x, y) && !segment.BitmaskBitIsSet(x, y)) abort();
  if (segment.GetBitmaskLength() && !segment.GetBitmask()) abort();
  CParameters out("", CParameters::kAllFields);
  segment.SerializeParameters(out, false);
}

// The actions a selector names after the comm's messages.
enum Action : uint32_t {
  kSubscribe,
  kRequest,
  kReset,
  kConnectionLost,
  kSegmentJson,
  kEditAndCommit,
  kHitTest,
  kUnsubscribeInside,
  kActionCount
};

void Act(CTMComm& comm, Walker& walker, uint32_t action, const CFuzzEntry& entry) {
  uint32_t value = entry.length ? entry.body[0] : 0;
  switch (action) {
    case kSubscribe: comm.SubscribeSystemSetup(value & 3); break;
    case kRequest: comm.RequestData((value & 0x80) == 0, value & 7, 0); break;
    case kReset: comm.Reset((value & 1) != 0); break;
    case kConnectionLost: comm.UnsubscribeSystemSetup(false); break;
    case kSegmentJson: SegmentJson(entry); break;
    case kEditAndCommit: {
      comm.SetUserLevel(10);
      uint16_t w = entry.length >= 3 ? static_cast<uint16_t>(entry.body[1] | entry.body[2] << 8) : 8;
      if (CTMModifySegment* s = comm.Update<CTMSegmentKind>(value)) {
        s->BitmaskCreate(0, 0, w, static_cast<uint16_t>(value));
        s->BitmaskSetBit(static_cast<uint16_t>(w - 1), 0);
      }
      comm.Insert<CTMSectorKind>(value, kNoId);
      if (value & 1)
        comm.CommitAll(0);
      else
        comm.RollbackAll();
      break;
    }
    case kHitTest: {
      uint16_t x = entry.length >= 3 ? static_cast<uint16_t>(entry.body[1] | entry.body[2] << 8) : 0;
      uint16_t y = entry.length >= 5 ? static_cast<uint16_t>(entry.body[3] | entry.body[4] << 8) : 0;
      if (CTMSequenceSegment* s = comm.FindSequenceSegmentAtPoint(value, x, y)) walker.sum += s->GetId();
      break;
    }
    case kUnsubscribeInside: walker.Arm(&comm, value % 8); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t kBases[] = {kTmSectors,          kTmSegments,       kTmSegmentDiagSettings, kTmSequences,
                                    kTmSequenceSegments, kTmTrackSolutions, kTmTrackSolutionGroups};
  static const uint32_t kOwn[] = {kTmConnected, kTmDisconnected, kTmAddressChanged, kTmSystemSetupSubscribe};
  constexpr uint32_t kMessages = std::size(kOwn) + 4 * std::size(kBases);
  NullSender sender;
  CTMComm comm(&sender, nullptr, "fuzz", 16);
  comm.SetMessageHeader(kTrackManager, 0);
  Walker walker;
  walker.Attach(&comm);
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    uint32_t which = entry.selector % (kMessages + kActionCount);
    if (which >= kMessages) {
      Act(comm, walker, which - kMessages, entry);
    } else {
      uint32_t id =
          which < std::size(kOwn) ? kOwn[which] : kBases[(which - std::size(kOwn)) / 4] + (which - std::size(kOwn)) % 4;
      CMessage* m = NewFuzzMessage(id, kTrackManager, kTrackManagerVersion, 0, entry, entry.selector >> 7);
      if (!m) {
        failed = true;
        return;
      }
      comm.OnMessage(m);
    }
    Check(comm);
  });
  walker.Detach(&comm);
  return 0;
}
