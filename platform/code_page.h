// Code pages: the process's "ANSI code page" (settable, 1252 by default) and
// conversions between a code page, named by its number, and UTF-16, through
// glibc's iconv. Code page 0 stands for the ANSI code page. A page that iconv
// lacks converts to nothing, as an unknown page would.
//
// Conversions follow the original platform's calls: a NULL output counts the
// units needed; an output too small for the whole result yields 0. Bytes that
// do not decode become U+FFFD; characters the target lacks become "?" and set
// the lost flag. Nothing is read past the given length.
//
// Any thread may call these (each thread keeps the conversion descriptors it
// opened until it ends). The ANSI code page must not change while another
// thread converts or scans text in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t kDefaultAnsiCodePage = 1252;

uint32_t GetAnsiCodePage();
// Sets the ANSI code page (0 restores the default). Returns whether iconv
// can convert the page; the page is set either way.
bool SetAnsiCodePage(uint32_t code_page);

// Whether iconv converts this page (0 = the ANSI code page).
bool IsCodePageAvailable(uint32_t code_page);

// Multibyte text of code_page to UTF-16 units; returns units written, or
// needed when out is NULL.
size_t MultiByteToWideChar(uint32_t code_page, const char* text, size_t length, char16_t* out, size_t capacity);

// UTF-16 units to code_page; returns bytes written, or needed when out is
// NULL. *lost (optional) tells whether a character had to be replaced.
size_t WideCharToMultiByte(uint32_t code_page, const char16_t* text, size_t length, char* out, size_t capacity,
                           bool* lost);

// Bytes of the character that starts at text in the ANSI code page: 1 for
// single-byte pages, up to 4 for multibyte ones, never more than remaining
// (0 only when remaining is 0).
size_t CharLength(const char* text, size_t remaining);
// Whether every character of the ANSI code page is one byte.
bool IsAnsiSingleByte();
// The same for any code page.
size_t CodePageCharLength(uint32_t code_page, const char* text, size_t remaining);

// Number of bytes at the end of text that begin a character the text does
// not complete (0 when it ends on a character boundary or the page is
// unknown).
size_t IncompleteTailLength(uint32_t code_page, const char* text, size_t length);

}  // namespace platform
