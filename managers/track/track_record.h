// CTMRecord<Public, Record, Row>: the shape every track-manager object kind
// shares, on the setup-record base (managers/setup_record.h): the record
// followed by database id, validity window and user data in the binary
// form, and the parameter (JSON) form written and read through the kind's
// field table, with the tail under the kind's one mask bit.
//
// Row names what a kind puts into the shape:
//   kTypeName             the object's type name ("sector", ...);
//   kTailBit              the mask bit of databaseid, utcbegintime,
//                         utcendtime and userdata (never read back);
//   kFields               the field table (managers/record_fields.h): the
//                         keys with their mask bits; the fields the kind's
//                         reader skips are marked kWriteOnly;
//   SetDefaults(record)   the initial values that are not 0, written after
//                         the record is zeroed and its two ids set.
//
// A received record's texts are made to end inside their fields. An object
// belongs to its container (cached or pending); application thread only.
#pragma once

#include <cstdint>

#include "foundation/parameters.h"
#include "managers/record_fields.h"
#include "managers/setup_record.h"

template <typename Public, typename Record, typename Row>
class CTMRecord : public CSetupRecordObject<Public, Record> {
 public:
  static constexpr uint64_t kTailBit = Row::kTailBit;

  CTMRecord(uint32_t system_setup_id, uint32_t id)
      : CSetupRecordObject<Public, Record>(Row::kTypeName, system_setup_id, id) {
    Row::SetDefaults(this->m_record);
  }

  void SerializeParameters(CParameters& parameters, bool read) override {
    if (read) {
      ReadRecordFields(parameters, &this->m_record, Row::kFields);
      return;
    }
    WriteRecordFields(parameters, &this->m_record, Row::kFields);
    this->WriteTail(parameters, Row::kTailBit);
  }

 protected:
  void AfterRead(Record& record) override { TerminateTexts(&record, Row::kFields); }
};
