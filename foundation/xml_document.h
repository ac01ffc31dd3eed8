// CXmlDocument: one markup document held as a single byte string in the
// process's ANSI code page, an index of where each element lies in it (no
// text is copied out), a cursor, and a result text of the problems met.
// Parsing is tolerant: malformed markup (also HTML-like markup) still parses
// completely, every problem is a result entry, and the parse tells whether
// the document was well-formed. Edits change the text in place and keep the
// index exact. Files are read and written in the encoding they declare or
// carry, also as streams over a window of the file.
//
// The text functions (encodings, entities, base64) are static members and
// follow the process's ANSI code page.
//
// A document has no lock: one thread at a time; distinct documents are
// independent. The document owns its index, maps, strings and open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_element_index.h"

class CXmlFileState;
class CXmlPositionMap;
namespace xml {
class Scanner;
struct Token;
}  // namespace xml

class CXmlDocument {
 public:
  // Document flags.
  enum : uint32_t {
    kFlagUtf16Le = 0x1,
    kFlagModified = 0x2,
    kFlagUtf8Bom = 0x4,
    kFlagIgnoreCase = 0x8,
    kFlagReadFile = 0x10,
    kFlagWriteFile = 0x20,
    kFlagAppendFile = 0x40,
    kFlagUtf16Be = 0x80,
  };
  // Node types (also the bits of a FindNode mask).
  enum : int {
    kNodeElement = 1,
    kNodeText = 2,
    kNodeWhiteSpace = 4,
    kNodeCdata = 8,
    kNodeProcessingInstruction = 16,
    kNodeComment = 32,
    kNodeDoctype = 64,
    kNodeLoneEndTag = 128,
    kNodeError = 0x8000,
  };
  // Edit flags; 0x8 and 0x100 are those of EncodeEntities.
  enum : uint32_t {
    kEditCdata = 0x1,
    kEditNoLineBreaks = 0x2,
    kEditEmptyWithSpace = 0x4,
    kEditKeepReferences = 0x8,
    kEditUnended = 0x10,
    kEditAttributeValue = 0x100,
    kEditAtStart = 0x1000,
    kEditBefore = 0x2000,
    kEditChild = 0x4000,
  };
  // Bounds of what one document holds.
  static constexpr size_t kMaxTextLength = 0x7FFFFFFF;
  static constexpr int kMaxPositionMaps = 64;
  static constexpr int kMaxPositionMapBuckets = 1 << 20;
  static constexpr size_t kResultTextLimit = 999;

  CXmlDocument();
  explicit CXmlDocument(const char* text);
  CXmlDocument(const CXmlDocument& other);
  ~CXmlDocument();
  CXmlDocument& operator=(const CXmlDocument& other);

  // ---- model and parsing
  bool ParseText(const std::string& text);
  bool ParseText(const char* text);
  int32_t GetElementCount() const;
  int32_t GetElementLevel() const;
  uint32_t GetElementFlags() const;
  void SetElementFlags(uint32_t flags);
  bool ReserveElements(int32_t count = 0);
  static std::string GetResultText(const std::string& result);

  const std::string& GetResult() const { return result_; }
  // Sets the flags a caller may set (not the streamed-mode bits).
  void SetDocumentFlags(uint32_t flags);
  // A copy of an element record, for inspection; false for an index not in
  // use.
  bool GetElementRecord(int32_t index, XmlElementRecord* record) const;
  int32_t GetParentIndex() const { return parent_; }
  int32_t GetChildIndex() const { return child_; }

  // ---- text encodings, entities and base64
  static int GetCodePage(const char* name);
  static bool IsConversionNeeded(const char* from, const char* to);
  static std::string GetDeclaredEncoding(const std::string& text);
  static std::string Utf8ToAnsi(const char* text, bool* lost = nullptr);
  static std::string AnsiToUtf8(const char* text);
  // Bytes written to out (at most size, a terminating zero when it fits), or
  // needed when out is NULL.
  static size_t Utf16ToUtf8(char* out, const char16_t* text, size_t size);
  // Counting (out NULL): 16-bit units needed. Otherwise: source bytes
  // consumed, writing at most capacity units.
  static size_t Utf8ToUtf16(char16_t* out, const char* bytes, size_t length, size_t capacity);
  // Walks UTF-8 to its end or a zero byte; false at the first invalid
  // sequence, *cut_short when that sequence ran into the end of the data.
  static bool CheckUtf8(const char* bytes, size_t length, size_t* above_7f, bool* cut_short);
  static std::string EncodeEntities(const std::string& text, uint32_t flags = 0);
  static std::string DecodeEntities(const char* text);
  static std::string DecodeEntities(const char* text, size_t length);
  static std::string EncodeBase64(const uint8_t* bytes, size_t count);
  static size_t DecodeBase64(const std::string& text, uint8_t* out, size_t size);

  // ---- navigation and reading
  bool FindElement(const char* path = nullptr);
  bool FindChildElement(const char* path = nullptr);
  bool FindPreviousElement(const char* name = nullptr);
  bool FindPreviousChildElement(const char* name = nullptr);
  bool EnterElement();
  bool LeaveElement();
  void ResetPosition();
  void ResetMainPosition();
  int FindNode(int mask = 0);
  std::string GetName() const;
  std::string GetText();
  std::string GetChildText() const;
  std::string GetAttribute(const char* name) const;
  std::string GetChildAttribute(const char* name) const;
  std::string GetAttributeName(int n) const;
  std::string GetValueAt(const char* path);
  std::string GetElementPath() const;
  std::string GetParentElementPath() const;
  std::string GetElementMarkup();
  std::string GetChildElementMarkup() const;
  std::string GetInnerMarkup() const;
  std::string GetChildInnerMarkup() const;
  bool SavePosition(const char* name, int map = 0);
  bool RestorePosition(const char* name, int map = 0);
  bool SetPositionMapSize(int buckets, int map = 0);

  // ---- writing and editing
  bool AddElement(const char* name, const char* text = "", uint32_t flags = 0);
  bool AddElement(const char* name, int32_t value, uint32_t flags = 0);
  bool AddChildElement(const char* name, const char* text = "", uint32_t flags = 0) {
    return AddElement(name, text, flags | kEditChild);
  }
  bool SetAttribute(const char* name, const char* value, uint32_t flags = 0);
  bool SetAttribute(const char* name, int32_t value, uint32_t flags = 0);
  bool SetChildAttribute(const char* name, const char* value, uint32_t flags = 0);
  bool SetChildAttribute(const char* name, int32_t value, uint32_t flags = 0);
  bool RemoveAttribute(const char* name);
  bool RemoveChildAttribute(const char* name);
  bool SetText(const char* text, uint32_t flags = 0);
  bool SetText(int32_t value, uint32_t flags = 0);
  bool SetChildText(const char* text, uint32_t flags = 0);
  bool SetChildText(int32_t value, uint32_t flags = 0);
  bool RemoveElement();
  bool RemoveChildElement();
  bool RemoveNode();
  bool AddNode(int type, const char* text, uint32_t flags = 0);
  bool AddMarkup(const char* markup, uint32_t flags = 0);
  bool SetInnerMarkup(const char* markup);
  bool SetValueAt(const char* path, const char* value, uint32_t flags = 0);
  std::string GetFormattedText(uint32_t flags = 0);

  // ---- files and streams
  static bool ReadTextFile(const char* path, std::string* text, std::string* result = nullptr,
                           uint32_t* flags = nullptr, std::string* encoding = nullptr);
  static bool WriteTextFile(const char* path, const std::string& text, std::string* result = nullptr,
                            uint32_t* flags = nullptr, std::string* encoding = nullptr);
  bool LoadFile(const char* path);
  bool SaveFile(const char* path);
  bool OpenFile(const char* path, uint32_t flags);
  bool FlushFile();
  bool CloseFile();

 private:
  friend class CXmlFileState;
  friend class CXmlDocumentTestPeer;  // xml_document_test_peer.h
  struct Path;
  struct PathStep;
  struct Placement;

  bool Streaming() const { return (flags_ & (kFlagReadFile | kFlagWriteFile)) != 0; }
  bool StreamReading() const { return (flags_ & kFlagReadFile) != 0; }
  bool StreamWriting() const { return (flags_ & kFlagWriteFile) != 0; }
  bool IgnoreCase() const { return (flags_ & kFlagIgnoreCase) != 0; }
  XmlElementRecord& Rec(int32_t i) { return index_[i]; }
  const XmlElementRecord& Rec(int32_t i) const { return index_[i]; }

  // model (xml_document.cpp)
  void ClearIndex();
  int32_t TakeRecord();
  void ReleaseRecord(int32_t i);
  void ReleaseSubtree(int32_t i);
  int32_t IndexPass(const char* text, size_t length, int32_t pass_record, uint32_t base_level);
  void AssignLevels(int32_t pass_record, uint32_t base_level);
  void AddEntry(const char* keyword, const char* text_name, const std::string* text, const char* number_name,
                int64_t number, const int64_t* offset2);
  static void AppendEntry(std::string* result, const char* keyword, const char* text_name, const std::string* text,
                          const char* number_name, int64_t number, const int64_t* offset2);
  void ClearCursor();
  void DeletePositionMaps();
  void ForgetPositions(int32_t element);
  std::string TagName(int32_t element) const;
  size_t TagNameLengthAt(size_t pos) const;

  // navigation (xml_navigation.cpp)
  bool ParsePath(const char* path, Path* out) const;
  bool StepMatches(const PathStep& step, int32_t element) const;
  int32_t MatchFrom(const Path& path, size_t first_step, int32_t candidate, bool anywhere) const;
  int32_t DocumentNext(int32_t element, bool into_children) const;
  int32_t PreviousSibling(int32_t element) const;
  int32_t LastChild(int32_t element) const;
  std::string ElementText(int32_t element) const;
  std::string NodeText(int type, size_t offset, size_t length) const;
  std::string Attribute(int32_t element, const char* name) const;
  std::string ElementMarkup(int32_t element) const;
  std::string InnerMarkup(int32_t element) const;
  std::string PathOf(int32_t element) const;
  bool HasChildNamed(int32_t element, const char* name, size_t length) const;
  void SetMain(int32_t element);
  size_t SkipTrailingSpace(size_t end) const;
  CXmlPositionMap* PositionMap(int map, bool create, int buckets);

  // editing (xml_editing.cpp)
  void ReplaceText(size_t offset, size_t old_length, const std::string& text, int32_t container);
  void ShiftSubtree(int32_t element, int32_t delta);
  void LinkAfter(int32_t parent, int32_t previous, int32_t element);
  void Unlink(int32_t element);
  bool Place(int32_t parent, int32_t reference, bool sibling_add, uint32_t flags, const std::string& text,
             bool formatted, Placement* placement);
  int32_t AddElementAt(int32_t parent, int32_t reference, bool sibling_add, const char* name, const char* text,
                       uint32_t flags);
  bool SetAttributeOn(int32_t element, bool processing_instruction, const char* name, const char* value,
                      uint32_t flags);
  bool RemoveAttributeOn(int32_t element, const char* name);
  bool SetTextOn(int32_t element, const char* text, uint32_t flags);
  bool RemoveElementAt(int32_t element, bool with_space);
  static bool BuildNodeText(int type, const char* text, std::string* out);
  std::string EncodeText(const char* text, uint32_t flags) const;
  void WriteFormatted(std::string* out, int32_t element, uint32_t width, char indent) const;
  void MarkModified() { flags_ |= kFlagModified; }

  // streams (xml_stream.cpp)
  bool StreamFindElement(const char* path, bool anywhere_allowed);
  int StreamFindNode(int mask);
  bool StreamEnter();
  bool StreamLeave();
  std::string StreamReadMain(bool markup);
  void StreamFlushBeforeCurrent(bool force = false);
  bool StreamFill();
  bool StreamNextToken(xml::Token* token);
  void StreamSkipMain();
  bool StreamReadTo(size_t level, xml::Token* end_tag, bool* consumed, bool* had_child);
  void StreamSetMain(const xml::Token& token, int32_t number);
  void EndStream();

  std::string text_;
  std::string result_;
  int32_t parent_ = 0;
  int32_t main_ = 0;
  int32_t child_ = 0;
  int32_t next_free_ = 1;
  int32_t free_head_ = 0;
  int node_type_ = 0;
  int32_t node_offset_ = 0;
  int32_t node_length_ = 0;
  uint32_t flags_ = 0;
  std::unique_ptr<CXmlFileState> file_;
  std::vector<std::unique_ptr<CXmlPositionMap>> maps_;
  CXmlElementIndex index_;
  int32_t released_ = 0;  // records on the free list
};
