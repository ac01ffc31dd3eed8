// CBMBeaconLog: a beacon log of the beacon manager, the public 64-byte
// record (QBX::CBeaconLog) followed by its beacon data, the samples
// (CBMBeaconData: QBX::CBeaconData, an 8-byte record), which the log owns.
//
// Binary form of a log entry: u32 system-setup id, u32 trigger id, u32 log
// id, the record, u32 sample count and the samples. A log list's container
// reads the three words itself; the log reads the rest (its log id and
// system-setup id stay those it was made with) and writes the whole entry,
// leaving out samples with an RSSI of 0 (no reading). A body that runs
// short, or a sample count the bytes left cannot hold, leaves the log as it
// was and marks the buffer failed; nothing is allocated for such a count.
// The samples are not part of the log's parameter form (JSON).
//
// A log belongs to its container (CBDLogContainer); application thread
// only.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/rk_object.h"
#include "kestro_sdk_beacon_classes.h"

class CRKBuffer;

class CBMBeaconData : public QBX::CBeaconData, public CRKObject {
 public:
  static constexpr uint32_t kRecordSize = sizeof(qbx_beacondata_t);

  // No reading yet: UTC offset all ones, RSSI 0.
  CBMBeaconData();
  CBMBeaconData(uint32_t utc_offset, uint8_t rssi);
  CBMBeaconData(const CBMBeaconData&) = delete;
  CBMBeaconData& operator=(const CBMBeaconData&) = delete;

  // The 8-byte record, unchanged both ways.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  // "utcoffset" and "rssi", both ways.
  void SerializeParameters(CParameters& parameters, bool read) override;
  uint8_t GetRssi() const { return m_record.rssi; }
};

class CBMBeaconLog : public QBX::CBeaconLog, public CRKObject {
 public:
  static constexpr uint32_t kRecordSize = sizeof(qbx_beaconlog_t);
  // The smallest entry of a log list: three ids, the record and the count.
  static constexpr uint32_t kMinEntrySize = 3 * 4 + kRecordSize + 4;

  CBMBeaconLog(uint32_t system_setup_id, uint32_t log_id);
  ~CBMBeaconLog() override;
  CBMBeaconLog(const CBMBeaconLog&) = delete;
  CBMBeaconLog& operator=(const CBMBeaconLog&) = delete;

  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  // Writing puts every key of the record; reading takes every key present
  // but "systemsetupid".
  void SerializeParameters(CParameters& parameters, bool read) override;

  // Steps over one log body (record, count, samples) without reading it
  // into anything; false, the buffer marked, when it runs past the end.
  static bool SkipBody(CRKBuffer& buffer);

  // The samples in received order, with the log's own cursor.
  CBMBeaconData* GetBeaconDataHead() { return samples_.GetHead(); }
  CBMBeaconData* GetBeaconDataNext() { return samples_.GetNext(); }
  uint32_t GetBeaconDataCount() const { return samples_.GetCount(); }
  const CObjectVector<CBMBeaconData>& GetBeaconData() const { return samples_; }
  // Takes the sample over.
  void AddBeaconData(CBMBeaconData* sample) { samples_.Add(sample); }
  // The record as the library itself edits it (containers, tests).
  qbx_beaconlog_t& MutableRecord() { return m_record; }

 private:
  CObjectVector<CBMBeaconData> samples_;
};
