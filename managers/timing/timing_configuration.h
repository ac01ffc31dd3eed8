// CTITimingConfiguration: the timing configuration of one track solution of
// a system setup (QBX::CTimingConfiguration's 16-byte record: flags, session
// timeout and hold-off), keyed by its track-solution id, with a database id
// that starts all ones, the validity window, user data, and two id sets: the
// lap-counter loop ids and the pit sequence ids.
// CTIModifyTimingConfiguration: its editable copy, which also edits the id
// sets.
//
// Binary form after the record and the tail: u32 count and the lap-counter
// loop ids, u32 count and the pit sequence ids, each ascending. A received
// set is stored ascending with each id once; a count that the bytes left
// cannot hold fails the read (the container drops the whole list) before
// anything is allocated. JSON: mask bits 0x1 "systemsetupid", 0x2
// "tracksolutionid", 0x4 "sessiontimeout", 0x8 "sessionholdoff", 0x10 the
// fields after the record with "flags", "lapcounterloopids" and
// "pitsequenceids" (binary values: u32 count and the ids); only
// "tracksolutionid" is read.
//
// Each set has its own walk (first, next; all ones past the end or without a
// walk) and a memo of the last membership question. A walk ends when its set
// is cleared, read or assigned, or when the id under it is removed; adding
// ids does not end it. The memo is forgotten by every change of its set.
//
// An object belongs to its container (cached or pending); application thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "managers/timing/timing_records.h"

// A set of u32 ids, ascending, each once, with one walk and a membership memo.
class CTIIdSet {
 public:
  using Ids = std::vector<uint32_t>;

  // The smallest id, the walk set on it; all ones when the set is empty.
  uint32_t GetFirst();
  // The id after the walk's; all ones at the end, and without a walk.
  uint32_t GetNext();
  // Whether the id is in the set; the answer is remembered for the next
  // question about the same id.
  bool Contains(uint32_t id) const;
  void Add(uint32_t id);
  void Remove(uint32_t id);
  void Clear();
  // The set becomes the ids (sorted, each once); the walk ends.
  void Assign(Ids ids);

  const Ids& GetIds() const { return ids_; }
  uint32_t GetCount() const { return static_cast<uint32_t>(ids_.size()); }

  // u32 count, then the ids.
  void Write(CRKBuffer& buffer) const;
  // A u32 count and that many ids into ids, as they come; false (the buffer
  // marked failed, nothing allocated) when the bytes left cannot hold them.
  static bool Read(CRKBuffer& buffer, Ids& ids);
  // The written form as a byte vector, for the JSON binary value.
  CParameters::Bytes* NewBinary() const;

 private:
  void Changed();

  Ids ids_;
  bool walking_ = false;
  uint32_t cursor_ = 0;
  // The last question and its answer.
  mutable bool memo_known_ = false;
  mutable uint32_t memo_id_ = kNoId;
  mutable bool memo_answer_ = false;
};

struct CTITimingConfigurationRow {
  using Public = QBX::CTimingConfiguration;
  using Record = qbx_timingconfiguration_t;
  static constexpr uint32_t Record::*kKey = &Record::tracksolutionid;
  static constexpr CSetupTail kTail = CSetupTail::kFull;
  static constexpr const char* kTypeName = "timingconfiguration";
  static constexpr uint64_t kTailBit = 0x10;
  static constexpr CRecordField kFields[] = {
      {"systemsetupid", 0x1, offsetof(Record, systemsetupid), CRecordField::kU32, CRecordField::kWriteOnly},
      {"tracksolutionid", 0x2, offsetof(Record, tracksolutionid), CRecordField::kU32},
      {"sessiontimeout", 0x4, offsetof(Record, sessiontimeout), CRecordField::kU16, CRecordField::kWriteOnly},
      {"sessionholdoff", 0x8, offsetof(Record, sessionholdoff), CRecordField::kU16, CRecordField::kWriteOnly},
      {"flags", 0x10, offsetof(Record, flags), CRecordField::kU32, CRecordField::kWriteOnly},
  };
  // The public class sets flags 3, session timeout 300 and hold-off 120.
  static void SetDefaults(Record&) {}
};

class CTITimingConfiguration : public CTIObject<CTITimingConfigurationRow> {
 public:
  CTITimingConfiguration(uint32_t system_setup_id, uint32_t track_solution_id);

  // The key.
  uint32_t GetId() const { return m_record.tracksolutionid; }
  uint32_t GetTrackSolutionId() const { return m_record.tracksolutionid; }

  uint32_t GetFirstLapCounterLoopId() { return lap_counter_loops_.GetFirst(); }
  uint32_t GetNextLapCounterLoopId() { return lap_counter_loops_.GetNext(); }
  bool IsLapCounterLoop(uint32_t id) const { return lap_counter_loops_.Contains(id); }
  uint32_t GetFirstPitSequenceId() { return pit_sequences_.GetFirst(); }
  uint32_t GetNextPitSequenceId() { return pit_sequences_.GetNext(); }
  bool IsPitSequence(uint32_t id) const { return pit_sequences_.Contains(id); }
  // Empties both sets (walks and memos end with them).
  void ClearIdSets();

  const CTIIdSet& GetLapCounterLoopIds() const { return lap_counter_loops_; }
  const CTIIdSet& GetPitSequenceIds() const { return pit_sequences_; }

 protected:
  void WriteKindExtra(CParameters& parameters) const override;
  void WriteExtra(CRKBuffer& buffer) const override;
  bool ReadExtra(CRKBuffer& buffer) override;
  void CommitExtra() override;
  void CopyExtraFrom(const CSetupRecordObject& source) override;

  CTIIdSet lap_counter_loops_;
  CTIIdSet pit_sequences_;

 private:
  // The sets of an entry being read, taken over once it has all been read.
  CTIIdSet::Ids read_lap_counter_loops_;
  CTIIdSet::Ids read_pit_sequences_;
};

class CTIModifyTimingConfiguration : public CTIModify<QBX::CModifyTimingConfiguration, CTITimingConfiguration> {
 public:
  using CTIModify::CTIModify;
  using CTIModify::operator=;

  // An id already there stays once.
  void AddLapCounterLoopId(uint32_t id) { lap_counter_loops_.Add(id); }
  void AddPitSequenceId(uint32_t id) { pit_sequences_.Add(id); }
  // Nothing when the id is not there.
  void RemoveLapCounterLoopId(uint32_t id) { lap_counter_loops_.Remove(id); }
  void RemovePitSequenceId(uint32_t id) { pit_sequences_.Remove(id); }
  void ClearLapCounterLoopIds() { lap_counter_loops_.Clear(); }
  void ClearPitSequenceIds() { pit_sequences_.Clear(); }
};
