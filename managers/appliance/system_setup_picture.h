// CAMSystemSetupPicture: the picture of the current system setup: the
// public 8-byte record (system-setup id, format) with the database id, the
// validity window and the image bytes, in binary form (the picture messages)
// and parameter form (JSON). CAMModifySystemSetupPicture: its editable copy,
// reached through the modify handle (the copy's own record).
//
// Owned by the system-setup container; application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/parameters.h"
#include "foundation/rk_object.h"
#include "kestro_sdk_appliance_classes.h"

class CAMSystemSetupPicture : public QBX::CSystemSetupPicture, public CRKObject {
 public:
  enum : uint64_t {
    kFieldSystemSetupId = 0x1,
    kFieldFormat = 0x2,
    kFieldData = 0x4,
    kFieldDatabase = 0x8,  // databaseid, utcbegintime, utcendtime
  };

  explicit CAMSystemSetupPicture(uint32_t system_setup_id);
  CAMSystemSetupPicture(const CAMSystemSetupPicture&) = delete;
  CAMSystemSetupPicture& operator=(const CAMSystemSetupPicture&) = delete;

  const uint8_t* GetData() const override { return data_.empty() ? nullptr : data_.data(); }
  uint32_t GetDataLength() const override { return static_cast<uint32_t>(data_.size()); }

  // Written: u32 system-setup id, the record, u32 database id, i64 begin,
  // i64 end, u32 n, n bytes. Read: the same without the leading u32.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  // Frees the bytes; length and format 0.
  void ClearData();
  bool IsValidAt(int64_t t) const { return utc_begin_time_ <= t && t <= utc_end_time_; }

  uint32_t GetDatabaseId() const { return database_id_; }
  int64_t GetUtcBeginTime() const { return utc_begin_time_; }
  int64_t GetUtcEndTime() const { return utc_end_time_; }
  qbx_systemsetuppicture_t& MutableRecord() { return m_record; }

 protected:
  void CopyAll(const CAMSystemSetupPicture& source);
  void StoreData(const uint8_t* bytes, uint32_t length);

 private:
  uint32_t database_id_ = 0;
  int64_t utc_begin_time_ = INT64_MAX;
  int64_t utc_end_time_ = INT64_MAX;
  std::vector<uint8_t> data_;
};

class CAMModifySystemSetupPicture : public QBX::CModifySystemSetupPicture, public CAMSystemSetupPicture {
 public:
  CAMModifySystemSetupPicture();

  // A copy of the bytes replaces the old ones; length 0 leaves none.
  void SetData(const uint8_t* bytes, uint32_t length) override { StoreData(bytes, length); }
  void CopyFrom(const CAMSystemSetupPicture& source) { CopyAll(source); }
};
