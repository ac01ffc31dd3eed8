/*
 * Holds one picture of a system setup: a small record, a database id, a validity window and the
 * image bytes. It converts them to and from the binary form used in messages and the parameter
 * form, and the editable copy adds a handle to its own record.
 */
#include "managers/appliance/system_setup_picture.h"

#include <cstring>

#include "foundation/buffer.h"

// The record is written and read as raw bytes, so its size is part of the binary form.
static_assert(sizeof(qbx_systemsetuppicture_t) == 8, "picture record");

CAMSystemSetupPicture::CAMSystemSetupPicture(uint32_t system_setup_id)
    : QBX::CSystemSetupPicture(nullptr), CRKObject("systemsetuppicture") {
  m_record.systemsetupid = system_setup_id;
}

// The system-setup id, database id and validity window stay.
void CAMSystemSetupPicture::ClearData() {
  StoreData(nullptr, 0);
  m_record.format = 0;
}

void CAMSystemSetupPicture::CopyAll(const CAMSystemSetupPicture& source) {
  // StoreData empties the vector before it copies, so copying from itself would lose the image.
  if (&source == this) return;
  memcpy(&m_record, &source.m_record, sizeof(m_record));
  database_id_ = source.database_id_;
  utc_begin_time_ = source.utc_begin_time_;
  utc_end_time_ = source.utc_end_time_;
  StoreData(source.GetData(), source.GetDataLength());
}

void CAMSystemSetupPicture::StoreData(const uint8_t* bytes, uint32_t length) {
  data_.clear();
  data_.shrink_to_fit();
  if (bytes && length) data_.assign(bytes, bytes + length);
}

// Writing puts the system-setup id in front of the record, which holds it again. Reading starts at
// the record, so the caller must have taken the leading id off first, as the container's OnPicture
// does.
void CAMSystemSetupPicture::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(m_record.systemsetupid);
    buffer.WriteBytes(&m_record, sizeof(m_record));
    buffer.WriteUInt32(database_id_).WriteInt64(utc_begin_time_).WriteInt64(utc_end_time_);
    buffer.WriteVector(data_);
    return;
  }
  // Into locals first: a body that runs short changes nothing. The length
  // is checked against the bytes left before anything is allocated.
  qbx_systemsetuppicture_t record;
  uint32_t database_id = 0;
  int64_t begin = 0, end = 0;
  std::vector<uint8_t> data;
  buffer.ReadBytes(&record, sizeof(record));
  buffer.ReadUInt32(database_id).ReadInt64(begin).ReadInt64(end);
  buffer.ReadVector(data);
  if (buffer.HasFailed()) return;
  memcpy(&m_record, &record, sizeof(m_record));
  database_id_ = database_id;
  utc_begin_time_ = begin;
  utc_end_time_ = end;
  data_.swap(data);
}

void CAMSystemSetupPicture::SerializeParameters(CParameters& p, bool read) {
  if (!read) {
    uint64_t mask = p.GetFieldMask();
    if (mask & kFieldSystemSetupId) p.SetUInt("systemsetupid", m_record.systemsetupid);
    if (mask & kFieldFormat) p.SetUInt("format", m_record.format);
    if ((mask & kFieldData) && !data_.empty()) p.SetBinary("data", new CParameters::Bytes(data_));
    if (mask & kFieldDatabase) {
      p.SetUInt("databaseid", database_id_);
      p.SetInt64("utcbegintime", utc_begin_time_);
      p.SetInt64("utcendtime", utc_end_time_);
    }
    return;
  }
  p.GetUInt("systemsetupid", m_record.systemsetupid);
  p.GetUInt("format", m_record.format);
  // Without a "data" value the held image stays; an empty one clears it. The database id and
  // validity window are not touched by a read.
  if (p.HasValue("data")) {
    const CParameters::Bytes* bytes = p.GetBinary("data", true);
    if (bytes && !bytes->empty())
      StoreData(bytes->data(), static_cast<uint32_t>(bytes->size()));
    else
      StoreData(nullptr, 0);
  }
}

CAMModifySystemSetupPicture::CAMModifySystemSetupPicture()
    : QBX::CModifySystemSetupPicture(nullptr), CAMSystemSetupPicture(0xFFFFFFFFu) {
  // The handle is the address of this object's own record. CopyAll fills that record in place, so
  // the handle holds across copies.
  SetModifyHandle(&m_record);
}
