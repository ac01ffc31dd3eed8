/*
 * Ties each parameter key of an aux event to a place in its record through one table that serves
 * both reading and writing, so the two directions cannot differ in keys or types.
 */
#include "managers/decoder/aux_event.h"

#include <cstddef>

#include "managers/record_fields.h"

// Holds only while the class adds nothing but an 8-byte vptr before the record, which implies
// 64-bit pointers.
static_assert(sizeof(QBX::CAuxEvent) == 8 + sizeof(qbx_auxevent_t), "QBX::CAuxEvent is its record behind the vptr");
static_assert(CDMAuxEvent::kBinarySize == 48, "aux-event list entry");

namespace {

using Record = qbx_auxevent_t;
using Event = CDMAuxEvent;

// Only an offset and a type describe each member, so the type must match its width: kU32 on a
// 64-bit member would cover half of it.
const CRecordField kAuxEventFields[] = {
    {"decoderid", Event::kFieldDecoderId, offsetof(Record, decoderid), CRecordField::kI64},
    {"utctime", Event::kFieldUtcTime, offsetof(Record, utctime), CRecordField::kI64},
    {"timeofday", Event::kFieldTimeOfDay, offsetof(Record, timeofday), CRecordField::kI64},
    {"id", Event::kFieldId, offsetof(Record, id), CRecordField::kU32},
    {"systemsetupid", Event::kFieldSystemSetupId, offsetof(Record, systemsetupid), CRecordField::kU32},
    {"ioterminalid", Event::kFieldIOTerminalId, offsetof(Record, ioterminalid), CRecordField::kU32},
    {"flags", Event::kFieldFlags, offsetof(Record, flags), CRecordField::kU32},
};

}  // namespace

CDMAuxEvent::CDMAuxEvent(uint32_t system_setup_id, uint32_t id) : CRecordObject("auxevent", system_setup_id, id) {
  m_record.decoderid = INT64_MAX;
}

void CDMAuxEvent::SerializeParameters(CParameters& parameters, bool read) {
  if (read)
    ReadRecordFields(parameters, &m_record, kAuxEventFields);
  else
    WriteRecordFields(parameters, &m_record, kAuxEventFields);
}
