// CAMAvailableAppliance: the 288-byte appliance record (the public
// QBX::CAvailableAppliance) as the appliance sends it in its verify reply and
// appliance-info message: binary form only.
//
// Belongs to whoever read it; any one thread at a time.
#pragma once

#include "foundation/rk_object.h"
#include "kestro_sdk_appliance_classes.h"

class CAMAvailableAppliance : public QBX::CAvailableAppliance, public CRKObject {
 public:
  CAMAvailableAppliance() : QBX::CAvailableAppliance(nullptr), CRKObject("appliance") {}
  CAMAvailableAppliance(const CAMAvailableAppliance&) = delete;
  CAMAvailableAppliance& operator=(const CAMAvailableAppliance&) = delete;

  // Written: i64 id, then the record raw (the id again at its start). Read:
  // the record (the caller has read the i64); its texts are forced to end
  // inside their fields.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  qbx_appliance_t& MutableRecord() { return m_record; }
};
