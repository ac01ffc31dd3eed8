// Texts into fixed fields: cut on a character boundary of the ANSI code
// page, zero-filled, never read further than the cut needs.
#include "foundation/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/ansi_code_page.h"

namespace {

TEST(TextField, CopiesCutOnACharacterBoundary) {
  ScopedAnsiCodePage utf8(65001);
  struct Case {
    const char* text;
    size_t size;
    const char* stored;
  } cases[] = {
      {"abc", 8, "abc"},
      {"ab\xC3\xA9", 4, "ab"},
      {"a\xE2\x98\x85", 5, "a\xE2\x98\x85"},
      {"ab\xE2\x98\x85", 5, "ab"},
      {"ab\xE2\x98\x85", 4, "ab"},
      {"a\xF0\x9D\x84\x9E", 5, "a"},
      {"a\xF0\x9D\x84\x9E", 6, "a\xF0\x9D\x84\x9E"},
      {"abc", 1, ""},
      {nullptr, 4, ""},
  };
  for (const Case& c : cases) {
    char field[8];
    memset(field, '#', sizeof(field));
    CopyTextToField(field, c.size, c.text);
    EXPECT_EQ(std::string(field), c.stored) << c.size;
    for (size_t i = strlen(c.stored); i < c.size; ++i) EXPECT_EQ(field[i], 0) << i;
    if (c.size < sizeof(field)) {
      EXPECT_EQ(field[c.size], '#');
    }
  }
  // A size of 0 writes nothing.
  char untouched = '#';
  CopyTextToField(&untouched, 0, "abc");
  EXPECT_EQ(untouched, '#');
}

// A text without a terminator is read no further than three bytes past the
// field, where its last character may end (the sanitizer checks the reads).
TEST(TextField, ReadsNoFurtherThanTheCutNeeds) {
  ScopedAnsiCodePage utf8(65001);
  const size_t size = 6;
  std::unique_ptr<char[]> text(new char[size + 3]);
  memcpy(text.get(), "abcd\xF0\x9D\x84\x9E\xC3", size + 3);
  char field[size];
  CopyTextToField(field, size, text.get());
  EXPECT_STREQ(field, "abcd");
}

TEST(TextField, TerminatesAFullFieldOnACharacterBoundary) {
  ScopedAnsiCodePage utf8(65001);
  char full[6] = {'a', 'b', 'c', '\xE2', '\x98', '\x85'};
  TerminateTextField(full);
  EXPECT_EQ(std::string(full, sizeof(full)), std::string("abc\0\0\0", 6));
  char terminated[6] = {'a', 0, '\xE2', '\x98', '\x85', 'x'};
  TerminateTextField(terminated);
  EXPECT_EQ(std::string(terminated, sizeof(terminated)), std::string("a\0\xE2\x98\x85x", 6));  // every byte kept
  ScopedAnsiCodePage western(1252);
  char latin[4] = {'a', 'b', '\xC3', '\xA9'};
  TerminateTextField(latin);
  EXPECT_STREQ(latin, "ab\xC3");
}

}  // namespace
