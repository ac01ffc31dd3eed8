/*
 * Converts a 2-way message to and from its parameter form and sets the values a fresh one starts
 * with. Two tables tie parameter keys to record offsets and mask bits, one for writing and a
 * shorter one for reading. The CAN frame is outside both tables: reading gathers it from four keys
 * of its own and stores it in one call, and writing does not output it.
 */
#include "managers/decoder/two_way_message.h"

#include <cstddef>
#include <string>

#include "foundation/conversions.h"
#include "managers/record_fields.h"

static_assert(sizeof(QBX::CTwoWayMessage) == 8 + sizeof(qbx_twowaymessage_t),
              "QBX::CTwoWayMessage is its record behind the vptr");
static_assert(CDMTwoWayMessage::kBinarySize == 72, "2-way message list entry");

namespace {

using Record = qbx_twowaymessage_t;
using Message = CDMTwoWayMessage;

// The kind in each row must match the width of the record member at that offset: timetoexpire is
// the 16-bit one.
const CRecordField kWrittenFields[] = {
    {"systemsetupid", CRecordField::kAlways, offsetof(Record, systemsetupid), CRecordField::kU32},
    {"loopid", CRecordField::kAlways, offsetof(Record, loopid), CRecordField::kU32},
    {"id", Message::kFieldId, offsetof(Record, id), CRecordField::kU32},
    {"requestid", Message::kFieldRequestId, offsetof(Record, requestid), CRecordField::kU32},
    {"transponderid", Message::kFieldTransponderId, offsetof(Record, transponderid), CRecordField::kU32},
    {"transpondershortid", Message::kFieldTransponderShortId, offsetof(Record, transpondershortid), CRecordField::kU32},
    {"timetoexpire", Message::kFieldTimeToExpire, offsetof(Record, timetoexpire), CRecordField::kU16},
};

// The system setup, loop, message and request ids have no row here, so parameters that carry them
// do not change them through this table.
const CRecordField kReadFields[] = {
    {"transponderid", Message::kFieldTransponderId, offsetof(Record, transponderid), CRecordField::kU32},
    {"transpondershortid", Message::kFieldTransponderShortId, offsetof(Record, transpondershortid), CRecordField::kU32},
    {"timetoexpire", Message::kFieldTimeToExpire, offsetof(Record, timetoexpire), CRecordField::kU16},
};

}  // namespace

CDMTwoWayMessage::CDMTwoWayMessage(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("twowaymessage", system_setup_id, id) {
  m_record.loopid = 0xFFFFFFFFu;
  m_record.timetoexpire = kFreshTimeToExpire;
  // The flags word also holds other values, such as the UTC offset in bits 24-31, so the type is
  // merged in instead of assigned.
  m_record.flags = QBX::detail::WithBits(m_record.flags, 8, 15u, kFreshTransponderType);
}

void CDMTwoWayMessage::SerializeParameters(CParameters& parameters, bool read) {
  if (!read) {
    WriteRecordFields(parameters, &m_record, kWrittenFields);
    return;
  }
  ReadRecordFields(parameters, &m_record, kReadFields);
  uint16_t can_id = 0, remote_request = 0, length = 0;
  parameters.GetUInt16("canid", can_id);
  parameters.GetUInt16("canrtr", remote_request);
  parameters.GetUInt16("candatalength", length);
  std::string text;
  parameters.GetString("candata", text);
  // A text of more than eight bytes leaves the data zero.
  uint8_t data[8] = {};
  bool overflow = false;
  ParseHex(text.c_str(), data, sizeof(data), &overflow);
  // Runs on every read, even when no CAN key was given, so a read that only changes timetoexpire
  // also replaces an earlier frame with a zero one.
  QBX::SetCan(&m_record, can_id, remote_request, length, data);
}
