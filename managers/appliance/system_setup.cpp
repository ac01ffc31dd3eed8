/*
 * Keeps a system setup and converts it between a current binary layout, a reduced legacy layout
 * and named parameters. SerializeBinary chooses the layout from the buffer's version; apart from
 * the user data, both binary readers store nothing until the buffer is known not to have failed.
 * The id is the list's key, so binary reads keep the object's own, while the parameter form takes
 * it. The modifiable variant copies a source setup and edits the same record, user data and
 * thumbnail.
 */
#include "managers/appliance/system_setup.h"

#include <cstring>
#include <string>

#include "foundation/buffer.h"
#include "foundation/text_field.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/appliance/record_text.h"

// The record is sent as raw memory, so its size is part of the wire format: a changed field would
// shift everything behind it.
static_assert(sizeof(qbx_systemsetup_t) == 352, "system-setup record");

namespace {

using QBX::detail::CopyText;

// The legacy block's offsets.
constexpr size_t kLegacyId = 0;
constexpr size_t kLegacyMode = 4;
constexpr size_t kLegacySyncPulse = 8;
// Three u32 values fill bytes 0 to 11, then come three texts of 64 bytes each: 12 + 64 = 76, 76 +
// 64 = 140 and 140 + 64 = 204.
constexpr size_t kLegacyDescription = 12;
constexpr size_t kLegacyGuid = 76;
constexpr size_t kLegacyTimezone = 140;
constexpr size_t kLegacyReserved = 204;

// PutU32 and GetU32 go through memcpy because a byte block need not be aligned for a u32; the
// value keeps the host's byte order.
void PutU32(uint8_t* at, uint32_t v) { memcpy(at, &v, 4); }
uint32_t GetU32(const uint8_t* at) {
  uint32_t v;
  memcpy(&v, at, 4);
  return v;
}

// A received record's texts end inside their fields, on a character
// boundary.
void TerminateReceivedTexts(qbx_systemsetup_t& r) {
  TerminateTextField(r.description);
  TerminateTextField(r.kestroguid);
  TerminateTextField(r.timezoneid);
  TerminateTextField(r.masterhostname);
  TerminateTextField(r.masterusername);
  TerminateTextField(r.masterpassword);
}

}  // namespace

CAMSystemSetup::CAMSystemSetup(uint32_t, uint32_t id) : QBX::CSystemSetup(nullptr), CRKObject("systemsetup") {
  m_record.id = id;
  SetDefaults();
}

// A plain memset of an object about to die may be optimized away; explicit_bzero is not, so the
// password does not linger in freed memory.
CAMSystemSetup::~CAMSystemSetup() { explicit_bzero(m_record.masterpassword, sizeof(m_record.masterpassword)); }

// Leaves the id, guid, flags, status flags, database id, validity times and thumbnail as they are;
// a caller wanting those reset must do it separately.
void CAMSystemSetup::SetDefaults() {
  CopyText(m_record.description, sizeof(m_record.description), "Default");
  CopyText(m_record.timezoneid, sizeof(m_record.timezoneid), "Europe/Amsterdam");
  memset(m_record.masterhostname, 0, sizeof(m_record.masterhostname));
  memset(m_record.masterusername, 0, sizeof(m_record.masterusername));
  explicit_bzero(m_record.masterpassword, sizeof(m_record.masterpassword));
  m_record.syncpulseinput = 2;
  m_record.mode = 0;
  m_record.masterconnectionstate = 0;
  m_record.replayerutcstarttime = INT64_MAX;
  m_record.replayerutcbegintime = 0xFFFFFFFFu;
  m_record.replayerutcendtime = 0xFFFFFFFFu;
  // A new object's user data is empty already: clearing it again would cost
  // every object of a received list.
  if (user_data_.Count() != 0 || !user_data_.GetName().empty() || user_data_.GetFieldMask() != CParameters::kAllFields)
    user_data_.Clear("", CParameters::kAllFields);
}

bool CAMSystemSetup::GetUserData(const char* key, char* buffer, uint32_t size) const {
  // Without room for the text nothing can be answered: false, as for the
  // other kinds, rather than true with no value given.
  if (!key || !buffer || size == 0 || !user_data_.HasKey(key)) return false;
  // A text longer than the buffer is cut to fit, and the result is still true.
  CopyTextToField(buffer, size, user_data_.GetValue(key).c_str());
  return true;
}

void CAMSystemSetup::CopyAll(const CAMSystemSetup& source) {
  // Copying onto itself must stop here: StoreThumbnail clears the vector first and would then read
  // from the bytes it had just dropped.
  if (&source == this) return;
  // Takes the whole record, id and master password included.
  memcpy(&m_record, &source.m_record, sizeof(m_record));
  database_id_ = source.database_id_;
  utc_begin_time_ = source.utc_begin_time_;
  utc_end_time_ = source.utc_end_time_;
  user_data_ = source.user_data_;
  StoreThumbnail(source.GetThumbnailData(), source.GetThumbnailDataLength());
}

// The bytes must not point into this object's own thumbnail, which is emptied before they are
// copied. A null pointer or zero length just removes the thumbnail.
void CAMSystemSetup::StoreThumbnail(const uint8_t* bytes, uint32_t length) {
  thumbnail_.clear();
  thumbnail_.shrink_to_fit();
  if (bytes && length) thumbnail_.assign(bytes, bytes + length);
}

// With a version other than these three, nothing is read or written: the object and the buffer's
// position stay as they were.
void CAMSystemSetup::SerializeBinary(CRKBuffer& buffer, bool read) {
  uint32_t version = buffer.GetVersion();
  if (version == kApplianceManagerVersion || version == kAnyVersion) {
    read ? ReadCurrent(buffer) : WriteCurrent(buffer);
  } else if (version == kSystemSetupLegacyVersion) {
    read ? ReadLegacy(buffer) : WriteLegacy(buffer);
  }
}

void CAMSystemSetup::WriteCurrent(CRKBuffer& buffer) {
  // The id goes out twice ahead of the record. ReadCurrent starts at the record, so whoever calls
  // it must have consumed both values. The fixed part is 4 + 4 + 352 + 4 + 8 + 8 = 380 bytes; user
  // data and thumbnail follow.
  buffer.WriteUInt32(m_record.id).WriteUInt32(m_record.id);
  buffer.WriteBytes(&m_record, sizeof(m_record));
  buffer.WriteUInt32(database_id_).WriteInt64(utc_begin_time_).WriteInt64(utc_end_time_);
  WriteParameters(buffer, user_data_);
  buffer.WriteVector(thumbnail_);
}

// The fixed part is read into locals first: a body that runs short there
// leaves the object as it was. The user data is read in place (a copy per
// object of every list would cost more than the rest of the object); a body
// that runs short after it leaves the record and thumbnail as they were, and
// the containers never keep an object whose read failed.
void CAMSystemSetup::ReadCurrent(CRKBuffer& buffer) {
  qbx_systemsetup_t record;
  uint32_t database_id = 0;
  int64_t begin = 0, end = 0;
  std::vector<uint8_t> thumbnail;
  buffer.ReadBytes(&record, sizeof(record));
  buffer.ReadUInt32(database_id).ReadInt64(begin).ReadInt64(end);
  if (buffer.HasFailed()) return;
  ReadParameters(buffer, user_data_);
  buffer.ReadVector(thumbnail);
  if (buffer.HasFailed()) return;
  // The list's key is the id; the record's copy of it is not taken.
  record.id = m_record.id;
  memcpy(&m_record, &record, sizeof(m_record));
  TerminateReceivedTexts(m_record);
  database_id_ = database_id;
  utc_begin_time_ = begin;
  utc_end_time_ = end;
  // Swapping hands over the bytes just read without copying them.
  thumbnail_.swap(thumbnail);
}

// Carries fewer fields than the current layout: flags, replayer times, master login, user data and
// thumbnail are left out. One id precedes the block, not two.
void CAMSystemSetup::WriteLegacy(CRKBuffer& buffer) {
  uint8_t block[kLegacyBlockSize] = {};
  PutU32(block + kLegacyId, m_record.id);
  // This layout knows modes 0 and 1 only; another mode, such as 2, is sent as 0.
  PutU32(block + kLegacyMode, m_record.mode == 1 ? 1 : 0);
  // The byte value 255 is widened to 0xFFFFFFFF and ReadLegacy maps it back; other values pass
  // unchanged, so 2 stays 2.
  PutU32(block + kLegacySyncPulse, m_record.syncpulseinput == 255 ? 0xFFFFFFFFu : m_record.syncpulseinput);
  memcpy(block + kLegacyDescription, m_record.description, 64);
  memcpy(block + kLegacyGuid, m_record.kestroguid, 64);
  memcpy(block + kLegacyTimezone, m_record.timezoneid, 64);
  PutU32(block + kLegacyReserved, 0);
  buffer.WriteUInt32(m_record.id);
  buffer.WriteBytes(block, sizeof(block));
  buffer.WriteUInt32(database_id_).WriteInt64(utc_begin_time_).WriteInt64(utc_end_time_);
}

void CAMSystemSetup::ReadLegacy(CRKBuffer& buffer) {
  uint8_t block[kLegacyBlockSize];
  uint32_t database_id = 0;
  int64_t begin = 0, end = 0;
  buffer.ReadBytes(block, sizeof(block));
  buffer.ReadUInt32(database_id).ReadInt64(begin).ReadInt64(end);
  if (buffer.HasFailed()) return;
  // No member is touched before the failure check above, so a short block changes nothing. The
  // block's own id is skipped, and the fields this layout lacks keep their previous values.
  m_record.mode = GetU32(block + kLegacyMode) & 1u;
  uint32_t sync = GetU32(block + kLegacySyncPulse);
  m_record.syncpulseinput = sync == 0xFFFFFFFFu ? 255 : static_cast<uint8_t>(sync);
  memcpy(m_record.description, block + kLegacyDescription, 64);
  memcpy(m_record.kestroguid, block + kLegacyGuid, 64);
  memcpy(m_record.timezoneid, block + kLegacyTimezone, 64);
  TerminateReceivedTexts(m_record);
  database_id_ = database_id;
  utc_begin_time_ = begin;
  utc_end_time_ = end;
}

// Writing obeys the field mask, reading does not look at it. The two are not mirror images: guid,
// status flags, replayer start time, database id, validity times and user data are written but not
// read back.
void CAMSystemSetup::SerializeParameters(CParameters& p, bool read) {
  qbx_systemsetup_t& r = m_record;
  if (!read) {
    uint64_t mask = p.GetFieldMask();
    if (mask & kFieldId) p.SetUInt("id", r.id);
    if (mask & kFieldDescription) am_text::Put(p, "description", r.description, sizeof(r.description));
    if (mask & kFieldGuid) am_text::Put(p, "kestroguid", r.kestroguid, sizeof(r.kestroguid));
    if (mask & kFieldTimezoneId) am_text::Put(p, "timezoneid", r.timezoneid, sizeof(r.timezoneid));
    if (mask & kFieldSyncPulseInput) p.SetUInt8("syncpulseinput", r.syncpulseinput);
    if (mask & kFieldFlags) p.SetUInt("flags", r.flags);
    if (mask & kFieldStatusFlags) p.SetUInt("statusflags", r.statusflags);
    if (mask & kFieldMode) p.SetUInt8("mode", r.mode);
    if (mask & kFieldReplayerStartTime) p.SetInt64("replayerutcstarttime", r.replayerutcstarttime);
    if (mask & kFieldReplayerBeginTime) p.SetUInt("replayerutcbegintime", r.replayerutcbegintime);
    if (mask & kFieldReplayerEndTime) p.SetUInt("replayerutcendtime", r.replayerutcendtime);
    if (mask & kFieldMasterHostname) am_text::Put(p, "masterhostname", r.masterhostname, sizeof(r.masterhostname));
    if (mask & kFieldMasterUsername) am_text::Put(p, "masterusername", r.masterusername, sizeof(r.masterusername));
    if (mask & kFieldMasterConnectionState) p.SetUInt8("masterconnectionstate", r.masterconnectionstate);
    if ((mask & kFieldThumbnail) && !thumbnail_.empty()) p.SetBinary("thumbnail", new CParameters::Bytes(thumbnail_));
    if (mask & kFieldDatabase) {
      p.SetUInt("databaseid", database_id_);
      p.SetInt64("utcbegintime", utc_begin_time_);
      p.SetInt64("utcendtime", utc_end_time_);
      // The password has no mask bit of its own: it goes out only with the database fields, and
      // only when it is not empty.
      if (r.masterpassword[0]) am_text::Put(p, "masterpassword", r.masterpassword, sizeof(r.masterpassword));
      p.SetParameters("userdata", user_data_);
    }
    return;
  }
  p.GetUInt("id", r.id);
  am_text::Take(p, "description", r.description, sizeof(r.description));
  am_text::Take(p, "timezoneid", r.timezoneid, sizeof(r.timezoneid));
  p.GetUInt8("syncpulseinput", r.syncpulseinput);
  p.GetUInt("flags", r.flags);
  p.GetUInt8("mode", r.mode);
  p.GetUInt("replayerutcbegintime", r.replayerutcbegintime);
  p.GetUInt("replayerutcendtime", r.replayerutcendtime);
  am_text::Take(p, "masterhostname", r.masterhostname, sizeof(r.masterhostname));
  am_text::Take(p, "masterusername", r.masterusername, sizeof(r.masterusername));
  am_text::Take(p, "masterpassword", r.masterpassword, sizeof(r.masterpassword));
  p.GetUInt8("masterconnectionstate", r.masterconnectionstate);
  // A missing key keeps the present thumbnail, while a key with empty or unusable data removes it.
  if (p.HasValue("thumbnail")) {
    const CParameters::Bytes* bytes = p.GetBinary("thumbnail", true);
    if (bytes && !bytes->empty())
      StoreThumbnail(bytes->data(), static_cast<uint32_t>(bytes->size()));
    else
      StoreThumbnail(nullptr, 0);
  }
}

CAMModifySystemSetup::CAMModifySystemSetup()
    : QBX::CModifySystemSetup(nullptr), CAMSystemSetup(0xFFFFFFFFu, 0xFFFFFFFFu) {
  // The handle refers to this object's own record, so later changes to m_record are seen through
  // it.
  SetModifyHandle(&m_record);
}

// Delegating first sets the handle to the new object's record; CopyAll then replaces the contents,
// including the placeholder id 0xFFFFFFFF, but not the handle.
CAMModifySystemSetup::CAMModifySystemSetup(const CAMSystemSetup& source) : CAMModifySystemSetup() { CopyAll(source); }

void CAMModifySystemSetup::AddUserData(const char* key, const char* value) {
  if (key && value) user_data_.SetString(key, value);
}

// A null key gives false without reaching the user data.
bool CAMModifySystemSetup::RemoveUserData(const char* key) { return key && user_data_.RemoveKey(key); }

void CAMModifySystemSetup::SetThumbnailData(const uint8_t* bytes, uint32_t length) { StoreThumbnail(bytes, length); }

// The guid needs its own setter because reading the parameter form does not take it.
void CAMModifySystemSetup::SetGuid(const char* text) {
  CopyTextToField(m_record.kestroguid, sizeof(m_record.kestroguid), text);
}
