/*
 * Gives the manual event its parameter form by running one field table in both directions over the
 * public record. The binary form comes from the base class.
 */
#include "managers/decoder/manual_event.h"

#include <cstddef>

#include "managers/record_fields.h"

// The table addresses members by their offset in the record, so the class may hold nothing but the
// vptr and that record.
static_assert(sizeof(QBX::CManualEvent) == 8 + sizeof(qbx_manualevent_t),
              "QBX::CManualEvent is its record behind the vptr");
static_assert(CDMManualEvent::kBinarySize == 48, "manual-event list entry");

namespace {

using Record = qbx_manualevent_t;
using Event = CDMManualEvent;

// Each row ties a key to its mask bit, offset and type. A new record member needs a row here to
// appear in the parameter form.
const CRecordField kManualEventFields[] = {
    {"utctime", Event::kFieldUtcTime, offsetof(Record, utctime), CRecordField::kI64},
    {"timeofday", Event::kFieldTimeOfDay, offsetof(Record, timeofday), CRecordField::kI64, CRecordField::kWriteOnly},
    {"userdata", Event::kFieldUserData, offsetof(Record, userdata), CRecordField::kI64},
    {"id", Event::kFieldId, offsetof(Record, id), CRecordField::kU32},
    {"systemsetupid", Event::kFieldSystemSetupId, offsetof(Record, systemsetupid), CRecordField::kU32},
    {"flags", Event::kFieldFlags, offsetof(Record, flags), CRecordField::kU32},
    {"userflags", Event::kFieldUserFlags, offsetof(Record, userflags), CRecordField::kU32},
};

}  // namespace

CDMManualEvent::CDMManualEvent(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("manualevent", system_setup_id, id) {
  m_record.utctime = INT64_MAX;
}

void CDMManualEvent::SerializeParameters(CParameters& parameters, bool read) {
  if (read)
    ReadRecordFields(parameters, &m_record, kManualEventFields);
  else
    WriteRecordFields(parameters, &m_record, kManualEventFields);
}
