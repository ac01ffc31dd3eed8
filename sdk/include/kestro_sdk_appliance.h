/* Public records of appliances and of the appliance manager: the appliance
 * record of the appliance list, system setups with their pictures, time
 * zones and log items. Included by kestro_sdk.h.
 *
 * In C each record is a plain struct with the appliance's own byte layout
 * (little-endian, every size and offset checked at compile time on both word
 * sizes). In C++ the namespace QBX wraps each record in a class: construct it
 * from a record pointer (the record is copied) or from NULL (zeroed) to use
 * its accessors; edit through the CModify... class constructed from a modify
 * handle, whose setters write into the record that the handle points at.
 * Every function here is inline; the library exports none of them. */
#ifndef KESTRO_SDK_APPLIANCE_H
#define KESTRO_SDK_APPLIANCE_H

#include "kestro_sdk_records.h"

/* One appliance of the appliance list, also what a connected client knows of
 * its own appliance (288 bytes). Texts end inside their fields. */
typedef struct QBX_ALIGN8 qbx_appliance_s {
  int64_t id;         /* appliance key: the 64-bit number in the service instance name */
  uint32_t address;   /* IPv4 address, first octet in the lowest byte */
  uint32_t mod;       /* model number (discovery key "mod") */
  uint32_t bld;       /* build number (discovery key "bld") */
  uint32_t flags;     /* bit 0: the appliance's manager versions are exactly the library's */
  uint16_t port;      /* host byte order */
  char name[64];      /* full host name: host and domain */
  char hst[32];       /* host name (discovery key "hst") */
  char rel[32];       /* release text (discovery key "rel") */
  char sys[64];       /* system text (discovery key "sys") */
  char tim[64];       /* time text (discovery key "tim") */
  uint8_t reserved[6];
} qbx_appliance_t;

/* A system setup of the appliance manager (352 bytes). */
typedef struct QBX_ALIGN8 qbx_systemsetup_s {
  int64_t replayerutcstarttime;
  uint32_t replayerutcbegintime;
  uint32_t replayerutcendtime;
  uint32_t id;
  uint32_t flags;       /* bit 0: this system setup is in use on the appliance */
  uint32_t statusflags;
  uint8_t syncpulseinput;
  uint8_t mode;
  uint8_t masterconnectionstate;
  char description[64];
  char kestroguid[64];
  char timezoneid[64];  /* name of a time zone */
  char masterhostname[64];
  char masterusername[32];
  char masterpassword[32];
  uint8_t reserved;     /* zero in new records */
} qbx_systemsetup_t;

/* The picture of a system setup (8 bytes); its image bytes are reached
 * through the library's functions, not through the record. */
typedef struct qbx_systemsetuppicture_s {
  uint32_t systemsetupid;
  uint32_t format;
} qbx_systemsetuppicture_t;

/* A time zone: its name (64 bytes). */
typedef struct qbx_timezone_s {
  char name[64];
} qbx_timezone_t;

/* A log item of the appliance manager (336 bytes). */
typedef struct QBX_ALIGN8 qbx_log_s {
  int64_t utctime;     /* microseconds */
  int64_t userfield;
  uint32_t id;
  uint32_t systemsetupid;
  uint16_t moduleid;
  uint8_t level;       /* 0 ERROR, 1 WARN, 2 INFO, 3 DBG-1, 4 DBG-2, 5 DBG-3 */
  char label[50];
  char message[255];
  uint8_t reserved[4]; /* zero in new records */
} qbx_log_t;

QBX_CHECK_SIZE(qbx_appliance_t, 288);
QBX_CHECK_ALIGN(qbx_appliance_t, 8);
QBX_CHECK_OFFSET(qbx_appliance_t, id, 0);
QBX_CHECK_OFFSET(qbx_appliance_t, address, 8);
QBX_CHECK_OFFSET(qbx_appliance_t, mod, 12);
QBX_CHECK_OFFSET(qbx_appliance_t, bld, 16);
QBX_CHECK_OFFSET(qbx_appliance_t, flags, 20);
QBX_CHECK_OFFSET(qbx_appliance_t, port, 24);
QBX_CHECK_OFFSET(qbx_appliance_t, name, 26);
QBX_CHECK_OFFSET(qbx_appliance_t, hst, 90);
QBX_CHECK_OFFSET(qbx_appliance_t, rel, 122);
QBX_CHECK_OFFSET(qbx_appliance_t, sys, 154);
QBX_CHECK_OFFSET(qbx_appliance_t, tim, 218);
QBX_CHECK_OFFSET(qbx_appliance_t, reserved, 282);

QBX_CHECK_SIZE(qbx_systemsetup_t, 352);
QBX_CHECK_ALIGN(qbx_systemsetup_t, 8);
QBX_CHECK_OFFSET(qbx_systemsetup_t, replayerutcstarttime, 0);
QBX_CHECK_OFFSET(qbx_systemsetup_t, replayerutcbegintime, 8);
QBX_CHECK_OFFSET(qbx_systemsetup_t, replayerutcendtime, 12);
QBX_CHECK_OFFSET(qbx_systemsetup_t, id, 16);
QBX_CHECK_OFFSET(qbx_systemsetup_t, flags, 20);
QBX_CHECK_OFFSET(qbx_systemsetup_t, statusflags, 24);
QBX_CHECK_OFFSET(qbx_systemsetup_t, syncpulseinput, 28);
QBX_CHECK_OFFSET(qbx_systemsetup_t, mode, 29);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterconnectionstate, 30);
QBX_CHECK_OFFSET(qbx_systemsetup_t, description, 31);
QBX_CHECK_OFFSET(qbx_systemsetup_t, kestroguid, 95);
QBX_CHECK_OFFSET(qbx_systemsetup_t, timezoneid, 159);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterhostname, 223);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterusername, 287);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterpassword, 319);
QBX_CHECK_OFFSET(qbx_systemsetup_t, reserved, 351);

QBX_CHECK_SIZE(qbx_systemsetuppicture_t, 8);
QBX_CHECK_ALIGN(qbx_systemsetuppicture_t, 4);
QBX_CHECK_OFFSET(qbx_systemsetuppicture_t, systemsetupid, 0);
QBX_CHECK_OFFSET(qbx_systemsetuppicture_t, format, 4);

QBX_CHECK_SIZE(qbx_timezone_t, 64);
QBX_CHECK_ALIGN(qbx_timezone_t, 1);
QBX_CHECK_OFFSET(qbx_timezone_t, name, 0);

QBX_CHECK_SIZE(qbx_log_t, 336);
QBX_CHECK_ALIGN(qbx_log_t, 8);
QBX_CHECK_OFFSET(qbx_log_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_log_t, userfield, 8);
QBX_CHECK_OFFSET(qbx_log_t, id, 16);
QBX_CHECK_OFFSET(qbx_log_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_log_t, moduleid, 24);
QBX_CHECK_OFFSET(qbx_log_t, level, 26);
QBX_CHECK_OFFSET(qbx_log_t, label, 27);
QBX_CHECK_OFFSET(qbx_log_t, message, 77);
QBX_CHECK_OFFSET(qbx_log_t, reserved, 332);

#ifdef __cplusplus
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
  /* The text value of a user-data key into buffer (at most size - 1
   * characters and a terminator); false when the key is absent. */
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
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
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
#endif /* __cplusplus */

#endif /* KESTRO_SDK_APPLIANCE_H */
