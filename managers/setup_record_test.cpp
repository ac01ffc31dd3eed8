/*
 * Exercises the setup-record template through a minimal kind built from a small record, two stub
 * public classes and a three-field table. An object is serialized into a buffer, the two entry ids
 * are consumed as a container would consume them, and a second object constructed with its own ids
 * reads the rest. Other cases cut that body short, edit and read user data, probe the validity
 * window and pass fields through JSON under different masks.
 */
#include "managers/setup_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "managers/record_fields.h"

namespace {

// The template needs the u32 members id (its default key) and systemsetupid. The members add up to
// 20 bytes with port on an even offset, and these bytes go into an entry as they stand.
struct Record {
  uint32_t id;
  uint32_t systemsetupid;
  uint8_t small;
  uint8_t pad;
  uint16_t port;
  char name[8];
};

class CPublic {
 public:
  // The template passes nullptr here, so the argument is ignored. Zeroing the whole record, pad
  // included, gives defined bytes to serialize; the template's constructor sets the ids
  // afterwards.
  explicit CPublic(const Record*) { memset(&m_record, 0, sizeof(m_record)); }
  virtual ~CPublic() = default;
  // Must be virtual with this signature, because the full tail overrides it with a lookup in the
  // user data.
  virtual bool GetUserData(const char*, char*, uint32_t) const { return false; }
  const Record* GetRecord() const { return &m_record; }
  Record m_record;
};

class CModifyPublic {
 public:
  explicit CModifyPublic(Record* handle) : handle_(handle) {}
  virtual ~CModifyPublic() = default;
  virtual void AddUserData(const char*, const char*) {}
  virtual bool RemoveUserData(const char*) { return false; }
  // The editable copy constructs this base with a null handle and calls this once its Object part,
  // which holds the record, exists.
  void SetModifyHandle(Record* handle) { handle_ = handle; }
  Record* GetModifyHandle() const { return handle_; }

 private:
  Record* handle_;
};

const CRecordField kFields[] = {
    {"small", 0x1, offsetof(Record, small), CRecordField::kU8},
    {"port", 0x2, offsetof(Record, port), CRecordField::kU16},
    {"name", 0x4, offsetof(Record, name), CRecordField::kText, CRecordField::kReadWrite, sizeof(Record::name)},
};

// The table uses mask bits 0x1 to 0x4 and the tail group takes 0x8, so the two can be selected
// apart. Reading JSON touches only the table's fields, never the tail.
class CObject : public CSetupRecordObject<CPublic, Record> {
 public:
  CObject(uint32_t system_setup_id, uint32_t id) : CSetupRecordObject("object", system_setup_id, id) {}
  void SerializeParameters(CParameters& parameters, bool read) override {
    if (read) {
      ReadRecordFields(parameters, &m_record, kFields);
      return;
    }
    WriteRecordFields(parameters, &m_record, kFields);
    WriteTail(parameters, 0x8);
  }

 protected:
  // Runs on the separately read record before it replaces the object's, so an unterminated name
  // never reaches m_record.
  void AfterRead(Record& record) override { TerminateTexts(&record, kFields); }
};
using CModifyObject = CModifySetupRecord<CModifyPublic, CObject>;

// The body of one entry as a reader sees it (the record, then the tail),
// after the two ids the container reads.
void Entry(CObject& object, CRKBuffer& buffer) {
  // Rewinding and taking the two ids leaves the cursor at byte 8, on the record, where
  // SerializeBinary starts reading.
  object.SerializeBinary(buffer, false);
  buffer.Rewind();
  uint32_t system_setup_id = 0, id = 0;
  buffer.ReadUInt32(system_setup_id).ReadUInt32(id);
}

}  // namespace

TEST(SetupRecord, BinaryRoundTripKeepsTheEntryIdsAndTerminatesTexts) {
  CModifyObject source(7, 42);
  source.MutableRecord().small = 9;
  memcpy(source.MutableRecord().name, "ABCDEFGH", 8);  // no terminator on the wire
  source.SetDatabaseId(5);
  source.SetValidity(100, 200);
  source.AddUserData("key", "value");
  source.MutableRecord().id = 1;  // a record that carries other ids than its entry
  source.MutableRecord().systemsetupid = 2;

  CRKBuffer body(0);
  Entry(source, body);
  CObject read(7, 42);
  read.SerializeBinary(body, true);
  ASSERT_FALSE(body.HasFailed());
  // The bytes carried 1 and 2, yet the ids given at construction win.
  EXPECT_EQ(read.GetRecord()->id, 42u);
  EXPECT_EQ(read.GetRecord()->systemsetupid, 7u);
  EXPECT_EQ(read.GetRecord()->small, 9);
  EXPECT_STREQ(read.GetRecord()->name, "ABCDEFG");
  EXPECT_EQ(read.GetDatabaseId(), 5u);
  EXPECT_EQ(read.GetUtcBeginTime(), 100);
  EXPECT_EQ(read.GetUtcEndTime(), 200);
  char value[16];
  ASSERT_TRUE(read.GetUserData("key", value, sizeof(value)));
  EXPECT_STREQ(value, "value");
}

TEST(SetupRecord, ABodyThatRunsShortChangesNothing) {
  CModifyObject source(1, 2);
  source.AddUserData("key", "a long enough value");
  CRKBuffer whole(0);
  Entry(source, whole);
  CObject read(1, 2);
  read.MutableRecord().small = 3;
  read.SetDatabaseId(77);
  // Small cuts end inside the user data, larger ones inside the window, database id or record. The
  // same object is reused, so a partial commit at one length would show in the checks.
  for (size_t cut = 1; cut < whole.GetRemaining(); ++cut) {
    CRKBuffer shorter(0);
    shorter.WriteBytes(whole.GetData() + whole.GetPosition(), whole.GetRemaining() - cut);
    shorter.Rewind();
    read.SerializeBinary(shorter, true);
    EXPECT_TRUE(shorter.HasFailed()) << cut;
    EXPECT_EQ(read.GetRecord()->small, 3) << cut;
    EXPECT_EQ(read.GetDatabaseId(), 77u) << cut;
    EXPECT_EQ(read.GetUserDataSet().Count(), 0u) << cut;
  }
}

TEST(SetupRecord, UserDataReadsAndEdits) {
  CModifyObject object(1, 2);
  object.AddUserData("k", "0123456789");
  object.AddUserData(nullptr, "x");
  object.AddUserData("n", nullptr);
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(object.GetUserData("k", nullptr, 4));
  EXPECT_FALSE(object.GetUserData("k", buffer, 0));
  EXPECT_EQ(buffer[0], '#');
  EXPECT_FALSE(object.GetUserData("absent", buffer, 4));
  EXPECT_EQ(buffer[0], '#');
  // Size 4 leaves room for three characters and the terminator.
  ASSERT_TRUE(object.GetUserData("k", buffer, 4));
  EXPECT_STREQ(buffer, "012");
  EXPECT_TRUE(object.RemoveUserData("k"));
  EXPECT_FALSE(object.RemoveUserData("k"));
  // Zero also shows that the calls with a null key or null value stored nothing.
  EXPECT_EQ(object.GetUserDataSet().Count(), 0u);
}

TEST(SetupRecord, ValidityWindowIsOpenAtEitherEnd) {
  CObject object(1, 2);
  // Both ends default to INT64_MAX, which as a begin means open rather than a start at the end of
  // time.
  for (int64_t t : {INT64_MIN, int64_t{0}, INT64_MAX}) EXPECT_TRUE(object.IsValidAt(t)) << t;
  object.SetValidity(10, CObject::kOpen);
  EXPECT_FALSE(object.IsValidAt(9));
  EXPECT_TRUE(object.IsValidAt(INT64_MAX));
  object.SetValidity(10, 20);
  EXPECT_TRUE(object.IsValidAt(10));
  EXPECT_TRUE(object.IsValidAt(20));
  EXPECT_FALSE(object.IsValidAt(21));
}

TEST(SetupRecord, JsonFieldsAndTheTailGroup) {
  CModifyObject object(1, 2);
  object.AddUserData("k", "v");
  // 0xF includes the tail bit 0x8; 0x7 below selects the three record fields alone.
  CParameters all("", 0xF);
  object.SerializeParameters(all, false);
  EXPECT_TRUE(all.HasKey("databaseid"));
  EXPECT_TRUE(all.HasKey("utcendtime"));
  EXPECT_NE(all.GetBinary("userdata", false), nullptr);
  CParameters without_tail("", 0x7);
  object.SerializeParameters(without_tail, false);
  EXPECT_FALSE(without_tail.HasKey("databaseid"));
  EXPECT_FALSE(without_tail.HasKey("utcbegintime"));

  // Out-of-range numbers leave u8 and u16 fields as they were; texts are
  // cut to their width minus one.
  object.MutableRecord().small = 1;
  object.MutableRecord().port = 2;
  CParameters in;
  ASSERT_TRUE(in.FromJson(std::string(R"({"small":"300","port":"70000","name":"a long name"})")));
  object.SerializeParameters(in, true);
  EXPECT_EQ(object.GetRecord()->small, 1);
  EXPECT_EQ(object.GetRecord()->port, 2);
  EXPECT_STREQ(object.GetRecord()->name, "a long ");
  // The largest values that fit u8 and u16 are stored.
  ASSERT_TRUE(in.FromJson(std::string(R"({"small":"255","port":"65535"})")));
  object.SerializeParameters(in, true);
  EXPECT_EQ(object.GetRecord()->small, 255);
  EXPECT_EQ(object.GetRecord()->port, 65535);
}
