// The timing manager's object kinds on the shared setup-record shape
// (managers/setup_record.h), one row per kind: its public class and record,
// its type name, its JSON keys with their field-mask bits, the bit of the
// fields after the record, and the record's defaults.
//
//   CTIEvent, CTIRunGroup, CTIRun, CTICompetitorGroup, CTICompetitor: the
//     record, then database id, validity window and user data;
//   CTIRunRange: the record (which holds its own window), then the database
//     id alone; no user data;
//   CTITimingConfiguration (timing_configuration.h): keyed by its track
//     solution, with two id sets after the user data.
//
// Binary form: the record's raw bytes between the entry's two ids (which win
// over the copies inside the record) and the tail; every text field of a
// received record ends with a zero byte. JSON: a writer puts the keys whose
// bit is set; a reader takes the keys of the kind's table that are present
// (a run group's and a run's "competitorgroupid" is written only), never the
// fields after the record; texts are cut to their field, and a number out of
// a u8 field's range leaves the field as it was.
//
// CTIModify... are the editable copies: a copy of an object under its
// public editable class, whose modify handle points at the copy's own
// record; the copies of kinds with user data edit it.
//
// An object belongs to its container (cached or pending); application thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestro_sdk_timing_classes.h"
#include "managers/record_fields.h"
#include "managers/setup_record.h"
#include "transport/hwl_container.h"

// The shape of every timing kind: a row (Kind) names its public class,
// record, key member, tail, type name, JSON table and tail bit, and sets its
// record defaults.
template <typename Kind>
class CTIObject : public CSetupRecordObject<typename Kind::Public, typename Kind::Record, Kind::kTail, Kind::kKey> {
  using Base = CSetupRecordObject<typename Kind::Public, typename Kind::Record, Kind::kTail, Kind::kKey>;

 public:
  static constexpr uint64_t kTailBit = Kind::kTailBit;
  CTIObject(uint32_t system_setup_id, uint32_t id) : Base(Kind::kTypeName, system_setup_id, id) {
    Kind::SetDefaults(this->m_record);
  }

  void SerializeParameters(CParameters& parameters, bool read) override {
    if (read) {
      ReadRecordFields(parameters, &this->m_record, Kind::kFields);
      return;
    }
    WriteRecordFields(parameters, &this->m_record, Kind::kFields);
    this->WriteTail(parameters, Kind::kTailBit);
    this->WriteKindExtra(parameters);
  }

  // The user data (kinds with the full tail).
  const CParameters& GetUserDataParameters() const { return this->GetUserDataSet(); }

 protected:
  void AfterRead(typename Kind::Record& record) override { TerminateTexts(&record, Kind::kFields); }
  // JSON keys a kind writes beside the tail, under its tail bit.
  virtual void WriteKindExtra(CParameters& /*parameters*/) const {}
};

// The editable copy of an object: copied from one, or empty with both ids
// all ones; its GetRecord is the modify handle.
template <typename ModifyPublic, typename Object>
class CTIModify : public CModifySetupRecord<ModifyPublic, Object> {
  using Base = CModifySetupRecord<ModifyPublic, Object>;

 public:
  CTIModify() : Base(kNoId, kNoId) {}
  explicit CTIModify(const Object& source) : Base(kNoId, kNoId, source) {}

  using ModifyPublic::GetRecord;
  // Copies the object's record and tail; nothing when it is this copy's own.
  CTIModify& operator=(const Object& source) {
    this->CopyFrom(source);
    return *this;
  }
};

// ---- the rows ----

struct CTIEventRow {
  using Public = QBX::CEvent;
  using Record = qbx_event_t;
  static constexpr uint32_t Record::*kKey = &Record::id;
  static constexpr CSetupTail kTail = CSetupTail::kFull;
  static constexpr const char* kTypeName = "event";
  static constexpr uint64_t kTailBit = 0x100;
  static constexpr CRecordField kFields[] = {
      {"utcbegindate", 0x1, offsetof(Record, utcbegindate), CRecordField::kI64},
      {"utcenddate", 0x2, offsetof(Record, utcenddate), CRecordField::kI64},
      {"id", 0x4, offsetof(Record, id), CRecordField::kU32},
      {"systemsetupid", 0x8, offsetof(Record, systemsetupid), CRecordField::kU32},
      {"flags", 0x10, offsetof(Record, flags), CRecordField::kU32},
      {"name", 0x20, offsetof(Record, name), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"shortname", 0x40, offsetof(Record, shortname), CRecordField::kText, CRecordField::kReadWrite, 16},
      {"description", 0x80, offsetof(Record, description), CRecordField::kText, CRecordField::kReadWrite, 64},
  };
  static void SetDefaults(Record&) {}
};

struct CTIRunGroupRow {
  using Public = QBX::CRunGroup;
  using Record = qbx_rungroup_t;
  static constexpr uint32_t Record::*kKey = &Record::id;
  static constexpr CSetupTail kTail = CSetupTail::kFull;
  static constexpr const char* kTypeName = "rungroup";
  static constexpr uint64_t kTailBit = 0x100;
  static constexpr CRecordField kFields[] = {
      {"id", 0x1, offsetof(Record, id), CRecordField::kU32},
      {"flags", 0x2, offsetof(Record, flags), CRecordField::kU32},
      {"systemsetupid", 0x4, offsetof(Record, systemsetupid), CRecordField::kU32},
      {"eventid", 0x8, offsetof(Record, eventid), CRecordField::kU32},
      {"competitorgroupid", 0x10, offsetof(Record, competitorgroupid), CRecordField::kU32, CRecordField::kWriteOnly},
      {"name", 0x20, offsetof(Record, name), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"shortname", 0x40, offsetof(Record, shortname), CRecordField::kText, CRecordField::kReadWrite, 16},
      {"description", 0x80, offsetof(Record, description), CRecordField::kText, CRecordField::kReadWrite, 64},
  };
  static void SetDefaults(Record& r) {
    r.eventid = kNoId;
    r.competitorgroupid = kNoId;
  }
};

struct CTIRunRangeRow {
  using Public = QBX::CRunRange;
  using Record = qbx_runrange_t;
  static constexpr uint32_t Record::*kKey = &Record::id;
  static constexpr CSetupTail kTail = CSetupTail::kDatabaseIdOnly;
  static constexpr const char* kTypeName = "runrange";
  static constexpr uint64_t kTailBit = 0x20;
  static constexpr CRecordField kFields[] = {
      {"utcbegintime", 0x1, offsetof(Record, utcbegintime), CRecordField::kI64},
      {"utcendtime", 0x2, offsetof(Record, utcendtime), CRecordField::kI64},
      {"id", 0x4, offsetof(Record, id), CRecordField::kU32},
      {"systemsetupid", 0x8, offsetof(Record, systemsetupid), CRecordField::kU32},
      {"runid", 0x10, offsetof(Record, runid), CRecordField::kU32},
  };
  static void SetDefaults(Record& r) {
    r.utcbegintime = kOpenTime;
    r.utcendtime = kOpenTime;
    r.runid = kNoId;
  }
};

struct CTIRunRow {
  using Public = QBX::CRun;
  using Record = qbx_run_t;
  static constexpr uint32_t Record::*kKey = &Record::id;
  static constexpr CSetupTail kTail = CSetupTail::kFull;
  static constexpr const char* kTypeName = "run";
  static constexpr uint64_t kTailBit = 0x800;
  static constexpr CRecordField kFields[] = {
      {"utctime", 0x1, offsetof(Record, utctime), CRecordField::kI64},
      {"id", 0x2, offsetof(Record, id), CRecordField::kU32},
      {"flags", 0x4, offsetof(Record, flags), CRecordField::kU32},
      {"type", 0x8, offsetof(Record, type), CRecordField::kU8},
      {"systemsetupid", 0x10, offsetof(Record, systemsetupid), CRecordField::kU32},
      {"rungroupid", 0x20, offsetof(Record, rungroupid), CRecordField::kU32},
      {"competitorgroupid", 0x40, offsetof(Record, competitorgroupid), CRecordField::kU32, CRecordField::kWriteOnly},
      {"tracksolutionid", 0x80, offsetof(Record, tracksolutionid), CRecordField::kU32},
      {"name", 0x100, offsetof(Record, name), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"shortname", 0x200, offsetof(Record, shortname), CRecordField::kText, CRecordField::kReadWrite, 16},
      {"description", 0x400, offsetof(Record, description), CRecordField::kText, CRecordField::kReadWrite, 64},
  };
  static void SetDefaults(Record& r) {
    r.rungroupid = kNoId;
    r.competitorgroupid = kNoId;
  }
};

struct CTICompetitorGroupRow {
  using Public = QBX::CCompetitorGroup;
  using Record = qbx_competitorgroup_t;
  static constexpr uint32_t Record::*kKey = &Record::id;
  static constexpr CSetupTail kTail = CSetupTail::kFull;
  static constexpr const char* kTypeName = "competitorgroup";
  static constexpr uint64_t kTailBit = 0x20;
  static constexpr CRecordField kFields[] = {
      {"id", 0x1, offsetof(Record, id), CRecordField::kU32},
      {"systemsetupid", 0x2, offsetof(Record, systemsetupid), CRecordField::kU32},
      {"flags", 0x4, offsetof(Record, flags), CRecordField::kU32},
      {"name", 0x8, offsetof(Record, name), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"description", 0x10, offsetof(Record, description), CRecordField::kText, CRecordField::kReadWrite, 48},
  };
  static void SetDefaults(Record&) {}
};

struct CTICompetitorRow {
  using Public = QBX::CCompetitor;
  using Record = qbx_competitor_t;
  static constexpr uint32_t Record::*kKey = &Record::id;
  static constexpr CSetupTail kTail = CSetupTail::kFull;
  static constexpr const char* kTypeName = "competitor";
  static constexpr uint64_t kTailBit = 0x400;
  static constexpr CRecordField kFields[] = {
      {"id", 0x1, offsetof(Record, id), CRecordField::kU32},
      {"systemsetupid", 0x2, offsetof(Record, systemsetupid), CRecordField::kU32},
      {"competitorgroupid", 0x4, offsetof(Record, competitorgroupid), CRecordField::kU32},
      {"transponderid", 0x8, offsetof(Record, transponderid), CRecordField::kU32},
      {"flags", 0x10, offsetof(Record, flags), CRecordField::kU32},
      {"registration", 0x20, offsetof(Record, registration), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"number", 0x40, offsetof(Record, number), CRecordField::kText, CRecordField::kReadWrite, 8},
      {"firstname", 0x80, offsetof(Record, firstname), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"lastname", 0x100, offsetof(Record, lastname), CRecordField::kText, CRecordField::kReadWrite, 32},
      {"classname", 0x200, offsetof(Record, classname), CRecordField::kText, CRecordField::kReadWrite, 32},
  };
  static void SetDefaults(Record& r) {
    r.competitorgroupid = kNoId;
    r.transponderid = kNoId;
  }
};

// ---- the kinds ----

class CTIEvent : public CTIObject<CTIEventRow> {
 public:
  using CTIObject::CTIObject;
};
using CTIModifyEvent = CTIModify<QBX::CModifyEvent, CTIEvent>;

class CTIRunGroup : public CTIObject<CTIRunGroupRow> {
 public:
  using CTIObject::CTIObject;
};
using CTIModifyRunGroup = CTIModify<QBX::CModifyRunGroup, CTIRunGroup>;

class CTIRunRange : public CTIObject<CTIRunRangeRow> {
 public:
  using CTIObject::CTIObject;
  // Inside the range of the record, both ends included; the largest value
  // is open at either end.
  bool IsValidAt(int64_t time) const {
    return (m_record.utcbegintime == kOpen || m_record.utcbegintime <= time) &&
           (m_record.utcendtime == kOpen || time <= m_record.utcendtime);
  }
  int64_t GetUtcBeginTime() const { return m_record.utcbegintime; }
  int64_t GetUtcEndTime() const { return m_record.utcendtime; }
};
class CTIModifyRunRange : public CTIModify<QBX::CModifyRunRange, CTIRunRange> {
 public:
  using CTIModify::CTIModify;
  using CTIModify::operator=;
  // What the comm's run-range insert writes: the run the range belongs to.
  void SetRunId(uint32_t id) { m_record.runid = id; }
};

class CTIRun : public CTIObject<CTIRunRow> {
 public:
  using CTIObject::CTIObject;
};
using CTIModifyRun = CTIModify<QBX::CModifyRun, CTIRun>;

class CTICompetitorGroup : public CTIObject<CTICompetitorGroupRow> {
 public:
  using CTIObject::CTIObject;
};
using CTIModifyCompetitorGroup = CTIModify<QBX::CModifyCompetitorGroup, CTICompetitorGroup>;

class CTICompetitor : public CTIObject<CTICompetitorRow> {
 public:
  using CTIObject::CTIObject;
};
using CTIModifyCompetitor = CTIModify<QBX::CModifyCompetitor, CTICompetitor>;
