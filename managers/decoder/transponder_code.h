// Transponder codes and their text forms. A transponder is a u32 code and a
// type; type 6 also has a letter form ("FG-12345", "HFG-12345"), every other
// type is shown and typed as a decimal number. The JSON readers of passings
// and first contacts and the exported conversions use these.
// Stateless; any thread may call them.
#pragma once

#include <cstdint>

// The type whose codes have a letter form.
constexpr int32_t kLetterTransponderType = 6;

// The code of a transponder text (NUL-terminated; NULL gives 0). A text of
// type 6 that holds three letters of the alphabet is a letter form; every
// other text is a decimal number read with strtoll rules (leading white
// space, a sign, digits up to the first other character, 0 without digits),
// held at the 64-bit range and then wrapped to 32 bits.
uint32_t StringToTransponder(const char* text, int32_t type);

// The text of a code into buffer (size bytes): "%u", or for type 6 the letter
// form of (code & 0x1FFFFFFF) from 0x6000000 up. A text that does not fit
// with its terminator comes out empty; size 0 writes nothing. Returns the
// buffer.
char* TransponderToString(char* buffer, uint32_t size, uint32_t code, int32_t type);

// The type's name ("N/A", "Orbin", ..., "Unknown") into buffer, as above.
char* TransponderTypeToString(char* buffer, uint32_t size, int32_t type);
