// Names of character encodings: the alias table by which the XML document
// (and the locale's codeset) names a code page, such as "UTF-8", "latin1"
// or "windows-1252". Names are compared regardless of ASCII letter case.
// The table is constant: a lookup allocates nothing. Any thread.
#pragma once

namespace platform {

// The code page that the table gives the name, or -1 when it has none (also
// for a NULL or empty name and one of 100 bytes or more).
int CodePageOfEncodingName(const char* name);

}  // namespace platform
