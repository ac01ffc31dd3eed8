// CXmlDocument: the document object, its element index, parsing and the
// result entries.
#include "foundation/xml_document.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/xml_file_state.h"
#include "foundation/xml_position_map.h"
#include "foundation/xml_scanner.h"

CXmlDocument::CXmlDocument() { index_.Reserve(8); }

CXmlDocument::CXmlDocument(const char* text) {
  index_.Reserve(8);
  ParseText(text);
}

CXmlDocument::CXmlDocument(const CXmlDocument& other) {
  index_.Reserve(8);
  *this = other;
}

CXmlDocument::~CXmlDocument() { EndStream(); }

// Does nothing on self-assignment or while either document streams. The index goes first because
// its copy is the one step that reports failure, and a failure returns before text, cursor and
// flags change. Position maps are cloned, so the two documents share none.
CXmlDocument& CXmlDocument::operator=(const CXmlDocument& other) {
  if (this == &other || Streaming() || other.Streaming()) return *this;
  int32_t count = other.next_free_ > 8 ? other.next_free_ : 8;
  if (!index_.CopyFrom(other.index_, count)) return *this;
  text_ = other.text_;
  result_ = other.result_;
  parent_ = other.parent_;
  main_ = other.main_;
  child_ = other.child_;
  next_free_ = other.next_free_;
  free_head_ = other.free_head_;
  released_ = other.released_;
  node_type_ = other.node_type_;
  node_offset_ = other.node_offset_;
  node_length_ = other.node_length_;
  flags_ = other.flags_;
  maps_.clear();
  for (const auto& m : other.maps_) maps_.push_back(std::make_unique<CXmlPositionMap>(*m));
  return *this;
}

void CXmlDocument::SetDocumentFlags(uint32_t flags) {
  const uint32_t kStreamBits = kFlagReadFile | kFlagWriteFile | kFlagAppendFile;
  flags_ = (flags_ & kStreamBits) | (flags & ~kStreamBits);
}

bool CXmlDocument::GetElementRecord(int32_t index, XmlElementRecord* record) const {
  if (index < 0 || index >= next_free_ || index >= index_.Allocated()) return false;
  if (Rec(index).state & XmlElementRecord::kReleased) return false;
  *record = Rec(index);
  return true;
}

void CXmlDocument::ClearCursor() {
  parent_ = main_ = child_ = 0;
  node_type_ = 0;
  node_offset_ = node_length_ = 0;
}

void CXmlDocument::DeletePositionMaps() { maps_.clear(); }

// The argument is not used: the maps are asked to drop entries by the released mark alone. This
// has to run before TakeRecord reuses the records, since reuse clears that mark.
void CXmlDocument::ForgetPositions(int32_t) {
  for (auto& m : maps_)
    m->Forget(
        [this](int32_t e) { return e > 0 && e < index_.Allocated() && (Rec(e).state & XmlElementRecord::kReleased); });
}

// Only record 0 is reset; the others keep stale contents until TakeRecord clears them on reuse.
// Numbering restarts at 1 because 0 is the document.
void CXmlDocument::ClearIndex() {
  next_free_ = 1;
  free_head_ = 0;
  released_ = 0;
  if (index_.Allocated() > 0) Rec(0) = XmlElementRecord();
}

// Hands out a cleared record, taking released ones first and then the next unused index. Returns 0
// on failure, which cannot be mistaken for an element since record 0 is the document.
int32_t CXmlDocument::TakeRecord() {
  int32_t e;
  if (free_head_) {
    e = free_head_;
    free_head_ = Rec(e).next_sibling;
    --released_;
  } else {
    if (next_free_ >= index_.Allocated()) {
      // Grows by about half, so that growing stays rare: with next_free_ at 8 the new size is 8 +
      // 4 + 1 = 13. The sum is done in 64 bits and capped at the largest 32-bit index.
      int64_t grown = static_cast<int64_t>(next_free_) + next_free_ / 2 + 1;
      if (grown > 0x7FFFFFFF) grown = 0x7FFFFFFF;
      if (!index_.Grow(static_cast<int32_t>(grown)) || next_free_ >= index_.Allocated()) return 0;
    }
    e = next_free_++;
  }
  Rec(e) = XmlElementRecord();
  return e;
}

// Pushes the record on the free list, which is chained through next_sibling. Its former links are
// wiped, so callers must read them first, and neighbours that point to it are not updated.
void CXmlDocument::ReleaseRecord(int32_t i) {
  XmlElementRecord& r = Rec(i);
  r = XmlElementRecord();
  r.state = XmlElementRecord::kReleased;
  r.next_sibling = free_head_;
  free_head_ = i;
  ++released_;
}

// Releases children before their parent without recursion, so a deep tree costs no call stack. For
// A with children B and C the order is B, C, A. Links from outside the subtree to its root are
// left as they are.
void CXmlDocument::ReleaseSubtree(int32_t root) {
  // Iterative walk: children first, so links are read before release.
  int32_t x = root;
  while (x) {
    if (Rec(x).first_child) {
      x = Rec(x).first_child;
      continue;
    }
    // x is a leaf: release it and go on with its next sibling or climb.
    for (;;) {
      int32_t parent = Rec(x).parent;
      int32_t next = Rec(x).next_sibling;
      bool is_root = x == root;
      if (!is_root) Rec(parent).first_child = next;  // detach so the parent becomes a leaf in turn
      ReleaseRecord(x);
      if (is_root) return;
      if (next) {
        x = next;
        break;
      }
      x = parent;
      if (Rec(x).first_child) break;
    }
  }
}

// The limit is tested before writing, so the last entry may run past it but is complete. That and
// the encoded text value keep the result parseable by GetResultText.
void CXmlDocument::AppendEntry(std::string* result, const char* keyword, const char* text_name, const std::string* text,
                               const char* number_name, int64_t number, const int64_t* offset2) {
  if (result->size() > kResultTextLimit) return;
  *result += '<';
  *result += keyword;
  if (text_name && text) {
    *result += ' ';
    *result += text_name;
    *result += "=\"";
    *result += EncodeEntities(*text, kEditAttributeValue);
    *result += '"';
  }
  char buf[32];
  if (number_name) {
    snprintf(buf, sizeof(buf), "%" PRId64, number);
    *result += ' ';
    *result += number_name;
    *result += "=\"";
    *result += buf;
    *result += '"';
  }
  if (offset2) {
    snprintf(buf, sizeof(buf), "%" PRId64, *offset2);
    *result += " offset2=\"";
    *result += buf;
    *result += '"';
  }
  *result += "/>";
}

void CXmlDocument::AddEntry(const char* keyword, const char* text_name, const std::string* text,
                            const char* number_name, int64_t number, const int64_t* offset2) {
  AppendEntry(&result_, keyword, text_name, text, number_name, number, offset2);
}

size_t CXmlDocument::TagNameLengthAt(size_t pos) const {
  xml::Scanner s(text_.data(), text_.size());
  return xml::TagNameLength(s, pos, text_.size());
}

// The name is measured anew in text_, from the byte after the opening bracket to at most the end
// of the start tag. A record whose start tag lies outside the text gives an empty name.
std::string CXmlDocument::TagName(int32_t element) const {
  if (element <= 0) return std::string();
  const XmlElementRecord& r = Rec(element);
  size_t begin = static_cast<size_t>(r.start) + 1;
  size_t end = static_cast<size_t>(r.start) + r.StartTagLength();
  if (r.start < 0 || end > text_.size() || begin > end) return std::string();
  xml::Scanner s(text_.data(), text_.size());
  return text_.substr(begin, xml::TagNameLength(s, begin, end));
}

// Null drops the text and its memory and resets the index to an empty document; the return value
// is false, as it is for an empty string.
bool CXmlDocument::ParseText(const char* text) {
  if (Streaming()) return false;
  if (!text) {
    text_.clear();
    text_.shrink_to_fit();
    result_.clear();
    ClearCursor();
    DeletePositionMaps();
    index_.Free();
    index_.Reserve(8);
    ClearIndex();
    return false;
  }
  return ParseText(std::string(text));
}

bool CXmlDocument::ParseText(const std::string& text) {
  if (Streaming()) return false;
  result_.clear();
  ClearCursor();
  DeletePositionMaps();
  // Record offsets and lengths are stored as 32-bit values, so an oversized text is refused before
  // indexing; the document ends up empty with one result entry.
  if (text.size() > kMaxTextLength) {
    text_.clear();
    ClearIndex();
    int64_t length = static_cast<int64_t>(text.size() > INT64_MAX ? INT64_MAX : text.size());
    AddEntry("text_too_long", nullptr, nullptr, "length", length, nullptr);
    return false;
  }
  text_ = text;
  ClearIndex();
  // An estimate of one element per 64 bytes: 6400 bytes ask for 108 records. TakeRecord grows the
  // index when the text has more.
  index_.Reserve(static_cast<int32_t>(text_.size() / 64 + 8));
  XmlElementRecord& doc = Rec(0);
  doc = XmlElementRecord();
  int32_t first = 0;
  if (!text_.empty()) first = IndexPass(text_.data(), text_.size(), 0, 0);
  Rec(0).length = static_cast<int32_t>(text_.size());
  Rec(0).first_child = first;
  bool has_sibling = false;
  if (!text_.empty()) {
    if (!first) {
      AddEntry("no_root_element", nullptr, nullptr, nullptr, 0, nullptr);
    } else if (Rec(first).next_sibling) {
      // Two top-level elements lead here, and so does a root without end tag, whose children move
      // up beside it.
      has_sibling = true;
      AddEntry("root_has_sibling", nullptr, nullptr, nullptr, 0, nullptr);
    }
  }
  ClearCursor();
  return !(Rec(0).state & XmlElementRecord::kPassProblem) && first && !has_sibling;
}

// Builds the tree below record pass in one scan. The stack holds the open elements, innermost
// last; a new element is appended to the children of the top one, or of pass when the stack is
// empty. An end tag closes the nearest open element of that name. Returns the first element
// created, or 0.
int32_t CXmlDocument::IndexPass(const char* text, size_t length, int32_t pass, uint32_t base_level) {
  using R = XmlElementRecord;
  xml::Scanner s(text, length);
  struct Open {
    int32_t index;
    size_t name_start, name_length;
  };
  std::vector<Open> stack;
  stack.reserve(7);
  int32_t first_created = 0;
  bool ignore_case = IgnoreCase();
  auto current = [&]() { return stack.empty() ? pass : stack.back().index; };
  // Sets two marks: one on the pass record, which makes ParseText return false, and one on the
  // innermost open element, which GetElementFlags reports.
  auto problem = [&](const char* keyword, const char* type, size_t offset) {
    Rec(pass).state |= R::kPassProblem;
    Rec(current()).state |= R::kProblem;
    std::string t = type ? type : "";
    AddEntry(keyword, type ? "type" : nullptr, type ? &t : nullptr, "offset", static_cast<int64_t>(offset), nullptr);
  };
  // Open elements from stack[from] on are left without end tag, innermost
  // first: each keeps only its start tag and its children follow it, in
  // order, as children of the element stack[from - 1] (or of the pass
  // record). The chain is relinked once, so a deep cascade costs no more
  // than the elements it moves.
  auto unend = [&](size_t from, int64_t offset2) {
    // Example: a, b and c are open, c holds the finished d, and the end tag of a arrives. The
    // stack is a, b, c and from is 1, so entries are added for c, then b. Afterwards b, c and d
    // are children of a in that order, b and c with only their start tags, and the
    // previous_sibling of b is d, the last child.
    int32_t target = from ? stack[from - 1].index : pass;
    bool carried_problem = false;
    for (size_t k = stack.size(); k-- > from;) {
      R& u = Rec(stack[k].index);
      std::string name(text + stack[k].name_start, stack[k].name_length);
      AddEntry("unended_start_tag", "tagname", &name, "offset", u.start, &offset2);
    }
    int32_t last = stack[from].index;
    for (size_t k = from; k < stack.size(); ++k) {
      int32_t u = stack[k].index;
      R& r = Rec(u);
      uint32_t stl = r.StartTagLength();
      r.length = static_cast<int32_t>(stl);
      r.SetTagLengths(stl, 0);
      r.state |= R::kUnended;
      if (r.state & R::kProblem) {
        r.state &= ~R::kProblem;
        carried_problem = true;
      }
      r.parent = target;
      int32_t c = r.first_child;
      if (c) {
        int32_t last_child = Rec(c).previous_sibling;
        // No sibling is lost here: an open element is the last child of its parent, so its
        // next_sibling is still 0.
        r.next_sibling = c;
        Rec(c).previous_sibling = u;
        r.first_child = 0;
        // Children other than the next open element (the last child) stay
        // where they are in the chain; all of them change parent.
        for (int32_t x = c; x; x = Rec(x).next_sibling) {
          if (k + 1 < stack.size() && x == stack[k + 1].index) break;
          Rec(x).parent = target;
          Rec(x).state &= ~R::kFirstChild;
        }
        if (k + 1 == stack.size()) last = last_child;
      } else if (k + 1 == stack.size()) {
        last = u;
      }
      if (k > from) Rec(u).state &= ~R::kFirstChild;
    }
    Rec(Rec(target).first_child).previous_sibling = last;
    if (carried_problem) Rec(target).state |= R::kProblem;
    Rec(pass).state |= R::kPassProblem;
    stack.resize(from);
  };

  xml::Token t;
  for (size_t pos = 0; pos < length;) {
    s.Next(pos, &t);
    if (t.type == xml::kTokenEnd || t.end <= pos) break;
    pos = t.end;
    switch (t.type) {
      case xml::kTokenElement: {
        size_t tag_length = t.end - t.start;
        // A refused start tag gets no record and is not opened, so its end tag finds no partner of
        // its own: it is reported as lone or closes an outer element of the same name.
        if (tag_length > R::kMaxStartTagLength || t.start > kMaxTextLength) {
          problem("tag_too_long", nullptr, t.start);
          break;
        }
        if (base_level + stack.size() > R::kMaxLevel) {
          problem("nesting_too_deep", nullptr, t.start);
          break;
        }
        int32_t e = TakeRecord();
        if (!e) {
          problem("out_of_memory", nullptr, t.start);
          break;
        }
        int32_t parent = current();
        R& r = Rec(e);
        r.start = static_cast<int32_t>(t.start);
        r.length = static_cast<int32_t>(tag_length);
        r.SetTagLengths(static_cast<uint32_t>(tag_length), 0);
        r.parent = parent;
        // The sibling list ends with next_sibling 0, while the first child's previous_sibling
        // names the last child, so appending needs no walk. With children x, y, z the
        // previous_sibling of x is z, that of y is x and that of z is y.
        R& p = Rec(parent);
        if (!p.first_child) {
          p.first_child = e;
          r.previous_sibling = e;
          r.state |= R::kFirstChild;
        } else {
          int32_t last = Rec(p.first_child).previous_sibling;
          Rec(last).next_sibling = e;
          r.previous_sibling = last;
          Rec(p.first_child).previous_sibling = e;
        }
        if (!first_created) first_created = e;
        if (t.stray) {
          // Something other than attributes in the tag: it is a start tag
          // left open at that byte, and the document is not well-formed.
          // The element itself stays as parsed.
          std::string name(text + t.name_start, t.name_length);
          int64_t stray = static_cast<int64_t>(t.stray);
          Rec(pass).state |= R::kPassProblem;
          AddEntry("unended_start_tag", "tagname", &name, "offset", static_cast<int64_t>(t.start), &stray);
        }
        if (!t.empty) stack.push_back(Open{e, t.name_start, t.name_length});
        break;
      }
      case xml::kTokenEndTag: {
        // k ends one above the matching stack index, so 0 means no match, and the stack is then
        // left unchanged. Open elements from k up lack their end tag.
        size_t k = stack.size();
        while (k > 0) {
          const Open& o = stack[k - 1];
          if (xml::NamesEqual(text + o.name_start, o.name_length, text + t.name_start, t.name_length, ignore_case))
            break;
          --k;
        }
        if (k == 0) {
          std::string name(text + t.name_start, t.name_length);
          Rec(pass).state |= R::kPassProblem;
          Rec(current()).state |= R::kProblem;
          AddEntry("lone_end_tag", "tagname", &name, "offset", static_cast<int64_t>(t.start), nullptr);
          break;
        }
        if (t.end - t.start > R::kMaxEndTagLength) {
          problem("tag_too_long", nullptr, t.start);
          break;
        }
        if (k < stack.size()) unend(k, static_cast<int64_t>(t.start) + 1);
        R& r = Rec(stack[k - 1].index);
        // Counts from the start of the start tag to the end of the end tag. A 3-byte start tag at
        // 0 and a 4-byte end tag at 13 give length 17.
        r.length = static_cast<int32_t>(t.end - static_cast<size_t>(r.start));
        r.SetTagLengths(r.StartTagLength(), static_cast<uint32_t>(t.end - t.start));
        stack.pop_back();
        break;
      }
      case xml::kTokenError: problem(t.error, t.error_type, t.start); break;
      default: break;  // character data and the other nodes are not indexed
    }
  }
  if (!stack.empty()) unend(0, static_cast<int64_t>(length));
  // Done once at the end because unend moves elements to other levels; the first-child marks are
  // settled there too.
  AssignLevels(pass, base_level);
  return first_created;
}

// Walks the elements below pass in document order, using the parent links in place of a stack. The
// first-child mark is recomputed from the parent's link, so marks left over from moves are
// corrected.
void CXmlDocument::AssignLevels(int32_t pass, uint32_t base_level) {
  using R = XmlElementRecord;
  int32_t x = Rec(pass).first_child;
  uint32_t level = base_level;
  while (x) {
    R& r = Rec(x);
    r.SetLevel(level);
    if (Rec(r.parent).first_child == x)
      r.state |= R::kFirstChild;
    else
      r.state &= ~R::kFirstChild;
    if (r.first_child) {
      x = r.first_child;
      ++level;
      continue;
    }
    while (x && !Rec(x).next_sibling) {
      int32_t parent = Rec(x).parent;
      if (parent == pass) {
        x = 0;
        break;
      }
      x = parent;
      --level;
    }
    if (x) x = Rec(x).next_sibling;
  }
}

int32_t CXmlDocument::GetElementCount() const {
  if (Streaming()) return 0;
  // Takes off the document record and the released ones: next_free_ 6 with 2 released gives 3
  // elements.
  return next_free_ - 1 - released_;
}

int32_t CXmlDocument::GetElementLevel() const {
  if (StreamWriting() || !main_) return 0;
  return static_cast<int32_t>(Rec(main_).Level());
}

uint32_t CXmlDocument::GetElementFlags() const {
  if (StreamWriting() || !main_) return 0;
  return Rec(main_).state & (XmlElementRecord::kUnended | XmlElementRecord::kProblem | XmlElementRecord::kUserBits);
}

void CXmlDocument::SetElementFlags(uint32_t flags) {
  if (Streaming() || !main_) return;
  XmlElementRecord& r = Rec(main_);
  r.state = (r.state & ~XmlElementRecord::kUserBits) | (flags & XmlElementRecord::kUserBits);
}

bool CXmlDocument::ReserveElements(int32_t count) {
  if (count <= 0) {
    int64_t n = static_cast<int64_t>(next_free_) + next_free_ / 2;
    count = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
  }
  index_.Reserve(count);
  return true;
}

namespace {

// These keywords share one message in GetResultText, which shows the first and skips the rest.
// text_too_long is not listed, so it is reported separately.
bool IsWellFormednessKind(const std::string& k) {
  static const char* const kKinds[] = {
      "root_has_sibling",     "no_root_element",         "lone_end_tag",       "unended_start_tag",
      "first_tag_syntax",     "exclamation_tag_syntax",  "doctype_tag_syntax", "comment_tag_syntax",
      "cdata_section_syntax", "unterminated_tag_syntax", "tag_too_long",       "nesting_too_deep",
      "out_of_memory"};
  for (const char* kind : kKinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

// Turns result entries into one line of readable text, joined by spaces. A lone_end_tag entry with
// tagname b and offset 7 gives "lone end tag 'b' at offset 7"; an unknown keyword gives nothing.
std::string CXmlDocument::GetResultText(const std::string& result) {
  CXmlDocument doc;
  // The return value is not used: several entries are siblings without a common root, so it is
  // false although they are indexed and can be stepped through.
  doc.ParseText(result);
  std::string out;
  bool wellformedness_seen = false;
  while (doc.FindElement()) {
    std::string k = doc.GetName();
    std::string message;
    auto a = [&doc](const char* name) { return doc.GetAttribute(name); };
    if (IsWellFormednessKind(k)) {
      if (wellformedness_seen) continue;
      wellformedness_seen = true;
    }
    if (k == "root_has_sibling") {
      message = "root element has sibling";
    } else if (k == "no_root_element") {
      message = "no root element";
    } else if (k == "lone_end_tag") {
      message = "lone end tag '" + a("tagname") + "' at offset " + a("offset");
    } else if (k == "unended_start_tag") {
      message =
          "start tag '" + a("tagname") + "' at offset " + a("offset") + " expecting end tag at offset " + a("offset2");
    } else if (k == "first_tag_syntax") {
      message = "tag syntax error at offset " + a("offset") + " expecting tag name / ! or ?";
    } else if (k == "exclamation_tag_syntax") {
      message = "tag syntax error at offset " + a("offset") + " expecting 'DOCTYPE' [ or -";
    } else if (k == "doctype_tag_syntax") {
      message = "tag syntax error at offset " + a("offset") + " expecting markup declaration";
    } else if (k == "comment_tag_syntax") {
      message = "tag syntax error at offset " + a("offset") + " expecting - to begin comment";
    } else if (k == "cdata_section_syntax") {
      message = "tag syntax error at offset " + a("offset") + " expecting 'CDATA'";
    } else if (k == "unterminated_tag_syntax") {
      message = "unterminated tag at offset " + a("offset");
    } else if (k == "tag_too_long") {
      message = "tag too long at offset " + a("offset");
    } else if (k == "nesting_too_deep") {
      message = "nesting too deep at offset " + a("offset");
    } else if (k == "out_of_memory") {
      message = "out of memory at offset " + a("offset");
    } else if (k == "text_too_long") {
      message = "text too long, length " + a("length");
    } else if (k == "file_error") {
      message = a("msg");
    } else if (k == "bom") {
      message = "BOM +";
    } else if (k == "read" || k == "write" || k == "converted_to" || k == "converted_from") {
      // With encoding UTF-8 and length 12, read gives "UTF-8 length 12", converted_to gives "to
      // UTF-8 length 12" and converted_from gives "UTF-8 length 12 to".
      std::string encoding = a("encoding");
      if (k == "converted_to") message = "to ";
      if (!encoding.empty()) message += encoding + " ";
      message += "length " + a("length");
      if (k == "converted_from") message += " to";
    } else if (k == "nulls_removed") {
      message = "removed " + a("count") + " nulls";
    } else if (k == "conversion_loss") {
      message = "(chars lost in conversion!)";
    } else if (k == "utf8_detection") {
      message = "(used UTF-8 detection)";
    } else if (k == "endian_swap") {
      message = "endian swap";
    } else if (k == "truncation_error") {
      message = "encoding " + a("encoding") + " adjustment error";
    } else {
      continue;
    }
    if (!out.empty()) out += ' ';
    out += message;
  }
  return out;
}
