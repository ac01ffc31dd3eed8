// CXmlFileState: one open file of an XML document, read or written through
// the standard I/O library in its encoding: byte-order marks, declared
// encodings, zero units, byte order, character boundaries at chunk ends and
// the conversion to and from the ANSI code page. It also keeps the stack of
// open elements of a streamed read. Every step records its result entry.
//
// Owned by the document it serves (or by a whole-file call); one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class CXmlDocument;

class CXmlFileState {
 public:
  static constexpr int32_t kFirstChunkSize = 16384;
  static constexpr size_t kSniffLength = 1024;

  enum Mode { kRead, kWrite, kAppend };

  CXmlFileState() = default;
  ~CXmlFileState();
  CXmlFileState(const CXmlFileState&) = delete;
  CXmlFileState& operator=(const CXmlFileState&) = delete;

  // Opens the file; mark_flags asks for a byte-order mark when writing
  // (document flags 0x1, 0x4, 0x80); encoding is the caller's name.
  bool Open(const char* path, Mode mode, uint32_t mark_flags, const std::string& encoding);
  // Reads the next chunk (read_size bytes at most), converted to the ANSI
  // code page, and appends it to out. False on a file error.
  bool ReadChunk(std::string* out);
  // Converts ANSI text to the file's encoding and writes it.
  bool Write(const std::string& text);
  bool Flush();
  bool Close();
  bool AtEnd() const { return position_ >= file_length_ && carry_.empty(); }

  // What a whole-file call hands back.
  const std::string& result() const { return result_; }
  std::string& result() { return result_; }
  uint32_t flags() const { return flags_; }
  const std::string& encoding() const { return encoding_; }
  int64_t remaining() const { return file_length_ - position_; }
  void set_read_size(int64_t n) { read_size_ = n; }
  int32_t chunk_size() const { return chunk_size_; }
  void set_chunk_size(int32_t n) { chunk_size_ = n; }

  // ---- streamed reading: the open elements and what is known of them
  struct Level {
    std::string name;
    int32_t number = 1;                               // among the siblings of the same name
    bool matched = false;                             // matched the step of the find under way
    bool empty = false;                               // entered although it has no content
    std::unordered_map<std::string, int32_t> counts;  // children met, by name
    int32_t total = 0;                                // children met
  };
  std::vector<Level> levels;  // levels[0] is the document
  size_t scan = 0;            // window offset of the next token
  std::string main_name;
  int32_t main_number = 0;
  bool main_pending = false;  // main's content is still ahead of the scan
  int32_t window_mark = -1;   // keep the window from here (-1 = none)
  std::string StreamPath(bool parent) const;

 private:
  void AddEntry(const char* keyword, const char* text_name, const std::string* text, const char* number_name,
                int64_t number);
  void FileError(int error);
  void SetReadEntryLength(int64_t units);

  FILE* file_ = nullptr;
  uint32_t flags_ = 0;
  int64_t read_size_ = 0;
  int32_t chunk_size_ = kFirstChunkSize;
  int64_t file_length_ = 0;
  int64_t position_ = 0;
  int32_t unit_size_ = 1;
  int64_t unit_count_ = 0;
  std::string result_;
  std::string encoding_;
  std::string carry_;  // bytes of an incomplete character kept for the next chunk
  bool wrote_ = false;
  size_t read_entry_ = std::string::npos;  // where the last "read" entry starts in result_
};
