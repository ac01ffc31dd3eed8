// CSetupRecordObject<Public, Record>: the shape the editable setup kinds of
// every manager share (the decoder manager's I/O terminals, loops,
// transponders and transponder groups, the track and timing objects): the
// public class (which the application receives: a virtual destructor, the
// virtual GetUserData and the record), then CRKObject, then the tail that
// follows the record and is not part of it: a database id, a validity window
// (utcbegintime, utcendtime; the largest value means open) and the user data
// (a parameter set of text values).
//
// Binary form of a list entry:
//   writing  u32 system-setup id, u32 id, the record bytes, u32 database id,
//            i64 utcbegintime, i64 utcendtime, the user data's binary form,
//            then what the kind adds (WriteExtra);
//   reading  the record bytes (the container has read the entry's two ids
//            and constructed the object with them, and those win over the
//            copies inside the record), the tail, what the kind adds
//            (ReadExtra); every text field of the kind ends with a zero byte.
//            A body that runs short leaves the object as it was.
// Parameter (JSON) form: the kind writes and reads its record fields; the
// tail is written as one group under one mask bit (WriteTail) and never read
// from JSON.
//
// Two variants, as template arguments with the defaults above:
//   Tail  kFull (above) or kDatabaseIdOnly: a kind whose tail is the
//         database id alone (a run range: its window is part of its record,
//         and it has no user data, so its public class has no GetUserData);
//   Key   the record's u32 member that holds the entry's key (id by default;
//         a timing configuration is keyed by its track solution).
//
// Record must have the key member and systemsetupid (u32). The kind derives
// from it, sets its record defaults in its constructor and gives its JSON
// form. CModifySetupRecord<ModifyPublic, Object> is its editable copy: its
// modify handle points at the record of its own Object part; with the full
// tail it edits the user data.
//
// An object belongs to its container (cached or pending); application thread
// only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "foundation/rk_object.h"
#include "foundation/text_field.h"

enum class CSetupTail { kFull, kDatabaseIdOnly };

namespace setup_record_detail {

constexpr int64_t kOpen = INT64_MAX;

// The validity window and the user data of the full tail, with the public
// class's GetUserData over them.
template <typename Public>
class CWindowAndUserData : public Public {
 public:
  using Public::Public;

  // The value of the key as text in the caller's buffer, cut to at most
  // size minus one bytes on a character boundary and terminated; false (the
  // buffer untouched) for a NULL key or buffer, a size of 0, or a key
  // without a text value.
  bool GetUserData(const char* key, char* buffer, uint32_t size) const override {
    if (!key || !buffer || size == 0 || !user_data_.HasKey(key)) return false;
    std::string value = user_data_.GetValue(key);
    size_t n = TextFieldLength(value.data(), value.size(), size);
    memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return true;
  }

  // Inside the validity window, both ends included; the largest value is
  // open at either end, so a default object is valid at every time.
  bool IsValidAt(int64_t time) const { return (begin_ == kOpen || begin_ <= time) && (end_ == kOpen || time <= end_); }

  int64_t GetUtcBeginTime() const { return begin_; }
  int64_t GetUtcEndTime() const { return end_; }
  const CParameters& GetUserDataSet() const { return user_data_; }
  void SetValidity(int64_t begin, int64_t end) {
    begin_ = begin;
    end_ = end;
  }
  CParameters& MutableUserData() { return user_data_; }

 protected:
  int64_t begin_ = kOpen;
  int64_t end_ = kOpen;
  CParameters user_data_;
};

template <typename Public, CSetupTail Tail>
struct TailBase {
  using Type = CWindowAndUserData<Public>;
};
template <typename Public>
struct TailBase<Public, CSetupTail::kDatabaseIdOnly> {
  using Type = Public;
};

}  // namespace setup_record_detail

template <typename Public, typename Record, CSetupTail Tail = CSetupTail::kFull, uint32_t Record::*Key = &Record::id>
class CSetupRecordObject : public setup_record_detail::TailBase<Public, Tail>::Type, public CRKObject {
  using Base = typename setup_record_detail::TailBase<Public, Tail>::Type;
  static constexpr bool kFullTail = Tail == CSetupTail::kFull;

 public:
  using RecordType = Record;
  static constexpr CSetupTail kTail = Tail;
  static constexpr uint32_t kRecordSize = sizeof(Record);
  static constexpr int64_t kOpen = setup_record_detail::kOpen;

  CSetupRecordObject(const char* type_name, uint32_t system_setup_id, uint32_t id)
      : Base(nullptr), CRKObject(type_name) {
    this->m_record.*Key = id;
    this->m_record.systemsetupid = system_setup_id;
  }
  CSetupRecordObject(const CSetupRecordObject&) = delete;
  CSetupRecordObject& operator=(const CSetupRecordObject&) = delete;

  void SerializeBinary(CRKBuffer& buffer, bool read) override {
    if (!read) {
      buffer.WriteUInt32(this->m_record.systemsetupid).WriteUInt32(this->m_record.*Key);
      buffer.WriteBytes(&this->m_record, sizeof(Record));
      buffer.WriteUInt32(database_id_);
      if constexpr (kFullTail) {
        buffer.WriteInt64(this->begin_).WriteInt64(this->end_);
        this->user_data_.WriteBinary(buffer);
      }
      WriteExtra(buffer);
      return;
    }
    // Read apart first, so that a body that runs short changes nothing.
    Record record;
    buffer.ReadBytes(&record, sizeof(Record));
    uint32_t database_id = 0;
    buffer.ReadUInt32(database_id);
    [[maybe_unused]] int64_t begin = kOpen;
    [[maybe_unused]] int64_t end = kOpen;
    if constexpr (kFullTail) buffer.ReadInt64(begin).ReadInt64(end);
    if (buffer.HasFailed()) return;
    [[maybe_unused]] CParameters user_data;
    if constexpr (kFullTail) user_data.SerializeBinary(buffer, true);
    if (buffer.HasFailed() || !ReadExtra(buffer)) return;
    record.*Key = this->m_record.*Key;
    record.systemsetupid = this->m_record.systemsetupid;
    AfterRead(record);
    this->m_record = record;
    database_id_ = database_id;
    if constexpr (kFullTail) {
      this->begin_ = begin;
      this->end_ = end;
      this->user_data_.Swap(user_data);
    }
    CommitExtra();
  }

  uint32_t GetDatabaseId() const { return database_id_; }
  // The record and the tail as the library itself edits them (containers,
  // tests).
  Record& MutableRecord() { return this->m_record; }
  void SetDatabaseId(uint32_t id) { database_id_ = id; }

  // The record and the tail of the other object; nothing when it is this
  // one.
  void CopyFrom(const CSetupRecordObject& source) {
    if (&source == this) return;
    this->m_record = source.m_record;
    database_id_ = source.database_id_;
    if constexpr (kFullTail) {
      this->begin_ = source.begin_;
      this->end_ = source.end_;
      this->user_data_ = source.user_data_;
    }
    CopyExtraFrom(source);
  }

 protected:
  // The tail keys under the kind's one mask bit: "databaseid", and with the
  // full tail "utcbegintime", "utcendtime" and "userdata" (the user data's
  // binary form as a binary value). No reader takes them.
  void WriteTail(CParameters& parameters, uint64_t bit) const {
    if (!(parameters.GetFieldMask() & bit)) return;
    parameters.SetUInt("databaseid", database_id_);
    if constexpr (kFullTail) {
      parameters.SetInt64("utcbegintime", this->begin_);
      parameters.SetInt64("utcendtime", this->end_);
      parameters.SetParameters("userdata", this->user_data_);
    }
  }

  // A received record before it replaces the object's: the kind forces its
  // texts to end inside their fields and clamps what it must.
  virtual void AfterRead(Record& /*record*/) {}
  // What a kind adds after the tail (a segment's bitmask): written, read
  // apart (false when it runs short), then taken over once the whole entry
  // has been read, and copied with the object.
  virtual void WriteExtra(CRKBuffer& /*buffer*/) const {}
  virtual bool ReadExtra(CRKBuffer& /*buffer*/) { return true; }
  virtual void CommitExtra() {}
  virtual void CopyExtraFrom(const CSetupRecordObject& /*source*/) {}

 private:
  uint32_t database_id_ = 0;
};

namespace setup_record_detail {

// The user-data edits of a copy whose object has user data (Self: the copy).
template <typename ModifyPublic, typename Self>
class CUserDataEdits : public ModifyPublic {
 public:
  using ModifyPublic::ModifyPublic;

  // Stores the value as text under the key (replacing an earlier one); a
  // null key or value is ignored.
  void AddUserData(const char* key, const char* value) override {
    if (key && value) static_cast<Self*>(this)->MutableUserData().SetString(key, value);
  }
  // False when the key had no text value.
  bool RemoveUserData(const char* key) override {
    return key && static_cast<Self*>(this)->MutableUserData().RemoveKey(key);
  }
};

template <typename ModifyPublic, typename Self, CSetupTail Tail>
struct EditsBase {
  using Type = CUserDataEdits<ModifyPublic, Self>;
};
template <typename ModifyPublic, typename Self>
struct EditsBase<ModifyPublic, Self, CSetupTail::kDatabaseIdOnly> {
  using Type = ModifyPublic;
};

}  // namespace setup_record_detail

template <typename ModifyPublic, typename Object>
class CModifySetupRecord : public setup_record_detail::EditsBase<ModifyPublic, CModifySetupRecord<ModifyPublic, Object>,
                                                                 Object::kTail>::Type,
                           public Object {
  using Edits = typename setup_record_detail::EditsBase<ModifyPublic, CModifySetupRecord<ModifyPublic, Object>,
                                                        Object::kTail>::Type;

 public:
  // An empty copy with the ids given (all ones by default).
  explicit CModifySetupRecord(uint32_t system_setup_id = 0xFFFFFFFFu, uint32_t id = 0xFFFFFFFFu)
      : Edits(nullptr), Object(system_setup_id, id) {
    this->SetModifyHandle(&this->m_record);
  }
  // A copy of the object (record and tail), as the pending lists make it.
  explicit CModifySetupRecord(const Object& source) : CModifySetupRecord() { this->CopyFrom(source); }
  // A copy of the object, under the given empty ids first.
  CModifySetupRecord(uint32_t system_setup_id, uint32_t id, const Object& source)
      : CModifySetupRecord(system_setup_id, id) {
    this->CopyFrom(source);
  }
};
