/*
 * Gives the download configuration, status and trigger records their starting values and moves
 * them to and from the parameter form. The constructors hand the two ids to CRecordObject and then
 * mark the other fields as unset. SerializeParameters works from tables that tie a key to an
 * offset and a width in the record, so a new record field needs a row here as well as a starting
 * value. The configuration differs from the other two in that its id has a table of its own.
 */
#include "managers/beacon/beacon_records.h"

#include <cstddef>

#include "managers/record_fields.h"

// These sizes are the wire size of one list entry, so a record whose layout changes stops the
// build here instead of misreading lists.
static_assert(CBMBeaconDownloadConfig::kBinarySize == 56, "configuration list entry");
static_assert(CBMBeaconDownloadStatus::kBinarySize == 80, "status list entry");
static_assert(CBMBeaconDownloadTrigger::kBinarySize == 64, "trigger list entry");
// Holds where the vptr takes 8 bytes and the class adds no data member beside the record; a
// 72-byte record, for example, would make an 80-byte object.
static_assert(sizeof(QBX::CBeaconDownloadStatus) == 8 + sizeof(qbx_beacondownloadstatus_t),
              "QBX::CBeaconDownloadStatus is its record behind the vptr");

namespace {

using Config = CBMBeaconDownloadConfig;
using ConfigRecord = qbx_beacondownloadconfig_t;
using StatusRecord = qbx_beacondownloadstatus_t;
using TriggerRecord = qbx_beacondownloadtrigger_t;
constexpr uint64_t kAlways = CRecordField::kAlways;

// "id" goes out only for a configuration that has one.
const CRecordField kConfigIdField[] = {
    {"id", Config::kFieldId, offsetof(ConfigRecord, id), CRecordField::kU32},
};
// The width in a row must match the record member at that offset, or a read would touch its
// neighbours: input is one byte, while type is a full 32-bit word. The system-setup id is
// write-only, so parameters read in cannot move a configuration to another setup.
const CRecordField kConfigFields[] = {
    {"transponderid", Config::kFieldTransponderId, offsetof(ConfigRecord, transponderid), CRecordField::kU32},
    {"transpondershortid", Config::kFieldTransponderShortId, offsetof(ConfigRecord, transpondershortid),
     CRecordField::kU32},
    {"resolution", Config::kFieldResolution, offsetof(ConfigRecord, resolution), CRecordField::kU32},
    {"offset", Config::kFieldOffset, offsetof(ConfigRecord, offset), CRecordField::kU32},
    {"duration", Config::kFieldDuration, offsetof(ConfigRecord, duration), CRecordField::kU32},
    {"timeout", Config::kFieldTimeout, offsetof(ConfigRecord, timeout), CRecordField::kU32},
    {"type", Config::kFieldType, offsetof(ConfigRecord, type), CRecordField::kU32},
    {"loopid", Config::kFieldLoopId, offsetof(ConfigRecord, loopid), CRecordField::kU32},
    {"ioterminalid", Config::kFieldIOTerminalId, offsetof(ConfigRecord, ioterminalid), CRecordField::kU32},
    {"input", Config::kFieldInput, offsetof(ConfigRecord, input), CRecordField::kU8},
    {"systemsetupid", Config::kFieldSystemSetupId, offsetof(ConfigRecord, systemsetupid), CRecordField::kU32,
     CRecordField::kWriteOnly},
};

// With kAlways a field goes out even while it is unset, so a reader of the parameters can meet 255
// in the byte counters and INT64_MAX in the four times. The system-setup id is written but not
// taken back.
const CRecordField kStatusFields[] = {
    {"id", kAlways, offsetof(StatusRecord, id), CRecordField::kU32},
    {"transponderid", kAlways, offsetof(StatusRecord, transponderid), CRecordField::kU32},
    {"transpondershortid", kAlways, offsetof(StatusRecord, transpondershortid), CRecordField::kU32},
    {"status", kAlways, offsetof(StatusRecord, status), CRecordField::kU8},
    {"requestnr", kAlways, offsetof(StatusRecord, requestnr), CRecordField::kU8},
    {"beaconcount", kAlways, offsetof(StatusRecord, beaconcount), CRecordField::kU8},
    {"beaconindex", kAlways, offsetof(StatusRecord, beaconindex), CRecordField::kU8},
    {"packetcount", kAlways, offsetof(StatusRecord, packetcount), CRecordField::kU8},
    {"packetindex", kAlways, offsetof(StatusRecord, packetindex), CRecordField::kU8},
    {"createdtime", kAlways, offsetof(StatusRecord, createdtime), CRecordField::kI64},
    {"queuedtime", kAlways, offsetof(StatusRecord, queuedtime), CRecordField::kI64},
    {"senttime", kAlways, offsetof(StatusRecord, senttime), CRecordField::kI64},
    {"acknowledgedtime", kAlways, offsetof(StatusRecord, acknowledgedtime), CRecordField::kI64},
    {"systemsetupid", kAlways, offsetof(StatusRecord, systemsetupid), CRecordField::kU32, CRecordField::kWriteOnly},
    {"loopid", kAlways, offsetof(StatusRecord, loopid), CRecordField::kU32},
    {"triggerid", kAlways, offsetof(StatusRecord, triggerid), CRecordField::kU32},
};

// Both times are 64-bit signed values and input is a single byte; the other rows are 32-bit words.
// As in the tables above, the system-setup id is not taken from parameters.
const CRecordField kTriggerFields[] = {
    {"id", kAlways, offsetof(TriggerRecord, id), CRecordField::kU32},
    {"systemsetupid", kAlways, offsetof(TriggerRecord, systemsetupid), CRecordField::kU32, CRecordField::kWriteOnly},
    {"type", kAlways, offsetof(TriggerRecord, type), CRecordField::kU32},
    {"sourceid", kAlways, offsetof(TriggerRecord, sourceid), CRecordField::kU32},
    {"utctime", kAlways, offsetof(TriggerRecord, utctime), CRecordField::kI64},
    {"timeofday", kAlways, offsetof(TriggerRecord, timeofday), CRecordField::kI64},
    {"input", kAlways, offsetof(TriggerRecord, input), CRecordField::kU8},
    {"loopid", kAlways, offsetof(TriggerRecord, loopid), CRecordField::kU32},
    {"ioterminalid", kAlways, offsetof(TriggerRecord, ioterminalid), CRecordField::kU32},
    {"transponderid", kAlways, offsetof(TriggerRecord, transponderid), CRecordField::kU32},
    {"transpondershortid", kAlways, offsetof(TriggerRecord, transpondershortid), CRecordField::kU32},
};

}  // namespace

CBMBeaconDownloadConfig::CBMBeaconDownloadConfig(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("beacondownloadconfig", system_setup_id, id) {
  m_record.loopid = 0xFFFFFFFFu;
  m_record.ioterminalid = 0xFFFFFFFFu;
  // This is the number 255 in a 32-bit field, not all ones as in the ids around it, so a test for
  // an unset type must compare with 255.
  m_record.type = 255;
  m_record.transponderid = 0xFFFFFFFFu;
  m_record.transpondershortid = 0xFFFFFFFFu;
  m_record.resolution = 0xFFFFFFFFu;
  m_record.timeout = 0xFFFFFFFFu;
  m_record.offset = 0xFFFFFFFFu;
  m_record.duration = 0xFFFFFFFFu;
  m_record.input = 255;
}

// Reading takes an id when the parameters hold one, so a configuration can get its id this way,
// which writing leaves out while it is unset.
void CBMBeaconDownloadConfig::SerializeParameters(CParameters& parameters, bool read) {
  if (read) {
    ReadRecordFields(parameters, &m_record, kConfigIdField);
    ReadRecordFields(parameters, &m_record, kConfigFields);
    return;
  }
  // A configuration with id 7 writes "id" as 7; one whose id is still 0xFFFFFFFF writes no "id"
  // key, so the marker does not pass for a real id.
  if (m_record.id != 0xFFFFFFFFu) WriteRecordFields(parameters, &m_record, kConfigIdField);
  WriteRecordFields(parameters, &m_record, kConfigFields);
}

CBMBeaconDownloadStatus::CBMBeaconDownloadStatus(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("beacondownloadstatus", system_setup_id, id) {
  // INT64_MAX is the largest value the field can hold, so a step that has not happened yet
  // compares as later than one that has.
  m_record.createdtime = INT64_MAX;
  m_record.queuedtime = INT64_MAX;
  m_record.senttime = INT64_MAX;
  m_record.acknowledgedtime = INT64_MAX;
  m_record.transponderid = 0xFFFFFFFFu;
  m_record.transpondershortid = 0xFFFFFFFFu;
  m_record.loopid = 0xFFFFFFFFu;
  m_record.triggerid = 0xFFFFFFFFu;
  // The counters are single bytes, and 255 fills the byte. An index or count of 0 therefore stays
  // distinct from one not yet known, but a real 255 could not be told from unset. The status field
  // itself is not set here.
  m_record.requestnr = 255;
  m_record.beaconcount = 255;
  m_record.beaconindex = 255;
  m_record.packetcount = 255;
  m_record.packetindex = 255;
}

void CBMBeaconDownloadStatus::SerializeParameters(CParameters& parameters, bool read) {
  SerializeRecordFields(parameters, read, &m_record, kStatusFields);
}

CBMBeaconDownloadTrigger::CBMBeaconDownloadTrigger(uint32_t system_setup_id, uint32_t id)
    : CRecordObject("beacondownloadtrigger", system_setup_id, id) {
  // Both clocks start unset, so a trigger without a time does not look like one at time 0.
  m_record.utctime = INT64_MAX;
  m_record.timeofday = INT64_MAX;
  m_record.sourceid = 0xFFFFFFFFu;
  m_record.loopid = 0xFFFFFFFFu;
  m_record.ioterminalid = 0xFFFFFFFFu;
  m_record.transponderid = 0xFFFFFFFFu;
  m_record.transpondershortid = 0xFFFFFFFFu;
  // As in the configuration, 255 marks both as unset, though type is a 32-bit word and input a
  // byte.
  m_record.type = 255;
  m_record.input = 255;
}

// One table serves both directions, so a key added to it is written and, unless marked write-only,
// read as well.
void CBMBeaconDownloadTrigger::SerializeParameters(CParameters& parameters, bool read) {
  SerializeRecordFields(parameters, read, &m_record, kTriggerFields);
}
