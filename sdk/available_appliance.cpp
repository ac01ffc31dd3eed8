/*
 * Fills appliance records from two sources: received bytes, copied whole before the texts are
 * terminated, and a discovered service, whose TXT values overwrite single fields. Texts and
 * numbers without a key keep their earlier value, so parsing again updates a record and does not
 * reset it.
 */
#include "sdk/available_appliance.h"

#include <cstring>
#include <string>

#include "foundation/text_field.h"
#include "platform/bounded_format.h"
#include "transport/stream_client.h"

void CSDKAvailableAppliance::CopyRecord(const void* bytes) {
  memcpy(&m_record, bytes, sizeof(m_record));
  TerminateTextField(m_record.name);
  TerminateTextField(m_record.hst);
  TerminateTextField(m_record.rel);
  TerminateTextField(m_record.sys);
  TerminateTextField(m_record.tim);
}

namespace {
// The field zeroed, then the text; a text that does not fit leaves it all
// zero (the formatter would leave a cut copy behind the terminator).
void SetText(char* field, size_t size, const std::string& text) {
  memset(field, 0, size);
  if (platform::BoundedFormat(field, size, "%s", text.c_str()) < 0) memset(field, 0, size);
}
}  // namespace

void ParseApplianceTxt(CSDKAvailableAppliance& appliance, const CAvailableService& service) {
  qbx_appliance_t& r = *appliance.MutableRecord();
  // Keys with the top bit set turn negative: 0xFFFFFFFFFFFFFFF0 becomes -16.
  r.id = static_cast<int64_t>(service.GetId());
  r.address = service.GetAddress();
  r.port = service.GetPort();
  std::string value;
  if (service.GetTxtValue("hst", value)) {
    memset(r.name, 0, sizeof(r.name));
    // The domain brings its own trailing dot: "appliance-1" and "local." give
    // "appliance-1.local.".
    if (platform::BoundedFormat(r.name, sizeof(r.name), "%s.%s", value.c_str(), service.Domain().c_str()) < 0)
      memset(r.name, 0, sizeof(r.name));
    SetText(r.hst, sizeof(r.hst), value);
  }
  if (service.GetTxtValue("rel", value)) SetText(r.rel, sizeof(r.rel), value);
  if (service.GetTxtValue("sys", value)) SetText(r.sys, sizeof(r.sys), value);
  if (service.GetTxtValue("tim", value)) SetText(r.tim, sizeof(r.tim), value);
  service.GetTxtNumber("bld", r.bld);
  service.GetTxtNumber("mod", r.mod);
  // Only bit 0 is touched; the other flag bits survive a parse.
  if (service.GetTxtValue("ver", value) && value == kManagerVersionsText)
    r.flags |= 1u;
  else
    r.flags &= ~1u;
}
