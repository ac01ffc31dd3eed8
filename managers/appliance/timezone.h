// CAMTimezone: one time zone of the appliance: its 64-byte name (the public
// QBX::CTimezone record) and its entries, an ordered map from a start (UTC
// seconds, signed 32 bits) to the offset from UTC (seconds) that holds from
// that start to the next. GetCorrection answers the offset of a UTC time in
// microseconds and keeps the interval of its last answer.
//
// Owned by the system-setup container; application thread only.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/rk_object.h"
#include "kestro_sdk_appliance_classes.h"

class CAMTimezone : public QBX::CTimezone, public CRKObject {
 public:
  // Name, then the count of entries.
  static constexpr uint32_t kMinimumSize = sizeof(qbx_timezone_t) + 4;
  static constexpr uint32_t kEntrySize = 8;

  CAMTimezone();
  CAMTimezone(const CAMTimezone&) = delete;
  CAMTimezone& operator=(const CAMTimezone&) = delete;

  // The correction (microseconds) for a UTC time (microseconds): the offset
  // of the last entry whose start is not after it; a time before the first
  // start gets the first entry's offset; no entries: 0.
  virtual int64_t GetCorrection(int64_t utc_time);

  // The 64-byte name raw, u32 n, n times i32 start and i32 offset (ascending
  // start). Reading replaces name and entries (a repeated start keeps the
  // last offset) and empties the answer cache; a count the bytes left cannot
  // hold changes nothing.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  void SetEntry(int32_t start, int32_t offset) {
    entries_[start] = offset;
    ClearCache();
  }
  qbx_timezone_t& MutableRecord() { return m_record; }

 private:
  friend class CAMTimezoneTestPeer;

  void ClearCache() { correction_ = from_ = to_ = 0; }

  std::map<int32_t, int32_t> entries_;
  int64_t correction_ = 0;
  int64_t from_ = 0;
  int64_t to_ = 0;
};
