// Paths of the XML document's finds: steps separated by "/", each a name or
// "*" with at most one predicate ([n], [@a], [@a='v'], [child]); relative,
// absolute ("/...") or anywhere ("//name", one step only); optionally ending
// in "/@attribute". Internal to the document's navigation and editing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/xml_document.h"

struct CXmlDocument::PathStep {
  enum Predicate { kNone, kIndex, kHasAttribute, kAttributeEquals, kHasChild };
  std::string name;
  bool any = false;
  Predicate predicate = kNone;
  int index = 0;
  std::string attribute;  // kHasAttribute, kAttributeEquals
  std::string value;      // kAttributeEquals, decoded
  std::string child;      // kHasChild
};

struct CXmlDocument::Path {
  enum Kind { kEmpty, kRelative, kAbsolute, kAnywhere };
  Kind kind = kEmpty;
  std::vector<PathStep> steps;
  bool has_attribute = false;
  std::string attribute;
};
