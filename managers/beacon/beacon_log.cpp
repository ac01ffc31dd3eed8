/*
 * Converts beacon logs and their samples to and from the binary entry form and the parameter form.
 * Binary reading fills locals first and changes the log once the sample count is known to fit the
 * bytes left. SkipBody makes the same size checks without keeping anything, so a container can
 * walk a whole list before it touches a log.
 */
#include "managers/beacon/beacon_log.h"

#include <cstddef>
#include <memory>

#include "foundation/buffer.h"
#include "managers/record_fields.h"

// Three 4-byte ids, the 64-byte record and the 4-byte count: 12 + 64 + 4 = 80.
static_assert(CBMBeaconLog::kMinEntrySize == 80, "smallest log entry");

namespace {

using LogRecord = qbx_beaconlog_t;
using DataRecord = qbx_beacondata_t;
constexpr uint64_t kAlways = CRecordField::kAlways;

const CRecordField kLogFields[] = {
    {"id", kAlways, offsetof(LogRecord, id), CRecordField::kU32},
    {"systemsetupid", kAlways, offsetof(LogRecord, systemsetupid), CRecordField::kU32, CRecordField::kWriteOnly},
    {"triggerid", kAlways, offsetof(LogRecord, triggerid), CRecordField::kU32},
    {"transponderid", kAlways, offsetof(LogRecord, transponderid), CRecordField::kU32},
    {"transpondershortid", kAlways, offsetof(LogRecord, transpondershortid), CRecordField::kU32},
    {"utcbegintime", kAlways, offsetof(LogRecord, utcbegintime), CRecordField::kI64},
    {"utcendtime", kAlways, offsetof(LogRecord, utcendtime), CRecordField::kI64},
    {"begintimeofday", kAlways, offsetof(LogRecord, begintimeofday), CRecordField::kI64},
    {"endtimeofday", kAlways, offsetof(LogRecord, endtimeofday), CRecordField::kI64},
    {"beaconid", kAlways, offsetof(LogRecord, beaconid), CRecordField::kU32},
    {"resolution", kAlways, offsetof(LogRecord, resolution), CRecordField::kU32},
};

const CRecordField kDataFields[] = {
    {"utcoffset", kAlways, offsetof(DataRecord, utcoffset), CRecordField::kU32},
    {"rssi", kAlways, offsetof(DataRecord, rssi), CRecordField::kU8},
};

// Moves the cursor over n bytes of the body; false, the buffer marked, when
// fewer are left.
bool Skip(CRKBuffer& buffer, uint64_t n) {
  if (buffer.HasFailed() || n > buffer.GetRemaining()) {
    buffer.MarkFailed();
    return false;
  }
  buffer.SetPosition(buffer.GetPosition() + static_cast<uint32_t>(n));
  return true;
}

// A sample count the bytes left can hold; false, the buffer marked, for any
// other (nothing is allocated for it).
bool FitsSamples(CRKBuffer& buffer, uint32_t count) {
  // The product is taken in 64 bits: with 8-byte samples a count of 0x20000000 gives 0x100000000,
  // which would wrap to 0 in 32 bits and pass.
  if (!buffer.HasFailed() && static_cast<uint64_t>(count) * CBMBeaconData::kRecordSize <= buffer.GetRemaining())
    return true;
  buffer.MarkFailed();
  return false;
}

}  // namespace

CBMBeaconData::CBMBeaconData() : QBX::CBeaconData(nullptr), CRKObject("beacondata") {
  m_record.utcoffset = 0xFFFFFFFFu;
}

CBMBeaconData::CBMBeaconData(uint32_t utc_offset, uint8_t rssi) : QBX::CBeaconData(nullptr), CRKObject("beacondata") {
  m_record.utcoffset = utc_offset;
  m_record.rssi = rssi;
}

void CBMBeaconData::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteBytes(&m_record, sizeof(m_record));
    return;
  }
  DataRecord record;
  buffer.ReadBytes(&record, sizeof(record));
  if (!buffer.HasFailed()) m_record = record;
}

void CBMBeaconData::SerializeParameters(CParameters& parameters, bool read) {
  SerializeRecordFields(parameters, read, &m_record, kDataFields);
}

CBMBeaconLog::CBMBeaconLog(uint32_t system_setup_id, uint32_t log_id)
    : QBX::CBeaconLog(nullptr), CRKObject("beaconlog") {
  // Times start at INT64_MAX and the ids below at all ones, so an unset field differs from a real
  // 0.
  m_record.utcbegintime = INT64_MAX;
  m_record.utcendtime = INT64_MAX;
  m_record.begintimeofday = INT64_MAX;
  m_record.endtimeofday = INT64_MAX;
  m_record.id = log_id;
  m_record.systemsetupid = system_setup_id;
  m_record.triggerid = 0xFFFFFFFFu;
  m_record.transponderid = 0xFFFFFFFFu;
  m_record.transpondershortid = 0xFFFFFFFFu;
}

// The vector does not free what it points to (the log container uses the same type for lists of
// logs it keeps elsewhere), so the samples are deleted here.
CBMBeaconLog::~CBMBeaconLog() { samples_.DeleteAll(); }

void CBMBeaconLog::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    // The count goes out ahead of the samples, so it takes a pass of its own, with the same RSSI
    // test as the writing loop. RSSIs of 40, 0 and 55 give a count of 2 and an entry of 80 + 2 * 8
    // = 96 bytes.
    uint32_t written = 0;
    for (CBMBeaconData* sample : samples_) written += sample->GetRssi() != 0;
    // Reading below does not expect these three words: the caller takes them off the buffer before
    // it calls with read set.
    buffer.WriteUInt32(m_record.systemsetupid).WriteUInt32(m_record.triggerid).WriteUInt32(m_record.id);
    buffer.WriteBytes(&m_record, sizeof(m_record)).WriteUInt32(written);
    for (CBMBeaconData* sample : samples_)
      if (sample->GetRssi() != 0) WriteObject(buffer, *sample);
    return;
  }
  LogRecord record;
  uint32_t count = 0;
  buffer.ReadBytes(&record, sizeof(record)).ReadUInt32(count);
  if (!FitsSamples(buffer, count)) return;
  // The container files the log under its log id, so the id in the received record must not
  // replace it.
  record.id = m_record.id;
  record.systemsetupid = m_record.systemsetupid;
  m_record = record;
  // The bytes left hold every sample, so none of these reads runs short.
  samples_.DeleteAll();
  // Sample pointers taken before this update are dead by now, though the log itself keeps its
  // address.
  samples_.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CBMBeaconData> sample(new CBMBeaconData());
    sample->SerializeBinary(buffer, true);
    samples_.Add(sample.release());
  }
}

void CBMBeaconLog::SerializeParameters(CParameters& parameters, bool read) {
  SerializeRecordFields(parameters, read, &m_record, kLogFields);
}

// A body with 3 samples moves the cursor by 64 + 4 + 3 * 8 = 92 bytes.
bool CBMBeaconLog::SkipBody(CRKBuffer& buffer) {
  uint32_t count = 0;
  if (!Skip(buffer, kRecordSize)) return false;
  buffer.ReadUInt32(count);
  return FitsSamples(buffer, count) && Skip(buffer, static_cast<uint64_t>(count) * CBMBeaconData::kRecordSize);
}
