// The table of named character references the XML document decodes: the
// 252 character entities of HTML 4.01 and apos. Constant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Code point of the entity name (exact case), or 0 when it is none.
int32_t XmlEntityCodePoint(const char* name, size_t length);
// Number of names in the table.
size_t XmlEntityCount();
