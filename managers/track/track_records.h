// The track manager's object kinds without a bitmask: sectors, sequences,
// sequence segments, track solutions and track-solution groups, each an
// object class on CTMRecord (track_record.h) and an editable copy whose
// modify handle is its record (managers/setup_record.h). The rows give each
// kind's type name, field table, tail bit and initial values. A sector also
// carries the path and length the comm computes for it (a list of sequence-
// segment ids with one cursor); neither travels nor is copied.
//
// Segments are in track_segment.h, segment diagnostic settings in
// segment_diag_settings.h.
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestro_sdk_track_classes.h"
#include "managers/track/track_record.h"

struct CTMSectorRow {
  static constexpr const char* kTypeName = "sector";
  static constexpr uint64_t kTailBit = 0x200;
  static const CRecordField kFields[9];
  static void SetDefaults(qbx_sector_t& record);
};
struct CTMSequenceRow {
  static constexpr const char* kTypeName = "sequence";
  static constexpr uint64_t kTailBit = 0x40;
  static const CRecordField kFields[6];
  static void SetDefaults(qbx_sequence_t& record);
};
struct CTMSequenceSegmentRow {
  static constexpr const char* kTypeName = "sequencesegment";
  static constexpr uint64_t kTailBit = 0x200;
  static const CRecordField kFields[9];
  static void SetDefaults(qbx_sequencesegment_t& record);
};
struct CTMTrackSolutionRow {
  static constexpr const char* kTypeName = "tracksolution";
  static constexpr uint64_t kTailBit = 0x80;
  static const CRecordField kFields[7];
  static void SetDefaults(qbx_tracksolution_t&) {}
};
struct CTMTrackSolutionGroupRow {
  static constexpr const char* kTypeName = "tracksolutiongroup";
  static constexpr uint64_t kTailBit = 0x20;
  static const CRecordField kFields[5];
  static void SetDefaults(qbx_tracksolutiongroup_t&) {}
};

class CTMSector : public CTMRecord<QBX::CSector, qbx_sector_t, CTMSectorRow> {
 public:
  static constexpr uint32_t kNoPathId = 0xFFFFFFFFu;

  using CTMRecord::CTMRecord;

  // Replaces the path with a copy of the ids, the cursor on the first, and
  // stores the computed length.
  void SetPath(const std::vector<uint32_t>& ids, int64_t length);
  // The first id of the path (cursor set there), then the ids after it;
  // all ones for an empty path, at the end and before a head.
  uint32_t GetPathHead();
  uint32_t GetPathNext();
  int64_t GetComputedLength() const { return computed_length_; }
  const std::vector<uint32_t>& GetPath() const { return path_; }

 private:
  std::vector<uint32_t> path_;
  size_t cursor_ = SIZE_MAX;
  int64_t computed_length_ = 0;
};

class CTMSequence : public CTMRecord<QBX::CSequence, qbx_sequence_t, CTMSequenceRow> {
 public:
  using CTMRecord::CTMRecord;
};

class CTMSequenceSegment : public CTMRecord<QBX::CSequenceSegment, qbx_sequencesegment_t, CTMSequenceSegmentRow> {
 public:
  using CTMRecord::CTMRecord;
};

class CTMTrackSolution : public CTMRecord<QBX::CTrackSolution, qbx_tracksolution_t, CTMTrackSolutionRow> {
 public:
  using CTMRecord::CTMRecord;
};

class CTMTrackSolutionGroup
    : public CTMRecord<QBX::CTrackSolutionGroup, qbx_tracksolutiongroup_t, CTMTrackSolutionGroupRow> {
 public:
  using CTMRecord::CTMRecord;
};

class CTMModifySector final : public CModifySetupRecord<QBX::CModifySector, CTMSector> {
 public:
  using CModifySetupRecord::CModifySetupRecord;
};
class CTMModifySequence final : public CModifySetupRecord<QBX::CModifySequence, CTMSequence> {
 public:
  using CModifySetupRecord::CModifySetupRecord;
};
class CTMModifySequenceSegment final : public CModifySetupRecord<QBX::CModifySequenceSegment, CTMSequenceSegment> {
 public:
  using CModifySetupRecord::CModifySetupRecord;
};
class CTMModifyTrackSolution final : public CModifySetupRecord<QBX::CModifyTrackSolution, CTMTrackSolution> {
 public:
  using CModifySetupRecord::CModifySetupRecord;
};
class CTMModifyTrackSolutionGroup final
    : public CModifySetupRecord<QBX::CModifyTrackSolutionGroup, CTMTrackSolutionGroup> {
 public:
  using CModifySetupRecord::CModifySetupRecord;
};
