/*
 * Converts the appliance record to and from raw bytes. A read goes through a local copy, so a body
 * that runs short leaves the object unchanged, and the texts are terminated only after the copy is
 * stored.
 */
#include "managers/appliance/available_appliance.h"

#include <cstring>

#include "foundation/buffer.h"
#include "foundation/text_field.h"

static_assert(sizeof(qbx_appliance_t) == 288, "appliance record");

void CAMAvailableAppliance::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteInt64(m_record.id);
    buffer.WriteBytes(&m_record, sizeof(m_record));
    return;
  }
  qbx_appliance_t record;
  buffer.ReadBytes(&record, sizeof(record));
  if (buffer.HasFailed()) return;
  memcpy(&m_record, &record, sizeof(m_record));
  TerminateTextField(m_record.name);
  TerminateTextField(m_record.hst);
  TerminateTextField(m_record.rel);
  TerminateTextField(m_record.sys);
  TerminateTextField(m_record.tim);
}
