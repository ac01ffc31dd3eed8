/* Text conversions of the library level that need no handle. They keep no
 * state and may be called from any thread. Included by kestro_sdk.h.
 * Text buffers: the caller passes the buffer and its size in bytes; the
 * function writes a terminated text within that size and returns the
 * buffer. A NULL buffer returns NULL; a size of 0 writes nothing. A NULL
 * text to read gives 0. */
#ifndef KESTRO_SDK_CONVERSIONS_H
#define KESTRO_SDK_CONVERSIONS_H

#include "kestro_sdk_types.h"

/* Times, numbers, addresses and versions. A text that does not fit the
 * caller's buffer with its terminator comes out empty (a cut number would
 * read as another value), except the double text, which is cut to the
 * buffer. Number texts use "." as decimal point whatever the locale. */

/* A time of microseconds as "h:mm:ss" (or with short_form "m:ss" and "s"
 * while the larger units are 0), a minus sign for negative values, then for
 * decimals 1 to 4 a truncated fraction. INT64_MAX gives an empty text; a
 * value of 51 days or more is taken as a date-time and shows its time of day. */
QBX_API char* QBX_CALL qbx_get_time_as_string(char* buffer, uint32_t size, int64_t time, uint8_t short_form,
                                              int32_t decimals);
/* The whole seconds of a UTC time formatted with strftime's rules. */
QBX_API char* QBX_CALL qbx_get_time_as_strfstring(char* buffer, uint32_t size, int64_t utc_time, const char* format);
/* "%d-%02d-%02d" of the UTC date; empty for INT64_MAX. */
QBX_API char* QBX_CALL qbx_get_date_as_string(char* buffer, uint32_t size, int64_t utc_time);
/* "%g" of the value; "0" from -0.000001 to 0.000001 and for a value that is
 * not a number; at most 15 characters, cut to the buffer. */
QBX_API char* QBX_CALL qbx_double_to_string(char* buffer, uint32_t size, double value);
/* The value of a decimal text (0 when no number). */
QBX_API double QBX_CALL qbx_string_to_double(const char* text);
/* Dotted decimal text of an IPv4 address in network byte order. */
QBX_API char* QBX_CALL qbx_ipaddress_to_string(char* buffer, uint32_t size, uint32_t address);
/* The first IPv4 address (network byte order) that a host name or dotted
 * text resolves to; 0 when it does not resolve. */
QBX_API uint32_t QBX_CALL qbx_string_to_ipaddress(const char* text);
/* The six bytes of a 48-bit address, most significant first (bits 15-0 of
 * the high word, then the low word), as "66-55-44-33-22-11" with dashes or
 * "665544332211" without. */
QBX_API char* QBX_CALL qbx_mac_to_string(char* buffer, uint32_t size, uint32_t low, uint32_t high, uint8_t dashes);
/* Signed decimal text of a 64-bit integer. */
QBX_API char* QBX_CALL qbx_int64_to_string(char* buffer, uint32_t size, int64_t value);
/* The value of a signed decimal text (0 when no number). */
QBX_API int64_t QBX_CALL qbx_string_to_int64(const char* text);
/* "major.minor" or "major.minor.build" of a version word (major in bits
 * 31-24, minor in 23-16, build in 15-0). */
QBX_API char* QBX_CALL qbx_version_to_string(char* buffer, uint32_t size, uint32_t version, uint8_t with_build);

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
