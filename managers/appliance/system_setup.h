// CAMSystemSetup: a system setup of the appliance manager: the public
// 352-byte record (QBX::CSystemSetup) the application sees, plus the
// database id, validity window, thumbnail and user data, with its binary
// form (list entries and commits) and parameter form (JSON).
// CAMModifySystemSetup: the editable copy the application fills in through
// its modify handle, the pointer to the copy's own record.
//
// The master password is part of the record and so of the binary form the
// manager speaks; it is never traced, appears in the parameter form only
// under mask bit 0x8000, and is wiped when an object is destroyed.
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/parameters.h"
#include "foundation/rk_object.h"
#include "kestro_sdk_appliance_classes.h"

class CAMSystemSetup : public QBX::CSystemSetup, public CRKObject {
 public:
  static constexpr uint32_t kRecordSize = sizeof(qbx_systemsetup_t);
  // The legacy layout's block.
  static constexpr uint32_t kLegacyBlockSize = 208;

  // Parameter-form mask bits.
  enum : uint64_t {
    kFieldSyncPulseInput = 0x1,
    kFieldId = 0x2,
    kFieldDescription = 0x4,
    kFieldGuid = 0x8,
    kFieldTimezoneId = 0x10,
    kFieldFlags = 0x20,
    kFieldStatusFlags = 0x40,
    kFieldMode = 0x80,
    kFieldReplayerStartTime = 0x100,
    kFieldReplayerBeginTime = 0x200,
    kFieldReplayerEndTime = 0x400,
    kFieldMasterHostname = 0x800,
    kFieldMasterUsername = 0x1000,
    kFieldMasterConnectionState = 0x2000,
    kFieldThumbnail = 0x4000,
    // databaseid, utcbegintime, utcendtime, masterpassword, userdata
    kFieldDatabase = 0x8000,
  };

  // The record is zeroed, its id set (the system-setup id is not stored:
  // a system setup is its own), the defaults applied.
  CAMSystemSetup(uint32_t system_setup_id, uint32_t id);
  ~CAMSystemSetup() override;
  CAMSystemSetup(const CAMSystemSetup&) = delete;
  CAMSystemSetup& operator=(const CAMSystemSetup&) = delete;

  // The record part's operations. GetUserData: the key's text value in the
  // buffer, cut to size - 1 bytes and terminated; false for a NULL key or
  // buffer, a size of 0 or a key without a text value.
  bool GetUserData(const char* key, char* buffer, uint32_t size) const override;
  const uint8_t* GetThumbnailData() const override { return thumbnail_.empty() ? nullptr : thumbnail_.data(); }
  uint32_t GetThumbnailDataLength() const override { return static_cast<uint32_t>(thumbnail_.size()); }
  // Description "Default", time zone "Europe/Amsterdam", master texts empty,
  // sync-pulse input 2, mode 0, master state 0, replayer start open, replayer
  // begin and end all ones, user data empty. Id, flags, status flags and
  // guid stay.
  virtual void SetDefaults();

  // The layout follows the buffer's version word: 1.0.10 or all ones the
  // current one, 1.0.44 the legacy one, any other nothing at all.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  bool IsValidAt(int64_t t) const { return utc_begin_time_ <= t && t <= utc_end_time_; }

  uint32_t GetDatabaseId() const { return database_id_; }
  int64_t GetUtcBeginTime() const { return utc_begin_time_; }
  int64_t GetUtcEndTime() const { return utc_end_time_; }
  const CParameters& GetUserDataParameters() const { return user_data_; }
  // The record as the library itself edits it (tests, containers).
  qbx_systemsetup_t& MutableRecord() { return m_record; }

 protected:
  // Record, extras, user data and thumbnail of the other object; nothing
  // when it is this one.
  void CopyAll(const CAMSystemSetup& source);
  void StoreThumbnail(const uint8_t* bytes, uint32_t length);

  CParameters user_data_;

 private:
  void WriteCurrent(CRKBuffer& buffer);
  void ReadCurrent(CRKBuffer& buffer);
  void WriteLegacy(CRKBuffer& buffer);
  void ReadLegacy(CRKBuffer& buffer);

  uint32_t database_id_ = 0;
  int64_t utc_begin_time_ = 0;
  int64_t utc_end_time_ = INT64_MAX;
  std::vector<uint8_t> thumbnail_;
};

class CAMModifySystemSetup : public QBX::CModifySystemSetup, public CAMSystemSetup {
 public:
  // An empty copy (system-setup id and id all ones).
  CAMModifySystemSetup();
  // A copy of the object.
  explicit CAMModifySystemSetup(const CAMSystemSetup& source);

  void AddUserData(const char* key, const char* value) override;
  bool RemoveUserData(const char* key) override;
  void SetThumbnailData(const uint8_t* bytes, uint32_t length) override;
  // At most 63 characters into kestroguid.
  virtual void SetGuid(const char* text);

  void CopyFrom(const CAMSystemSetup& source) { CopyAll(source); }
};
