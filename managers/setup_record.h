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
// Record must have the members id and systemsetupid (u32). The kind derives
// from it, sets its record defaults in its constructor and gives its JSON
// form. CModifySetupRecord<ModifyPublic, Object> is its editable copy: its
// modify handle points at the record of its own Object part; it edits the
// user data.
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

template <typename Public, typename Record>
class CSetupRecordObject : public Public, public CRKObject {
 public:
  using RecordType = Record;
  static constexpr uint32_t kRecordSize = sizeof(Record);
  static constexpr int64_t kOpen = INT64_MAX;

  CSetupRecordObject(const char* type_name, uint32_t system_setup_id, uint32_t id)
      : Public(nullptr), CRKObject(type_name) {
    this->m_record.id = id;
    this->m_record.systemsetupid = system_setup_id;
  }
  CSetupRecordObject(const CSetupRecordObject&) = delete;
  CSetupRecordObject& operator=(const CSetupRecordObject&) = delete;

  void SerializeBinary(CRKBuffer& buffer, bool read) override {
    if (!read) {
      buffer.WriteUInt32(this->m_record.systemsetupid).WriteUInt32(this->m_record.id);
      buffer.WriteBytes(&this->m_record, sizeof(Record));
      buffer.WriteUInt32(database_id_).WriteInt64(begin_).WriteInt64(end_);
      user_data_.WriteBinary(buffer);
      WriteExtra(buffer);
      return;
    }
    // Read apart first, so that a body that runs short changes nothing.
    Record record;
    buffer.ReadBytes(&record, sizeof(Record));
    uint32_t database_id = 0;
    int64_t begin = kOpen;
    int64_t end = kOpen;
    buffer.ReadUInt32(database_id).ReadInt64(begin).ReadInt64(end);
    if (buffer.HasFailed()) return;
    CParameters user_data;
    user_data.SerializeBinary(buffer, true);
    if (buffer.HasFailed() || !ReadExtra(buffer)) return;
    record.id = this->m_record.id;
    record.systemsetupid = this->m_record.systemsetupid;
    AfterRead(record);
    this->m_record = record;
    database_id_ = database_id;
    begin_ = begin;
    end_ = end;
    user_data_ = user_data;
    CommitExtra();
  }

  // The value of the key as text in the caller's buffer, cut to size minus
  // one characters and terminated; false (the buffer untouched) for a NULL
  // key or buffer, a size of 0, or a key without a text value.
  bool GetUserData(const char* key, char* buffer, uint32_t size) const override {
    if (!key || !buffer || size == 0 || !user_data_.HasKey(key)) return false;
    std::string value = user_data_.GetValue(key);
    size_t n = value.size() < size ? value.size() : size - 1u;
    memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return true;
  }

  // Inside the validity window, both ends included; the largest value is
  // open at either end, so a default object is valid at every time.
  bool IsValidAt(int64_t time) const {
    return (begin_ == kOpen || begin_ <= time) && (end_ == kOpen || time <= end_);
  }

  uint32_t GetDatabaseId() const { return database_id_; }
  int64_t GetUtcBeginTime() const { return begin_; }
  int64_t GetUtcEndTime() const { return end_; }
  const CParameters& GetUserDataSet() const { return user_data_; }
  // The record and the tail as the library itself edits them (containers,
  // tests).
  Record& MutableRecord() { return this->m_record; }
  void SetDatabaseId(uint32_t id) { database_id_ = id; }
  void SetValidity(int64_t begin, int64_t end) {
    begin_ = begin;
    end_ = end;
  }
  CParameters& MutableUserData() { return user_data_; }

  // The record and the tail of the other object; nothing when it is this
  // one.
  void CopyFrom(const CSetupRecordObject& source) {
    if (&source == this) return;
    this->m_record = source.m_record;
    database_id_ = source.database_id_;
    begin_ = source.begin_;
    end_ = source.end_;
    user_data_ = source.user_data_;
    CopyExtraFrom(source);
  }

 protected:
  // The four tail keys under the kind's one mask bit: "databaseid",
  // "utcbegintime", "utcendtime" and "userdata" (the user data's binary form
  // as a binary value). No reader takes them.
  void WriteTail(CParameters& parameters, uint64_t bit) const {
    if (!(parameters.GetFieldMask() & bit)) return;
    parameters.SetUInt("databaseid", database_id_);
    parameters.SetInt64("utcbegintime", begin_);
    parameters.SetInt64("utcendtime", end_);
    parameters.SetParameters("userdata", user_data_);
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
  int64_t begin_ = kOpen;
  int64_t end_ = kOpen;
  CParameters user_data_;
};

template <typename ModifyPublic, typename Object>
class CModifySetupRecord : public ModifyPublic, public Object {
 public:
  // An empty copy with the ids given.
  CModifySetupRecord(uint32_t system_setup_id, uint32_t id) : ModifyPublic(nullptr), Object(system_setup_id, id) {
    this->SetModifyHandle(&this->m_record);
  }
  // The two a pending list makes (foundation/modify_vector.h): an empty copy
  // with both ids all ones, and a copy of an object of the kind.
  CModifySetupRecord() : CModifySetupRecord(0xFFFFFFFFu, 0xFFFFFFFFu) {}
  explicit CModifySetupRecord(const Object& source) : CModifySetupRecord() { this->CopyFrom(source); }

  // Stores the value as text under the key (replacing an earlier one); a
  // null key or value is ignored.
  void AddUserData(const char* key, const char* value) override {
    if (key && value) this->MutableUserData().SetString(key, value);
  }
  // False when the key had no text value.
  bool RemoveUserData(const char* key) override { return key && this->MutableUserData().RemoveKey(key); }
};
