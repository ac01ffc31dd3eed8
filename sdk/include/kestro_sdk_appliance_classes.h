/* The QBX classes over the records of kestro_sdk_appliance.h: appliances,
 * system setups with their pictures, time zones and log items. C++ only;
 * included by kestro_sdk.h when compiled as C++.
 *
 * Construct a class from a record pointer (the record is copied) or from NULL
 * (zeroed) to use its accessors; edit through the CModify... class
 * constructed from a modify handle, whose setters write into the record that
 * the handle points at. Every function here is inline; the library exports
 * none of them. */
#ifndef KESTRO_SDK_APPLIANCE_CLASSES_H
#define KESTRO_SDK_APPLIANCE_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_appliance_classes.h holds C++ classes; a C program includes kestro_sdk_appliance.h"
#endif

#include "kestro_sdk_appliance.h"
#include "kestro_sdk_classes.h"

namespace QBX {

/* An appliance of the appliance list. */
class CAvailableAppliance {
 public:
  explicit CAvailableAppliance(const qbx_appliance_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CAvailableAppliance() {}

  const qbx_appliance_t* GetRecord() const { return &m_record; }
  int64_t GetId() const { return m_record.id; }
  uint32_t GetAddress() const { return m_record.address; }
  uint32_t GetMod() const { return m_record.mod; }
  uint32_t GetBld() const { return m_record.bld; }
  bool IsVersionMatched() const { return detail::Bit(m_record.flags, 0); }
  uint16_t GetPort() const { return m_record.port; }
  const char* GetName() const { return m_record.name; }
  const char* GetHst() const { return m_record.hst; }
  const char* GetRel() const { return m_record.rel; }
  const char* GetSys() const { return m_record.sys; }
  const char* GetTim() const { return m_record.tim; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.hst, sizeof(m_record.hst));
    detail::TerminateText(m_record.rel, sizeof(m_record.rel));
    detail::TerminateText(m_record.sys, sizeof(m_record.sys));
    detail::TerminateText(m_record.tim, sizeof(m_record.tim));
  }

  qbx_appliance_t m_record;
};

/* A system setup. User data and the thumbnail live in the library's own
 * objects: on a copy made by the application they report none. */
class CSystemSetup {
 public:
  explicit CSystemSetup(const qbx_systemsetup_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CSystemSetup() {}
  /* Always false on this class: user data live in the library's own
   * objects; vkr_systemsetup_get_userdata reads a key's text value. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }
  virtual const uint8_t* GetThumbnailData() const { return nullptr; }
  virtual uint32_t GetThumbnailDataLength() const { return 0; }

  const qbx_systemsetup_t* GetRecord() const { return &m_record; }
  int64_t GetReplayerUtcStartTime() const { return m_record.replayerutcstarttime; }
  uint32_t GetReplayerUtcBeginTime() const { return m_record.replayerutcbegintime; }
  uint32_t GetReplayerUtcEndTime() const { return m_record.replayerutcendtime; }
  uint32_t GetId() const { return m_record.id; }
  bool IsInUse() const { return detail::Bit(m_record.flags, 0); }
  bool IsStatusFlagSet() const { return detail::Bit(m_record.statusflags, 0); }
  uint8_t GetSyncPulseInput() const { return m_record.syncpulseinput; }
  uint8_t GetMode() const { return m_record.mode; }
  uint8_t GetMasterConnectionState() const { return m_record.masterconnectionstate; }
  bool IsMasterConnected() const { return m_record.masterconnectionstate == 5; }
  const char* GetDescription() const { return m_record.description; }
  const char* GetGuid() const { return m_record.kestroguid; }
  const char* GetTimezoneId() const { return m_record.timezoneid; }
  const char* GetMasterHostname() const { return m_record.masterhostname; }
  const char* GetMasterUsername() const { return m_record.masterusername; }
  const char* GetMasterPassword() const { return m_record.masterpassword; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.description, sizeof(m_record.description));
    detail::TerminateText(m_record.kestroguid, sizeof(m_record.kestroguid));
    detail::TerminateText(m_record.timezoneid, sizeof(m_record.timezoneid));
    detail::TerminateText(m_record.masterhostname, sizeof(m_record.masterhostname));
    detail::TerminateText(m_record.masterusername, sizeof(m_record.masterusername));
    detail::TerminateText(m_record.masterpassword, sizeof(m_record.masterpassword));
  }

  qbx_systemsetup_t m_record;
};

/* Edits the system setup that a modify handle points at. */
class CModifySystemSetup {
 public:
  explicit CModifySystemSetup(qbx_systemsetup_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifySystemSetup() {}
  /* Does nothing on this class (a commit carries no key set here):
   * vkr_systemsetup_add_userdata sets a key in the library's pending copy. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: vkr_systemsetup_remove_userdata
   * removes a key from the library's pending copy. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }
  virtual void SetThumbnailData(const uint8_t* /*bytes*/, uint32_t /*length*/) {}

  qbx_systemsetup_t* GetModifyHandle() const { return m_handle; }
  void SetDescription(const char* text) {
    if (m_handle) detail::CopyText(m_handle->description, sizeof(m_handle->description), text);
  }
  void SetTimezoneId(const char* text) {
    if (m_handle) detail::CopyText(m_handle->timezoneid, sizeof(m_handle->timezoneid), text);
  }
  void SetMaster(const char* host, const char* user, const char* password) {
    if (!m_handle) return;
    detail::CopyText(m_handle->masterhostname, sizeof(m_handle->masterhostname), host);
    detail::CopyText(m_handle->masterusername, sizeof(m_handle->masterusername), user);
    detail::CopyText(m_handle->masterpassword, sizeof(m_handle->masterpassword), password);
  }
  void SetSyncPulseInput(uint8_t value) {
    if (m_handle) m_handle->syncpulseinput = value;
  }
  void SetMode(uint8_t value) {
    if (m_handle) m_handle->mode = value;
  }
  /* Marks the setup to be used; nothing clears the mark. */
  void SetInUse() {
    if (m_handle) m_handle->flags |= 1u;
  }
  void SetReplayerUtcTimes(uint32_t begin, uint32_t end) {
    if (!m_handle) return;
    m_handle->replayerutcbegintime = begin;
    m_handle->replayerutcendtime = end;
  }

 protected:
  void SetModifyHandle(qbx_systemsetup_t* handle) { m_handle = handle; }

  qbx_systemsetup_t* m_handle;
};

/* The picture of a system setup. Its image bytes live in the library's own
 * objects: on a copy made by the application there are none. */
class CSystemSetupPicture {
 public:
  explicit CSystemSetupPicture(const qbx_systemsetuppicture_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CSystemSetupPicture() {}
  virtual const uint8_t* GetData() const { return nullptr; }
  virtual uint32_t GetDataLength() const { return 0; }

  const qbx_systemsetuppicture_t* GetRecord() const { return &m_record; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetFormat() const { return m_record.format; }

 protected:
  qbx_systemsetuppicture_t m_record;
};

class CModifySystemSetupPicture {
 public:
  explicit CModifySystemSetupPicture(qbx_systemsetuppicture_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifySystemSetupPicture() {}
  virtual void SetData(const uint8_t* /*bytes*/, uint32_t /*length*/) {}

  qbx_systemsetuppicture_t* GetModifyHandle() const { return m_handle; }
  void SetFormat(uint32_t format) {
    if (m_handle) m_handle->format = format;
  }

 protected:
  void SetModifyHandle(qbx_systemsetuppicture_t* handle) { m_handle = handle; }

  qbx_systemsetuppicture_t* m_handle;
};

class CTimezone {
 public:
  explicit CTimezone(const qbx_timezone_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CTimezone() {}

  const qbx_timezone_t* GetRecord() const { return &m_record; }
  const char* GetName() const { return m_record.name; }

 protected:
  void TerminateTexts() { detail::TerminateText(m_record.name, sizeof(m_record.name)); }

  qbx_timezone_t m_record;
};

class CLog {
 public:
  explicit CLog(const qbx_log_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CLog() {}

  const qbx_log_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  int64_t GetUserField() const { return m_record.userfield; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint16_t GetModuleId() const { return m_record.moduleid; }
  uint8_t GetLevel() const { return m_record.level; }
  const char* GetLabel() const { return m_record.label; }
  const char* GetMessage() const { return m_record.message; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.label, sizeof(m_record.label));
    detail::TerminateText(m_record.message, sizeof(m_record.message));
  }

  qbx_log_t m_record;
};

}  // namespace QBX

#endif /* KESTRO_SDK_APPLIANCE_CLASSES_H */
