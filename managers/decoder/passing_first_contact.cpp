/*
 * Moves the 40-byte first-contact record between memory and two outside forms, raw bytes and named
 * parameters, both working straight on the m_record of the public base class. The binary reader
 * computes the local time itself, while the parameter reader takes it from its field like the
 * other values. The transponder code needs a step of its own after the fields, since its text
 * depends on the type held in the flags.
 */
#include "managers/decoder/passing_first_contact.h"

#include <cstddef>
#include <string>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "managers/decoder/passing.h"
#include "managers/decoder/transponder_code.h"
#include "managers/record_fields.h"

static_assert(sizeof(qbx_passingfirstcontact_t) == 40, "first-contact record");
static_assert(sizeof(QBX::CPassingFirstContact) == 8 + sizeof(qbx_passingfirstcontact_t),
              "QBX::CPassingFirstContact is its record behind the vptr");

namespace {

using Record = qbx_passingfirstcontact_t;
using Contact = CDMPassingFirstContact;

// One table serves writing and reading, so names and offsets agree. Its rows cover 36 of the 40
// bytes (two of 8, five of 4); the reserved bytes have no row and are lost in the parameter form.
const CRecordField kFirstContactFields[] = {
    {"utctime", Contact::kFieldUtcTime, offsetof(Record, utctime), CRecordField::kI64},
    {"timeofday", Contact::kFieldTimeOfDay, offsetof(Record, timeofday), CRecordField::kI64},
    {"systemsetupid", Contact::kFieldSystemSetupId, offsetof(Record, systemsetupid), CRecordField::kU32},
    {"loopid", Contact::kFieldLoopId, offsetof(Record, loopid), CRecordField::kU32},
    {"transponderid", Contact::kFieldTransponderId, offsetof(Record, transponderid), CRecordField::kTransponderCode},
    {"transpondershortid", Contact::kFieldTransponderShortId, offsetof(Record, transpondershortid), CRecordField::kU32},
    {"flags", Contact::kFieldFlags, offsetof(Record, flags), CRecordField::kU32},
};

}  // namespace

CDMPassingFirstContact::CDMPassingFirstContact()
    : QBX::CPassingFirstContact(nullptr), CRKObject("passingfirstcontact") {
  m_record.systemsetupid = 0xFFFFFFFFu;
}

void CDMPassingFirstContact::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteBytes(&m_record, sizeof(m_record));
    return;
  }
  // Read into a local so that a failed read cannot leave m_record half filled.
  Record record;
  buffer.ReadBytes(&record, sizeof(record));
  if (buffer.HasFailed()) return;
  // Replaces the received local time: flags 0x00040006 shift to 4 quarter hours, which puts it
  // 3600000000 microseconds after UTC.
  record.timeofday = DmTimeOfDay(record.utctime, record.flags >> 16);
  m_record = record;
}

void CDMPassingFirstContact::SerializeParameters(CParameters& parameters, bool read) {
  if (!read) {
    WriteRecordFields(parameters, &m_record, kFirstContactFields);
    return;
  }
  ReadRecordFields(parameters, &m_record, kFirstContactFields);
  std::string text;
  // Must follow the field pass, so that the type comes from flags given in the same text, whatever
  // the order of its keys.
  if (parameters.GetString("transponderid", text) && !text.empty())
    m_record.transponderid = StringToTransponder(text.c_str(), static_cast<int32_t>(GetTransponderType()));
}
