// Every record's size, alignment and field offsets against the appliance's
// tables (record_layout.inc), as the C and the C++ compiler lay them out.
// The header checks the same at compile time, also for 32-bit words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro_sdk.h"
#include "record_layout.h"

namespace {

#define RECORD(type, size, alignment) {#type, nullptr, 0, 0, sizeof(type), size, alignof(type), alignment},
#define FIELD(type, field, offset, size) \
  {#type, #field, offsetof(type, field), offset, sizeof(static_cast<type*>(nullptr)->field), size, 0, 0},
const kestro_layout_entry kLayoutCxx[] = {
#include "record_layout.inc"
};
#undef RECORD
#undef FIELD

void CheckTable(const kestro_layout_entry* table, size_t count, const char* language) {
  SCOPED_TRACE(language);
  ASSERT_GT(count, 200u);
  size_t record_size = 0, end = 0;
  std::string record;
  for (size_t i = 0; i < count; ++i) {
    const kestro_layout_entry& e = table[i];
    std::string name = std::string(e.type) + (e.field ? std::string(".") + e.field : "");
    EXPECT_EQ(e.offset, e.expected_offset) << name;
    EXPECT_EQ(e.size, e.expected_size) << name;
    EXPECT_EQ(e.alignment, e.expected_alignment) << name;
    if (!e.field) {
      // The previous record's fields covered it up to its last byte.
      if (!record.empty()) {
        EXPECT_EQ(end, record_size) << record << " has bytes outside its fields";
      }
      record = e.type;
      record_size = e.expected_size;
      end = 0;
      continue;
    }
    // Fields follow each other without a gap: every padding byte is a member.
    EXPECT_EQ(e.expected_offset, end) << name;
    end = e.expected_offset + e.expected_size;
  }
  EXPECT_EQ(end, record_size) << record << " has bytes outside its fields";
}

TEST(RecordLayout, CxxMatchesTheAppliance) {
  CheckTable(kLayoutCxx, sizeof(kLayoutCxx) / sizeof(kLayoutCxx[0]), "C++");
}

TEST(RecordLayout, CMatchesTheAppliance) { CheckTable(kestro_layout_c, kestro_layout_c_count, "C"); }

TEST(RecordLayout, RecordsSitEightBytesIntoTheirClass) {
  // A vtable pointer, then the record at its 8-byte boundary.
  QBX::CPassing passing;
  QBX::CTransponder transponder;
  EXPECT_EQ(reinterpret_cast<const char*>(passing.GetRecord()) - reinterpret_cast<const char*>(&passing), 8);
  EXPECT_EQ(reinterpret_cast<const char*>(transponder.GetRecord()) - reinterpret_cast<const char*>(&transponder), 8);
  QBX::CSegment segment;
  QBX::CSector sector;
  EXPECT_EQ(reinterpret_cast<const char*>(segment.GetRecord()) - reinterpret_cast<const char*>(&segment), 8);
  EXPECT_EQ(reinterpret_cast<const char*>(sector.GetRecord()) - reinterpret_cast<const char*>(&sector), 8);
}

}  // namespace
