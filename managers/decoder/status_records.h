// The records of the six latest-status kinds of the decoder manager, each
// the public class with its record (the pointer the application receives)
// and a CRKObject with the binary form of a list entry (see
// record_object.h) and a parameter (JSON) form:
//
//   CDMAuxStatus          QBX::CAuxStatus, 56 bytes: inputs and outputs of
//                         an I/O terminal; local time from flags bits 16-23
//   CDMDriverInfo         QBX::CDriverInfo, 40 bytes: a driver assigned to a
//                         transponder; no time of day, and the record's
//                         system-setup id wins over the list entry's
//   CDMLoopStatus         QBX::CLoopStatus, 40 bytes; flags bits 8-15
//   CLoopTrigger          no public class, 40 bytes; flags bits 8-15
//   CDMTransponderStatus  QBX::CTransponderStatus, 48 bytes; flags bits 24-31
//   CDMDecoderStatus      QBX::CDecoderStatus, 48 bytes, then a
//                         synchronisation block of its own; flags bits 8-15
//
// Each constructor sets the record defaults of its kind; CopyFrom copies
// what the latest-status containers keep of an entry. The JSON writers put
// the keys of the set's field mask (a transponder status all of its keys);
// the loop-status and decoder-status readers read nothing.
//
// An object belongs to its container (cached, batch or current entry);
// application thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_decoder_classes.h"
#include "managers/record_object.h"

class CDMAuxStatus : public CRecordObject<QBX::CAuxStatus, qbx_auxstatus_t, 16> {
 public:
  enum : uint64_t {
    kFieldDecoderId = 0x1,
    kFieldUtcTime = 0x2,
    kFieldTimeOfDay = 0x4,
    kFieldId = 0x8,
    kFieldSystemSetupId = 0x10,
    kFieldIOTerminalId = 0x20,
    kFieldFlags = 0x40,
    kFieldInput = 0x80,
    kFieldOutput = 0x100,
    kFieldAnalogIn = 0x200,
    kFieldAnalogOut = 0x400,
  };
  CDMAuxStatus(uint32_t system_setup_id, uint32_t id);
  void SerializeParameters(CParameters& parameters, bool read) override;
};

class CDMDriverInfo : public CRecordObject<QBX::CDriverInfo, qbx_driverinfo_t, -1, false> {
 public:
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldSystemSetupId = 0x2,
    kFieldUtcBeginTime = 0x4,
    kFieldUtcEndTime = 0x8,
    kFieldTransponderId = 0x10,
    kFieldDriverId = 0x20,
    kFieldFlags = 0x40,
  };
  CDMDriverInfo(uint32_t system_setup_id, uint32_t id);
  void SerializeParameters(CParameters& parameters, bool read) override;
  // The assignment lasts (its end time is open).
  bool IsOpen() const { return m_record.utcendtime == INT64_MAX; }
};

class CDMLoopStatus : public CRecordObject<QBX::CLoopStatus, qbx_loopstatus_t, 8> {
 public:
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldSystemSetupId = 0x2,
    kFieldLoopId = 0x4,
    kFieldUtcTime = 0x8,
    kFieldFlags = 0x10,
    kFieldTriggerTemperature = 0x20,
    kFieldTriggerStrength = 0x40,
    kFieldNoiseTwoWay = 0x80,
    kFieldNoiseOrbin = 0x100,
  };
  CDMLoopStatus(uint32_t system_setup_id, uint32_t id);
  void SerializeParameters(CParameters& parameters, bool read) override;
};

// The loop-trigger record (40 bytes, little-endian).
typedef struct QBX_ALIGN8 dm_looptrigger_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t triggerid;
  uint32_t loopid;
  int16_t strength;     // hundredths
  int16_t temperature;  // tenths of a degree
  uint16_t flags;       // bit 0 a flag; bits 8-15 the UTC offset
  uint8_t reserved[2];
} dm_looptrigger_t;

// Accessors of the loop-trigger record.
inline double GetLoopTriggerStrength(const dm_looptrigger_t& r) { return r.strength / 100.0; }
inline double GetLoopTriggerTemperature(const dm_looptrigger_t& r) { return r.temperature / 10.0; }
inline int32_t GetLoopTriggerUtcOffset(const dm_looptrigger_t& r) {
  return QBX::detail::QuarterHoursToSeconds(static_cast<uint32_t>(r.flags) >> 8);
}
inline uint32_t GetLoopTriggerFlagsBit0(const dm_looptrigger_t& r) { return r.flags & 1u; }

// What CLoopTrigger holds in place of a public class: its record.
class CLoopTriggerData {
 public:
  explicit CLoopTriggerData(const dm_looptrigger_t* record = nullptr);
  virtual ~CLoopTriggerData() {}

  const dm_looptrigger_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  double GetStrength() const { return GetLoopTriggerStrength(m_record); }
  double GetTemperature() const { return GetLoopTriggerTemperature(m_record); }
  int32_t GetUtcOffset() const { return GetLoopTriggerUtcOffset(m_record); }
  uint32_t GetFlagsBit0() const { return GetLoopTriggerFlagsBit0(m_record); }

 protected:
  dm_looptrigger_t m_record;
};

class CLoopTrigger : public CRecordObject<CLoopTriggerData, dm_looptrigger_t, 8> {
 public:
  enum : uint64_t {
    kFieldUtcTime = 0x1,
    kFieldId = 0x4,
    kFieldTriggerId = 0x8,
    kFieldSystemSetupId = 0x10,
    kFieldLoopId = 0x20,
    kFieldStrength = 0x40,
    kFieldTemperature = 0x80,
    kFieldFlags = 0x100,
  };
  CLoopTrigger(uint32_t system_setup_id, uint32_t id);
  void SerializeParameters(CParameters& parameters, bool read) override;
};

class CDMTransponderStatus : public CRecordObject<QBX::CTransponderStatus, qbx_transponderstatus_t, 24> {
 public:
  CDMTransponderStatus(uint32_t system_setup_id, uint32_t id);
  void SerializeParameters(CParameters& parameters, bool read) override;
};

// The synchronisation block of a decoder status, after its record in the
// binary form (52 bytes, in the order of the fields but for the NTP values,
// which follow the GPS ones: record id, FPGA time, GPS offset, drift and
// accuracy, NTP offset, drift and accuracy).
struct CDMDecoderSync {
  uint32_t syncrecordid = 0;
  int64_t fpga_time = 0;
  int64_t gps_offset = INT64_MAX;
  int64_t ntp_offset = INT64_MAX;
  int64_t gps_drift = INT64_MAX;
  int64_t ntp_drift = INT64_MAX;
  uint32_t gps_accuracy = 0xFFFFFFFFu;
  uint32_t ntp_accuracy = 0xFFFFFFFFu;
};

class CDMDecoderStatus : public CRecordObject<QBX::CDecoderStatus, qbx_decoderstatus_t, 8> {
 public:
  static constexpr uint32_t kSyncSize = 52;
  static constexpr uint32_t kBinarySize = 4 + 4 + kRecordSize + kSyncSize;
  static constexpr uint32_t kEntryBodySize = kRecordSize + kSyncSize;
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldSystemSetupId = 0x2,
    kFieldDecoderId = 0x4,
    kFieldLoopId = 0x8,
    kFieldIOTerminalId = 0x10,
    kFieldUtcTime = 0x20,
    kFieldFlags = 0x40,
    kFieldTemperature = 0x80,
    kFieldGps = 0x100,
    kFieldVoltage = 0x200,
    kFieldNoiseTwoWay = 0x400,
    kFieldNoiseOrbin = 0x800,
    kFieldSync = 0x1000,
  };
  CDMDecoderStatus(uint32_t system_setup_id, uint32_t id);

  // The record's list-entry form followed by the synchronisation block.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;
  uint32_t GetBinarySize() const { return kBinarySize; }
  // Record and synchronisation block.
  void CopyFrom(const CDMDecoderStatus& source);

  uint32_t GetSyncRecordId() const { return sync_.syncrecordid; }
  int64_t GetSyncFpgaTime() const { return sync_.fpga_time; }
  int64_t GetSyncGpsOffset() const { return sync_.gps_offset; }
  uint32_t GetSyncGpsAccuracy() const { return sync_.gps_accuracy; }
  int64_t GetSyncGpsDrift() const { return sync_.gps_drift; }
  int64_t GetSyncNtpOffset() const { return sync_.ntp_offset; }
  uint32_t GetSyncNtpAccuracy() const { return sync_.ntp_accuracy; }
  int64_t GetSyncNtpDrift() const { return sync_.ntp_drift; }
  const CDMDecoderSync& GetSync() const { return sync_; }

 private:
  CDMDecoderSync sync_;
};
