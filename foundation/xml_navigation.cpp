// CXmlDocument: the cursor, finds by name and path, the node walk, reads of
// names, attributes, text and markup, and the saved positions.
#include <climits>
#include <cstring>

#include "foundation/xml_document.h"
#include "foundation/xml_file_state.h"
#include "foundation/xml_path.h"
#include "foundation/xml_position_map.h"
#include "foundation/xml_scanner.h"

namespace {

// Space and '=' end a name too, though no path may go on with them: "a b" stops at the space and
// ParsePath then rejects it.
bool IsStepDelimiter(char c) { return c == ' ' || c == '=' || c == '/' || c == '[' || c == ']'; }

}  // namespace

// Splits a path into its kind, its steps and an optional attribute at the end. On false, out may
// be partly filled and must not be used. A null or empty path is valid and has no steps; the finds
// take it as "the next element, whatever its name".
bool CXmlDocument::ParsePath(const char* path, Path* out) const {
  *out = Path();
  if (!path || !*path) return true;
  const char* p = path;
  if (p[0] == '/' && p[1] == '/') {
    out->kind = Path::kAnywhere;
    p += 2;
  } else if (p[0] == '/') {
    out->kind = Path::kAbsolute;
    p += 1;
  } else {
    out->kind = Path::kRelative;
  }
  for (;;) {
    if (*p == '@') {
      const char* name = p + 1;
      size_t n = strlen(name);
      // The attribute ends the path, so the rest of the string is its name and may hold no further
      // step or predicate.
      if (n == 0 || strchr(name, '/') || strchr(name, '[') || strchr(name, ']')) return false;
      out->has_attribute = true;
      out->attribute.assign(name, n);
      break;
    }
    const char* start = p;
    while (*p && !IsStepDelimiter(*p)) ++p;
    // An empty step, as in "a//b" or "a/[2]", is an error.
    if (p == start) return false;
    PathStep step;
    step.name.assign(start, static_cast<size_t>(p - start));
    step.any = step.name == "*";
    if (*p == '[') {
      const char* q = p + 1;
      // An index starts with 1 to 9, so "[0]" is not one; it is taken below as a child named "0".
      if (*q >= '1' && *q <= '9') {
        const char* d = q;
        long long n = 0;
        while (*d >= '0' && *d <= '9') {
          // n stops growing once it has reached INT_MAX, so a long row of digits cannot overflow
          // it. The value is cut to INT_MAX further down.
          if (n < INT_MAX) n = n * 10 + (*d - '0');
          ++d;
        }
        // Without a closing bracket right after the digits, as in "[2x]", p stays put and the text
        // is read again below as a child name.
        if (*d == ']') {
          step.predicate = PathStep::kIndex;
          step.index = n > INT_MAX ? INT_MAX : static_cast<int>(n);
          p = d + 1;
        }
      }
      if (step.predicate == PathStep::kNone && *q == '@') {
        const char* name = q + 1;
        const char* e = name;
        while (*e && *e != '=' && *e != ']') ++e;
        // Rejects "[@]" and "[@='x']", which have no name, and a bracket that is never closed.
        if (e == name || !*e) return false;
        step.attribute.assign(name, static_cast<size_t>(e - name));
        if (*e == ']') {
          step.predicate = PathStep::kHasAttribute;
          p = e + 1;
        } else {
          const char* v = e + 1;
          const char* ve;
          if (*v == '"' || *v == '\'') {
            // A quoted value runs to the next quote of the same kind and may contain ']'. An
            // unquoted one ends at the first ']'.
            ve = strchr(v + 1, *v);
            if (!ve || ve[1] != ']') return false;
            // Decoded here because StepMatches compares with the decoded attribute: [@n='a&amp;b']
            // finds the value a&b.
            step.value = DecodeEntities(v + 1, static_cast<size_t>(ve - v - 1));
            p = ve + 2;
          } else {
            ve = strchr(v, ']');
            if (!ve) return false;
            step.value = DecodeEntities(v, static_cast<size_t>(ve - v));
            p = ve + 1;
          }
          step.predicate = PathStep::kAttributeEquals;
        }
      } else if (step.predicate == PathStep::kNone) {
        const char* e = strchr(q, ']');
        if (!e || e == q) return false;
        step.child.assign(q, static_cast<size_t>(e - q));
        step.predicate = PathStep::kHasChild;
        p = e + 1;
      }
    }
    out->steps.push_back(step);
    if (*p == 0) break;
    // After a step only "/" or the end may follow. This also refuses a second predicate, as in
    // "a[2][@x]".
    if (*p != '/') return false;
    ++p;
    if (*p == 0) return false;  // a path that ends with "/"
  }
  // The "//" form takes exactly one step, so "//a/b" and "//@n" are both refused.
  if (out->kind == Path::kAnywhere && out->steps.size() != 1) return false;
  if (out->kind == Path::kAbsolute && out->steps.empty()) return false;
  return true;
}

// Looks at direct children only. Names are not stored in the records but read from the text, one
// character after '<'.
bool CXmlDocument::HasChildNamed(int32_t element, const char* name, size_t length) const {
  xml::Scanner s(text_.data(), text_.size());
  for (int32_t c = Rec(element).first_child; c; c = Rec(c).next_sibling) {
    size_t begin = static_cast<size_t>(Rec(c).start) + 1;
    size_t n = xml::TagNameLength(s, begin, static_cast<size_t>(Rec(c).start) + Rec(c).StartTagLength());
    if (xml::NamesEqual(text_.data() + begin, n, name, length, IgnoreCase())) return true;
  }
  return false;
}

// Tests name and predicate of one element. An index is not decided here: kIndex falls to the
// default and counts as a match, so the caller has to count matches itself.
bool CXmlDocument::StepMatches(const PathStep& step, int32_t element) const {
  const XmlElementRecord& r = Rec(element);
  // A record with a negative start has no tag in the text that could be compared.
  if (r.start < 0) return false;
  if (!step.any) {
    xml::Scanner s(text_.data(), text_.size());
    size_t begin = static_cast<size_t>(r.start) + 1;
    size_t n = xml::TagNameLength(s, begin, static_cast<size_t>(r.start) + r.StartTagLength());
    if (!xml::NamesEqual(text_.data() + begin, n, step.name.data(), step.name.size(), IgnoreCase())) return false;
  }
  switch (step.predicate) {
    case PathStep::kHasAttribute: {
      xml::Scanner s(text_.data(), text_.size());
      xml::Attribute a;
      // The range runs from behind '<' up to the last character of the start tag, which it leaves
      // out.
      return xml::FindAttribute(s, static_cast<size_t>(r.start) + 1,
                                static_cast<size_t>(r.start) + r.StartTagLength() - 1, step.attribute.data(),
                                step.attribute.size(), IgnoreCase(), &a);
    }
    case PathStep::kAttributeEquals: {
      xml::Scanner s(text_.data(), text_.size());
      xml::Attribute a;
      if (!xml::FindAttribute(s, static_cast<size_t>(r.start) + 1,
                              static_cast<size_t>(r.start) + r.StartTagLength() - 1, step.attribute.data(),
                              step.attribute.size(), IgnoreCase(), &a))
        return false;
      return DecodeEntities(text_.data() + a.value_start, a.value_length) == step.value;
    }
    case PathStep::kHasChild: return HasChildNamed(element, step.child.data(), step.child.size());
    default: return true;
  }
}

// The next element in document order: the first child if wanted, else the next sibling, else that
// of the nearest ancestor that has one. Called with 0 and into_children it gives the first
// top-level element; 0 as the result means the document is done.
int32_t CXmlDocument::DocumentNext(int32_t element, bool into_children) const {
  if (into_children && Rec(element).first_child) return Rec(element).first_child;
  for (int32_t x = element; x;) {
    if (Rec(x).next_sibling) return Rec(x).next_sibling;
    x = Rec(x).parent;
  }
  return 0;
}

int32_t CXmlDocument::PreviousSibling(int32_t element) const {
  if (!element) return 0;
  int32_t parent = Rec(element).parent;
  // previous_sibling of a first child points to the last one, so the siblings form a ring
  // backwards. Without this test a walk back would never end.
  if (Rec(parent).first_child == element) return 0;
  return Rec(element).previous_sibling;
}

int32_t CXmlDocument::LastChild(int32_t element) const {
  int32_t first = Rec(element).first_child;
  // Uses that ring to reach the last child without walking all of them.
  return first ? Rec(first).previous_sibling : 0;
}

// Follows the steps from first_step downwards, starting at candidate, and returns the element of
// the last step or 0. A step settles on its first match and does not go back: "a/b" fails if the
// first a has no b, even if a later a has one, while "a[b]/b" finds it.
int32_t CXmlDocument::MatchFrom(const Path& path, size_t first_step, int32_t candidate, bool anywhere) const {
  int32_t c = candidate;
  for (size_t j = first_step; j < path.steps.size(); ++j) {
    const PathStep& step = path.steps[j];
    int32_t match = 0;
    if (anywhere && j == first_step) {
      for (int32_t x = c; x; x = DocumentNext(x, true)) {
        if (StepMatches(step, x)) {
          match = x;
          break;
        }
      }
      // With "//", an index counts from the first match onwards and only along its siblings.
      // "//item[2]" is the next item of the same parent after the first one found, not the second
      // in the document.
      if (match && step.predicate == PathStep::kIndex) {
        int count = 0;
        int32_t x = match;
        match = 0;
        for (; x; x = Rec(x).next_sibling)
          if (StepMatches(step, x) && ++count == step.index) {
            match = x;
            break;
          }
      }
    } else {
      int count = 0;
      for (int32_t x = c; x; x = Rec(x).next_sibling) {
        if (!StepMatches(step, x)) continue;
        // The count advances for an index step only. It starts at the candidate, so a relative
        // "item[2]" means the second item after the current position, not the second child of the
        // parent.
        if (step.predicate != PathStep::kIndex || ++count == step.index) {
          match = x;
          break;
        }
      }
    }
    if (!match) return 0;
    if (j + 1 == path.steps.size()) return match;
    c = Rec(match).first_child;
    if (!c) return 0;
  }
  return 0;
}

// Makes an element current and drops the child and any other node. With 0 the parent stays, so the
// cursor then stands before the first child of that parent.
void CXmlDocument::SetMain(int32_t element) {
  main_ = element;
  parent_ = element ? Rec(element).parent : parent_;
  child_ = 0;
  node_type_ = element ? kNodeElement : 0;
  node_offset_ = node_length_ = 0;
}

// Moves the main position to the element a path leads to. If nothing is found or the path is
// malformed, the cursor does not move. In a file being read, the stream code does the search
// instead; in one being written there is none.
bool CXmlDocument::FindElement(const char* path) {
  if (StreamReading()) return StreamFindElement(path, true);
  if (StreamWriting()) return false;
  Path p;
  if (!ParsePath(path, &p)) return false;
  int32_t found = 0;
  switch (p.kind) {
    // Starts behind the current element, with its own children first. Without a main element it
    // starts with the first child of the parent.
    case Path::kAnywhere: found = MatchFrom(p, 0, DocumentNext(main_ ? main_ : parent_, true), true); break;
    case Path::kAbsolute: found = MatchFrom(p, 0, Rec(0).first_child, false); break;
    default: {
      // Continues after the current element, which is what lets a loop such as while
      // (FindElement("item")) meet each item once.
      int32_t c = main_ ? Rec(main_).next_sibling : Rec(parent_).first_child;
      found = p.steps.empty() ? c : MatchFrom(p, 0, c, false);
    }
  }
  if (!found) return false;
  SetMain(found);
  return true;
}

// Like FindElement, but sets the child position and derives main and parent from it. An absolute
// or "//" path can therefore change the main element as well.
bool CXmlDocument::FindChildElement(const char* path) {
  if (Streaming()) return false;
  Path p;
  if (!ParsePath(path, &p)) return false;
  // Without a main element the next one is taken first. That move stays even if no child is found
  // afterwards.
  if (!main_ && !FindElement()) return false;
  int32_t found = 0;
  switch (p.kind) {
    case Path::kAnywhere: found = MatchFrom(p, 0, DocumentNext(child_ ? child_ : main_, true), true); break;
    case Path::kAbsolute: found = MatchFrom(p, 0, Rec(0).first_child, false); break;
    default: {
      int32_t c = child_ ? Rec(child_).next_sibling : Rec(main_).first_child;
      found = p.steps.empty() ? c : MatchFrom(p, 0, c, false);
    }
  }
  // A top-level element has no main element above it.
  if (!found || Rec(found).parent == 0) return false;
  child_ = found;
  main_ = Rec(found).parent;
  parent_ = Rec(main_).parent;
  node_type_ = kNodeElement;
  node_offset_ = node_length_ = 0;
  return true;
}

// Walks back from the main element, or from the last child of the parent when there is none, so
// repeated calls visit the siblings from last to first. The name is no path; null or empty fits
// any element.
bool CXmlDocument::FindPreviousElement(const char* name) {
  if (Streaming()) return false;
  PathStep step;
  step.name = name ? name : "";
  step.any = step.name.empty();
  for (int32_t x = main_ ? PreviousSibling(main_) : LastChild(parent_); x; x = PreviousSibling(x)) {
    if (StepMatches(step, x)) {
      SetMain(x);
      return true;
    }
  }
  return false;
}

// The same walk among the children of the main element. Unlike FindChildElement, it does not look
// for a main element first.
bool CXmlDocument::FindPreviousChildElement(const char* name) {
  if (Streaming() || !main_) return false;
  PathStep step;
  step.name = name ? name : "";
  step.any = step.name.empty();
  for (int32_t x = child_ ? PreviousSibling(child_) : LastChild(main_); x; x = PreviousSibling(x)) {
    if (StepMatches(step, x)) {
      child_ = x;
      node_type_ = kNodeElement;
      node_offset_ = node_length_ = 0;
      return true;
    }
  }
  return false;
}

// Makes the main element the parent. A current child becomes the main element, so the next
// relative find goes on behind it rather than at the first child.
bool CXmlDocument::EnterElement() {
  if (StreamReading()) return StreamEnter();
  // A current comment, text or other node cannot be entered, even though main_ may still name the
  // element before it.
  if (!main_ || node_type_ != kNodeElement) return false;
  parent_ = main_;
  main_ = child_;
  child_ = 0;
  node_type_ = main_ ? kNodeElement : 0;
  node_offset_ = node_length_ = 0;
  return true;
}

// The reverse of EnterElement: the main element becomes the child, so the place inside is kept. A
// following FindChildElement continues behind it.
bool CXmlDocument::LeaveElement() {
  if (StreamReading()) return StreamLeave();
  if (!parent_) return false;
  child_ = main_;
  main_ = parent_;
  parent_ = Rec(main_).parent;
  node_type_ = kNodeElement;
  node_offset_ = node_length_ = 0;
  return true;
}

// A file being read moves forwards only, so the call has no effect there.
void CXmlDocument::ResetPosition() {
  if (StreamReading()) return;
  ClearCursor();
}

// Keeps the parent, so the next relative find starts again at its first child.
void CXmlDocument::ResetMainPosition() {
  if (StreamReading()) return;
  main_ = child_ = 0;
  node_type_ = 0;
  node_offset_ = node_length_ = 0;
}

// Steps to the next node of a wanted type inside the parent and returns its type, or 0. A mask of
// 0 accepts every type. Elements are taken from the index and all other nodes from the scanner.
// When nothing is found the cursor stays where it was.
int CXmlDocument::FindNode(int mask) {
  if (StreamReading()) return StreamFindNode(mask);
  if (StreamWriting()) return 0;
  size_t pos;
  size_t limit = text_.size();
  // The last element passed. It ties the scan to the index, and it becomes main_ when another kind
  // of node is found, so that later element finds go on from there.
  int32_t last = main_;
  if (parent_) {
    const XmlElementRecord& p = Rec(parent_);
    limit = static_cast<size_t>(p.ContentStart()) + static_cast<size_t>(p.ContentLength());
  }
  // The scan starts behind the current node, else behind the main element, else at the start of
  // the parent's content or of the text.
  if (node_type_ != 0 && node_type_ != kNodeElement) {
    pos = static_cast<size_t>(node_offset_) + static_cast<size_t>(node_length_);
  } else if (main_) {
    pos = static_cast<size_t>(Rec(main_).End());
  } else if (parent_) {
    if (Rec(parent_).IsEmpty()) return 0;
    pos = static_cast<size_t>(Rec(parent_).ContentStart());
  } else {
    pos = 0;
  }
  xml::Scanner s(text_.data(), limit);
  xml::Token t;
  while (pos < limit) {
    s.Next(pos, &t);
    // A token that does not move forward would keep the loop running forever.
    if (t.type == xml::kTokenEnd || t.end <= pos) return 0;
    int type = t.type;
    if (type == xml::kTokenElement) {
      int32_t next = last ? Rec(last).next_sibling : Rec(parent_).first_child;
      // Only a start tag at the exact place of the next indexed element counts as that element.
      if (next && static_cast<size_t>(Rec(next).start) == t.start) {
        if (mask == 0 || (mask & kNodeElement)) {
          SetMain(next);
          return kNodeElement;
        }
        last = next;
        // An element the mask does not want is jumped over whole, so nodes inside it are not
        // reported as nodes of this parent.
        pos = static_cast<size_t>(Rec(next).End());
        continue;
      }
      type = kNodeError;  // a start tag the index refused
    } else if (type == xml::kTokenEndTag) {
      // The scan stops before the parent's own end tag, so this one closes
      // nothing.
      type = kNodeLoneEndTag;
    }
    if (mask == 0 || (mask & type)) {
      node_type_ = type;
      node_offset_ = static_cast<int32_t>(t.start);
      node_length_ = static_cast<int32_t>(t.end - t.start);
      main_ = last;
      child_ = 0;
      return type;
    }
    pos = t.end;
  }
  return 0;
}

std::string CXmlDocument::GetName() const {
  if (node_type_ != 0 && node_type_ != kNodeElement) {
    size_t off = static_cast<size_t>(node_offset_);
    size_t len = static_cast<size_t>(node_length_);
    // Guards against an offset that no longer fits the text; the name is then empty.
    if (off + len > text_.size()) return std::string();
    switch (node_type_) {
      case kNodeText:
      case kNodeWhiteSpace: return "#text";
      case kNodeCdata: return "#cdata-section";
      case kNodeComment: return "#comment";
      case kNodeProcessingInstruction:
      case kNodeLoneEndTag: {
        xml::Scanner s(text_.data(), off + len);
        xml::Token t;
        // The token is scanned afresh, because the cursor keeps only the type, offset and length
        // of a node.
        s.Next(off, &t);
        return text_.substr(t.name_start, t.name_length);
      }
      case kNodeDoctype: {
        // The name after "DOCTYPE".
        size_t i = off + 2;
        // i starts behind "<!". The first loop passes the keyword and the second the space, so
        // "<!DOCTYPE html>" gives "html".
        size_t end = off + len;
        while (i < end && !xml::IsSpace(text_[i]) && text_[i] != '>' && text_[i] != '[') ++i;
        while (i < end && xml::IsSpace(text_[i])) ++i;
        size_t start = i;
        while (i < end && !xml::IsSpace(text_[i]) && text_[i] != '>' && text_[i] != '[') ++i;
        return text_.substr(start, i - start);
      }
      default: return std::string();
    }
  }
  if (StreamReading()) return file_ && main_ ? file_->main_name : std::string();
  if (StreamWriting() && main_ && Rec(main_).start < 0) return std::string();
  return TagName(main_);
}

// Returns the content of a node without its delimiters. Only plain text has its entities decoded;
// comments, CDATA sections and the rest come back as written.
std::string CXmlDocument::NodeText(int type, size_t offset, size_t length) const {
  if (offset + length > text_.size()) return std::string();
  // open and close are the lengths of the delimiters, such as 4 for "<!--" and 3 for "-->". A node
  // too short to hold both gives an empty string instead of a wrapped length.
  auto between = [&](size_t open, size_t close) {
    size_t begin = offset + open;
    size_t end = offset + length >= close ? offset + length - close : offset;
    if (begin > end) begin = end;
    return text_.substr(begin, end - begin);
  };
  switch (type) {
    case kNodeComment: return between(4, 3);
    case kNodeProcessingInstruction: return between(2, 2);
    case kNodeCdata: return between(9, 3);
    case kNodeLoneEndTag: {
      std::string inner = between(2, 1);
      size_t n = 0;
      while (n < inner.size() && !xml::IsSpace(inner[n]) && inner[n] != '/') ++n;
      return inner.substr(0, n);
    }
    case kNodeText: return DecodeEntities(text_.data() + offset, length);
    default: return text_.substr(offset, length);
  }
}

std::string CXmlDocument::ElementText(int32_t element) const {
  if (element <= 0) return std::string();
  const XmlElementRecord& r = Rec(element);
  // An element with child elements has no text of its own here, even if text stands between them.
  if (r.start < 0 || r.IsEmpty() || r.first_child) return std::string();
  size_t begin = static_cast<size_t>(r.ContentStart());
  size_t length = static_cast<size_t>(r.ContentLength());
  if (begin + length > text_.size()) return std::string();
  // Without '<' the content is a single piece of text, and no scan is needed.
  if (!memchr(text_.data() + begin, '<', length)) return DecodeEntities(text_.data() + begin, length);
  std::string out;
  xml::Scanner s(text_.data(), begin + length);
  xml::Token t;
  for (size_t pos = begin; pos < begin + length;) {
    s.Next(pos, &t);
    if (t.type == xml::kTokenEnd || t.end <= pos) break;
    // Text, white space and CDATA are joined and everything else is left out: "a<!--x-->b" gives
    // "ab".
    if (t.type == xml::kTokenText || t.type == xml::kTokenWhiteSpace)
      out += DecodeEntities(text_.data() + t.start, t.end - t.start);
    else if (t.type == xml::kTokenCdata)
      out += NodeText(kNodeCdata, t.start, t.end - t.start);
    pos = t.end;
  }
  return out;
}

std::string CXmlDocument::GetText() {
  if (StreamReading()) return StreamReadMain(false);
  if (StreamWriting()) return std::string();
  if (node_type_ != 0 && node_type_ != kNodeElement)
    return NodeText(node_type_, static_cast<size_t>(node_offset_), static_cast<size_t>(node_length_));
  return ElementText(main_);
}

std::string CXmlDocument::GetChildText() const {
  if (Streaming()) return std::string();
  return ElementText(child_);
}

// An attribute that is missing and one that is empty both give an empty string.
std::string CXmlDocument::Attribute(int32_t element, const char* name) const {
  if (!name || element <= 0) return std::string();
  const XmlElementRecord& r = Rec(element);
  if (r.start < 0) return std::string();
  xml::Scanner s(text_.data(), text_.size());
  xml::Attribute a;
  if (!xml::FindAttribute(s, static_cast<size_t>(r.start) + 1, static_cast<size_t>(r.start) + r.StartTagLength() - 1,
                          name, strlen(name), IgnoreCase(), &a))
    return std::string();
  return DecodeEntities(text_.data() + a.value_start, a.value_length);
}

std::string CXmlDocument::GetAttribute(const char* name) const {
  if (!name) return std::string();
  if (node_type_ == kNodeProcessingInstruction) {
    size_t off = static_cast<size_t>(node_offset_);
    size_t len = static_cast<size_t>(node_length_);
    // "<?" and "?>" take four characters. With fewer, the range searched below would end before it
    // begins.
    if (off + len > text_.size() || len < 4) return std::string();
    xml::Scanner s(text_.data(), text_.size());
    xml::Attribute a;
    if (!xml::FindAttribute(s, off + 2, off + len - 2, name, strlen(name), IgnoreCase(), &a)) return std::string();
    return DecodeEntities(text_.data() + a.value_start, a.value_length);
  }
  if (node_type_ != kNodeElement) return std::string();
  return Attribute(main_, name);
}

std::string CXmlDocument::GetChildAttribute(const char* name) const {
  if (Streaming()) return std::string();
  return Attribute(child_, name);
}

// Counts attributes from 0 in the order they are written. An n beyond the last one gives an empty
// string.
std::string CXmlDocument::GetAttributeName(int n) const {
  if (n < 0) return std::string();
  size_t begin, end;
  if (node_type_ == kNodeProcessingInstruction) {
    size_t off = static_cast<size_t>(node_offset_);
    size_t len = static_cast<size_t>(node_length_);
    if (off + len > text_.size() || len < 4) return std::string();
    begin = off + 2;
    end = off + len - 2;
  } else if (node_type_ == kNodeElement && main_ > 0 && Rec(main_).start >= 0) {
    begin = static_cast<size_t>(Rec(main_).start) + 1;
    end = static_cast<size_t>(Rec(main_).start) + Rec(main_).StartTagLength() - 1;
  } else {
    return std::string();
  }
  xml::Scanner s(text_.data(), text_.size());
  xml::AttributeScanner attributes(s, begin, end);
  xml::Attribute a;
  for (int i = 0; attributes.Next(&a); ++i)
    if (i == n) return text_.substr(a.name_start, a.name_length);
  return std::string();
}

// Moves the cursor to the element of the path, then reads its attribute or text. If the path is
// malformed or leads nowhere, the result is empty and the cursor stays.
std::string CXmlDocument::GetValueAt(const char* path) {
  Path p;
  if (!ParsePath(path, &p)) return std::string();
  std::string element_path = path ? path : "";
  if (p.has_attribute) {
    // Cuts off the attribute and the slash before it: in "a/b/@n" the '@' is at 4, and 3
    // characters remain. A bare "@n" leaves nothing, so the attribute is read from the next
    // element, not the current one.
    size_t at = element_path.rfind('@');
    element_path.resize(at > 0 ? at - 1 : 0);
    if (at == 0) element_path.clear();
  }
  if (!FindElement(element_path.empty() ? nullptr : element_path.c_str())) return std::string();
  if (p.has_attribute) return GetAttribute(p.attribute.c_str());
  return GetText();
}

// Builds the path from the element up to the top, putting each part in front. The counting goes
// through StepMatches, so siblings are told apart under the same rule on case as in a find. The
// first of a name gets no number: "/log/item[2]/v".
std::string CXmlDocument::PathOf(int32_t element) const {
  std::string path;
  for (int32_t e = element; e > 0; e = Rec(e).parent) {
    std::string name = TagName(e);
    PathStep step;
    step.name = name;
    int n = 0;
    for (int32_t x = Rec(Rec(e).parent).first_child; x; x = Rec(x).next_sibling) {
      if (StepMatches(step, x)) ++n;
      // Stops at the element itself, so n is its place among the siblings of that name.
      if (x == e) break;
    }
    std::string part = "/" + name;
    if (n > 1) part += "[" + std::to_string(n) + "]";
    path = part + path;
  }
  return path;
}

std::string CXmlDocument::GetElementPath() const {
  if (StreamReading() && file_) return file_->StreamPath(false);
  if (StreamWriting()) return std::string();
  return PathOf(main_);
}

std::string CXmlDocument::GetParentElementPath() const {
  if (StreamReading() && file_) return file_->StreamPath(true);
  if (StreamWriting()) return std::string();
  return PathOf(parent_);
}

// Takes in white space after an element only if markup or the end of the text follows. In "<a/> x"
// the space belongs to the text, so end comes back unchanged.
size_t CXmlDocument::SkipTrailingSpace(size_t end) const {
  size_t i = end;
  while (i < text_.size() && xml::IsSpace(text_[i])) ++i;
  return (i == text_.size() || text_[i] == '<') ? i : end;
}

std::string CXmlDocument::ElementMarkup(int32_t element) const {
  if (element <= 0 || Rec(element).start < 0) return std::string();
  size_t begin = static_cast<size_t>(Rec(element).start);
  // The copy may thus end with the line break that follows the element.
  size_t end = SkipTrailingSpace(static_cast<size_t>(Rec(element).End()));
  return text_.substr(begin, end - begin);
}

std::string CXmlDocument::GetElementMarkup() {
  if (StreamReading()) return StreamReadMain(true);
  if (StreamWriting()) return std::string();
  return ElementMarkup(main_);
}

std::string CXmlDocument::GetChildElementMarkup() const {
  if (Streaming()) return std::string();
  return ElementMarkup(child_);
}

std::string CXmlDocument::InnerMarkup(int32_t element) const {
  if (element <= 0 || Rec(element).IsEmpty() || Rec(element).start < 0) return std::string();
  return text_.substr(static_cast<size_t>(Rec(element).ContentStart()),
                      static_cast<size_t>(Rec(element).ContentLength()));
}

std::string CXmlDocument::GetInnerMarkup() const {
  if (Streaming()) return std::string();
  return InnerMarkup(main_);
}

std::string CXmlDocument::GetChildInnerMarkup() const {
  if (Streaming()) return std::string();
  return InnerMarkup(child_);
}

// Returns nullptr for a number out of range or for a map that does not exist and is not to be
// created. The map stays owned by maps_. buckets counts only on creation; an existing map keeps
// its size.
CXmlPositionMap* CXmlDocument::PositionMap(int map, bool create, int buckets) {
  if (map < 0 || map >= kMaxPositionMaps) return nullptr;
  if (static_cast<size_t>(map) < maps_.size()) return maps_[static_cast<size_t>(map)].get();
  if (!create) return nullptr;
  // Creating map n creates every lower map that is missing, alike.
  while (maps_.size() <= static_cast<size_t>(map)) maps_.push_back(std::make_unique<CXmlPositionMap>(buckets));
  return maps_[static_cast<size_t>(map)].get();
}

bool CXmlDocument::SavePosition(const char* name, int map) {
  if (!name || Streaming()) return false;
  CXmlPositionMap* m = PositionMap(map, true, 7);
  if (!m) return false;
  // Stores one record and its role. The deepest position is enough, because main and parent follow
  // from it through the parent links.
  if (child_)
    m->Set(name, child_, CXmlPositionMap::kChild);
  else if (main_)
    m->Set(name, main_, CXmlPositionMap::kMain);
  else
    m->Set(name, parent_, 0);
  return true;
}

bool CXmlDocument::RestorePosition(const char* name, int map) {
  if (!name || Streaming()) return false;
  CXmlPositionMap* m = PositionMap(map, false, 0);
  int32_t e;
  uint32_t flags;
  if (!m || !m->Get(name, &e, &flags)) return false;
  // The element may have been removed since it was saved. A record that is released or lies beyond
  // those in use is refused, and the cursor stays.
  if (e < 0 || e >= next_free_ || (Rec(e).state & XmlElementRecord::kReleased)) return false;
  node_offset_ = node_length_ = 0;
  if (flags & CXmlPositionMap::kChild) {
    child_ = e;
    main_ = Rec(e).parent;
    parent_ = Rec(main_).parent;
    node_type_ = kNodeElement;
  } else if (flags & CXmlPositionMap::kMain) {
    SetMain(e);
  } else {
    parent_ = e;
    main_ = child_ = 0;
    node_type_ = 0;
  }
  return true;
}

bool CXmlDocument::SetPositionMapSize(int buckets, int map) {
  if (Streaming() || buckets < 1 || buckets > kMaxPositionMapBuckets) return false;
  // The size can be set only before the map exists. Since creating map 3 also creates 0 to 2,
  // asking for 3 first fixes the size of those as well.
  if (map < 0 || map >= kMaxPositionMaps || static_cast<size_t>(map) < maps_.size()) return false;
  return PositionMap(map, true, buckets) != nullptr;
}
