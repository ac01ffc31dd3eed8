// CAMLog: a log item of the appliance manager: the public 336-byte record
// (QBX::CLog) with its binary form (list entries) and parameter form.
//
// Owned by the log container of an appliance-manager event data;
// application thread only.
#pragma once

#include <cstdint>

#include "foundation/rk_object.h"
#include "kestro_sdk_appliance_classes.h"

class CAMLog : public QBX::CLog, public CRKObject {
 public:
  enum : uint64_t { kFieldModuleId = 0x1 };

  // Zeroed record with these ids, utctime open, level 5 (DBG-3).
  CAMLog(uint32_t system_setup_id, uint32_t id);
  CAMLog(const CAMLog&) = delete;
  CAMLog& operator=(const CAMLog&) = delete;

  // Written: u32 system-setup id, u32 id, the record raw. Read: the record;
  // the object's ids stay, the texts are forced to end inside their fields.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  qbx_log_t& MutableRecord() { return m_record; }
};
