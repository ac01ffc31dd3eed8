// CXmlDocumentTestPeer: what the tests read of a document that the library
// itself never asks for: the whole text, the document flags, the cursor's
// main index and node type, and the name of the cursor's child element.
// Test code only, on the document's thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/xml_document.h"

class CXmlDocumentTestPeer {
 public:
  static const std::string& GetDocumentText(const CXmlDocument& doc) { return doc.text_; }
  static uint32_t GetDocumentFlags(const CXmlDocument& doc) { return doc.flags_; }
  static int32_t GetMainIndex(const CXmlDocument& doc) { return doc.main_; }
  static int GetNodeType(const CXmlDocument& doc) { return doc.node_type_; }
  // The child element's tag name; empty in the streamed modes.
  static std::string GetChildName(const CXmlDocument& doc) {
    if (doc.Streaming()) return std::string();
    return doc.TagName(doc.child_);
  }
};
