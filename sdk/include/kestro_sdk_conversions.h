/* Text conversions of the library level that need no handle. They keep no
 * state and may be called from any thread. Included by kestro_sdk.h.
 * Text buffers: the caller passes the buffer and its size in bytes; the
 * function writes a terminated text within that size and returns the
 * buffer. */
#ifndef KESTRO_SDK_CONVERSIONS_H
#define KESTRO_SDK_CONVERSIONS_H

#include "kestro_sdk_types.h"

/* Transponder codes. A transponder is identified by a u32 code and a u32
 * type. The code of most types is a decimal number; type 6 ("Kavdor") also
 * has a letter form: three letters of "CFGHKLNPRSTVWXZ", a dash and five
 * digits, where a leading "C" is left out ("FG-12345", "HFG-12345").
 * A text that does not fit the caller's buffer with its terminator comes out
 * empty (never cut, which could read as another code); a NULL buffer returns
 * NULL and a size of 0 writes nothing. */

/* The code of a transponder text. For type 6 a letter form is read as one;
 * any other text, and every text of another type, is read as a decimal
 * number: leading white space and a sign accepted, ending at the first
 * character that is no digit, 0 when there is none, a negative number
 * wrapping around to u32. A NULL text gives 0. */
QBX_API uint32_t QBX_CALL qbx_string_to_transponder(const char* text, uint32_t type);

/* The text of a transponder code: "%u" of the code, or for type 6 the letter
 * form of codes from 0x6000000 up (the top three bits of a type-6 code are
 * not part of it). Needs at most 11 bytes. */
QBX_API char* QBX_CALL qbx_transponder_to_string(char* buffer, uint32_t size, uint32_t code, uint32_t type);

/* The name of a transponder type: 0 "N/A", 1 "Orbin", 2 "Orbin-3", 3 "KZ",
 * 4 "Orbin-4", 5 "QX7", 6 "Kavdor", 7 "Runlet", 8 "Stridecard", any other
 * "Unknown". Needs at most 11 bytes. */
QBX_API char* QBX_CALL qbx_transponder_type_to_string(char* buffer, uint32_t size, uint32_t type);

#endif /* KESTRO_SDK_CONVERSIONS_H */
