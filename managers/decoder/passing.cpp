/*
 * Converts a passing between its object, binary and parameter forms. All three work on the public
 * record inherited from QBX::CPassing; the algorithm word lies outside it and is handled
 * separately. Writing gives 60 bytes including the two ids, while reading expects the 52 after
 * them, so the caller must consume the ids first. The modify class adds a handle pointing at its
 * own record.
 */
#include "managers/decoder/passing.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "managers/decoder/transponder_code.h"
#include "managers/record_fields.h"

// The record of a CDMPassing is the public class's: right after its virtual
// table pointer, at the start of the object.
static_assert(sizeof(qbx_passing_t) == 48, "passing record");
static_assert(sizeof(QBX::CPassing) == 8 + sizeof(qbx_passing_t), "QBX::CPassing is its record behind the vptr");
static_assert(alignof(QBX::CPassing) == 8, "QBX::CPassing alignment");
static_assert(sizeof(QBX::CModifyPassing) == 2 * sizeof(void*), "QBX::CModifyPassing is its modify handle");
static_assert(CDMPassing::kBinarySize == 60, "passing list entry");

namespace {

// The offsets count from the start of the record, so the algorithm word, which is not part of it,
// cannot have a row.
const CRecordField kPassingFields[] = {
    {"utctime", CDMPassing::kFieldUtcTime, offsetof(qbx_passing_t, utctime), CRecordField::kI64},
    {"timeofday", CDMPassing::kFieldTimeOfDay, offsetof(qbx_passing_t, timeofday), CRecordField::kI64},
    {"id", CDMPassing::kFieldId, offsetof(qbx_passing_t, id), CRecordField::kU32},
    {"systemsetupid", CDMPassing::kFieldSystemSetupId, offsetof(qbx_passing_t, systemsetupid), CRecordField::kU32},
    {"loopid", CDMPassing::kFieldLoopId, offsetof(qbx_passing_t, loopid), CRecordField::kU32},
    {"transponderid", CDMPassing::kFieldTransponderId, offsetof(qbx_passing_t, transponderid),
     CRecordField::kTransponderCode},
    {"transpondershortid", CDMPassing::kFieldTransponderShortId, offsetof(qbx_passing_t, transpondershortid),
     CRecordField::kU32},
    {"flags", CDMPassing::kFieldFlags, offsetof(qbx_passing_t, flags), CRecordField::kU32},
    {"userflags", CDMPassing::kFieldUserFlags, offsetof(qbx_passing_t, userflags), CRecordField::kU32},
    {"strength", CDMPassing::kFieldStrength, offsetof(qbx_passing_t, strength), CRecordField::kU16},
    {"hits", CDMPassing::kFieldHits, offsetof(qbx_passing_t, hits), CRecordField::kU16},
};

}  // namespace

CDMPassing::CDMPassing(uint32_t system_setup_id, uint32_t id) : QBX::CPassing(nullptr), CRKObject("passing") {
  m_record.id = id;
  m_record.systemsetupid = system_setup_id;
}

// Ids are copied too, as they are part of the record.
void CDMPassing::CopyAll(const CDMPassing& source) {
  if (&source == this) return;
  m_record = source.m_record;
  algorithm_ = source.algorithm_;
}

void CDMPassing::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(m_record.systemsetupid).WriteUInt32(m_record.id);
    buffer.WriteBytes(&m_record, sizeof(m_record)).WriteUInt32(algorithm_);
    return;
  }
  // Read once, straight into the object; a body too short for it leaves
  // the object as it was.
  if (buffer.HasFailed() || buffer.GetRemaining() < kEntryBodySize) {
    // Marks the buffer so that a caller testing HasFailed drops the message instead of using the
    // unchanged object.
    buffer.MarkFailed();
    return;
  }
  // The bytes read next overwrite the whole record, ids included, so the object's own ids are
  // saved here and put back afterwards.
  const uint32_t id = m_record.id, system_setup_id = m_record.systemsetupid;
  buffer.ReadBytes(&m_record, sizeof(m_record)).ReadUInt32(algorithm_);
  m_record.id = id;
  m_record.systemsetupid = system_setup_id;
  // Replaces the local time that came with the record; it needs the time and flags just read, so
  // it must follow ReadBytes.
  m_record.timeofday = DmTimeOfDay(m_record.utctime, m_record.flags >> 16);
}

void CDMPassing::SerializeParameters(CParameters& parameters, bool read) {
  if (!read) {
    WriteRecordFields(parameters, &m_record, kPassingFields);
    if (parameters.GetFieldMask() & kFieldAlgorithm) parameters.SetUInt("algorithm", algorithm_);
    return;
  }
  // Must run before the code is parsed below, because GetTransponderType depends on the flags this
  // call may change.
  ReadRecordFields(parameters, &m_record, kPassingFields);
  // The text form of the code follows the type the flags hold now.
  std::string text;
  if (parameters.GetString("transponderid", text) && !text.empty())
    m_record.transponderid = StringToTransponder(text.c_str(), static_cast<int32_t>(GetTransponderType()));
}

// The handle starts as null because the record lives in the CDMPassing base, which is constructed
// after QBX::CModifyPassing.
CDMModifyPassing::CDMModifyPassing() : QBX::CModifyPassing(nullptr), CDMPassing(0xFFFFFFFFu, 0xFFFFFFFFu) {
  SetModifyHandle(&m_record);
}

// Delegating first points the handle at this object's record. CopyAll then replaces the all-ones
// ids with the source's and leaves the handle alone.
CDMModifyPassing::CDMModifyPassing(const CDMPassing& source) : CDMModifyPassing() { CopyAll(source); }
