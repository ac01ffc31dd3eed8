// Transponder conversions through the exported C functions.
#include <gtest/gtest.h>

#include <cstring>

#include "kestro_sdk.h"

namespace {

TEST(Conversions, TransponderCodesAndTexts) {
  EXPECT_EQ(qbx_string_to_transponder("FG-12345", 6), 102375641u);
  EXPECT_EQ(qbx_string_to_transponder("HFG-12345", 6), 169875641u);
  EXPECT_EQ(qbx_string_to_transponder("12345", 1), 12345u);
  EXPECT_EQ(qbx_string_to_transponder("2147495993", 1), 2147495993u);
  EXPECT_EQ(qbx_string_to_transponder(nullptr, 6), 0u);
  char buffer[16];
  EXPECT_STREQ(qbx_transponder_to_string(buffer, sizeof(buffer), 102375641u, 6), "FG-12345");
  EXPECT_STREQ(qbx_transponder_to_string(buffer, sizeof(buffer), 0x80000000u + 12345u, 6), "12345");
  EXPECT_STREQ(qbx_transponder_to_string(buffer, sizeof(buffer), 0x80000000u + 12345u, 1), "2147495993");
  EXPECT_STREQ(qbx_transponder_to_string(buffer, 8, 102375641u, 6), "");
  EXPECT_EQ(qbx_transponder_to_string(nullptr, 16, 1, 1), nullptr);
  EXPECT_STREQ(qbx_transponder_type_to_string(buffer, sizeof(buffer), 6), "Kavdor");
  EXPECT_STREQ(qbx_transponder_type_to_string(buffer, sizeof(buffer), 99), "Unknown");
  EXPECT_STREQ(qbx_transponder_type_to_string(buffer, sizeof(buffer), 0xFFFFFFFFu), "Unknown");
  EXPECT_EQ(qbx_transponder_type_to_string(nullptr, 16, 1), nullptr);
}

TEST(Conversions, RecordClassesNeedNoLibraryCode) {
  // A passing as the application copies it from a callback's record pointer.
  qbx_passing_t record;
  memset(&record, 0, sizeof(record));
  record.transponderid = 102375641u;
  record.flags = (6u << 24) | (0x04u << 16);
  QBX::CPassing passing(&record);
  char buffer[16];
  EXPECT_STREQ(qbx_transponder_to_string(buffer, sizeof(buffer), passing.GetTransponderId(),
                                         passing.GetTransponderType()),
               "FG-12345");
  EXPECT_EQ(passing.GetUtcOffset(), 3600);
}

}  // namespace
