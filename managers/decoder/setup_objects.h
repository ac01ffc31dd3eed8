// The four editable setup kinds of the decoder manager, each a
// CSetupRecordObject (managers/setup_record.h: the public record, then the
// database id, validity window and user data) with its record defaults and
// its JSON field table, and each with its editable copy:
//
//   CDMIOTerminal        "ioterminal"        112-byte record, tail bit 0x1000
//   CDMLoop              "loop"              120-byte record, tail bit 0x8000
//   CDMTransponder       "transponder"        40-byte record, tail bit 0x80
//   CDMTransponderGroup  "transpondergroup"   80-byte record, tail bit 0x20
//
// The JSON readers take the record fields the manager lets the application
// change (never id, system-setup id, the tail or a transponder's flags); a
// key that is absent or "(NULL)" leaves its field as it was, and a text is
// cut to its field's width minus one. Every text of a received record ends
// with a zero byte; a received loop whose two-way id is above 63 gets 0 (the
// binary form only).
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_decoder_classes.h"
#include "managers/kind_row.h"
#include "managers/record_fields.h"
#include "managers/setup_record.h"

// A setup kind whose parameter form is its field table (Table::kFields)
// with the tail under Table::kFieldTail; Table::kJsonMask is what the
// to-JSON export writes.
template <typename Public, typename Record, typename Table>
class CDMSetupObject : public CSetupRecordObject<Public, Record> {
 public:
  static constexpr uint64_t kFieldTail = Table::kFieldTail;
  static constexpr uint64_t kJsonMask = Table::kJsonMask;

  CDMSetupObject(const char* type_name, uint32_t system_setup_id, uint32_t id)
      : CSetupRecordObject<Public, Record>(type_name, system_setup_id, id) {}

  void SerializeParameters(CParameters& parameters, bool read) override {
    if (read) {
      ReadRecordFields(parameters, &this->m_record, Table::kFields);
      return;
    }
    WriteRecordFields(parameters, &this->m_record, Table::kFields);
    this->WriteTail(parameters, kFieldTail);
  }

 protected:
  void AfterRead(Record& record) override { TerminateTexts(&record, Table::kFields); }
};

struct CDMIOTerminalTable {
  static const CRecordField kFields[12];
  static constexpr uint64_t kFieldTail = 0x1000;
  static constexpr uint64_t kFieldStatusFlags = 0x10;
  static constexpr uint64_t kJsonMask = JsonMaskWithout(kFieldStatusFlags | kFieldTail);
};
struct CDMLoopTable {
  static const CRecordField kFields[15];
  static constexpr uint64_t kFieldTail = 0x8000;
  static constexpr uint64_t kFieldStatusFlags = 0x20;
  static constexpr uint64_t kJsonMask = JsonMaskWithout(kFieldStatusFlags | kFieldTail);
};
struct CDMTransponderTable {
  static const CRecordField kFields[7];
  static constexpr uint64_t kFieldTail = 0x80;
  static constexpr uint64_t kFieldFlags = 0x08;
  static constexpr uint64_t kFieldLastActivity = 0x40;
  static constexpr uint64_t kJsonMask = JsonMaskWithout(kFieldFlags | kFieldLastActivity | kFieldTail);
};
struct CDMTransponderGroupTable {
  static const CRecordField kFields[5];
  static constexpr uint64_t kFieldTail = 0x20;
  static constexpr uint64_t kJsonMask = JsonMaskWithout(kFieldTail);
};

class CDMIOTerminal : public CDMSetupObject<QBX::CIOTerminal, qbx_ioterminal_t, CDMIOTerminalTable> {
 public:
  // Order none, flags 4, sync method 1.
  CDMIOTerminal(uint32_t system_setup_id, uint32_t id);
};

class CDMLoop : public CDMSetupObject<QBX::CLoop, qbx_loop_t, CDMLoopTable> {
 public:
  static constexpr uint32_t kMaxTwoWayId = 63;

  // Order none, flags 8, sync method 1.
  CDMLoop(uint32_t system_setup_id, uint32_t id);

 protected:
  void AfterRead(qbx_loop_t& record) override;
};

class CDMTransponder : public CDMSetupObject<QBX::CTransponder, qbx_transponder_t, CDMTransponderTable> {
 public:
  // Short id, group and last activity none; the label the id in decimal.
  CDMTransponder(uint32_t system_setup_id, uint32_t id);
};

class CDMTransponderGroup
    : public CDMSetupObject<QBX::CTransponderGroup, qbx_transpondergroup_t, CDMTransponderGroupTable> {
 public:
  CDMTransponderGroup(uint32_t system_setup_id, uint32_t id);
};

using CDMModifyIOTerminal = CModifySetupRecord<QBX::CModifyIOTerminal, CDMIOTerminal>;
using CDMModifyLoop = CModifySetupRecord<QBX::CModifyLoop, CDMLoop>;
using CDMModifyTransponder = CModifySetupRecord<QBX::CModifyTransponder, CDMTransponder>;
using CDMModifyTransponderGroup = CModifySetupRecord<QBX::CModifyTransponderGroup, CDMTransponderGroup>;
