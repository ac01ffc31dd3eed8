/* The QBX classes over the records of kestro_sdk_beacon.h. C++ only;
 * included by kestro_sdk.h when compiled as C++.
 *
 * One read accessor per field (the status record's reserved word has none,
 * a beacon sample gives its RSSI in dB). Construct a class from a record
 * pointer (the record is copied) or from NULL (zeroed). Configurations are
 * editable: QBX::CModifyBeaconDownloadConfig, constructed from the modify
 * handle that vkr_beacondownloadconfig_insert or _update returns, writes
 * into the record the handle points at; the ids have no setter. Everything
 * here is inline, keeps no state, and may be called from any thread on the
 * record it is given. */
#ifndef KESTRO_SDK_BEACON_CLASSES_H
#define KESTRO_SDK_BEACON_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_beacon_classes.h holds C++ classes; a C program includes kestro_sdk_beacon.h"
#endif

#include <math.h>

#include "kestro_sdk_beacon.h"
#include "kestro_sdk_classes.h"

namespace QBX {

/* The RSSI of a beacon sample in dB: log10(raw) x 100 - 260 (raw 100 gives
 * -60.0); a raw RSSI of 0 (no reading) gives 0.0. */
inline double BeaconDataRssiToDb(const qbx_beacondata_t* record) {
  // The zero test must come before log10, which gives minus infinity for 0. A NULL record gets the
  // same 0.0. No real reading can be mistaken for it, since the largest raw value, 255, gives
  // about -19.3.
  if (!record || record->rssi == 0) return 0.0;
  // The raw byte is a logarithm's argument, so equal raw steps are not equal dB steps: raw 1 gives
  // -260.0, raw 10 gives -160.0 and raw 100 gives -60.0.
  return log10(static_cast<double>(record->rssi)) * 100.0 - 260.0;
}

// A snapshot of one configuration. It holds its own copy, so later edits through a modify handle
// do not show in an existing object; construct a new one to see them.
class CBeaconDownloadConfig {
 public:
  // The default argument makes this the default constructor too, and explicit stops a bare record
  // pointer from turning into an object unnoticed. A non-NULL pointer must lead to a whole record,
  // as all 48 bytes are copied, padding included.
  explicit CBeaconDownloadConfig(const qbx_beacondownloadconfig_t* record = nullptr) {
    // The zeroed record is not a record of "none" values: GetLoopId() and GetIOTerminalId() then
    // give 0, not all ones.
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  // Virtual, so deleting a derived object through a base pointer is well defined. It also means
  // the object is not laid out like the C struct; hand C functions GetRecord(), not the object's
  // address.
  virtual ~CBeaconDownloadConfig() {}

  // The pointer leads into this object and ends with it, so do not keep one taken from a
  // temporary.
  const qbx_beacondownloadconfig_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetIOTerminalId() const { return m_record.ioterminalid; }
  uint32_t GetType() const { return m_record.type; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  uint32_t GetResolution() const { return m_record.resolution; }
  uint32_t GetTimeout() const { return m_record.timeout; }
  uint32_t GetOffset() const { return m_record.offset; }
  uint32_t GetDuration() const { return m_record.duration; }
  uint8_t GetInput() const { return m_record.input; }

 protected:
  qbx_beacondownloadconfig_t m_record;
};

// A thin writer over a record that lives elsewhere. Copies of an object share the handle and so
// edit the same record, and none may be used for writing once that record is gone.
class CModifyBeaconDownloadConfig {
 public:
  // With a NULL handle the setters silently do nothing, so test GetModifyHandle() to tell a
  // refused edit from a working one.
  explicit CModifyBeaconDownloadConfig(qbx_beacondownloadconfig_t* handle = nullptr) : m_handle(handle) {}
  // Neither frees the record nor sends or drops the edits.
  virtual ~CModifyBeaconDownloadConfig() {}

  qbx_beacondownloadconfig_t* GetModifyHandle() const { return m_handle; }
  // Writes straight into the record, without a range check; all ones stands for no loop.
  void SetLoopId(uint32_t loopid) {
    if (m_handle) m_handle->loopid = loopid;
  }
  void SetIOTerminalId(uint32_t ioterminalid) {
    if (m_handle) m_handle->ioterminalid = ioterminalid;
  }
  void SetType(uint32_t type) {
    if (m_handle) m_handle->type = type;
  }
  void SetTransponderId(uint32_t transponderid) {
    if (m_handle) m_handle->transponderid = transponderid;
  }
  void SetTransponderShortId(uint32_t transpondershortid) {
    if (m_handle) m_handle->transpondershortid = transpondershortid;
  }
  void SetResolution(uint32_t resolution) {
    if (m_handle) m_handle->resolution = resolution;
  }
  void SetTimeout(uint32_t timeout) {
    if (m_handle) m_handle->timeout = timeout;
  }
  void SetOffset(uint32_t offset) {
    if (m_handle) m_handle->offset = offset;
  }
  void SetDuration(uint32_t duration) {
    if (m_handle) m_handle->duration = duration;
  }
  // The parameter is 8 bits wide, so a larger argument is cut to its low byte before it gets here:
  // 256 arrives as 0.
  void SetInput(uint8_t input) {
    if (m_handle) m_handle->input = input;
  }

 protected:
  // Lets a derived class point the object at another record; edits already made stay in the
  // earlier one.
  void SetModifyHandle(qbx_beacondownloadconfig_t* handle) { m_handle = handle; }

  // Not owned; may be NULL, which each setter tests.
  qbx_beacondownloadconfig_t* m_handle;
};

// A read-only snapshot of one status; a later state of the same download needs a new object.
class CBeaconDownloadStatus {
 public:
  explicit CBeaconDownloadStatus(const qbx_beacondownloadstatus_t* record = nullptr) {
    // For NULL the four times become 0, which is a valid time and not the INT64_MAX that means
    // none.
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CBeaconDownloadStatus() {}

  const qbx_beacondownloadstatus_t* GetRecord() const { return &m_record; }
  // Test a time for INT64_MAX before calculating with it. Sent at 1000000 and acknowledged at
  // 1250000 is 250000 microseconds, or 0.25 s; with no acknowledgement the difference would be
  // meaningless.
  int64_t GetCreatedTime() const { return m_record.createdtime; }
  int64_t GetQueuedTime() const { return m_record.queuedtime; }
  int64_t GetSentTime() const { return m_record.senttime; }
  int64_t GetAcknowledgedTime() const { return m_record.acknowledgedtime; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetTriggerId() const { return m_record.triggerid; }
  // This and the other 8-bit getters return a character type to C++ streams; convert to unsigned
  // before printing a number.
  uint8_t GetStatus() const { return m_record.status; }
  /* "requestnr". */
  uint8_t GetRequestNumber() const { return m_record.requestnr; }
  uint8_t GetBeaconCount() const { return m_record.beaconcount; }
  uint8_t GetBeaconIndex() const { return m_record.beaconindex; }
  uint8_t GetPacketCount() const { return m_record.packetcount; }
  uint8_t GetPacketIndex() const { return m_record.packetindex; }

 protected:
  qbx_beacondownloadstatus_t m_record;
};

class CBeaconDownloadTrigger {
 public:
  explicit CBeaconDownloadTrigger(const qbx_beacondownloadtrigger_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CBeaconDownloadTrigger() {}

  const qbx_beacondownloadtrigger_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetTimeOfDay() const { return m_record.timeofday; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSourceId() const { return m_record.sourceid; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetLoopId() const { return m_record.loopid; }
  uint32_t GetIOTerminalId() const { return m_record.ioterminalid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  uint32_t GetType() const { return m_record.type; }
  uint8_t GetInput() const { return m_record.input; }

 protected:
  qbx_beacondownloadtrigger_t m_record;
};

// Holds the log record alone; its samples are separate records, each wrapped by CBeaconData.
class CBeaconLog {
 public:
  explicit CBeaconLog(const qbx_beaconlog_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CBeaconLog() {}

  const qbx_beaconlog_t* GetRecord() const { return &m_record; }
  int64_t GetUtcBeginTime() const { return m_record.utcbegintime; }
  int64_t GetUtcEndTime() const { return m_record.utcendtime; }
  int64_t GetBeginTimeOfDay() const { return m_record.begintimeofday; }
  int64_t GetEndTimeOfDay() const { return m_record.endtimeofday; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetBeaconId() const { return m_record.beaconid; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetTriggerId() const { return m_record.triggerid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  uint32_t GetTransponderShortId() const { return m_record.transpondershortid; }
  uint32_t GetResolution() const { return m_record.resolution; }

 protected:
  qbx_beaconlog_t m_record;
};

class CBeaconData {
 public:
  // An object made from NULL has a raw RSSI of 0, so GetRssiDb() gives 0.0 for it, as for a sample
  // without a reading.
  explicit CBeaconData(const qbx_beacondata_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CBeaconData() {}

  // Also the way to the raw RSSI, which has no getter of its own.
  const qbx_beacondata_t* GetRecord() const { return &m_record; }
  uint32_t GetUtcOffset() const { return m_record.utcoffset; }
  /* BeaconDataRssiToDb of the record. */
  double GetRssiDb() const { return BeaconDataRssiToDb(&m_record); }

 protected:
  qbx_beacondata_t m_record;
};

}  // namespace QBX

#endif /* KESTRO_SDK_BEACON_CLASSES_H */
