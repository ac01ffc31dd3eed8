// The fixed text fields of records (a name of 16 bytes, a description of
// 48), whose texts are in the ANSI code page (platform/code_page.h): a text
// that does not fit is cut on a character boundary of the page, so that a
// field never ends in half a character, and it always ends inside its field
// with a zero byte, since the application gets bare pointers to records.
// Stateless; any thread.
#pragma once

#include <cstddef>

// The bytes of a text of length bytes that a field of size bytes takes
// beside its terminator: all of them, or as many as end on a character
// boundary before the field's last byte (0 for a size of 0).
size_t TextFieldLength(const char* text, size_t length, size_t size);

// The field zero-filled, then as much of the text as fits (TextFieldLength).
// A NULL text leaves the field empty.
void CopyTextToField(char* field, size_t size, const char* text, size_t length);
void CopyTextToField(char* field, size_t size, const char* text);

// A received field that holds no zero byte gets its text cut before its
// last byte on a character boundary, the rest zeroed; a field that holds
// one keeps every byte.
void TerminateTextField(char* field, size_t size);
template <size_t N>
void TerminateTextField(char (&field)[N]) {
  TerminateTextField(field, N);
}
