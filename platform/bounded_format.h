// Formatting into fixed-size fields. The original platform's checked text
// functions, with their invalid-parameter handler set, leave a text that does
// not fit its field empty instead of overflowing; this is that behaviour.
// Numbers are formatted in the "C" locale, whatever the process set.
// Any thread may call these.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform {

// Formats into buf (size bytes). Returns the text length, or -1 with buf
// holding an empty text when the result and its terminator do not fit (or
// the format fails). size 0 writes nothing and returns -1.
int BoundedFormatV(char* buf, size_t size, const char* format, va_list args);
int BoundedFormat(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace platform
