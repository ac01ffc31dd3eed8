// The XML document's parser over any text, then the reads and a few edits
// on what it found. The index must stay within the text and an edit of a
// parsed document must not break it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CXmlDocument doc;
  if (size && (data[0] & 1)) doc.SetDocumentFlags(CXmlDocument::kFlagIgnoreCase);
  doc.ParseText(text);
  CXmlDocument::GetResultText(doc.GetResult());
  for (int32_t i = 0; i <= doc.GetElementCount(); ++i) {
    XmlElementRecord r;
    if (!doc.GetElementRecord(i, &r)) continue;
    if (r.start < 0 || static_cast<size_t>(r.start) + static_cast<size_t>(r.length) > size) abort();
  }
  // Walk every node, reading names, text and attributes.
  int steps = 0;
  for (int type; (type = doc.FindNode()) != 0 && steps < 4096; ++steps) {
    doc.GetName();
    doc.GetText();
    doc.GetAttributeName(0);
    doc.GetAttribute("a");
    if (type == CXmlDocument::kNodeElement) {
      doc.GetElementPath();
      doc.GetInnerMarkup();
      doc.EnterElement();
    }
  }
  doc.ResetPosition();
  doc.FindElement("//a[@b]");
  doc.GetValueAt("/a/b/@c");
  doc.GetFormattedText(2);
  // Edits on whatever the cursor holds.
  doc.ResetPosition();
  if (doc.FindElement()) {
    doc.SetAttribute("k", "v<&>");
    doc.AddChildElement("n", "t");
    doc.FindChildElement();
    doc.RemoveChildElement();
    doc.SetInnerMarkup(text.substr(0, size / 2).c_str());
    doc.AddMarkup(text.substr(size / 2).c_str());
    doc.RemoveElement();
  }
  std::string decoded = CXmlDocument::DecodeEntities(text.c_str());
  uint8_t out[64];
  CXmlDocument::DecodeBase64(text, out, sizeof(out));
  CXmlDocument::GetDeclaredEncoding(text);
  return 0;
}
