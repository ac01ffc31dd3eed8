#include "foundation/text_field.h"

#include <cstring>

#include "platform/code_page.h"

size_t TextFieldLength(const char* text, size_t length, size_t size) {
  if (size == 0) return 0;
  return platform::CutAtCharacter(0, text, length, size - 1);
}

void CopyTextToField(char* field, size_t size, const char* text, size_t length) {
  if (size == 0) return;
  memset(field, 0, size);
  if (!text) return;
  memcpy(field, text, TextFieldLength(text, length, size));
}

void CopyTextToField(char* field, size_t size, const char* text) {
  // Only as far as the cut can look: a few bytes past the field tell
  // whether its last character goes on.
  CopyTextToField(field, size, text, text ? strnlen(text, size + 3) : 0);
}

void TerminateTextField(char* field, size_t size) {
  if (size == 0 || memchr(field, 0, size)) return;
  size_t n = TextFieldLength(field, size, size);
  memset(field + n, 0, size - n);
}
