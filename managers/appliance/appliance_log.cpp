/*
 * Converts a log item to and from its raw binary record and its named parameters. The two readers
 * treat the ids differently: the binary one keeps both of the object's ids, while the parameter
 * one takes the log id and leaves the system-setup id alone.
 */
#include "managers/appliance/appliance_log.h"

#include <cstring>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "foundation/text_field.h"
#include "managers/appliance/record_text.h"

static_assert(sizeof(qbx_log_t) == 336, "log-item record");

CAMLog::CAMLog(uint32_t system_setup_id, uint32_t id) : QBX::CLog(nullptr), CRKObject("logitem") {
  m_record.systemsetupid = system_setup_id;
  m_record.id = id;
  m_record.utctime = INT64_MAX;
  m_record.level = 5;
}

void CAMLog::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(m_record.systemsetupid).WriteUInt32(m_record.id);
    buffer.WriteBytes(&m_record, sizeof(m_record));
    return;
  }
  // Read into a local first, so that a body shorter than 336 bytes leaves the object unchanged.
  qbx_log_t record;
  buffer.ReadBytes(&record, sizeof(record));
  if (buffer.HasFailed()) return;
  record.systemsetupid = m_record.systemsetupid;
  record.id = m_record.id;
  memcpy(&m_record, &record, sizeof(m_record));
  TerminateTextField(m_record.label);
  TerminateTextField(m_record.message);
}

void CAMLog::SerializeParameters(CParameters& p, bool read) {
  qbx_log_t& r = m_record;
  if (!read) {
    p.SetUInt("id", r.id);
    p.SetUInt("systemsetupid", r.systemsetupid);
    // The module id is the one key that depends on the field mask; the others are written under
    // any mask, even 0.
    if (p.GetFieldMask() & kFieldModuleId) p.SetUInt16("moduleid", r.moduleid);
    p.SetInt64("utctime", r.utctime);
    am_text::Put(p, "label", r.label, sizeof(r.label));
    am_text::Put(p, "message", r.message, sizeof(r.message));
    p.SetUInt8("level", r.level);
    p.SetInt64("userfield", r.userfield);
    return;
  }
  p.GetUInt("id", r.id);
  p.GetUInt16("moduleid", r.moduleid);
  p.GetInt64("utctime", r.utctime);
  am_text::Take(p, "label", r.label, sizeof(r.label));
  am_text::Take(p, "message", r.message, sizeof(r.message));
  p.GetUInt8("level", r.level);
  p.GetInt64("userfield", r.userfield);
}
