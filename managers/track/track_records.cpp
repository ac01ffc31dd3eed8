/*
 * Gives five track object kinds their field tables and non-zero initial values, and keeps a
 * sector's computed path. CTMRecord hands each kFields table to the parameter reader and writer
 * and to the step that terminates received texts, and its constructor calls SetDefaults. Mask bits
 * belong to one kind: within a table they rise by one bit per row, and the row's kTailBit in the
 * header is the next bit up. A new field therefore also means changing the array size and moving
 * the tail bit.
 */
#include "managers/track/track_records.h"

#include <cstddef>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Text rows must spell out the use to reach the field size that follows it; number rows can omit
// both.
constexpr CRecordField::Use kReadWrite = CRecordField::kReadWrite;
// A field the kind's JSON reader does not take.
constexpr CRecordField::Use kWriteOnly = CRecordField::kWriteOnly;

}  // namespace

// The sector's reader takes "id" but neither "systemsetupid" nor "flags".
const CRecordField CTMSectorRow::kFields[9] = {
    {"id", 0x1, offsetof(qbx_sector_t, id), CRecordField::kU32},
    {"systemsetupid", 0x2, offsetof(qbx_sector_t, systemsetupid), CRecordField::kU32, kWriteOnly},
    {"tracksolutionid", 0x4, offsetof(qbx_sector_t, tracksolutionid), CRecordField::kU32},
    {"order", 0x8, offsetof(qbx_sector_t, order), CRecordField::kU32},
    {"flags", 0x10, offsetof(qbx_sector_t, flags), CRecordField::kU32, kWriteOnly},
    {"entryloopid", 0x20, offsetof(qbx_sector_t, entryloopid), CRecordField::kU32},
    {"exitloopid", 0x40, offsetof(qbx_sector_t, exitloopid), CRecordField::kU32},
    {"name", 0x80, offsetof(qbx_sector_t, name), CRecordField::kText, kReadWrite, sizeof(qbx_sector_t::name)},
    {"description", 0x100, offsetof(qbx_sector_t, description), CRecordField::kText, kReadWrite,
     sizeof(qbx_sector_t::description)},
};

// Runs on a record that is already zeroed and holds its two ids, so tracksolutionid and flags stay
// 0 and the ids must not be touched here.
void CTMSectorRow::SetDefaults(qbx_sector_t& record) {
  record.order = kNone;
  record.entryloopid = kNone;
  record.exitloopid = kNone;
}

// Bit 0x8 selects weight here but order in a sector, so a mask built for one kind cannot be reused
// for another.
const CRecordField CTMSequenceRow::kFields[6] = {
    {"id", 0x1, offsetof(qbx_sequence_t, id), CRecordField::kU32},
    {"systemsetupid", 0x2, offsetof(qbx_sequence_t, systemsetupid), CRecordField::kU32, kWriteOnly},
    {"tracksolutionid", 0x4, offsetof(qbx_sequence_t, tracksolutionid), CRecordField::kU32},
    {"weight", 0x8, offsetof(qbx_sequence_t, weight), CRecordField::kU32},
    {"name", 0x10, offsetof(qbx_sequence_t, name), CRecordField::kText, kReadWrite, sizeof(qbx_sequence_t::name)},
    {"description", 0x20, offsetof(qbx_sequence_t, description), CRecordField::kText, kReadWrite,
     sizeof(qbx_sequence_t::description)},
};

void CTMSequenceRow::SetDefaults(qbx_sequence_t& record) { record.weight = kNone; }

// With no text rows, this kind has nothing to terminate after a binary read. As status is one byte
// wide, a JSON value of 300 is not stored, while 255 is.
const CRecordField CTMSequenceSegmentRow::kFields[9] = {
    {"id", 0x1, offsetof(qbx_sequencesegment_t, id), CRecordField::kU32},
    {"systemsetupid", 0x2, offsetof(qbx_sequencesegment_t, systemsetupid), CRecordField::kU32, kWriteOnly},
    {"tracksolutionid", 0x4, offsetof(qbx_sequencesegment_t, tracksolutionid), CRecordField::kU32},
    {"sequenceid", 0x8, offsetof(qbx_sequencesegment_t, sequenceid), CRecordField::kU32},
    {"segmentid", 0x10, offsetof(qbx_sequencesegment_t, segmentid), CRecordField::kU32},
    {"order", 0x20, offsetof(qbx_sequencesegment_t, order), CRecordField::kU32},
    {"entryloopid", 0x40, offsetof(qbx_sequencesegment_t, entryloopid), CRecordField::kU32},
    {"exitloopid", 0x80, offsetof(qbx_sequencesegment_t, exitloopid), CRecordField::kU32},
    {"status", 0x100, offsetof(qbx_sequencesegment_t, status), CRecordField::kU8},
};

// Unlike in a sector, order starts at 0 here, as do tracksolutionid and status.
void CTMSequenceSegmentRow::SetDefaults(qbx_sequencesegment_t& record) {
  record.sequenceid = kNone;
  record.segmentid = kNone;
  record.entryloopid = kNone;
  record.exitloopid = kNone;
}

// The size in a text row bounds what JSON can store: a name of 40 characters keeps its first 31.
const CRecordField CTMTrackSolutionRow::kFields[7] = {
    {"id", 0x1, offsetof(qbx_tracksolution_t, id), CRecordField::kU32},
    {"systemsetupid", 0x2, offsetof(qbx_tracksolution_t, systemsetupid), CRecordField::kU32, kWriteOnly},
    {"flags", 0x4, offsetof(qbx_tracksolution_t, flags), CRecordField::kU32},
    {"length", 0x8, offsetof(qbx_tracksolution_t, length), CRecordField::kI64},
    {"groupid", 0x10, offsetof(qbx_tracksolution_t, groupid), CRecordField::kU32},
    {"name", 0x20, offsetof(qbx_tracksolution_t, name), CRecordField::kText, kReadWrite,
     sizeof(qbx_tracksolution_t::name)},
    {"description", 0x40, offsetof(qbx_tracksolution_t, description), CRecordField::kText, kReadWrite,
     sizeof(qbx_tracksolution_t::description)},
};

const CRecordField CTMTrackSolutionGroupRow::kFields[5] = {
    {"id", 0x1, offsetof(qbx_tracksolutiongroup_t, id), CRecordField::kU32},
    {"systemsetupid", 0x2, offsetof(qbx_tracksolutiongroup_t, systemsetupid), CRecordField::kU32, kWriteOnly},
    {"flags", 0x4, offsetof(qbx_tracksolutiongroup_t, flags), CRecordField::kU32},
    {"name", 0x8, offsetof(qbx_tracksolutiongroup_t, name), CRecordField::kText, kReadWrite,
     sizeof(qbx_tracksolutiongroup_t::name)},
    {"description", 0x10, offsetof(qbx_tracksolutiongroup_t, description), CRecordField::kText, kReadWrite,
     sizeof(qbx_tracksolutiongroup_t::description)},
};

void CTMSector::SetPath(const std::vector<uint32_t>& ids, int64_t length) {
  path_ = ids;
  // An index into the previous path means nothing in the new one. With the cursor already on the
  // first id, a walk starts with GetPathHead; calling GetPathNext first returns the second id.
  cursor_ = 0;
  computed_length_ = length;
}

uint32_t CTMSector::GetPathHead() {
  if (path_.empty()) return kNoPathId;
  cursor_ = 0;
  return path_[0];
}

uint32_t CTMSector::GetPathNext() {
  // Stops the cursor at the path's size, so calls after the end keep returning kNoPathId. For the
  // path 4, 6 after GetPathHead, the cursor moves to 1 and returns 6, then to 2 and returns
  // kNoPathId, and stays at 2.
  if (cursor_ >= path_.size()) return kNoPathId;
  ++cursor_;
  return cursor_ < path_.size() ? path_[cursor_] : kNoPathId;
}
