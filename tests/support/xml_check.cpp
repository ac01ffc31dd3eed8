/*
 * Checks a document's element index against the one that a new parse of the same text builds. Both
 * trees are flattened in document order and matched entry by entry. Links are turned from record
 * indexes into positions in that order first, because equal trees may number their records
 * differently. The first difference ends the comparison.
 */
#include "support/xml_check.h"

#include <sstream>
#include <vector>

#include "foundation/xml_document_test_peer.h"

namespace {

// The elements of a document in document order, with their records.
std::vector<XmlElementRecord> Walk(const CXmlDocument& doc, std::vector<int32_t>* order) {
  std::vector<XmlElementRecord> out;
  XmlElementRecord r;
  // Record 0 is the document itself, and a link of 0 means there is none, which is what ends the
  // loops below.
  if (!doc.GetElementRecord(0, &r)) return out;
  int32_t x = r.first_child;
  while (x) {
    XmlElementRecord e;
    if (!doc.GetElementRecord(x, &e)) break;
    out.push_back(e);
    order->push_back(x);
    if (e.first_child) {
      x = e.first_child;
      continue;
    }
    // No child: climb until a record has a next sibling. With a holding b and followed by c, b has
    // none, so its parent a leads on to c.
    while (x) {
      XmlElementRecord c;
      doc.GetElementRecord(x, &c);
      if (c.next_sibling) {
        x = c.next_sibling;
        break;
      }
      x = c.parent;
    }
  }
  return out;
}

// Gives -1 for no link and -2 for a link to a record the walk did not reach, so the two differ in
// the comparison.
int32_t Position(const std::vector<int32_t>& order, int32_t index) {
  if (index == 0) return -1;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == index) return static_cast<int32_t>(i);
  return -2;
}

}  // namespace

std::string CompareWithFreshParse(const CXmlDocument& doc) {
  CXmlDocument fresh;
  fresh.SetDocumentFlags(CXmlDocumentTestPeer::GetDocumentFlags(doc) & CXmlDocument::kFlagIgnoreCase);
  fresh.ParseText(CXmlDocumentTestPeer::GetDocumentText(doc));
  std::vector<int32_t> a_order, b_order;
  std::vector<XmlElementRecord> a = Walk(doc, &a_order);
  std::vector<XmlElementRecord> b = Walk(fresh, &b_order);
  std::ostringstream why;
  XmlElementRecord da, db;
  doc.GetElementRecord(0, &da);
  fresh.GetElementRecord(0, &db);
  if (da.length != db.length) {
    why << "document length " << da.length << " != " << db.length;
    return why.str();
  }
  // The loop below indexes both vectors with one counter, so their sizes have to agree first.
  if (a.size() != b.size()) {
    why << "element count " << a.size() << " != " << b.size();
    return why.str();
  }
  const uint32_t kCompared =
      0xFFFF | XmlElementRecord::kFirstChild | XmlElementRecord::kUnended | XmlElementRecord::kProblem;
  for (size_t i = 0; i < a.size(); ++i) {
    const XmlElementRecord& x = a[i];
    const XmlElementRecord& y = b[i];
    // Writes to why only on a difference; the || chain below stops at the first one, so a single
    // message results.
    auto differs = [&](const char* what, int64_t u, int64_t v) {
      if (u == v) return false;
      why << "element " << i << " " << what << " " << u << " != " << v;
      return true;
    };
    if (differs("start", x.start, y.start) || differs("length", x.length, y.length) ||
        differs("start tag", x.StartTagLength(), y.StartTagLength()) ||
        differs("end tag", x.EndTagLength(), y.EndTagLength()) ||
        differs("state", x.state & kCompared, y.state & kCompared) ||
        differs("parent", Position(a_order, x.parent), Position(b_order, y.parent)) ||
        differs("first child", Position(a_order, x.first_child), Position(b_order, y.first_child)) ||
        differs("next", Position(a_order, x.next_sibling), Position(b_order, y.next_sibling)) ||
        differs("previous", Position(a_order, x.previous_sibling), Position(b_order, y.previous_sibling)))
      return why.str();
  }
  if (doc.GetElementCount() != fresh.GetElementCount()) {
    why << "GetElementCount " << doc.GetElementCount() << " != " << fresh.GetElementCount();
    return why.str();
  }
  return std::string();
}
