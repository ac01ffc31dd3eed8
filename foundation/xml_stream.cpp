// CXmlDocument: streamed reading over a sliding window of a file, and the
// write-out of a streamed writing. In streamed reading the document text is
// the window; record 1 is the current element, and the file state keeps the
// names of the open elements with the counts of their children by name.
// Nothing passed can be reached again.
#include <cstring>

#include "foundation/xml_document.h"
#include "foundation/xml_file_state.h"
#include "foundation/xml_path.h"
#include "foundation/xml_scanner.h"

namespace {
constexpr int32_t kStreamMain = 1;
constexpr int32_t kMaxChunk = 1 << 30;
}  // namespace

// Slides the window: drops the text before the lowest offset still needed (scan position, marked
// element or current node), moves the stored offsets down by as much and appends the next chunk.
// Offsets and Scanners taken before the call are stale after it. Returns false at the end of the
// file or when ReadChunk fails.
bool CXmlDocument::StreamFill() {
  CXmlFileState& f = *file_;
  if (f.AtEnd()) return false;
  size_t keep = f.scan;
  if (f.window_mark >= 0 && static_cast<size_t>(f.window_mark) < keep) keep = static_cast<size_t>(f.window_mark);
  bool node = node_type_ != 0 && node_type_ != kNodeElement;
  if (node && static_cast<size_t>(node_offset_) < keep) keep = static_cast<size_t>(node_offset_);
  if (keep > text_.size()) keep = text_.size();
  size_t held = text_.size() - keep;
  // The window grows when nothing could be dropped or most of it is kept.
  if ((keep == 0 || held > text_.size() / 2) && f.chunk_size() < kMaxChunk) f.set_chunk_size(f.chunk_size() * 2);
  text_.erase(0, keep);
  f.scan -= keep;
  if (f.window_mark >= 0) f.window_mark -= static_cast<int32_t>(keep);
  if (node) node_offset_ -= static_cast<int32_t>(keep);
  XmlElementRecord& m = Rec(kStreamMain);
  // -1 marks an element whose start tag has left the window; StreamReadMain then returns an empty
  // string for it.
  if (m.start >= 0) m.start = static_cast<size_t>(m.start) >= keep ? m.start - static_cast<int32_t>(keep) : -1;
  // Aims at a window of one chunk but reads at least half a chunk, rounded down to a multiple of 4
  // plus 4: with a chunk of 4096 and 1000 bytes held, 3096 are due and 3100 requested.
  int64_t read = static_cast<int64_t>(f.chunk_size()) - static_cast<int64_t>(held);
  if (read < f.chunk_size() / 2) read = f.chunk_size() / 2;
  read = read / 4 * 4 + 4;
  f.set_read_size(read);
  size_t before = text_.size();
  bool ok = f.ReadChunk(&text_);
  Rec(0).length = static_cast<int32_t>(text_.size() > kMaxTextLength ? kMaxTextLength : text_.size());
  return ok && (text_.size() > before || !f.AtEnd());
}

// Reads the token at f.scan without consuming it; the caller moves f.scan to t->end. Text, white
// space or an error that touches the end of the window could go on in the next chunk, so the
// window is refilled and the token scanned again. An unfinished tag arrives as such an error; a
// finished one has its own ">" and needs no more input.
bool CXmlDocument::StreamNextToken(xml::Token* t) {
  CXmlFileState& f = *file_;
  for (;;) {
    xml::Scanner s(text_.data(), text_.size());
    s.Next(f.scan, t);
    bool open_ended = t->type == xml::kTokenEnd ||
                      (t->end >= text_.size() &&
                       (t->type == xml::kTokenText || t->type == xml::kTokenWhiteSpace || t->type == xml::kTokenError));
    if (!open_ended || f.AtEnd() || text_.size() >= kMaxTextLength) return t->type != xml::kTokenEnd;
    if (!StreamFill()) {
      // A fill that fails may still have shifted the window, so the token is scanned anew.
      s = xml::Scanner(text_.data(), text_.size());
      s.Next(f.scan, t);
      return t->type != xml::kTokenEnd;
    }
  }
}

// Makes the start tag t, which must lie in the present window, the current element. Its parent
// must be the last entry of f.levels. A tag of 3 bytes that is not empty gets length 4, the extra
// byte being the placeholder end tag. The mark keeps the tag in the window during later fills.
void CXmlDocument::StreamSetMain(const xml::Token& t, int32_t number) {
  CXmlFileState& f = *file_;
  XmlElementRecord& r = Rec(kStreamMain);
  r = XmlElementRecord();
  r.start = static_cast<int32_t>(t.start);
  r.length = static_cast<int32_t>(t.end - t.start);
  // End-tag length 1: the content is not read yet.
  r.SetTagLengths(static_cast<uint32_t>(t.end - t.start), t.empty ? 0 : 1);
  if (!t.empty) r.length += 1;
  r.SetLevel(static_cast<uint32_t>(f.levels.size() - 1));
  main_ = kStreamMain;
  parent_ = child_ = 0;
  node_type_ = kNodeElement;
  node_offset_ = node_length_ = 0;
  f.main_name.assign(text_, t.name_start, t.name_length);
  f.main_number = number;
  f.main_pending = !t.empty;
  f.window_mark = static_cast<int32_t>(t.start);
  f.scan = t.end;
}

// Reads forward until the element open at levels[level] ends. Returns true
// when its end tag was read (consumed; *end_tag is it); false when the end
// of the file or the end tag of an outer element came first (left unread).
bool CXmlDocument::StreamReadTo(size_t level, xml::Token* end_tag, bool* consumed, bool* had_child) {
  CXmlFileState& f = *file_;
  *consumed = false;
  xml::Token t;
  bool ignore_case = IgnoreCase();
  while (StreamNextToken(&t)) {
    if (t.type == xml::kTokenElement) {
      if (f.levels.size() == level + 1 && had_child) *had_child = true;
      if (!t.empty) {
        CXmlFileState::Level l;
        l.name.assign(text_, t.name_start, t.name_length);
        f.levels.push_back(std::move(l));
      }
    } else if (t.type == xml::kTokenEndTag) {
      // Searches from the innermost open element outward; 0 means that no open element has this
      // name, and the tag is passed over. With a, b and c open and level 3, the end tag of a gives
      // m = 1: c is dropped, a and b stay open, and the tag is left for a later read.
      size_t m = f.levels.size();
      while (--m >= 1) {
        const std::string& n = f.levels[m].name;
        if (xml::NamesEqual(n.data(), n.size(), text_.data() + t.name_start, t.name_length, ignore_case)) break;
      }
      if (m >= 1 && m < level) {
        // An outer element ends: this one stays without end tag.
        f.levels.resize(level);
        *end_tag = t;
        return false;
      }
      if (m >= 1) {
        f.levels.resize(m);
        f.scan = t.end;
        if (m == level) {
          *end_tag = t;
          *consumed = true;
          return true;
        }
        continue;
      }
    }
    f.scan = t.end;
  }
  f.levels.resize(level);
  // Reports an end tag of no length, so that the content ends at the scan position.
  end_tag->start = end_tag->end = f.scan;
  return false;
}

void CXmlDocument::StreamSkipMain() {
  CXmlFileState& f = *file_;
  if (!f.main_pending) return;
  f.main_pending = false;
  f.window_mark = -1;  // the element's text is not needed while it is passed
  CXmlFileState::Level l;
  l.name = f.main_name;
  f.levels.push_back(std::move(l));
  xml::Token end;
  bool consumed;
  StreamReadTo(f.levels.size() - 1, &end, &consumed, nullptr);
  Rec(kStreamMain).start = -1;
}

namespace {

// Tests a start tag against one path step with what is known before its content is read: name,
// attributes and the counts so far. With "*" an index counts all children, with a name only those
// of that name.
bool StreamStepMatches(const CXmlDocument& doc, const xml::Scanner& s, const xml::Token& t, bool ignore_case,
                       const std::string& step_name, bool any, int predicate, int index, int32_t number, int32_t total,
                       const std::string& attribute, const std::string& value) {
  (void)doc;
  if (!any && !xml::NamesEqual(s.text() + t.name_start, t.name_length, step_name.data(), step_name.size(), ignore_case))
    return false;
  xml::Attribute a;
  switch (predicate) {
    case 1:  // [n]
      return (any ? total : number) == index;
    case 2:  // [@a]
      return xml::FindAttribute(s, t.start + 1, t.end - 1, attribute.data(), attribute.size(), ignore_case, &a);
    case 3:  // [@a='v']
      return xml::FindAttribute(s, t.start + 1, t.end - 1, attribute.data(), attribute.size(), ignore_case, &a) &&
             CXmlDocument::DecodeEntities(s.text() + a.value_start, a.value_length) == value;
    case 4:  // [child]: the content is not read yet
      return false;
    default: return true;
  }
}

}  // namespace

// Walks forward, keeping f.levels in step, until a start tag fits the last step of the path. A
// relative path stops at the end of the innermost open element; an absolute one also weighs the
// open ancestors. Elements passed over are gone, so a failed search may have moved the stream and
// leaves no current element; only a path that does not parse changes nothing.
bool CXmlDocument::StreamFindElement(const char* path, bool) {
  CXmlFileState& f = *file_;
  Path p;
  if (!ParsePath(path, &p)) return false;
  if (p.steps.empty()) {
    PathStep any;
    any.name = "*";
    any.any = true;
    p.steps.push_back(any);
    p.kind = Path::kRelative;
  }
  bool anywhere = p.kind == Path::kAnywhere;
  bool absolute = p.kind == Path::kAbsolute;
  if (anywhere && f.main_pending) {
    // The elements after the current one begin with its children.
    CXmlFileState::Level l;
    l.name = f.main_name;
    l.number = f.main_number;
    f.levels.push_back(std::move(l));
    f.main_pending = false;
  } else {
    StreamSkipMain();
  }
  node_type_ = 0;
  node_offset_ = node_length_ = 0;
  main_ = 0;
  f.main_name.clear();
  f.window_mark = -1;
  size_t base = f.levels.size();
  size_t k = p.steps.size();
  auto step_of_level = [&](const CXmlFileState::Level& l, const PathStep& step) {
    if (!step.any && !xml::NamesEqual(l.name.data(), l.name.size(), step.name.data(), step.name.size(), IgnoreCase()))
      return false;
    if (step.predicate == PathStep::kIndex) return l.number == step.index;
    return step.predicate == PathStep::kNone;
  };
  if (absolute) {
    // An ancestor matches when its parent does and its own step fits. For /a/b with a open,
    // entries 0 and 1 match, and a child of a is then tested against step 1, which is b.
    f.levels[0].matched = true;
    for (size_t i = 1; i < f.levels.size(); ++i)
      f.levels[i].matched = f.levels[i - 1].matched && i - 1 < k && step_of_level(f.levels[i], p.steps[i - 1]);
  } else {
    f.levels.back().matched = true;
    if (!anywhere && f.levels.back().empty) return false;
  }
  xml::Token t;
  bool ignore_case = IgnoreCase();
  while (StreamNextToken(&t)) {
    if (t.type == xml::kTokenEndTag) {
      size_t m = f.levels.size();
      while (--m >= 1) {
        const std::string& n = f.levels[m].name;
        if (xml::NamesEqual(n.data(), n.size(), text_.data() + t.name_start, t.name_length, ignore_case)) break;
      }
      if (m >= 1) {
        if (!absolute && !anywhere && m < base) return false;  // the end of the parent: left unread
        f.levels.resize(m);
      }
      f.scan = t.end;
      continue;
    }
    if (t.type != xml::kTokenElement) {
      f.scan = t.end;
      continue;
    }
    // An empty element entered earlier has no content left.
    while ((absolute || anywhere) && f.levels.size() > 1 && f.levels.back().empty) f.levels.pop_back();
    // The reference must not be used after the push_back below, which may move the entries. Each
    // child is counted, matching or not, so that [n] stays right when a later call goes on among
    // the same children.
    CXmlFileState::Level& parent = f.levels.back();
    std::string name(text_, t.name_start, t.name_length);
    int32_t number = ++parent.counts[name];
    int32_t total = ++parent.total;
    size_t depth = f.levels.size();  // this element's entry would be levels[depth]
    bool matches;
    bool last;
    xml::Scanner s(text_.data(), text_.size());
    if (anywhere) {
      const PathStep& step = p.steps[0];
      matches = StreamStepMatches(*this, s, t, ignore_case, step.name, step.any, step.predicate, step.index, number,
                                  total, step.attribute, step.value);
      last = true;
    } else {
      // The step this element has to fit. With a base of 2, a relative path tests depth 2 against
      // step 0 and depth 3 against step 1.
      size_t j = absolute ? depth - 1 : depth - base;
      matches = parent.matched && j < k;
      if (matches) {
        const PathStep& step = p.steps[j];
        matches = StreamStepMatches(*this, s, t, ignore_case, step.name, step.any, step.predicate, step.index, number,
                                    total, step.attribute, step.value);
      }
      last = j + 1 == k;
    }
    if (matches && last) {
      StreamSetMain(t, number);
      return true;
    }
    f.scan = t.end;
    if (!t.empty) {
      CXmlFileState::Level l;
      l.name = name;
      l.number = number;
      l.matched = matches;
      f.levels.push_back(std::move(l));
    }
  }
  return false;
}

// Moves to the next node at the current level whose type is in mask; 0 takes any. An element that
// is not wanted still becomes current for a moment, so that it is counted and its content skipped
// whole. The end tag of an open element stops the search and stays unread; one that closes nothing
// is a node of its own.
int CXmlDocument::StreamFindNode(int mask) {
  CXmlFileState& f = *file_;
  StreamSkipMain();
  if (f.levels.back().empty) return 0;
  xml::Token t;
  bool ignore_case = IgnoreCase();
  while (StreamNextToken(&t)) {
    int type = t.type;
    if (type == xml::kTokenEndTag) {
      size_t m = f.levels.size();
      while (--m >= 1) {
        const std::string& n = f.levels[m].name;
        if (xml::NamesEqual(n.data(), n.size(), text_.data() + t.name_start, t.name_length, ignore_case)) break;
      }
      if (m >= 1) return 0;  // the end of the parent
      type = kNodeLoneEndTag;
    }
    if (type == xml::kTokenElement) {
      CXmlFileState::Level& parent = f.levels.back();
      std::string name(text_, t.name_start, t.name_length);
      int32_t number = ++parent.counts[name];
      ++parent.total;
      StreamSetMain(t, number);
      if (mask == 0 || (mask & kNodeElement)) return kNodeElement;
      StreamSkipMain();
      continue;
    }
    f.scan = t.end;
    if (mask == 0 || (mask & type)) {
      node_type_ = type;
      node_offset_ = static_cast<int32_t>(t.start);
      node_length_ = static_cast<int32_t>(t.end - t.start);
      child_ = 0;
      return type;
    }
  }
  return 0;
}

// Opens the current element, so that the next search starts at its first child. Content already
// read or skipped cannot be entered. An empty element gets an entry too, marked so that
// StreamLeave drops it without looking for an end tag.
bool CXmlDocument::StreamEnter() {
  CXmlFileState& f = *file_;
  if (!main_ || node_type_ != kNodeElement || f.main_name.empty()) return false;
  CXmlFileState::Level l;
  l.name = f.main_name;
  l.number = f.main_number;
  if (f.main_pending) {
    f.main_pending = false;
  } else if (Rec(kStreamMain).start >= 0 && Rec(kStreamMain).IsEmpty()) {
    l.empty = true;
  } else {
    return false;  // its content was read already
  }
  f.levels.push_back(std::move(l));
  main_ = 0;
  node_type_ = 0;
  f.main_name.clear();
  f.window_mark = -1;
  Rec(kStreamMain).start = -1;
  return true;
}

// Reads to the end of the innermost open element and makes it current again, by name and number
// only: with start -1 and nothing pending it can be neither read nor entered anew. Entry 0 cannot
// be left.
bool CXmlDocument::StreamLeave() {
  CXmlFileState& f = *file_;
  if (f.levels.size() <= 1) return false;
  StreamSkipMain();
  size_t top = f.levels.size() - 1;
  CXmlFileState::Level left = f.levels[top];
  if (left.empty) {
    f.levels.pop_back();
  } else {
    xml::Token end;
    bool consumed;
    StreamReadTo(top, &end, &consumed, nullptr);
    f.levels.resize(top);
  }
  XmlElementRecord& r = Rec(kStreamMain);
  r = XmlElementRecord();
  r.start = -1;
  r.SetLevel(static_cast<uint32_t>(top - 1));
  main_ = kStreamMain;
  node_type_ = kNodeElement;
  node_offset_ = node_length_ = 0;
  f.main_name = left.name;
  f.main_number = left.number;
  f.main_pending = false;
  f.window_mark = -1;
  return true;
}

// Reading consumes the content through the end tag, while the mark holds the window open from the
// start tag on. The real lengths then go into the record, so a second call is served from the
// window as long as the text is still there.
std::string CXmlDocument::StreamReadMain(bool markup) {
  CXmlFileState& f = *file_;
  if (node_type_ != 0 && node_type_ != kNodeElement)
    return markup ? std::string()
                  : NodeText(node_type_, static_cast<size_t>(node_offset_), static_cast<size_t>(node_length_));
  XmlElementRecord& r = Rec(kStreamMain);
  if (!main_ || r.start < 0) return std::string();
  if (!f.main_pending) {
    // An empty element (or one read already, still in the window).
    if (r.EndTagLength() == 1) return std::string();
    if (markup) return text_.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length));
    return ElementText(kStreamMain);
  }
  f.main_pending = false;
  f.window_mark = r.start;
  CXmlFileState::Level l;
  l.name = f.main_name;
  f.levels.push_back(std::move(l));
  size_t level = f.levels.size() - 1;
  xml::Token end;
  bool consumed;
  bool had_child = false;
  StreamReadTo(level, &end, &consumed, &had_child);
  XmlElementRecord& m = Rec(kStreamMain);
  if (m.start < 0) return std::string();
  // Taken only now, because fills during the reading may have moved the start.
  size_t start = static_cast<size_t>(m.start);
  size_t stl = m.StartTagLength();
  size_t content_end = consumed ? end.start : end.start;
  size_t finish = consumed ? end.end : end.start;
  if (content_end < start + stl) content_end = finish = start + stl;
  uint32_t etl = static_cast<uint32_t>(finish - content_end);
  if (etl > XmlElementRecord::kMaxEndTagLength) etl = 0;
  // With a start tag of 3 bytes at 0, two bytes of text and an end tag of 4, content_end is 5 and
  // finish 9: length 9, end-tag length 4.
  m.length = static_cast<int32_t>(finish - start);
  m.SetTagLengths(static_cast<uint32_t>(stl), etl);
  if (markup) return text_.substr(start, finish - start);
  if (had_child) return std::string();
  std::string out;
  // Bounded by content_end, so the end tag is not seen. Comments and processing instructions add
  // nothing to the result.
  xml::Scanner s(text_.data(), content_end);
  xml::Token t;
  for (size_t pos = start + stl; pos < content_end;) {
    s.Next(pos, &t);
    if (t.type == xml::kTokenEnd || t.end <= pos) break;
    if (t.type == xml::kTokenText || t.type == xml::kTokenWhiteSpace)
      out += DecodeEntities(text_.data() + t.start, t.end - t.start);
    else if (t.type == xml::kTokenCdata)
      out += NodeText(kNodeCdata, t.start, t.end - t.start);
    pos = t.end;
  }
  return out;
}

// Writes out the text before the current element or node, then drops it from text_ along with the
// records of finished elements. Without force this waits until the text is longer than a chunk.
// With neither a current element nor a parent, the cut starts from the end of the text.
void CXmlDocument::StreamFlushBeforeCurrent(bool force) {
  if (!file_ || !StreamWriting()) return;
  if (!force && text_.size() <= static_cast<size_t>(file_->chunk_size())) return;
  int32_t current = main_ ? main_ : parent_;
  bool node = node_type_ != 0 && node_type_ != kNodeElement;
  int64_t cut = current ? Rec(current).start : static_cast<int64_t>(text_.size());
  if (node && node_offset_ < cut) cut = node_offset_;
  if (cut <= 0) return;
  file_->Write(text_.substr(0, static_cast<size_t>(cut)));
  // Elements that end before the cut are finished: their records go.
  if (current) {
    // Climbs from the current element to the root and releases the siblings before it at each
    // height. The ancestors keep their records.
    for (int32_t x = current; x; x = Rec(x).parent) {
      int32_t parent = Rec(x).parent;
      for (int32_t s = Rec(parent).first_child; s && s != x;) {
        int32_t next = Rec(s).next_sibling;
        Unlink(s);
        ReleaseSubtree(s);
        s = next;
      }
    }
  } else {
    for (int32_t s = Rec(0).first_child; s;) {
      int32_t next = Rec(s).next_sibling;
      Unlink(s);
      ReleaseSubtree(s);
      s = next;
    }
  }
  text_.erase(0, static_cast<size_t>(cut));
  // The records that stay must follow the text: after a cut of 100, a start of 100 becomes 0.
  for (int32_t x = Rec(0).first_child; x; x = Rec(x).next_sibling) ShiftSubtree(x, static_cast<int32_t>(-cut));
  if (node) node_offset_ -= static_cast<int32_t>(cut);
  Rec(0).length = static_cast<int32_t>(text_.size());
}
