// The XML form of the parameter set.
#include "foundation/parameters.h"
#include "foundation/xml_document.h"

namespace {

// The five characters that end or open markup become references, byte by
// byte; the value is written whole however long it is.
void AppendEscaped(std::string* out, const std::string& value) {
  for (char c : value) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '\'': *out += "&apos;"; break;
      case '"': *out += "&quot;"; break;
      default: *out += c;
    }
  }
}

}  // namespace

bool CParameters::SerializeXml(std::string& text, bool read) { return read ? FromXml(text) : ToXml(text); }

bool CParameters::ToXml(std::string& text) const {
  text += '<';
  text += name_;
  text += ' ';
  bool first = true;
  for (const auto& value : text_) {
    if (!first) text += ' ';
    first = false;
    text += value.first;
    text += "=\"";
    AppendEscaped(&text, value.second);
    text += '"';
  }
  if (binary_.empty()) {
    text += "/>\n";
    return true;
  }
  text += ">\n";
  for (const auto& value : binary_) {
    if (!value.second || value.second->empty()) continue;
    text += '<';
    text += value.first;
    text += ">\n<![CDATA[";
    text += CXmlDocument::EncodeBase64(value.second->data(), value.second->size());
    text += "]]>\n</";
    text += value.first;
    text += ">\n";
  }
  text += "</";
  text += name_;
  text += ">\n";
  return true;
}

bool CParameters::FromXml(const std::string& text) {
  CXmlDocument doc;
  doc.ParseText(text);
  // The name is compared as it is, not read as a path.
  bool found = false;
  while (doc.FindElement()) {
    if (doc.GetName() == name_) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  RemoveTextValues();
  for (int n = 0;; ++n) {
    std::string key = doc.GetAttributeName(n);
    if (key.empty()) break;
    SetString(key.c_str(), doc.GetAttribute(key.c_str()));
  }
  return true;
}
