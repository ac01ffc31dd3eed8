/*
 * Moves a decoder between memory and two outside forms, a byte buffer and named parameters. Its
 * state lies in two structs, the record and the extended fields, and each direction handles one
 * after the other. Two tables drive the parameter form, while the binary form copies the record
 * whole and takes the extended fields one by one. Binary reading keeps the ids given at
 * construction, so an object needs its right ids before its body is read.
 */
#include "managers/decoder/decoder.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "foundation/text_field.h"
#include "managers/record_fields.h"

// The record travels as raw bytes, so another size would shift each extended field behind it.
static_assert(sizeof(qbx_decoder_t) == 128, "decoder record");

namespace {

using Record = qbx_decoder_t;
using Extended = CDMDecoder::Extended;
using D = CDMDecoder;
// Rows with this use are written out but not taken back when reading.
constexpr CRecordField::Use kWO = CRecordField::kWriteOnly;

// Two bytes per entry: input3holdoff lies 6 bytes into the array. The argument must be a plain
// digit, since it also becomes part of the key.
#define KESTRO_HOLDOFF(i) \
  { "input" #i "holdoff", D::kFieldExtended, offsetof(Record, inputholdoff) + 2 * (i), CRecordField::kU16, kWO }
#define KESTRO_IOFLAGS(i) \
  { "io" #i "flags", D::kFieldExtended, offsetof(Record, ioflags) + (i), CRecordField::kU8, kWO }

// The name row alone carries a size, because a text needs its capacity; the numeric types imply
// theirs.
const CRecordField kRecordFields[] = {
    {"id", D::kFieldId, offsetof(Record, id), CRecordField::kI64},
    {"systemsetupid", D::kFieldSystemSetupId, offsetof(Record, systemsetupid), CRecordField::kU32, kWO},
    {"loopid", D::kFieldLoopId, offsetof(Record, loopid), CRecordField::kU32},
    {"ioterminalid", D::kFieldIOTerminalId, offsetof(Record, ioterminalid), CRecordField::kU32},
    {"type", D::kFieldType, offsetof(Record, type), CRecordField::kU32},
    {"version", D::kFieldVersion, offsetof(Record, version), CRecordField::kU32},
    {"connectionip", D::kFieldConnectionIp, offsetof(Record, connectionip), CRecordField::kU32},
    {"connectionport", D::kFieldConnectionPort, offsetof(Record, connectionport), CRecordField::kU16},
    {"ipaddress", D::kFieldIpAddress, offsetof(Record, ipaddress), CRecordField::kU32},
    {"networkmask", D::kFieldNetworkMask, offsetof(Record, networkmask), CRecordField::kU32},
    {"ntpserver", D::kFieldNtpServer, offsetof(Record, ntpserver), CRecordField::kU32},
    {"flags", D::kFieldFlags, offsetof(Record, flags), CRecordField::kU32},
    {"latitude", D::kFieldLatitude, offsetof(Record, latitude), CRecordField::kI32},
    {"longitude", D::kFieldLongitude, offsetof(Record, longitude), CRecordField::kI32},
    {"squelch", D::kFieldSquelch, offsetof(Record, squelch), CRecordField::kU16},
    {"gatetime", D::kFieldGateTime, offsetof(Record, gatetime), CRecordField::kU16},
    {"name", D::kFieldName, offsetof(Record, name), CRecordField::kText, CRecordField::kReadWrite,
     sizeof(Record::name)},
    {"syncmethod", D::kFieldSyncMethod, offsetof(Record, syncmethod), CRecordField::kU8},
    {"startofsecond", D::kFieldStartOfSecond, offsetof(Record, startofsecond), CRecordField::kU8},
    KESTRO_HOLDOFF(0),
    KESTRO_HOLDOFF(1),
    KESTRO_HOLDOFF(2),
    KESTRO_HOLDOFF(3),
    KESTRO_HOLDOFF(4),
    KESTRO_HOLDOFF(5),
    KESTRO_HOLDOFF(6),
    KESTRO_HOLDOFF(7),
    KESTRO_IOFLAGS(0),
    KESTRO_IOFLAGS(1),
    KESTRO_IOFLAGS(2),
    KESTRO_IOFLAGS(3),
    KESTRO_IOFLAGS(4),
    KESTRO_IOFLAGS(5),
    KESTRO_IOFLAGS(6),
    KESTRO_IOFLAGS(7),
    {"toggle1period", D::kFieldExtended, offsetof(Record, toggle1period), CRecordField::kU16, kWO},
    {"toggle2period", D::kFieldExtended, offsetof(Record, toggle2period), CRecordField::kU16, kWO},
};

#undef KESTRO_HOLDOFF
#undef KESTRO_IOFLAGS

// Offsets here count from Extended, so this table goes only with &extended_, never with the
// record. The further32 and further64 values have no key and travel in the binary form alone.
const CRecordField kExtendedFields[] = {
    {"gateway", D::kFieldGateway, offsetof(Extended, gateway), CRecordField::kU32},
    {"databaseid", D::kFieldExtended, offsetof(Extended, databaseid), CRecordField::kU32, kWO},
    {"utcbegintime", D::kFieldExtended, offsetof(Extended, utcbegintime), CRecordField::kI64, kWO},
    {"utcendtime", D::kFieldExtended, offsetof(Extended, utcendtime), CRecordField::kI64, kWO},
    {"dnsserver", D::kFieldExtended, offsetof(Extended, dnsserver), CRecordField::kU32, kWO},
    {"rtcoffset", D::kFieldExtended, offsetof(Extended, rtcoffset), CRecordField::kI64, kWO},
    {"rtcuseroffset", D::kFieldExtended, offsetof(Extended, rtcuseroffset), CRecordField::kI64, kWO},
    {"receivertype0", D::kFieldExtended, offsetof(Extended, receivertype) + 0, CRecordField::kU8, kWO},
    {"receivertype1", D::kFieldExtended, offsetof(Extended, receivertype) + 1, CRecordField::kU8, kWO},
    {"receivertype2", D::kFieldExtended, offsetof(Extended, receivertype) + 2, CRecordField::kU8, kWO},
    {"receivertype3", D::kFieldExtended, offsetof(Extended, receivertype) + 3, CRecordField::kU8, kWO},
};

// The extended fields in their wire order.
void ReadExtended(CRKBuffer& b, Extended& e) {
  // Read singly because the struct has padding the wire lacks: after the 4-byte databaseid, an
  // 8-byte aligned utcbegintime starts at offset 8 in memory but at 4 on the wire.
  b.ReadUInt32(e.databaseid).ReadInt64(e.utcbegintime).ReadInt64(e.utcendtime);
  b.ReadUInt32(e.gateway).ReadUInt32(e.dnsserver);
  for (uint32_t& v : e.further32) b.ReadUInt32(v);
  b.ReadInt64(e.rtcoffset).ReadInt64(e.rtcuseroffset);
  for (uint8_t& v : e.receivertype) b.ReadUInt8(v);
  for (int64_t& v : e.further64) b.ReadInt64(v);
}

// Must keep the order and widths of ReadExtended; a field changed in one needs the same change in
// the other.
void WriteExtended(CRKBuffer& b, const Extended& e) {
  b.WriteUInt32(e.databaseid).WriteInt64(e.utcbegintime).WriteInt64(e.utcendtime);
  b.WriteUInt32(e.gateway).WriteUInt32(e.dnsserver);
  for (uint32_t v : e.further32) b.WriteUInt32(v);
  b.WriteInt64(e.rtcoffset).WriteInt64(e.rtcuseroffset);
  for (uint8_t v : e.receivertype) b.WriteUInt8(v);
  for (int64_t v : e.further64) b.WriteInt64(v);
}

}  // namespace

CDMDecoder::CDMDecoder(uint32_t system_setup_id, int64_t id) : QBX::CDecoder(nullptr), CRKObject("decoder") {
  // Comes before the defaults, which would otherwise be wiped. Fields not set below stay zero,
  // rtcuseroffset among them, though rtcoffset starts open.
  memset(&extended_, 0, sizeof(extended_));
  m_record.id = id;
  m_record.systemsetupid = system_setup_id;
  m_record.loopid = 0xFFFFFFFFu;
  m_record.ioterminalid = 0xFFFFFFFFu;
  m_record.gatetime = 240;
  m_record.toggle1period = 500;
  m_record.toggle2period = 500;
  for (uint16_t& holdoff : m_record.inputholdoff) holdoff = 40;
  m_record.syncmethod = 1;
  extended_.utcbegintime = kOpen;
  extended_.utcendtime = kOpen;
  extended_.rtcoffset = kOpen;
}

// The two directions are not mirror images: writing emits 12 bytes of ids, 128 of record and 96
// extended, 236 in all, while reading starts at the record and takes 224. The caller must have
// consumed the ids first.
void CDMDecoder::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(m_record.systemsetupid).WriteInt64(m_record.id);
    buffer.WriteBytes(&m_record, sizeof(m_record));
    WriteExtended(buffer, extended_);
    return;
  }
  // Read apart, so that a body that runs short changes nothing.
  Record record;
  Extended extended;
  buffer.ReadBytes(&record, sizeof(record));
  ReadExtended(buffer, extended);
  // Both locals start uninitialized, so nothing may use them before this check.
  if (buffer.HasFailed()) return;
  // An object built with id 7 stays 7 even if the incoming record says 9.
  record.id = m_record.id;
  record.systemsetupid = m_record.systemsetupid;
  m_record = record;
  // The raw bytes may fill the whole name without a zero, so the end is set here.
  TerminateTextField(m_record.name);
  extended_ = extended;
}

// Unlike the binary form, reading works directly on the members, and the "id" key can replace the
// id given at construction.
void CDMDecoder::SerializeParameters(CParameters& parameters, bool read) {
  if (!read) {
    WriteRecordFields(parameters, &m_record, kRecordFields);
    WriteRecordFields(parameters, &extended_, kExtendedFields);
    return;
  }
  ReadRecordFields(parameters, &m_record, kRecordFields);
  ReadRecordFields(parameters, &extended_, kExtendedFields);
  // A text without a name gives a decoder without one.
  std::string name;
  // Only the presence of the key matters here; the fetched text is dropped because the table has
  // already handled the name. The whole array is cleared, since the binary form sends all its
  // bytes.
  if (!parameters.GetString("name", name)) memset(m_record.name, 0, sizeof(m_record.name));
}
