/* The QBX classes over the records of kestro_sdk_timing.h: events, run
 * groups, run ranges, runs, competitor groups, competitors and timing
 * configurations. C++ only; included by kestro_sdk.h when compiled as C++.
 *
 * Construct a class from a record pointer (the record is copied, its texts
 * made to end inside their fields) or from NULL (zeroed; a timing
 * configuration takes its defaults) to use its accessors. The CModify...
 * class constructed from a modify handle, or from any record pointer, writes
 * through its setters into the record it points at; so the setters of a
 * record are those of its CModify... class (the competitor record adds
 * SetCompetitorRegistration). Text setters zero the field and copy at most
 * its size minus one characters. A field without an accessor here (the flags
 * of most kinds, the descriptions on the editable classes) still travels in
 * the record and its binary and JSON forms. Everything here is inline, keeps
 * no state, and may be called from any thread on the record it is given; the
 * library exports none of it. */
#ifndef KESTRO_SDK_TIMING_CLASSES_H
#define KESTRO_SDK_TIMING_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_timing_classes.h holds C++ classes; a C program includes kestro_sdk_timing.h"
#endif

#include "kestro_sdk_classes.h"
#include "kestro_sdk_timing.h"

namespace QBX {

/* ---- Events ---- */

/* An event. User data lives in the library's own objects: on a copy made by
 * the application GetUserData reports none. */
class CEvent {
 public:
  explicit CEvent(const qbx_event_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CEvent() {}
  /* Always false on this class: user data live in the library's own
   * objects, and no export reaches the user data of timing objects. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_event_t* GetRecord() const { return &m_record; }
  int64_t GetUtcBeginDate() const { return m_record.utcbegindate; }
  int64_t GetUtcEndDate() const { return m_record.utcenddate; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  const char* GetName() const { return m_record.name; }
  const char* GetShortName() const { return m_record.shortname; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.shortname, sizeof(m_record.shortname));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_event_t m_record;
};

/* Edits the event that a modify handle points at. */
class CModifyEvent {
 public:
  explicit CModifyEvent(qbx_event_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyEvent() {}
  /* Does nothing on this class (a commit carries no key set here): user
   * data live in the library's own objects, and no export reaches the user data of timing objects. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: no export reaches the user data of timing objects. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  /* The modify handle (NULL for a class made without one). */
  qbx_event_t* GetRecord() const { return m_handle; }
  qbx_event_t* GetModifyHandle() const { return m_handle; }
  void SetUtcBeginDate(int64_t time) {
    if (m_handle) m_handle->utcbegindate = time;
  }
  void SetUtcEndDate(int64_t time) {
    if (m_handle) m_handle->utcenddate = time;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetShortName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->shortname, sizeof(m_handle->shortname), text);
  }

 protected:
  void SetModifyHandle(qbx_event_t* handle) { m_handle = handle; }

  qbx_event_t* m_handle;
};

/* ---- Run groups ---- */

class CRunGroup {
 public:
  explicit CRunGroup(const qbx_rungroup_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CRunGroup() {}
  /* Always false on this class: user data live in the library's own
   * objects, and no export reaches the user data of timing objects. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_rungroup_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetEventId() const { return m_record.eventid; }
  uint32_t GetCompetitorGroupId() const { return m_record.competitorgroupid; }
  const char* GetName() const { return m_record.name; }
  const char* GetShortName() const { return m_record.shortname; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.shortname, sizeof(m_record.shortname));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_rungroup_t m_record;
};

class CModifyRunGroup {
 public:
  explicit CModifyRunGroup(qbx_rungroup_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyRunGroup() {}
  /* Does nothing on this class (a commit carries no key set here): user
   * data live in the library's own objects, and no export reaches the user data of timing objects. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: no export reaches the user data of timing objects. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_rungroup_t* GetRecord() const { return m_handle; }
  qbx_rungroup_t* GetModifyHandle() const { return m_handle; }
  void SetEventId(uint32_t id) {
    if (m_handle) m_handle->eventid = id;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetShortName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->shortname, sizeof(m_handle->shortname), text);
  }

 protected:
  void SetModifyHandle(qbx_rungroup_t* handle) { m_handle = handle; }

  qbx_rungroup_t* m_handle;
};

/* ---- Run ranges (no user data) ---- */

class CRunRange {
 public:
  explicit CRunRange(const qbx_runrange_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  virtual ~CRunRange() {}

  const qbx_runrange_t* GetRecord() const { return &m_record; }
  int64_t GetUtcBeginTime() const { return m_record.utcbegintime; }
  int64_t GetUtcEndTime() const { return m_record.utcendtime; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetRunId() const { return m_record.runid; }
  /* The range has not ended yet: utcendtime is INT64_MAX. */
  bool IsOpen() const { return m_record.utcendtime == INT64_MAX; }

 protected:
  qbx_runrange_t m_record;
};

class CModifyRunRange {
 public:
  explicit CModifyRunRange(qbx_runrange_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyRunRange() {}

  qbx_runrange_t* GetRecord() const { return m_handle; }
  qbx_runrange_t* GetModifyHandle() const { return m_handle; }
  void SetUtcBeginTime(int64_t time) {
    if (m_handle) m_handle->utcbegintime = time;
  }
  void SetUtcEndTime(int64_t time) {
    if (m_handle) m_handle->utcendtime = time;
  }

 protected:
  void SetModifyHandle(qbx_runrange_t* handle) { m_handle = handle; }

  qbx_runrange_t* m_handle;
};

/* ---- Runs ---- */

class CRun {
 public:
  explicit CRun(const qbx_run_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CRun() {}
  /* Always false on this class: user data live in the library's own
   * objects, and no export reaches the user data of timing objects. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_run_t* GetRecord() const { return &m_record; }
  int64_t GetUtcTime() const { return m_record.utctime; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetRunGroupId() const { return m_record.rungroupid; }
  uint32_t GetCompetitorGroupId() const { return m_record.competitorgroupid; }
  uint32_t GetTrackSolutionId() const { return m_record.tracksolutionid; }
  uint8_t GetType() const { return m_record.type; }
  bool IsFlagBit0Set() const { return detail::Bit(m_record.flags, 0); }
  bool IsFlagBit1Set() const { return detail::Bit(m_record.flags, 1); }
  const char* GetName() const { return m_record.name; }
  const char* GetShortName() const { return m_record.shortname; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.shortname, sizeof(m_record.shortname));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_run_t m_record;
};

class CModifyRun {
 public:
  explicit CModifyRun(qbx_run_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyRun() {}
  /* Does nothing on this class (a commit carries no key set here): user
   * data live in the library's own objects, and no export reaches the user data of timing objects. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: no export reaches the user data of timing objects. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_run_t* GetRecord() const { return m_handle; }
  qbx_run_t* GetModifyHandle() const { return m_handle; }
  void SetUtcTime(int64_t time) {
    if (m_handle) m_handle->utctime = time;
  }
  void SetRunGroupId(uint32_t id) {
    if (m_handle) m_handle->rungroupid = id;
  }
  void SetTrackSolutionId(uint32_t id) {
    if (m_handle) m_handle->tracksolutionid = id;
  }
  void SetType(uint8_t type) {
    if (m_handle) m_handle->type = type;
  }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetShortName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->shortname, sizeof(m_handle->shortname), text);
  }

 protected:
  void SetModifyHandle(qbx_run_t* handle) { m_handle = handle; }

  qbx_run_t* m_handle;
};

/* ---- Competitor groups ---- */

class CCompetitorGroup {
 public:
  explicit CCompetitorGroup(const qbx_competitorgroup_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CCompetitorGroup() {}
  /* Always false on this class: user data live in the library's own
   * objects, and no export reaches the user data of timing objects. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_competitorgroup_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  const char* GetName() const { return m_record.name; }
  const char* GetDescription() const { return m_record.description; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.name, sizeof(m_record.name));
    detail::TerminateText(m_record.description, sizeof(m_record.description));
  }

  qbx_competitorgroup_t m_record;
};

class CModifyCompetitorGroup {
 public:
  explicit CModifyCompetitorGroup(qbx_competitorgroup_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyCompetitorGroup() {}
  /* Does nothing on this class (a commit carries no key set here): user
   * data live in the library's own objects, and no export reaches the user data of timing objects. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: no export reaches the user data of timing objects. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_competitorgroup_t* GetRecord() const { return m_handle; }
  qbx_competitorgroup_t* GetModifyHandle() const { return m_handle; }
  void SetName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->name, sizeof(m_handle->name), text);
  }
  void SetDescription(const char* text) {
    if (m_handle) detail::CopyText(m_handle->description, sizeof(m_handle->description), text);
  }

 protected:
  void SetModifyHandle(qbx_competitorgroup_t* handle) { m_handle = handle; }

  qbx_competitorgroup_t* m_handle;
};

/* ---- Competitors ---- */

class CCompetitor {
 public:
  explicit CCompetitor(const qbx_competitor_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
      TerminateTexts();
    } else {
      memset(&m_record, 0, sizeof(m_record));
    }
  }
  virtual ~CCompetitor() {}
  /* Always false on this class: user data live in the library's own
   * objects, and no export reaches the user data of timing objects. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_competitor_t* GetRecord() const { return &m_record; }
  uint32_t GetId() const { return m_record.id; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetCompetitorGroupId() const { return m_record.competitorgroupid; }
  uint32_t GetTransponderId() const { return m_record.transponderid; }
  const char* GetNumber() const { return m_record.number; }
  const char* GetFirstName() const { return m_record.firstname; }
  /* The last name, under both of its names. */
  const char* GetLastName() const { return m_record.lastname; }
  const char* GetSurname() const { return m_record.lastname; }
  const char* GetClassName() const { return m_record.classname; }

 protected:
  void TerminateTexts() {
    detail::TerminateText(m_record.number, sizeof(m_record.number));
    detail::TerminateText(m_record.registration, sizeof(m_record.registration));
    detail::TerminateText(m_record.firstname, sizeof(m_record.firstname));
    detail::TerminateText(m_record.lastname, sizeof(m_record.lastname));
    detail::TerminateText(m_record.classname, sizeof(m_record.classname));
  }

  qbx_competitor_t m_record;
};

class CModifyCompetitor {
 public:
  explicit CModifyCompetitor(qbx_competitor_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyCompetitor() {}
  /* Does nothing on this class (a commit carries no key set here): user
   * data live in the library's own objects, and no export reaches the user data of timing objects. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: no export reaches the user data of timing objects. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_competitor_t* GetRecord() const { return m_handle; }
  qbx_competitor_t* GetModifyHandle() const { return m_handle; }
  void SetCompetitorGroupId(uint32_t id) {
    if (m_handle) m_handle->competitorgroupid = id;
  }
  void SetTransponderId(uint32_t id) {
    if (m_handle) m_handle->transponderid = id;
  }
  void SetNumber(const char* text) {
    if (m_handle) detail::CopyText(m_handle->number, sizeof(m_handle->number), text);
  }
  void SetFirstName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->firstname, sizeof(m_handle->firstname), text);
  }
  void SetLastName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->lastname, sizeof(m_handle->lastname), text);
  }
  void SetClassName(const char* text) {
    if (m_handle) detail::CopyText(m_handle->classname, sizeof(m_handle->classname), text);
  }

 protected:
  void SetModifyHandle(qbx_competitor_t* handle) { m_handle = handle; }

  qbx_competitor_t* m_handle;
};

/* The registration of a competitor record (at most 31 characters); the
 * editable class has no setter for it. Nothing for a NULL record. */
inline void SetCompetitorRegistration(qbx_competitor_t* record, const char* text) {
  if (record) detail::CopyText(record->registration, sizeof(record->registration), text);
}

/* ---- Timing configurations ---- */

/* The timing configuration of a track solution. Its id sets and user data
 * live in the library's own objects: on a copy made by the application
 * GetUserData reports none. */
class CTimingConfiguration {
 public:
  explicit CTimingConfiguration(const qbx_timingconfiguration_t* record = nullptr) {
    if (record) {
      memcpy(&m_record, record, sizeof(m_record));
    } else {
      memset(&m_record, 0, sizeof(m_record));
      m_record.flags = 3;
      m_record.sessiontimeout = 300;
      m_record.sessionholdoff = 120;
    }
  }
  virtual ~CTimingConfiguration() {}
  /* Always false on this class: user data live in the library's own
   * objects, and no export reaches the user data of timing objects. */
  virtual bool GetUserData(const char* /*key*/, char* /*buffer*/, uint32_t /*size*/) const { return false; }

  const qbx_timingconfiguration_t* GetRecord() const { return &m_record; }
  uint32_t GetSystemSetupId() const { return m_record.systemsetupid; }
  uint32_t GetTrackSolutionId() const { return m_record.tracksolutionid; }
  uint16_t GetSessionTimeout() const { return m_record.sessiontimeout; }
  uint16_t GetSessionHoldOff() const { return m_record.sessionholdoff; }
  /* The low 3 bits of flags. */
  uint32_t GetFlags() const { return m_record.flags & 7u; }

 protected:
  qbx_timingconfiguration_t m_record;
};

class CModifyTimingConfiguration {
 public:
  explicit CModifyTimingConfiguration(qbx_timingconfiguration_t* handle = nullptr) : m_handle(handle) {}
  virtual ~CModifyTimingConfiguration() {}
  /* Does nothing on this class (a commit carries no key set here): user
   * data live in the library's own objects, and no export reaches the user data of timing objects. */
  virtual void AddUserData(const char* /*key*/, const char* /*value*/) {}
  /* Does nothing and returns false on this class: no export reaches the user data of timing objects. */
  virtual bool RemoveUserData(const char* /*key*/) { return false; }

  qbx_timingconfiguration_t* GetRecord() const { return m_handle; }
  qbx_timingconfiguration_t* GetModifyHandle() const { return m_handle; }
  void SetSessionTimeout(uint16_t value) {
    if (m_handle) m_handle->sessiontimeout = value;
  }
  void SetSessionHoldOff(uint16_t value) {
    if (m_handle) m_handle->sessionholdoff = value;
  }
  /* Replaces the low 3 bits of flags with those of the value; the other 29
   * stay. */
  void SetFlags(uint32_t value) {
    if (m_handle) m_handle->flags = detail::WithBits(m_handle->flags, 0, 7u, value);
  }

 protected:
  void SetModifyHandle(qbx_timingconfiguration_t* handle) { m_handle = handle; }

  qbx_timingconfiguration_t* m_handle;
};

}  // namespace QBX

#endif /* KESTRO_SDK_TIMING_CLASSES_H */
