// Code pages: the process's "ANSI code page", in which the library takes
// every record text, and conversions between a code page, named by its
// number, and UTF-16, through glibc's iconv. Code page 0 stands for the ANSI
// code page. A page that iconv lacks converts to nothing, as an unknown page
// would.
//
// The ANSI code page is the one the process's locale environment names
// (LocaleCodePage), set once when the library starts; UTF-8 until then and
// when the environment names none. The process's locale itself is never
// changed.
//
// Conversions follow the original platform's calls: a NULL output counts the
// units needed; an output too small for the whole result yields 0. Bytes that
// do not decode become U+FFFD; characters the target lacks become "?" and set
// the lost flag. Nothing is read past the given length. From UTF-8, each
// ill-formed sequence (its maximal subpart, platform/utf8_check.h) is one
// U+FFFD.
//
// Any thread may call these (each thread keeps the conversion descriptors it
// opened until it ends). The ANSI code page must not change while another
// thread converts or scans text in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t kUtf8CodePage = 65001;
// The ANSI code page before the library starts and when the locale
// environment names none.
constexpr uint32_t kDefaultAnsiCodePage = kUtf8CodePage;

uint32_t GetAnsiCodePage();
// Sets the ANSI code page (0 restores the default). Returns whether iconv
// can convert the page; the page is set either way.
bool SetAnsiCodePage(uint32_t code_page);

// The code page that the process's locale environment names: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty, its codeset (after
// the ".", before any "@") looked up by encoding name (encoding_names.h):
// "de_DE.UTF-8" gives 65001, "de_DE.ISO-8859-1" 28591, "en_US.CP1252" 1252.
// UTF-8 for "C", "POSIX", a name without a codeset, nothing set, a codeset
// the names lack, and one whose characters are not made of bytes (UTF-16,
// UTF-32). Reads the environment only; no locale is set.
uint32_t LocaleCodePage();

// Whether iconv converts this page (0 = the ANSI code page).
bool IsCodePageAvailable(uint32_t code_page);

// Multibyte text of code_page to UTF-16 units; returns units written, or
// needed when out is NULL. *replaced (optional) tells whether bytes that are
// no character of the page became U+FFFD.
size_t MultiByteToWideChar(uint32_t code_page, const char* text, size_t length, char16_t* out, size_t capacity,
                           bool* replaced = nullptr);

// UTF-16 units to code_page; returns bytes written, or needed when out is
// NULL. *lost (optional) tells whether a character had to be replaced.
size_t WideCharToMultiByte(uint32_t code_page, const char16_t* text, size_t length, char* out, size_t capacity,
                           bool* lost);

// Bytes of the character that starts at text in the ANSI code page: 1 for
// single-byte pages, up to 4 for multibyte ones, never more than remaining
// (0 only when remaining is 0). In UTF-8 a byte that begins no well-formed
// sequence is a character of its own.
size_t CharLength(const char* text, size_t remaining);
// Whether every character of the ANSI code page is one byte.
bool IsAnsiSingleByte();
// The same for any code page.
size_t CodePageCharLength(uint32_t code_page, const char* text, size_t remaining);

// Where a text of length bytes is cut to fit at most limit bytes: the
// length of its longest start, not above limit, that ends on a character
// boundary of the code page (0 = the ANSI code page), so that no character
// is split; length itself when it fits. In UTF-8 only a well-formed
// sequence counts as one character (a cut may fall between the bytes of an
// ill-formed one).
size_t CutAtCharacter(uint32_t code_page, const char* text, size_t length, size_t limit);

// Number of bytes at the end of text that begin a character the text does
// not complete (0 when it ends on a character boundary or the page is
// unknown).
size_t IncompleteTailLength(uint32_t code_page, const char* text, size_t length);

}  // namespace platform
