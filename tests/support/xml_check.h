// Checks of an XML document's element index for tests: after an edit, the
// index must describe the text exactly as a fresh parse of it would.
#pragma once

#include <string>

#include "foundation/xml_document.h"

// Empty when the element trees of doc and of a fresh parse of its text are
// equal record by record (offsets, lengths, tag lengths, levels, state
// bits, links by position); otherwise what differs first.
std::string CompareWithFreshParse(const CXmlDocument& doc);
