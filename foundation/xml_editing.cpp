// CXmlDocument: edits. Every edit ends in one replacement of a byte range of
// the document text; the index is then fixed by walking only the elements
// after the edit point and the ancestors of it, so it stays exactly what a
// fresh parse of the new text would build.
#include <cstring>

#include "foundation/xml_document.h"
#include "foundation/xml_file_state.h"
#include "foundation/xml_path.h"
#include "foundation/xml_position_map.h"
#include "foundation/xml_scanner.h"

// A plan for one insertion, worked out by Place before anything changes: callers can still refuse
// while the document is untouched, then hand offset, replace_length and text to ReplaceText.
// node_offset is already a position in the edited text, so the new record must not be shifted
// again.
struct CXmlDocument::Placement {
  int32_t parent = 0;
  size_t offset = 0;          // start of the bytes replaced
  size_t replace_length = 0;  // bytes replaced (the "/" of an empty parent)
  std::string text;           // bytes inserted
  size_t node_offset = 0;     // where the new node begins afterwards
  int32_t previous = 0;       // sibling the new element follows (0 = first)
  int open = 0;               // 1 "<p/>" opened, 2 unended "<p>" opened
};

namespace {

// Both tag lengths of a record are bounded fields, so the edits check them before changing the
// text; a length that did not fit could not be recorded.
constexpr uint32_t kStartTagLimit = XmlElementRecord::kMaxStartTagLength;
constexpr uint32_t kEndTagLimit = XmlElementRecord::kMaxEndTagLength;

// The single comparison with 0x61 admits lowercase letters and also the bytes above 0x7F, so a
// name may start with a non-ASCII letter of the code page. Digits, "-" and "." lie below 'A' and
// are refused.
bool IsNameStartChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x61;
}

// A CDATA section cannot contain its own terminator, so each "]]>" is split over two sections:
// "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which reads back as the same characters. The
// look ahead stops at the terminating zero because the three comparisons short-circuit.
std::string CdataSection(const char* text) {
  std::string out = "<![CDATA[";
  for (const char* p = text; *p;) {
    if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
      out += "]]]]><![CDATA[>";
      p += 3;
    } else {
      out += *p++;
    }
  }
  out += "]]>";
  return out;
}

}  // namespace

// Moves an element and all its descendants by delta bytes. It goes down by first_child and climbs
// back by parent links instead of recursing, so tens of thousands of nesting levels cost no call
// stack. The siblings of root are left alone.
void CXmlDocument::ShiftSubtree(int32_t root, int32_t delta) {
  int32_t x = root;
  while (x) {
    Rec(x).start += delta;
    if (Rec(x).first_child) {
      x = Rec(x).first_child;
      continue;
    }
    while (x != root && !Rec(x).next_sibling) x = Rec(x).parent;
    // Climbing back to root means its whole subtree is done; going on to next_sibling here would
    // move elements outside it.
    if (x == root) return;
    x = Rec(x).next_sibling;
  }
}

// Replaces bytes and repairs start and length of the records already linked. The range must lie
// inside container, at a place that splits none of its children. Elements being removed must be
// unlinked before the call and new ones linked after it, or they would be shifted as well. Tag
// lengths are not touched: a caller that changes a tag sets them itself.
void CXmlDocument::ReplaceText(size_t offset, size_t old_length, const std::string& text, int32_t container) {
  size_t new_length = text_.size() - old_length + text.size();
  // Growing by half again plus 128 bytes keeps a long run of small additions from copying the
  // whole text each time.
  if (new_length > text_.capacity()) text_.reserve(new_length + new_length / 2 + 128);
  text_.replace(offset, old_length, text);
  int32_t delta = static_cast<int32_t>(static_cast<int64_t>(text.size()) - static_cast<int64_t>(old_length));
  int64_t old_end = static_cast<int64_t>(offset + old_length);
  if (delta != 0) {
    // Walking back from the last child visits just the children behind the edit and stops at the
    // first one that starts before it. A child starting exactly at the end of the replaced range
    // moves too, so an insertion at its start pushes it back.
    for (int32_t x = LastChild(container); x && Rec(x).start >= old_end; x = PreviousSibling(x)) ShiftSubtree(x, delta);
    // The edit lies within container and each of its ancestors, so they keep their start and
    // change their length, while their later siblings move as a whole. Record 0, the document, is
    // left out here and gets its length from the text below.
    for (int32_t a = container; a != 0; a = Rec(a).parent) {
      Rec(a).length += delta;
      for (int32_t s = Rec(a).next_sibling; s; s = Rec(s).next_sibling) ShiftSubtree(s, delta);
    }
    // A current comment, text or other non-element node has no record, so its offset in the cursor
    // is corrected here. For a current element the record is enough.
    if (node_type_ != 0 && node_type_ != kNodeElement && node_offset_ >= old_end) node_offset_ += delta;
  }
  Rec(0).length = static_cast<int32_t>(text_.size());
  MarkModified();
}

// Links e behind previous, or as first child when previous is 0. The next links end in 0, but the
// first child's previous_sibling names the last child, which lets LastChild be found without a
// walk. kFirstChild marks the one record whose back link has that other meaning.
void CXmlDocument::LinkAfter(int32_t parent, int32_t previous, int32_t e) {
  using R = XmlElementRecord;
  R& r = Rec(e);
  r.parent = parent;
  R& p = Rec(parent);
  if (!previous) {
    int32_t first = p.first_child;
    r.next_sibling = first;
    if (first) {
      // The new first child takes over the link to the last child from the old one, which from now
      // on names its true predecessor.
      r.previous_sibling = Rec(first).previous_sibling;
      Rec(first).previous_sibling = e;
      Rec(first).state &= ~R::kFirstChild;
    } else {
      // An only child is also the last one, so it names itself.
      r.previous_sibling = e;
    }
    p.first_child = e;
    r.state |= R::kFirstChild;
    return;
  }
  r.state &= ~R::kFirstChild;
  int32_t next = Rec(previous).next_sibling;
  r.next_sibling = next;
  r.previous_sibling = previous;
  // When e becomes the last child, the link to the last child, kept in the first one, has to
  // follow. With a single child before it, that first child is previous itself.
  if (next)
    Rec(next).previous_sibling = e;
  else
    Rec(p.first_child).previous_sibling = e;
  Rec(previous).next_sibling = e;
}

// Takes e out of its sibling list and keeps the first child's link to the last one right. The
// record and its descendants stay allocated; the caller releases them. With children A and B,
// removing A leaves B naming itself, as an only child must.
void CXmlDocument::Unlink(int32_t e) {
  using R = XmlElementRecord;
  int32_t parent = Rec(e).parent;
  R& p = Rec(parent);
  int32_t next = Rec(e).next_sibling;
  if (p.first_child == e) {
    p.first_child = next;
    if (next) {
      // The successor becomes first and inherits the link to the last child.
      Rec(next).previous_sibling = Rec(e).previous_sibling;
      Rec(next).state |= R::kFirstChild;
    }
  } else {
    int32_t previous = Rec(e).previous_sibling;
    Rec(previous).next_sibling = next;
    if (next)
      Rec(next).previous_sibling = previous;
    else
      Rec(p.first_child).previous_sibling = previous;
  }
  Rec(e).next_sibling = 0;
}

// Decides where node_text goes and which bytes surround it, without changing the document. The
// position is taken from the current non-element node if there is one (sibling adds only), else
// from the reference element, else from the start or end of the parent's content. An empty parent
// is a case of its own, since it must first get an end tag. On false nothing needs undoing.
bool CXmlDocument::Place(int32_t parent, int32_t reference, bool sibling_add, uint32_t flags,
                         const std::string& node_text, bool formatted, Placement* pl) {
  bool lines = formatted && !(flags & kEditNoLineBreaks);
  bool before = (flags & kEditBefore) != 0;
  bool at_start = (flags & kEditAtStart) != 0;
  bool has_node = sibling_add && node_type_ != 0 && node_type_ != kNodeElement;
  *pl = Placement();
  pl->parent = parent;
  std::string t = node_text;
  if (lines) t += "\r\n";
  // The parent's last ">" is kept and becomes the end of its new end tag. For "<p/>" the "/" is
  // replaced by "><x/></p", for an unended "<p>" the same bytes go in before its ">"; both become
  // "<p><x/></p>". With lines on, a line break follows the start tag and the node.
  if (parent && Rec(parent).IsEmpty()) {
    const XmlElementRecord& p = Rec(parent);
    std::string name = TagName(parent);
    // The end tag to be written is the name plus "</" and ">", three bytes more. A negative start
    // lies outside text_, so there is no tag here to open.
    if (name.size() + 3 > kEndTagLimit || p.start < 0) return false;
    std::string open = lines ? ">\r\n" : ">";
    if (p.state & XmlElementRecord::kUnended) {
      pl->open = 2;
      pl->offset = static_cast<size_t>(p.End()) - 1;  // before its ">"
    } else {
      pl->open = 1;
      pl->offset = static_cast<size_t>(p.End()) - 2;  // its "/"
      if (text_[pl->offset] != '/') return false;
      pl->replace_length = 1;
    }
    pl->text = open + t + "</" + name;
    pl->node_offset = pl->offset + open.size();
    pl->previous = 0;
    return true;
  }
  size_t offset;
  // The current node lies behind main_, so it decides the exact byte, while main_ remains the
  // sibling that a new element follows, whether it goes before or after that node.
  if (has_node) {
    offset = static_cast<size_t>(node_offset_) + (before ? 0 : static_cast<size_t>(node_length_));
  } else if (reference) {
    offset = static_cast<size_t>(before ? Rec(reference).start : Rec(reference).End());
  } else if (parent == 0) {
    offset = (before || at_start) ? 0 : text_.size();
  } else {
    const XmlElementRecord& p = Rec(parent);
    offset =
        static_cast<size_t>(p.ContentStart()) + ((before || at_start) ? 0 : static_cast<size_t>(p.ContentLength()));
  }
  // Going past the space behind the reference puts the new node after the line break that ends the
  // reference's line, so "<a/>" and a line break are followed by "<b/>" on a line of its own.
  if (!(flags & kEditNoLineBreaks) && !at_start && !before) offset = SkipTrailingSpace(offset);
  size_t prefix = 0;
  // A parent with both tags but nothing between them has no line break yet. One is put in front,
  // and node_offset is moved by those 2 bytes to keep pointing at the node rather than at the line
  // break.
  if (lines && parent && Rec(parent).ContentLength() == 0) {  // "<p></p>"
    t = "\r\n" + t;
    prefix = 2;
  }
  pl->offset = offset;
  pl->text = t;
  pl->node_offset = offset + prefix;
  if (has_node)
    pl->previous = main_;
  else if (!reference)
    pl->previous = (before || at_start) ? 0 : LastChild(parent);
  else if (before)
    pl->previous = PreviousSibling(reference);
  else
    pl->previous = reference;
  return true;
}

namespace {
// Opening an empty parent changes its tags.
void FixOpenedParent(XmlElementRecord& p, int open, size_t name_length) {
  uint32_t stl = p.StartTagLength();
  if (open == 1) stl -= 1;
  p.SetTagLengths(stl, static_cast<uint32_t>(name_length + 3));
  p.state &= ~XmlElementRecord::kUnended;
}

// Serves element and attribute names. It refuses null, the empty name and the characters that
// would end the name or the tag when the text is read again. The length bound leaves room for the
// name in an end tag.
bool ValidName(const char* name) {
  if (!name || !IsNameStartChar(name[0])) return false;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    if (xml::IsSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!' ||
        c == '"' || c == '\'' || c == ';')
      return false;
  }
  return strlen(name) + 3 <= kEndTagLimit;
}
}  // namespace

// Adds one element and returns its record, or 0 with the text unchanged. It does not move the
// cursor, so that SetValueAt can build a chain of elements with it. Every check and TakeRecord
// come before the first change to the text.
int32_t CXmlDocument::AddElementAt(int32_t parent, int32_t reference, bool sibling_add, const char* name,
                                   const char* text, uint32_t flags) {
  using R = XmlElementRecord;
  if (!ValidName(name)) return 0;
  if (!text) text = "";
  // An unended element is a start tag alone, so it has no content that could hold a text.
  if ((flags & kEditUnended) && *text) return 0;
  std::string n = name;
  std::string node;
  uint32_t stl, etl = 0;
  uint32_t state = 0;
  if (!*text) {
    if (flags & kEditUnended) {
      node = "<" + n + ">";
      state = R::kUnended;
    } else {
      node = "<" + n + ((flags & kEditEmptyWithSpace) ? " />" : "/>");
    }
    stl = static_cast<uint32_t>(node.size());
  } else {
    // For name "b" and text "hi" this gives "<b>hi</b>": start tag 1 + 2 = 3, end tag 1 + 3 = 4,
    // length 9.
    node = "<" + n + ">" + EncodeText(text, flags) + "</" + n + ">";
    stl = static_cast<uint32_t>(n.size() + 2);
    etl = static_cast<uint32_t>(n.size() + 3);
  }
  // Compared with the room that is left instead of adding first, so the sum cannot overflow.
  if (node.size() > kMaxTextLength - text_.size()) return 0;
  Placement pl;
  if (!Place(parent, reference, sibling_add, flags, node, true, &pl)) return 0;
  int32_t e = TakeRecord();
  if (!e) return 0;
  std::string parent_name = pl.open ? TagName(parent) : std::string();
  // The text goes first and the record is linked last: ReplaceText moves the children behind the
  // edit, and the new element, whose offset is final already, must not be among them.
  ReplaceText(pl.offset, pl.replace_length, pl.text, parent);
  if (pl.open) FixOpenedParent(Rec(parent), pl.open, parent_name.size());
  R& r = Rec(e);
  r.start = static_cast<int32_t>(pl.node_offset);
  r.length = static_cast<int32_t>(node.size());
  r.SetTagLengths(stl, etl);
  r.state = state;
  r.SetLevel(parent ? Rec(parent).Level() + 1 : 0);
  LinkAfter(parent, pl.previous, e);
  return e;
}

std::string CXmlDocument::EncodeText(const char* text, uint32_t flags) const {
  if (flags & kEditCdata) return CdataSection(text);
  return EncodeEntities(text, flags);
}

// On success the new element becomes the main one, or with kEditChild the child of an unchanged
// main one; on failure the cursor keeps its place. While writing a stream, children can be added
// only by entering the element first.
bool CXmlDocument::AddElement(const char* name, const char* text, uint32_t flags) {
  if (StreamReading()) return false;
  bool child = (flags & kEditChild) != 0;
  if (child && (!main_ || StreamWriting())) return false;
  // Flushed before parent_ and main_ are read, so that the placement works on the state the flush
  // leaves.
  if (StreamWriting()) StreamFlushBeforeCurrent();
  int32_t parent = child ? main_ : parent_;
  int32_t reference = child ? child_ : main_;
  int32_t e = AddElementAt(parent, reference, !child, name, text, flags);
  if (!e) return false;
  if (child) {
    child_ = e;
  } else {
    main_ = e;
    child_ = 0;
  }
  node_type_ = kNodeElement;
  node_offset_ = node_length_ = 0;
  return true;
}

bool CXmlDocument::AddElement(const char* name, int32_t value, uint32_t flags) {
  return AddElement(name, std::to_string(value).c_str(), flags);
}

// Sets or adds an attribute in an element's start tag or in the current processing instruction. A
// processing instruction has no record, so the edit is charged to parent_ and the new length goes
// into node_length_ instead.
bool CXmlDocument::SetAttributeOn(int32_t element, bool pi, const char* name, const char* value, uint32_t flags) {
  if (!ValidName(name) || !value) return false;
  size_t begin, end;
  int32_t container;
  if (pi) {
    // Leaves out "<?" and "?>"; for an element the range below leaves out "<" and ">".
    begin = static_cast<size_t>(node_offset_) + 2;
    end = static_cast<size_t>(node_offset_) + static_cast<size_t>(node_length_) - 2;
    container = parent_;
  } else {
    if (element <= 0 || Rec(element).start < 0) return false;
    begin = static_cast<size_t>(Rec(element).start) + 1;
    end = static_cast<size_t>(Rec(element).start) + Rec(element).StartTagLength() - 1;
    container = element;
  }
  std::string encoded = EncodeEntities(value, flags | kEditAttributeValue);
  xml::Scanner s(text_.data(), text_.size());
  xml::AttributeScanner attributes(s, begin, end);
  xml::Attribute a;
  bool found = false;
  size_t name_length = strlen(name);
  while (attributes.Next(&a)) {
    if (xml::NamesEqual(text_.data() + a.name_start, a.name_length, name, name_length, IgnoreCase())) {
      found = true;
      break;
    }
  }
  size_t offset, old_length;
  std::string insert;
  // The old value is replaced together with its quotes, so a value in single quotes or in none
  // comes out in double quotes, matching the encoding made for an attribute value.
  if (found && a.has_value) {
    offset = a.token_start;
    old_length = a.token_end - a.token_start;
    insert = "\"" + encoded + "\"";
  } else if (found) {
    // Written without a value: the value joins the name.
    offset = a.name_start + a.name_length;
    old_length = 0;
    insert = "=\"" + encoded + "\"";
  } else {
    // A new attribute goes behind the last one, before any "/" of the tag. In '<a b="1"/>' the
    // last attribute ends at 8; adding c with value 2 inserts 6 bytes there, and the start tag
    // grows from 10 to 16.
    offset = attributes.last_end();
    old_length = 0;
    insert = " " + std::string(name) + "=\"" + encoded + "\"";
  }
  int64_t delta = static_cast<int64_t>(insert.size()) - static_cast<int64_t>(old_length);
  // Both bounds are tested on the difference, because replacing a long value may shrink the tag. A
  // processing instruction has no start tag field to overflow.
  if (!pi && static_cast<int64_t>(Rec(element).StartTagLength()) + delta > kStartTagLimit) return false;
  if (delta > 0 && static_cast<size_t>(delta) > kMaxTextLength - text_.size()) return false;
  ReplaceText(offset, old_length, insert, container);
  if (pi) {
    node_length_ += static_cast<int32_t>(delta);
  } else {
    XmlElementRecord& r = Rec(element);
    // ReplaceText has corrected the total length; without this the content would seem to begin
    // inside the tag.
    r.SetTagLengths(static_cast<uint32_t>(r.StartTagLength() + delta), r.EndTagLength());
  }
  return true;
}

// The current node decides the target: a processing instruction, such as the XML declaration,
// takes attributes as an element does, and other node types are refused.
bool CXmlDocument::SetAttribute(const char* name, const char* value, uint32_t flags) {
  if (StreamReading()) return false;
  if (StreamWriting()) StreamFlushBeforeCurrent();
  if (node_type_ == kNodeProcessingInstruction) return SetAttributeOn(0, true, name, value, flags);
  if (node_type_ != kNodeElement || !main_) return false;
  return SetAttributeOn(main_, false, name, value, flags);
}

bool CXmlDocument::SetAttribute(const char* name, int32_t value, uint32_t flags) {
  return SetAttribute(name, std::to_string(value).c_str(), flags);
}

bool CXmlDocument::SetChildAttribute(const char* name, const char* value, uint32_t flags) {
  if (Streaming() || !child_) return false;
  return SetAttributeOn(child_, false, name, value, flags);
}

bool CXmlDocument::SetChildAttribute(const char* name, int32_t value, uint32_t flags) {
  return SetChildAttribute(name, std::to_string(value).c_str(), flags);
}

// Removes an attribute with the space before it, from the end of what precedes it. In '<a b="1"
// c="2"/>' removing b takes the bytes from 2 to 8 and leaves '<a c="2"/>'. An index of 0 is
// refused here, so the callers need not test for a missing element.
bool CXmlDocument::RemoveAttributeOn(int32_t element, const char* name) {
  if (Streaming() || element <= 0 || !name) return false;
  const XmlElementRecord& r = Rec(element);
  xml::Scanner s(text_.data(), text_.size());
  xml::Attribute a;
  if (!xml::FindAttribute(s, static_cast<size_t>(r.start) + 1, static_cast<size_t>(r.start) + r.StartTagLength() - 1,
                          name, strlen(name), IgnoreCase(), &a))
    return false;
  size_t end = a.has_value ? a.token_end : a.name_start + a.name_length;
  size_t removed = end - a.previous_end;
  ReplaceText(a.previous_end, removed, std::string(), element);
  XmlElementRecord& rr = Rec(element);
  rr.SetTagLengths(static_cast<uint32_t>(rr.StartTagLength() - removed), rr.EndTagLength());
  return true;
}

bool CXmlDocument::RemoveAttribute(const char* name) {
  if (node_type_ != kNodeElement) return false;
  return RemoveAttributeOn(main_, name);
}

bool CXmlDocument::RemoveChildAttribute(const char* name) { return RemoveAttributeOn(child_, name); }

// Builds the markup of a node from its bare text, then scans it to prove the result. A comment
// with text "a-->b" gives 12 bytes of which the first token takes 8, so it is refused. For an
// element the text may carry attributes after the name; a doctype is passed whole, with its own
// markup.
bool CXmlDocument::BuildNodeText(int type, const char* text, std::string* out) {
  if (!text) return false;
  int expected = type;
  switch (type) {
    case kNodeElement: *out = std::string("<") + text + "/>"; break;
    case kNodeText:
    case kNodeWhiteSpace: *out = EncodeEntities(text, 0); break;
    case kNodeCdata: *out = std::string("<![CDATA[") + text + "]]>"; break;
    case kNodeProcessingInstruction: *out = std::string("<?") + text + "?>"; break;
    case kNodeComment: *out = std::string("<!--") + text + "-->"; break;
    case kNodeDoctype: *out = text; break;
    case kNodeLoneEndTag: *out = std::string("</") + text + ">"; break;
    default: return false;
  }
  if (out->empty()) return false;
  // The node must read back as exactly one node of its kind: a text that
  // would end it early (such as "-->" in a comment) is refused.
  xml::Scanner s(out->data(), out->size());
  xml::Token t;
  s.Next(0, &t);
  if (t.end != out->size()) return false;
  // A text of spaces alone scans as white space, so the two types are accepted for each other; the
  // callers take the real type from the scan.
  if (expected == kNodeText || expected == kNodeWhiteSpace) return t.type == kNodeText || t.type == kNodeWhiteSpace;
  if (expected == kNodeElement) return t.type == kNodeElement && t.empty;
  return t.type == expected;
}

// Has two uses. If a non-element node is current at main_, that node is rewritten; otherwise the
// whole content of the element is replaced. An element that has child elements is refused, so no
// records ever have to be removed here.
bool CXmlDocument::SetTextOn(int32_t element, const char* text, uint32_t flags) {
  using R = XmlElementRecord;
  if (!text) return false;
  if (element > 0 && element == main_ && node_type_ != 0 && node_type_ != kNodeElement) {
    if (Streaming()) return false;
    std::string node;
    if (!BuildNodeText(node_type_, text, &node)) return false;
    xml::Scanner s(node.data(), node.size());
    xml::Token t;
    s.Next(0, &t);
    ReplaceText(static_cast<size_t>(node_offset_), static_cast<size_t>(node_length_), node, parent_);
    node_length_ = static_cast<int32_t>(node.size());
    // The new text may turn a text node into white space or the reverse, and the cursor's type has
    // to follow.
    if (node_type_ == kNodeText || node_type_ == kNodeWhiteSpace) node_type_ = t.type;
    return true;
  }
  if (element <= 0 || Rec(element).first_child || Rec(element).start < 0) return false;
  std::string encoded = EncodeText(text, flags);
  if (encoded.size() > kMaxTextLength - text_.size()) return false;
  std::string name = TagName(element);
  R& r = Rec(element);
  if (r.IsEmpty()) {
    if (name.size() + 3 > kEndTagLimit) return false;
    // "<a>" with text "hi" gets "hi</a>" behind it and becomes 3 + 6 = 9 bytes long. The insertion
    // is made in the parent's name, so ReplaceText lengthens the parent and moves later siblings
    // but does not lengthen this element; that is done by hand below.
    if (r.state & R::kUnended) {
      std::string insert = encoded + "</" + name + ">";
      size_t at = static_cast<size_t>(r.End());
      ReplaceText(at, 0, insert, r.parent);
      R& u = Rec(element);
      u.length += static_cast<int32_t>(insert.size());
      u.SetTagLengths(u.StartTagLength(), static_cast<uint32_t>(name.size() + 3));
      u.state &= ~R::kUnended;
    } else {
      // For "<a/>" the "/" at offset 2 is replaced by ">hi</a", and the old ">" ends the end tag.
      // The edit lies inside the element, so its length is corrected by ReplaceText and only the
      // tag lengths remain to be set.
      size_t slash = static_cast<size_t>(r.End()) - 2;
      if (text_[slash] != '/') return false;
      ReplaceText(slash, 1, ">" + encoded + "</" + name, element);
      R& u = Rec(element);
      u.SetTagLengths(u.StartTagLength() - 1, static_cast<uint32_t>(name.size() + 3));
    }
  } else {
    ReplaceText(static_cast<size_t>(r.ContentStart()), static_cast<size_t>(r.ContentLength()), encoded, element);
  }
  // All former content is gone, comments and lone end tags included, and the encoded text brings
  // in no new ones.
  Rec(element).state &= ~R::kProblem;
  return true;
}

bool CXmlDocument::SetText(const char* text, uint32_t flags) {
  if (StreamReading()) return false;
  if (StreamWriting()) {
    // Only the element just added, while it is still empty.
    if (!main_ || node_type_ != kNodeElement || !Rec(main_).IsEmpty() || Rec(main_).start < 0) return false;
    StreamFlushBeforeCurrent();
  }
  return SetTextOn(main_, text, flags);
}

bool CXmlDocument::SetText(int32_t value, uint32_t flags) { return SetText(std::to_string(value).c_str(), flags); }

bool CXmlDocument::SetChildText(const char* text, uint32_t flags) {
  if (Streaming()) return false;
  return SetTextOn(child_, text, flags);
}

bool CXmlDocument::SetChildText(int32_t value, uint32_t flags) {
  return SetChildText(std::to_string(value).c_str(), flags);
}

// Begin, end and parent are read first, because the record is released before the text changes.
// Unlinking must precede ReplaceText, which would otherwise walk over the removed element. Saved
// positions are dropped too, as a released record's index can later stand for another element.
bool CXmlDocument::RemoveElementAt(int32_t element, bool with_space) {
  size_t begin = static_cast<size_t>(Rec(element).start);
  size_t end = static_cast<size_t>(Rec(element).End());
  if (with_space) end = SkipTrailingSpace(end);
  int32_t parent = Rec(element).parent;
  Unlink(element);
  ReleaseSubtree(element);
  ForgetPositions(element);
  ReplaceText(begin, end - begin, std::string(), parent);
  return true;
}

// The cursor steps back to the previous sibling, which must be found while the element is still
// linked. If there was none, main_ is 0: the place before the first child of parent_.
bool CXmlDocument::RemoveElement() {
  if (Streaming() || !main_ || node_type_ != kNodeElement) return false;
  int32_t previous = PreviousSibling(main_);
  RemoveElementAt(main_, true);
  main_ = previous;
  child_ = 0;
  node_type_ = previous ? kNodeElement : 0;
  node_offset_ = node_length_ = 0;
  return true;
}

bool CXmlDocument::RemoveChildElement() {
  if (Streaming() || !child_) return false;
  int32_t previous = PreviousSibling(child_);
  RemoveElementAt(child_, true);
  child_ = previous;
  return true;
}

// Removes whatever the cursor is on, without the space behind it, and steps back by one node, not
// by one element as RemoveElement does. The text is scanned for this because nodes other than
// elements are not in the index.
bool CXmlDocument::RemoveNode() {
  using R = XmlElementRecord;
  if (Streaming()) return false;
  size_t at;
  int32_t previous;
  bool lone = false;
  if (node_type_ != 0 && node_type_ != kNodeElement) {
    at = static_cast<size_t>(node_offset_);
    previous = main_;
    lone = node_type_ == kNodeLoneEndTag;
    ReplaceText(at, static_cast<size_t>(node_length_), std::string(), parent_);
  } else if (main_ && node_type_ == kNodeElement) {
    at = static_cast<size_t>(Rec(main_).start);
    previous = PreviousSibling(main_);
    RemoveElementAt(main_, false);
  } else {
    return false;
  }
  // Land on what comes before: the last node between the previous element
  // (or the start of the parent's content) and the removed one.
  size_t from = previous  ? static_cast<size_t>(Rec(previous).End())
                : parent_ ? static_cast<size_t>(Rec(parent_).ContentStart())
                          : 0;
  main_ = previous;
  child_ = 0;
  node_type_ = previous ? kNodeElement : 0;
  node_offset_ = node_length_ = 0;
  xml::Scanner s(text_.data(), at);
  xml::Token t;
  // The last token before the removal point wins. Removing b from "<a/><!--c--><b/>" scans from 4,
  // the end of a, up to 12, and leaves the cursor on the comment at offset 4 with length 8. A
  // token that makes no progress ends the loop.
  for (size_t pos = from; pos < at;) {
    s.Next(pos, &t);
    if (t.type == xml::kTokenEnd || t.end <= pos) break;
    // Elements of the index do not occur in this gap, so an element token here is one the index
    // does not hold; it is shown as an error node.
    node_type_ = t.type == xml::kTokenElement ? kNodeError : t.type;
    node_offset_ = static_cast<int32_t>(t.start);
    node_length_ = static_cast<int32_t>(t.end - t.start);
    pos = t.end;
  }
  if (lone) {
    // The parent's problem mark goes when no lone end tag or syntax error
    // is left in its content.
    size_t begin = parent_ ? static_cast<size_t>(Rec(parent_).ContentStart()) : 0;
    size_t limit = parent_ ? begin + static_cast<size_t>(Rec(parent_).ContentLength()) : text_.size();
    xml::Scanner c(text_.data(), limit);
    int32_t next = Rec(parent_).first_child;
    bool problem = false;
    for (size_t pos = begin; pos < limit && !problem;) {
      c.Next(pos, &t);
      if (t.type == xml::kTokenEnd || t.end <= pos) break;
      // Indexed children are skipped as a whole, since a problem inside one of them is marked on
      // that child, not on this parent. An end tag met between them therefore closes nothing and
      // counts as a problem.
      if (t.type == xml::kTokenElement && next && static_cast<size_t>(Rec(next).start) == t.start) {
        pos = static_cast<size_t>(Rec(next).End());
        next = Rec(next).next_sibling;
        continue;
      }
      if (t.type == xml::kTokenEndTag || t.type == xml::kTokenError || t.type == xml::kTokenElement) problem = true;
      pos = t.end;
    }
    if (!problem) Rec(parent_).state &= ~R::kProblem;
  }
  return true;
}

// Adds one node of any type behind the cursor and makes it current. The text is built and checked
// before the stream is flushed or the document touched. An element added this way consists of its
// start tag alone, so the whole node must fit that field.
bool CXmlDocument::AddNode(int type, const char* text, uint32_t flags) {
  using R = XmlElementRecord;
  if (StreamReading()) return false;
  std::string node;
  if (!BuildNodeText(type, text, &node)) return false;
  if (node.size() > kMaxTextLength - text_.size()) return false;
  if (type == kNodeElement && node.size() > kStartTagLimit) return false;
  // Only these nodes get a line of their own; a line break beside text or CDATA would become part
  // of the content.
  bool formatted = type == kNodeProcessingInstruction || type == kNodeComment || type == kNodeDoctype;
  if (StreamWriting()) StreamFlushBeforeCurrent();
  Placement pl;
  if (!Place(parent_, main_, true, flags, node, formatted, &pl)) return false;
  int32_t e = 0;
  if (type == kNodeElement && !(e = TakeRecord())) return false;
  std::string parent_name = pl.open ? TagName(parent_) : std::string();
  ReplaceText(pl.offset, pl.replace_length, pl.text, parent_);
  if (pl.open) FixOpenedParent(Rec(parent_), pl.open, parent_name.size());
  child_ = 0;
  if (type == kNodeElement) {
    R& r = Rec(e);
    r.start = static_cast<int32_t>(pl.node_offset);
    r.length = static_cast<int32_t>(node.size());
    r.SetTagLengths(static_cast<uint32_t>(node.size()), 0);
    r.SetLevel(parent_ ? Rec(parent_).Level() + 1 : 0);
    LinkAfter(parent_, pl.previous, e);
    main_ = e;
    node_type_ = kNodeElement;
    node_offset_ = node_length_ = 0;
    return true;
  }
  // The scan supplies the type as it will be read later: a text of spaces alone becomes white
  // space. main_ is set to the element before the node, which is what the other edits expect of a
  // non-element position.
  xml::Scanner s(node.data(), node.size());
  xml::Token t;
  s.Next(0, &t);
  main_ = pl.previous;
  node_type_ = t.type;
  node_offset_ = static_cast<int32_t>(pl.node_offset);
  node_length_ = static_cast<int32_t>(node.size());
  return true;
}

// Parses the markup by itself under a temporary record, then moves the resulting elements under
// the real parent. True means exactly one top-level element and no problem; with false the markup
// may nevertheless have been added, for example when it holds two elements.
bool CXmlDocument::AddMarkup(const char* markup, uint32_t flags) {
  using R = XmlElementRecord;
  if (StreamReading() || !markup) return false;
  bool child = (flags & kEditChild) != 0;
  if (child && (!main_ || StreamWriting())) return false;
  std::string text = markup;
  if (text.empty() || text.size() > kMaxTextLength - text_.size()) return false;
  if (StreamWriting()) StreamFlushBeforeCurrent();
  int32_t parent = child ? main_ : parent_;
  int32_t reference = child ? child_ : main_;
  int32_t temp = TakeRecord();
  if (!temp) return false;
  uint32_t base = parent ? Rec(parent).Level() + 1 : 0;
  // Offsets found here count from the start of markup, and base gives the elements the levels they
  // will have in the document.
  int32_t first = IndexPass(text.data(), text.size(), temp, base);
  uint32_t temp_state = Rec(temp).state;
  bool problem = (temp_state & R::kPassProblem) != 0;
  int32_t last_top = LastChild(temp);
  bool well_formed = first && !problem && last_top == first;
  size_t begin = 0, end = text.size();
  bool formatted = false;
  // Markup without a problem is trimmed to its elements, dropping a declaration or comments around
  // them. Markup with a problem or without an element goes in whole, and without line breaks.
  if (first && !problem) {
    begin = static_cast<size_t>(Rec(first).start);
    end = static_cast<size_t>(Rec(last_top).End());
    formatted = true;
  }
  Placement pl;
  if (!Place(parent, reference, !child, flags, text.substr(begin, end - begin), formatted, &pl)) {
    // The text is still unchanged, so giving back the parsed records and the temporary one undoes
    // everything.
    for (int32_t c = Rec(temp).first_child; c;) {
      int32_t next = Rec(c).next_sibling;
      ReleaseSubtree(c);
      c = next;
    }
    ReleaseRecord(temp);
    return false;
  }
  std::string parent_name = pl.open ? TagName(parent) : std::string();
  ReplaceText(pl.offset, pl.replace_length, pl.text, parent);
  if (pl.open) FixOpenedParent(Rec(parent), pl.open, parent_name.size());
  // If the markup began with a 21-byte XML declaration, its element starts at 21; placed at offset
  // 100 it is shifted by 79. The difference is negative when the insertion point lies nearer the
  // start than begin.
  int32_t shift = static_cast<int32_t>(static_cast<int64_t>(pl.node_offset) - static_cast<int64_t>(begin));
  int32_t previous = pl.previous;
  for (int32_t c = Rec(temp).first_child; c;) {
    // Read before LinkAfter overwrites it with the sibling in the new list.
    int32_t next = Rec(c).next_sibling;
    ShiftSubtree(c, shift);
    LinkAfter(parent, previous, c);
    previous = c;
    c = next;
  }
  if (temp_state & R::kProblem) Rec(parent).state |= R::kProblem;
  ReleaseRecord(temp);
  if (first) {
    if (child) {
      child_ = first;
    } else {
      main_ = first;
      child_ = 0;
    }
    node_type_ = kNodeElement;
    node_offset_ = node_length_ = 0;
  }
  return well_formed;
}

// Replaces everything inside the main element. Markup with problems is still set, and the result
// then is false. The temporary record is taken before the old children are released, so running
// out of records leaves the document as it was.
bool CXmlDocument::SetInnerMarkup(const char* markup) {
  using R = XmlElementRecord;
  if (Streaming() || !markup || !main_ || node_type_ != kNodeElement || Rec(main_).start < 0) return false;
  std::string text = markup;
  std::string name = TagName(main_);
  if (name.size() + 3 > kEndTagLimit) return false;
  if (text.size() > kMaxTextLength - text_.size()) return false;
  int32_t temp = TakeRecord();
  if (!temp) return false;
  for (int32_t c = Rec(main_).first_child; c;) {
    int32_t next = Rec(c).next_sibling;
    ReleaseSubtree(c);
    c = next;
  }
  // With no children linked, ReplaceText finds nothing to move inside the element and corrects
  // only what follows it.
  Rec(main_).first_child = 0;
  ForgetPositions(main_);
  IndexPass(text.data(), text.size(), temp, Rec(main_).Level() + 1);
  uint32_t temp_state = Rec(temp).state;
  R& r = Rec(main_);
  size_t content_start;
  if (r.IsEmpty() && (r.state & R::kUnended)) {
    content_start = static_cast<size_t>(r.End());
    std::string insert = text + "</" + name + ">";
    ReplaceText(content_start, 0, insert, r.parent);
    R& u = Rec(main_);
    u.length += static_cast<int32_t>(insert.size());
    u.SetTagLengths(u.StartTagLength(), static_cast<uint32_t>(name.size() + 3));
    u.state &= ~R::kUnended;
  } else if (r.IsEmpty()) {
    size_t slash = static_cast<size_t>(r.End()) - 2;
    ReplaceText(slash, 1, ">" + text + "</" + name, main_);
    R& u = Rec(main_);
    u.SetTagLengths(u.StartTagLength() - 1, static_cast<uint32_t>(name.size() + 3));
    // The ">" that took the place of the slash is one byte, so the content starts right behind it.
    content_start = slash + 1;
  } else {
    content_start = static_cast<size_t>(r.ContentStart());
    ReplaceText(content_start, static_cast<size_t>(r.ContentLength()), text, main_);
  }
  int32_t previous = 0;
  for (int32_t c = Rec(temp).first_child; c;) {
    int32_t next = Rec(c).next_sibling;
    // Nothing was trimmed from the markup, so its offsets need just the start of the content
    // added.
    ShiftSubtree(c, static_cast<int32_t>(content_start));
    LinkAfter(main_, previous, c);
    previous = c;
    c = next;
  }
  // The content is entirely new, so the mark is set or cleared to match it, whatever it was
  // before.
  if (temp_state & R::kProblem)
    Rec(main_).state |= R::kProblem;
  else
    Rec(main_).state &= ~R::kProblem;
  ReleaseRecord(temp);
  child_ = 0;
  return !(temp_state & R::kPassProblem);
}

// An absolute path is followed step by step and its missing elements are added; any other path
// must find an existing element. At each plain step the first matching child is taken for good: if
// the first x has no y but the second has, "/r/x/y" adds y to the first.
bool CXmlDocument::SetValueAt(const char* path, const char* value, uint32_t flags) {
  if (Streaming() || !value) return false;
  Path p;
  if (!ParsePath(path, &p)) return false;
  // Keeps placement flags and kEditUnended away from the added elements, which must become last
  // children able to hold the next one.
  const uint32_t kPassed =
      kEditCdata | kEditNoLineBreaks | kEditEmptyWithSpace | kEditKeepReferences | kEditAttributeValue;
  int32_t target = 0;
  if (p.kind == Path::kAbsolute) {
    int32_t at = 0;  // the element the next step looks in
    for (size_t j = 0; j < p.steps.size(); ++j) {
      const PathStep& step = p.steps[j];
      // A predicate selects among existing elements and does not say what to create, so from here
      // on the rest of the path must match.
      if (step.predicate != PathStep::kNone) {
        target = MatchFrom(p, j, Rec(at).first_child, false);
        if (!target) return false;
        break;
      }
      int32_t match = 0;
      for (int32_t x = Rec(at).first_child; x; x = Rec(x).next_sibling)
        if (StepMatches(step, x)) {
          match = x;
          break;
        }
      if (match) {
        at = match;
        if (j + 1 == p.steps.size()) target = match;
        continue;
      }
      // Add the missing elements, each as the last child of the one before.
      for (size_t k = j; k < p.steps.size(); ++k) {
        if (p.steps[k].any || p.steps[k].predicate != PathStep::kNone) return false;
        bool last = k + 1 == p.steps.size();
        const char* text = last && !p.has_attribute ? value : "";
        int32_t added = AddElementAt(at, 0, false, p.steps[k].name.c_str(), text, flags & kPassed);
        if (!added) return false;
        at = added;
      }
      SetMain(at);
      if (p.has_attribute) return SetAttributeOn(at, false, p.attribute.c_str(), value, flags);
      return true;
    }
  } else {
    std::string element_path = path;
    if (p.has_attribute) {
      // Cuts the attribute part and the separator before it: in "b/@id" the "@" is at 2, and
      // resizing to 1 leaves "b".
      size_t slash = element_path.rfind('@');
      element_path.resize(slash > 0 ? slash - 1 : 0);
    }
    if (!FindElement(element_path.empty() ? nullptr : element_path.c_str())) return false;
    target = main_;
  }
  if (!target) return false;
  SetMain(target);
  if (p.has_attribute) return SetAttributeOn(target, false, p.attribute.c_str(), value, flags);
  return SetTextOn(target, value, flags);
}

// Returns an indented copy and leaves the text alone, though the cursor is reset. The low four
// bits of flags are the width per level and 0x10 selects tabs. With width 2, "<a><b/></a>" becomes
// three lines, the middle one indented by two spaces. Content that includes text is copied
// unchanged, since added space would alter it.
std::string CXmlDocument::GetFormattedText(uint32_t flags) {
  if (Streaming()) return std::string();
  size_t length = text_.size();
  uint32_t width = flags & 15;
  char indent = (flags & 0x10) ? '\t' : ' ';
  std::string out;
  // An estimate to avoid regrowing: width 4 reserves half as much again, width 5 and above twice
  // the length.
  out.reserve(width == 0 ? length + length / 10 : width <= 5 ? length + length / (6 - width) : length * 2);
  ClearCursor();
  xml::Scanner s(text_.data(), length);
  xml::Token t;
  // Content of one element (or of the document): whether it holds text,
  // CDATA, a lone end tag or anything the index does not know.
  auto mixed = [&](int32_t element, size_t begin, size_t limit) {
    xml::Scanner c(text_.data(), limit);
    int32_t next = Rec(element).first_child;
    for (size_t pos = begin; pos < limit;) {
      c.Next(pos, &t);
      if (t.type == xml::kTokenEnd || t.end <= pos) break;
      if (t.type == xml::kTokenElement && next && static_cast<size_t>(Rec(next).start) == t.start) {
        pos = static_cast<size_t>(Rec(next).End());
        next = Rec(next).next_sibling;
        continue;
      }
      if (t.type == xml::kTokenText || t.type == xml::kTokenCdata || t.type == xml::kTokenEndTag ||
          t.type == xml::kTokenElement || t.type == xml::kTokenError)
        return true;
      pos = t.end;
    }
    return false;
  };
  // Text or errors at the top level, or no element at all, leave nothing that could be laid out,
  // so the text is returned as it is.
  if (!Rec(0).first_child || mixed(0, 0, length)) return text_;
  // One open element whose content is being written. A stack of these takes the place of
  // recursion, which deep nesting could exhaust.
  struct Frame {
    int32_t element;
    size_t pos, limit;
    int32_t next;
    uint32_t depth;  // indentation of the lines inside
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{0, 0, length, Rec(0).first_child, 0});
  auto pad = [&](uint32_t depth) { out.append(static_cast<size_t>(depth) * width, indent); };
  while (!stack.empty()) {
    Frame& f = stack.back();
    xml::Scanner c(text_.data(), f.limit);
    if (f.pos < f.limit) c.Next(f.pos, &t);
    if (f.pos >= f.limit || t.type == xml::kTokenEnd || t.end <= f.pos) {
      Frame done = f;
      stack.pop_back();
      // The element's content is done, so its end tag goes on its own line, one level less than
      // the lines inside. The document's frame has no tag to write.
      if (done.element) {
        const XmlElementRecord& r = Rec(done.element);
        pad(done.depth - 1);
        out.append(text_, static_cast<size_t>(r.ContentStart() + r.ContentLength()), r.EndTagLength());
        out += "\r\n";
      }
      continue;
    }
    // Old white space between nodes is dropped because every node written here gets its own
    // indentation and line break.
    if (t.type == xml::kTokenWhiteSpace) {
      f.pos = t.end;
      continue;
    }
    if (t.type != xml::kTokenElement || !f.next || static_cast<size_t>(Rec(f.next).start) != t.start) {
      pad(f.depth);
      out.append(text_, t.start, t.end - t.start);
      out += "\r\n";
      f.pos = t.end;
      continue;
    }
    int32_t e = f.next;
    const XmlElementRecord& r = Rec(e);
    // The frame is advanced past the child before the child's own frame is pushed, so work resumes
    // behind it. The push may move the stack's storage, after which f is invalid; depth is copied
    // for that reason.
    f.next = r.next_sibling;
    f.pos = static_cast<size_t>(r.End());
    uint32_t depth = f.depth;
    pad(depth);
    out += '<';
    out += TagName(e);
    xml::AttributeScanner attributes(s, static_cast<size_t>(r.start) + 1,
                                     static_cast<size_t>(r.start) + r.StartTagLength() - 1);
    xml::Attribute a;
    // Attributes are copied with their own quotes, but a single space now separates them.
    while (attributes.Next(&a)) {
      size_t end = a.has_value ? a.token_end : a.name_start + a.name_length;
      out += ' ';
      out.append(text_, a.name_start, end - a.name_start);
    }
    if (r.IsEmpty()) {
      // An unended element keeps its bare start tag; writing "/>" would change what it is.
      out += (r.state & XmlElementRecord::kUnended) ? ">\r\n" : "/>\r\n";
      continue;
    }
    out += '>';
    size_t begin = static_cast<size_t>(r.ContentStart());
    size_t limit = begin + static_cast<size_t>(r.ContentLength());
    // An element with nothing between its tags stays on one line, and mixed content is copied byte
    // for byte, end tag included. The check overwrites t, so nothing may rely on the current token
    // after it.
    if (begin == limit || mixed(e, begin, limit)) {
      out.append(text_, begin, static_cast<size_t>(r.End()) - begin);
      out += "\r\n";
      continue;
    }
    out += "\r\n";
    stack.push_back(Frame{e, begin, limit, r.first_child, depth + 1});
  }
  return out;
}
