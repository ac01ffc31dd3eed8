// Small conversions shared by the library and its exported interface:
// protocol version words, numbers, IPv4 and MAC addresses, hexadecimal,
// base64 and XML escaping, and a few text utilities. Buffer-writing
// functions stay within the caller's size and return the buffer.
// Stateless; any thread may call them. Number texts use the "C" locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

uint32_t PackVersion(uint8_t major, uint8_t minor, uint16_t build);
char* FormatVersion(char* buf, size_t size, uint32_t version, bool with_build);

char* FormatDouble(char* buf, size_t size, double value);
char* FormatDoubleShort(char* buf, size_t size, double value);
double ParseDouble(const char* text);
char* FormatInt64(char* buf, size_t size, int64_t value);
int64_t ParseInt64(const char* text);

char* FormatIpAddress(char* buf, size_t size, uint32_t address_network_order);
uint32_t ResolveHostAddress(const char* host);
char* FormatMacAddress(char* buf, size_t size, uint32_t low, uint32_t high, bool dashes);

// 0..15 for a hexadecimal digit, 16 otherwise.
int HexDigitValue(int c);
// Bytes of a hexadecimal text (an odd first digit is a byte alone). Returns
// the byte count; 0 with overflow set when the output is too small; 0 when
// the text holds anything but hexadecimal digits.
size_t ParseHex(const char* text, uint8_t* out, size_t out_size, bool* overflow);
// Upper-case digits, terminated; returns 2n. Overflow set and nothing
// written when the output cannot hold 2n + 1 characters.
size_t FormatHex(const uint8_t* bytes, size_t n, char* out, size_t out_size, bool* overflow);

// Standard base64 with padding and no line breaks into a malloc'd block of
// 4n/3 + 4 bytes that the caller frees; the length, or -1 without memory.
long EncodeBase64(const uint8_t* bytes, size_t n, char** out);
int Base64Index(int c);
// The first four characters: 24-bit value in bits 23-0, the number of "="
// in bits 31-24; -1 for a short text, more than two "=", a character after
// an "=", or a character outside the alphabet.
int32_t DecodeBase64Group(const char* text);

char* EscapeXml(char* out, size_t out_size, const char* source, size_t max_chars);
char* UnescapeXml(char* out, size_t out_size, const char* source);

// The text before the first delimiter, removed from text with the delimiter;
// without one, the whole text less its first CR and first LF, and text
// becomes empty. last is set only when text was empty already.
std::string NextToken(std::string& text, char delimiter, bool* last);
int32_t ClampValue(int32_t minimum, int32_t maximum, int32_t value);
void SanitizeFileName(char* text, size_t length);
// Decimal text with optional sign, fraction and exponent; the exponent is
// bounded so that absurd exponents end as infinity or zero at once.
double ParseDecimal(const char* text);
// Microseconds of "seconds.fraction" (fraction up to six digits).
int64_t ParseSeconds(const char* text);
