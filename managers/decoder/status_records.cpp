/*
 * Gives the six latest-status records of the decoder manager their defaults, their parameter form
 * and, for the decoder status, its longer binary form. One table per record ties a key to a mask
 * bit, a byte offset and an integer width, and SerializeParameters hands the table and the record
 * to the shared field reader or writer. The constructors run first and leave the values that hold
 * until a read replaces them. A decoder status carries a second struct, sync_, so its binary form,
 * parameter form and copy each handle two parts. The assertions at the top pin the layouts that
 * the offsets and entry sizes rely on.
 */
#include "managers/decoder/status_records.h"

#include <cstddef>
#include <cstring>

#include "managers/record_fields.h"

// The 8 bytes are the vptr, with the record straight after it. A data member added to a public
// class beside its record would change the size and stop the build here.
static_assert(sizeof(QBX::CAuxStatus) == 8 + sizeof(qbx_auxstatus_t), "QBX::CAuxStatus is its record behind the vptr");
static_assert(sizeof(QBX::CDriverInfo) == 8 + sizeof(qbx_driverinfo_t), "QBX::CDriverInfo layout");
static_assert(sizeof(QBX::CLoopStatus) == 8 + sizeof(qbx_loopstatus_t), "QBX::CLoopStatus layout");
static_assert(sizeof(QBX::CTransponderStatus) == 8 + sizeof(qbx_transponderstatus_t), "QBX::CTransponderStatus layout");
static_assert(sizeof(QBX::CDecoderStatus) == 8 + sizeof(qbx_decoderstatus_t), "QBX::CDecoderStatus layout");
// Two 8-byte times, four 4-byte ids and four 2-byte slots make 16 + 16 + 8 = 40, so there is no
// padding. The record is copied as raw bytes, which is why each offset is pinned and not just the
// total.
QBX_CHECK_SIZE(dm_looptrigger_t, 40);
QBX_CHECK_ALIGN(dm_looptrigger_t, 8);
QBX_CHECK_OFFSET(dm_looptrigger_t, utctime, 0);
QBX_CHECK_OFFSET(dm_looptrigger_t, timeofday, 8);
QBX_CHECK_OFFSET(dm_looptrigger_t, id, 16);
QBX_CHECK_OFFSET(dm_looptrigger_t, systemsetupid, 20);
QBX_CHECK_OFFSET(dm_looptrigger_t, triggerid, 24);
QBX_CHECK_OFFSET(dm_looptrigger_t, loopid, 28);
QBX_CHECK_OFFSET(dm_looptrigger_t, strength, 32);
QBX_CHECK_OFFSET(dm_looptrigger_t, temperature, 34);
QBX_CHECK_OFFSET(dm_looptrigger_t, flags, 36);
QBX_CHECK_OFFSET(dm_looptrigger_t, reserved, 38);
// An entry is the two 4-byte list ids and then the record: 4 + 4 + 56 = 64 here, and 4 + 4 + 40 =
// 48 for the kinds with a 40-byte record.
static_assert(CDMAuxStatus::kBinarySize == 64, "aux-status list entry");
static_assert(CDMDriverInfo::kBinarySize == 48, "driver-info list entry");
static_assert(CDMLoopStatus::kBinarySize == 48, "loop-status list entry");
static_assert(CLoopTrigger::kBinarySize == 48, "loop-trigger list entry");
static_assert(CDMTransponderStatus::kBinarySize == 56, "transponder-status list entry");
// This constant is the class's own and hides the inherited one, since the synchronisation block
// counts too: 4 + 4 + 48 + 52 = 108.
static_assert(CDMDecoderStatus::kBinarySize == 108, "decoder-status list entry");

namespace {

using F = CRecordField;
// Marks a row that goes out but is not taken back in. The loop-status table depends on it, because
// its reads do reach the field reader.
constexpr F::Use kW = F::kWriteOnly;

// Mask bits are matched by name, not by row order: input is the last row but has bit 0x80, below
// output at 0x100. A mask of 0x180 therefore writes just those two keys.
const CRecordField kAuxStatusFields[] = {
    {"decoderid", CDMAuxStatus::kFieldDecoderId, offsetof(qbx_auxstatus_t, decoderid), F::kI64},
    {"utctime", CDMAuxStatus::kFieldUtcTime, offsetof(qbx_auxstatus_t, utctime), F::kI64},
    {"timeofday", CDMAuxStatus::kFieldTimeOfDay, offsetof(qbx_auxstatus_t, timeofday), F::kI64},
    {"id", CDMAuxStatus::kFieldId, offsetof(qbx_auxstatus_t, id), F::kU32},
    {"systemsetupid", CDMAuxStatus::kFieldSystemSetupId, offsetof(qbx_auxstatus_t, systemsetupid), F::kU32},
    {"ioterminalid", CDMAuxStatus::kFieldIOTerminalId, offsetof(qbx_auxstatus_t, ioterminalid), F::kU32},
    {"flags", CDMAuxStatus::kFieldFlags, offsetof(qbx_auxstatus_t, flags), F::kU32},
    {"analog_in", CDMAuxStatus::kFieldAnalogIn, offsetof(qbx_auxstatus_t, analog_in), F::kU32},
    {"analog_out", CDMAuxStatus::kFieldAnalogOut, offsetof(qbx_auxstatus_t, analog_out), F::kU32},
    {"output", CDMAuxStatus::kFieldOutput, offsetof(qbx_auxstatus_t, output), F::kU32},
    {"input", CDMAuxStatus::kFieldInput, offsetof(qbx_auxstatus_t, input), F::kU8},
};

// There is no time-of-day row because this record has no such field; local times are worked out by
// the getters from the offset in flags.
const CRecordField kDriverInfoFields[] = {
    {"utcbegintime", CDMDriverInfo::kFieldUtcBeginTime, offsetof(qbx_driverinfo_t, utcbegintime), F::kI64},
    {"utcendtime", CDMDriverInfo::kFieldUtcEndTime, offsetof(qbx_driverinfo_t, utcendtime), F::kI64},
    {"id", CDMDriverInfo::kFieldId, offsetof(qbx_driverinfo_t, id), F::kU32},
    {"systemsetupid", CDMDriverInfo::kFieldSystemSetupId, offsetof(qbx_driverinfo_t, systemsetupid), F::kU32},
    {"flags", CDMDriverInfo::kFieldFlags, offsetof(qbx_driverinfo_t, flags), F::kU32},
    {"transponderid", CDMDriverInfo::kFieldTransponderId, offsetof(qbx_driverinfo_t, transponderid), F::kU32},
    {"driverid", CDMDriverInfo::kFieldDriverId, offsetof(qbx_driverinfo_t, driverid), F::kU32},
};

// The two trigger values are signed in the record but go out as unsigned 16-bit numbers, so the
// default -1 appears as 65535 and -100 as 65436.
const CRecordField kLoopStatusFields[] = {
    {"utctime", CDMLoopStatus::kFieldUtcTime, offsetof(qbx_loopstatus_t, utctime), F::kI64, kW},
    {"id", CDMLoopStatus::kFieldId, offsetof(qbx_loopstatus_t, id), F::kU32, kW},
    {"systemsetupid", CDMLoopStatus::kFieldSystemSetupId, offsetof(qbx_loopstatus_t, systemsetupid), F::kU32, kW},
    {"loopid", CDMLoopStatus::kFieldLoopId, offsetof(qbx_loopstatus_t, loopid), F::kU32, kW},
    {"trigger_strength", CDMLoopStatus::kFieldTriggerStrength, offsetof(qbx_loopstatus_t, trigger_strength), F::kU16,
     kW},
    {"trigger_temperature", CDMLoopStatus::kFieldTriggerTemperature, offsetof(qbx_loopstatus_t, trigger_temperature),
     F::kU16, kW},
    {"flags", CDMLoopStatus::kFieldFlags, offsetof(qbx_loopstatus_t, flags), F::kU16, kW},
    {"noise_twoway", CDMLoopStatus::kFieldNoiseTwoWay, offsetof(qbx_loopstatus_t, noise_twoway), F::kU8, kW},
    {"noise_orbin", CDMLoopStatus::kFieldNoiseOrbin, offsetof(qbx_loopstatus_t, noise_orbin), F::kU8, kW},
};

// timeofday has no row, and mask bit 0x2 belongs to no field. Strength and temperature are signed
// values carried as unsigned 16-bit ones: -300 is written as 65236 and gives -300 again when
// stored in the field.
const CRecordField kLoopTriggerFields[] = {
    {"utctime", CLoopTrigger::kFieldUtcTime, offsetof(dm_looptrigger_t, utctime), F::kI64},
    {"id", CLoopTrigger::kFieldId, offsetof(dm_looptrigger_t, id), F::kU32},
    {"systemsetupid", CLoopTrigger::kFieldSystemSetupId, offsetof(dm_looptrigger_t, systemsetupid), F::kU32},
    {"triggerid", CLoopTrigger::kFieldTriggerId, offsetof(dm_looptrigger_t, triggerid), F::kU32},
    {"loopid", CLoopTrigger::kFieldLoopId, offsetof(dm_looptrigger_t, loopid), F::kU32},
    {"strength", CLoopTrigger::kFieldStrength, offsetof(dm_looptrigger_t, strength), F::kU16},
    {"temperature", CLoopTrigger::kFieldTemperature, offsetof(dm_looptrigger_t, temperature), F::kU16},
    {"flags", CLoopTrigger::kFieldFlags, offsetof(dm_looptrigger_t, flags), F::kU16},
};

// Every key whatever the mask.
const CRecordField kTransponderStatusFields[] = {
    {"utctime", F::kAlways, offsetof(qbx_transponderstatus_t, utctime), F::kI64},
    {"timeofday", F::kAlways, offsetof(qbx_transponderstatus_t, timeofday), F::kI64},
    {"id", F::kAlways, offsetof(qbx_transponderstatus_t, id), F::kU32},
    {"systemsetupid", F::kAlways, offsetof(qbx_transponderstatus_t, systemsetupid), F::kU32},
    {"loopid", F::kAlways, offsetof(qbx_transponderstatus_t, loopid), F::kU32},
    {"transponderid", F::kAlways, offsetof(qbx_transponderstatus_t, transponderid), F::kU32},
    {"transpondershortid", F::kAlways, offsetof(qbx_transponderstatus_t, transpondershortid), F::kU32},
    {"flags", F::kAlways, offsetof(qbx_transponderstatus_t, flags), F::kU32},
    {"batteryinfo", F::kAlways, offsetof(qbx_transponderstatus_t, batteryinfo), F::kU16},
    {"batteryvoltage", F::kAlways, offsetof(qbx_transponderstatus_t, batteryvoltage), F::kU8},
    {"noise", F::kAlways, offsetof(qbx_transponderstatus_t, noise), F::kU8},
    {"strength", F::kAlways, offsetof(qbx_transponderstatus_t, strength), F::kU8},
    {"temperature", F::kAlways, offsetof(qbx_transponderstatus_t, temperature), F::kU8},
    {"voltage", F::kAlways, offsetof(qbx_transponderstatus_t, voltage), F::kU8},
    {"version", F::kAlways, offsetof(qbx_transponderstatus_t, version), F::kU8},
};

// Offsets here count from the start of the record; the synchronisation values live in another
// struct and need the table below. The signed temperature goes out as an unsigned byte, so -10 is
// written as 246.
const CRecordField kDecoderStatusFields[] = {
    {"decoderid", CDMDecoderStatus::kFieldDecoderId, offsetof(qbx_decoderstatus_t, decoderid), F::kI64, kW},
    {"utctime", CDMDecoderStatus::kFieldUtcTime, offsetof(qbx_decoderstatus_t, utctime), F::kI64, kW},
    {"id", CDMDecoderStatus::kFieldId, offsetof(qbx_decoderstatus_t, id), F::kU32, kW},
    {"systemsetupid", CDMDecoderStatus::kFieldSystemSetupId, offsetof(qbx_decoderstatus_t, systemsetupid), F::kU32, kW},
    {"loopid", CDMDecoderStatus::kFieldLoopId, offsetof(qbx_decoderstatus_t, loopid), F::kU32, kW},
    {"ioterminalid", CDMDecoderStatus::kFieldIOTerminalId, offsetof(qbx_decoderstatus_t, ioterminalid), F::kU32, kW},
    {"flags", CDMDecoderStatus::kFieldFlags, offsetof(qbx_decoderstatus_t, flags), F::kU16, kW},
    {"temperature", CDMDecoderStatus::kFieldTemperature, offsetof(qbx_decoderstatus_t, temperature), F::kU8, kW},
    {"gps", CDMDecoderStatus::kFieldGps, offsetof(qbx_decoderstatus_t, gps), F::kU8, kW},
    {"voltage", CDMDecoderStatus::kFieldVoltage, offsetof(qbx_decoderstatus_t, voltage), F::kU8, kW},
    {"noise_twoway", CDMDecoderStatus::kFieldNoiseTwoWay, offsetof(qbx_decoderstatus_t, noise_twoway), F::kU8, kW},
    {"noise_orbin", CDMDecoderStatus::kFieldNoiseOrbin, offsetof(qbx_decoderstatus_t, noise_orbin), F::kU8, kW},
};

// One mask bit, 0x1000, switches the whole block: its keys are written together or not at all.
constexpr uint64_t kSync = CDMDecoderStatus::kFieldSync;
// These offsets count from CDMDecoderSync, so the table must be used with &sync_. With &m_record
// it would pick up unrelated bytes.
const CRecordField kDecoderSyncFields[] = {
    {"syncrecordid", kSync, offsetof(CDMDecoderSync, syncrecordid), F::kU32, kW},
    {"sync_fpga_time", kSync, offsetof(CDMDecoderSync, fpga_time), F::kI64, kW},
    {"sync_gps_offset", kSync, offsetof(CDMDecoderSync, gps_offset), F::kI64, kW},
    {"sync_ntp_offset", kSync, offsetof(CDMDecoderSync, ntp_offset), F::kI64, kW},
    {"sync_gps_drift", kSync, offsetof(CDMDecoderSync, gps_drift), F::kI64, kW},
    {"sync_ntp_drift", kSync, offsetof(CDMDecoderSync, ntp_drift), F::kI64, kW},
    {"sync_gps_accuracy", kSync, offsetof(CDMDecoderSync, gps_accuracy), F::kU32, kW},
    {"sync_ntp_accuracy", kSync, offsetof(CDMDecoderSync, ntp_accuracy), F::kU32, kW},
};

// Taking the table by array reference lets N follow from its length, so a new row needs no count.
// The record is a void pointer, so the compiler cannot tell when a table is paired with the wrong
// struct; each caller must match them.
template <size_t N>
void SerializeFields(CParameters& parameters, bool read, void* record, const CRecordField (&fields)[N]) {
  if (read)
    ReadRecordFields(parameters, record, fields);
  else
    WriteRecordFields(parameters, record, fields);
}

}  // namespace

// A new object has INT64_MAX as its decoder id until a read or a copy replaces it; the two ids go
// to the base.
CDMAuxStatus::CDMAuxStatus(uint32_t system_setup_id, uint32_t id) : CRecordObject("auxstatus", system_setup_id, id) {
  m_record.decoderid = INT64_MAX;
}

void CDMAuxStatus::SerializeParameters(CParameters& parameters, bool read) {
  SerializeFields(parameters, read, &m_record, kAuxStatusFields);
}

CDMDriverInfo::CDMDriverInfo(uint32_t system_setup_id, uint32_t id) : CRecordObject("driverinfo", system_setup_id, id) {
  m_record.utcbegintime = INT64_MAX;
  // IsOpen compares with exactly this value, so a new assignment counts as open until it is given
  // an end time.
  m_record.utcendtime = INT64_MAX;
  m_record.transponderid = 0xFFFFFFFFu;
  m_record.driverid = 0xFFFFFFFFu;
}

void CDMDriverInfo::SerializeParameters(CParameters& parameters, bool read) {
  SerializeFields(parameters, read, &m_record, kDriverInfoFields);
}

CDMLoopStatus::CDMLoopStatus(uint32_t system_setup_id, uint32_t id) : CRecordObject("loopstatus", system_setup_id, id) {
  m_record.loopid = 0xFFFFFFFFu;
  m_record.trigger_strength = -1;  // 0xFFFF: none
  m_record.trigger_temperature = -1;
  // For 0xFF, HasNoiseTwoWay and HasNoiseOrbin return false. Leaving these bytes at zero would
  // lose that mark.
  m_record.noise_twoway = 0xFF;
  m_record.noise_orbin = 0xFF;
}

// Both directions go through the table, but a read changes nothing because each of its rows is
// write-only.
void CDMLoopStatus::SerializeParameters(CParameters& parameters, bool read) {
  SerializeFields(parameters, read, &m_record, kLoopStatusFields);
}

// A null record is allowed and gives an all-zero one. Only m_record is filled, never the whole
// object, since that would overwrite the vptr.
CLoopTriggerData::CLoopTriggerData(const dm_looptrigger_t* record) {
  if (record)
    memcpy(&m_record, record, sizeof(m_record));
  else
    memset(&m_record, 0, sizeof(m_record));
}

CLoopTrigger::CLoopTrigger(uint32_t system_setup_id, uint32_t id) : CRecordObject("looptrigger", system_setup_id, id) {
  // GetTemperature scales this like any other value, to -0.1, so code that must recognise the
  // default compares the raw field. The loop id stays 0 here, unlike the 0xFFFFFFFF of a loop
  // status.
  m_record.temperature = -1;  // 0xFFFF
}

void CLoopTrigger::SerializeParameters(CParameters& parameters, bool read) {
  SerializeFields(parameters, read, &m_record, kLoopTriggerFields);
}

CDMTransponderStatus::CDMTransponderStatus(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("transponderstatus", system_setup_id, id) {}

// Each row of the table is marked kAlways, so the field mask has no say in what is written.
void CDMTransponderStatus::SerializeParameters(CParameters& parameters, bool read) {
  SerializeFields(parameters, read, &m_record, kTransponderStatusFields);
}

CDMDecoderStatus::CDMDecoderStatus(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("decoderstatus", system_setup_id, id) {
  m_record.decoderid = INT64_MAX;
  // Whole degrees: GetTemperature returns 20.0 for a new object.
  m_record.temperature = 20;
  m_record.noise_twoway = 0xFF;
  m_record.noise_orbin = 0xFF;
}

// The two directions do not cover the same bytes. A write puts the list ids, the record and the
// block, 108 bytes; a read starts at the record, with the ids already taken, and needs 48 + 52 =
// 100.
void CDMDecoderStatus::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    CRecordObject::SerializeBinary(buffer, false);
    // The GPS offset, drift and accuracy go before the NTP ones, although the struct interleaves
    // them. The sizes add up to 12 + 20 + 20 = 52, which must stay equal to kSyncSize.
    buffer.WriteUInt32(sync_.syncrecordid).WriteInt64(sync_.fpga_time);
    buffer.WriteInt64(sync_.gps_offset).WriteInt64(sync_.gps_drift).WriteUInt32(sync_.gps_accuracy);
    buffer.WriteInt64(sync_.ntp_offset).WriteInt64(sync_.ntp_drift).WriteUInt32(sync_.ntp_accuracy);
    return;
  }
  // Both parts must fit, or the object stays as it was.
  if (!ReadRecordInPlace(buffer, kSyncSize)) return;
  // The check above has already asked for kSyncSize bytes beyond the record, so these reads need
  // no test of their own. Their order must mirror the write.
  buffer.ReadUInt32(sync_.syncrecordid).ReadInt64(sync_.fpga_time);
  buffer.ReadInt64(sync_.gps_offset).ReadInt64(sync_.gps_drift).ReadUInt32(sync_.gps_accuracy);
  buffer.ReadInt64(sync_.ntp_offset).ReadInt64(sync_.ntp_drift).ReadUInt32(sync_.ntp_accuracy);
}

void CDMDecoderStatus::SerializeParameters(CParameters& parameters, bool read) {
  // Returning here keeps a read from touching either struct.
  if (read) return;
  WriteRecordFields(parameters, &m_record, kDecoderStatusFields);
  WriteRecordFields(parameters, &sync_, kDecoderSyncFields);
}

// Hides the base version, so a call through a base reference would copy the record and leave sync_
// behind.
void CDMDecoderStatus::CopyFrom(const CDMDecoderStatus& source) {
  if (&source == this) return;
  CRecordObject::CopyFrom(source);
  sync_ = source.sync_;
}
