// CXmlDocument: text files in their encodings, whole and as streams.
#include <cstring>

#include "foundation/xml_document.h"
#include "foundation/xml_file_state.h"
#include "foundation/xml_text_converter.h"
#include "platform/system_error.h"

namespace {

// Ties a byte-order mark to what it implies for the file: encoding name, bytes per unit and
// document flag. Open uses the same row both ways, matching the bytes when it reads and the flag
// when it writes.
struct Mark {
  const char* bytes;
  size_t length;
  const char* encoding;
  int32_t unit_size;
  uint32_t flag;
};
// Both loops in Open stop at the first row that fits, so when a caller asks for several marks at
// once the earliest row wins.
const Mark kMarks[] = {
    {"\xEF\xBB\xBF", 3, "UTF-8", 1, CXmlDocument::kFlagUtf8Bom},
    {"\xFF\xFE", 2, "UTF-16LE", 2, CXmlDocument::kFlagUtf16Le},
    {"\xFE\xFF", 2, "UTF-16BE", 2, CXmlDocument::kFlagUtf16Be},
};
constexpr uint32_t kMarkFlags = CXmlDocument::kFlagUtf8Bom | CXmlDocument::kFlagUtf16Le | CXmlDocument::kFlagUtf16Be;

// Swaps bytes in place, pair by pair. Doing it twice restores the input, so reading and writing
// share it. An odd last byte stays where it is, since i + 1 has to lie inside the string.
void SwapUnits(std::string* bytes) {
  for (size_t i = 0; i + 1 < bytes->size(); i += 2) std::swap((*bytes)[i], (*bytes)[i + 1]);
}

}  // namespace

// Closes without reporting a failure. Close clears file_ first, so a file closed through it is not
// closed a second time here.
CXmlFileState::~CXmlFileState() {
  if (file_) fclose(file_);
}

void CXmlFileState::AddEntry(const char* keyword, const char* text_name, const std::string* text,
                             const char* number_name, int64_t number) {
  // Empty encoding names are left out.
  if (text && text->empty() && text_name && strcmp(text_name, "encoding") == 0) text_name = nullptr;
  // With text_name null the entry has no text attribute: five bytes in no known encoding are
  // logged as <read length="5"/>.
  CXmlDocument::AppendEntry(&result_, keyword, text_name, text, number_name, number, nullptr);
}

void CXmlFileState::FileError(int error) {
  std::string message = platform::SystemErrorText(error, 100);
  CXmlDocument::AppendEntry(&result_, "file_error", "msg", &message, "n", error, nullptr);
}

// Corrects the "read" entry of the current chunk after ReadChunk has held back its tail. The entry
// is rebuilt and put in the place of the old one, so entries logged after it stay behind it. Does
// nothing when read_entry_ is npos.
void CXmlFileState::SetReadEntryLength(int64_t units) {
  if (read_entry_ == std::string::npos || read_entry_ >= result_.size()) return;
  size_t end = result_.find("/>", read_entry_);
  if (end == std::string::npos) return;
  std::string entry;
  std::string encoding = encoding_;
  // Detection may have set encoding_ since the entry was first written, so the rebuilt entry can
  // name an encoding that the first one lacked.
  CXmlDocument::AppendEntry(&entry, "read", encoding.empty() ? nullptr : "encoding", &encoding, "length", units,
                            nullptr);
  result_.replace(read_entry_, end + 2 - read_entry_, entry);
}

// Opens the file, measures it and settles encoding_, unit_size_ and position_, on which ReadChunk
// and Write depend. A failure after fopen leaves file_ set, for Close or the destructor to
// release.
bool CXmlFileState::Open(const char* path, Mode mode, uint32_t mark_flags, const std::string& encoding) {
  // A null path fails without a file_error entry, so the result stays empty.
  if (!path) return false;
  file_ = fopen(path, mode == kRead ? "rb" : mode == kAppend ? "ab" : "wb");
  if (!file_) {
    FileError(platform::LastSystemError());
    return false;
  }
  flags_ = mode == kRead
               ? uint32_t{CXmlDocument::kFlagReadFile}
               : CXmlDocument::kFlagWriteFile | (mode == kAppend ? uint32_t{CXmlDocument::kFlagAppendFile} : 0u);
  if (fseeko(file_, 0, SEEK_END) != 0) {
    FileError(platform::LastSystemError());
    return false;
  }
  file_length_ = ftello(file_);
  if (file_length_ < 0) file_length_ = 0;
  if (mode == kRead) {
    if (fseeko(file_, 0, SEEK_SET) != 0) {
      FileError(platform::LastSystemError());
      return false;
    }
    // Looks at the first 1024 bytes at most; a shorter file is looked at whole. The seek further
    // down moves back, so ReadChunk still gets these bytes.
    std::string head(
        static_cast<size_t>(file_length_ < static_cast<int64_t>(kSniffLength) ? file_length_ : kSniffLength), '\0');
    size_t got = head.empty() ? 0 : fread(&head[0], 1, head.size(), file_);
    head.resize(got);
    bool marked = false;
    for (const Mark& m : kMarks) {
      if (head.size() >= m.length && memcmp(head.data(), m.bytes, m.length) == 0) {
        flags_ |= m.flag;
        encoding_ = m.encoding;
        unit_size_ = m.unit_size;
        // Text starts after the mark, so the mark never reaches the converter and is not counted
        // in the length of the first read.
        position_ = static_cast<int64_t>(m.length);
        marked = true;
        AddEntry("bom", nullptr, nullptr, nullptr, 0);
        break;
      }
    }
    if (!marked) {
      // unit_size_ stays 1 here even if the declaration names UTF-16. With no declaration, a
      // leading '<' means UTF-8; anything else leaves encoding_ empty, which makes ReadChunk test
      // the bytes themselves.
      encoding_ = CXmlDocument::GetDeclaredEncoding(head);
      if (encoding_.empty() && !head.empty() && head[0] == '<') encoding_ = "UTF-8";
    }
    if (fseeko(file_, position_, SEEK_SET) != 0) {
      FileError(platform::LastSystemError());
      return false;
    }
  } else {
    position_ = mode == kAppend ? file_length_ : 0;
    for (const Mark& m : kMarks) {
      if (mark_flags & m.flag) {
        flags_ |= m.flag;
        encoding_ = m.encoding;
        unit_size_ = m.unit_size;
        // A mark belongs at the very start. Appending to a file that has content still takes over
        // the flag, encoding and unit size, but writes no mark into the middle.
        if (file_length_ == 0 || mode == kWrite) {
          if (fwrite(m.bytes, 1, m.length, file_) != m.length) {
            FileError(platform::LastSystemError());
            return false;
          }
          position_ += static_cast<int64_t>(m.length);
          AddEntry("bom", nullptr, nullptr, nullptr, 0);
        }
        break;
      }
    }
  }
  // A caller's encoding name overrides what a byte file says of itself.
  if (unit_size_ == 1 && !encoding.empty() && encoding != encoding_) encoding_ = encoding;
  return true;
}

// Works in a fixed order: read raw bytes, drop zero units, bring them to little-endian order, put
// the carried bytes in front, detect UTF-8, hold back a cut character, convert. position_ counts
// raw bytes of the file, including those kept in carry_.
bool CXmlFileState::ReadChunk(std::string* out) {
  int64_t want = read_size_;
  if (want > file_length_ - position_) want = file_length_ - position_;
  if (want < 0) want = 0;
  std::string raw(static_cast<size_t>(want), '\0');
  size_t got = want ? fread(&raw[0], 1, raw.size(), file_) : 0;
  // A short read is an error only if the stream says so. Otherwise the file has ended early, and
  // the known length is reduced below.
  if (got < raw.size() && ferror(file_)) {
    FileError(platform::LastSystemError());
    return false;
  }
  raw.resize(got);
  // Advanced before the tests for the odd last byte and for more, which both ask whether this
  // chunk reaches the end of the file.
  position_ += static_cast<int64_t>(got);
  if (got < static_cast<size_t>(want)) file_length_ = position_;  // the file shrank
  // An odd last byte of a UTF-16 file is a unit of its own.
  if (unit_size_ == 2 && (raw.size() & 1) && position_ >= file_length_) raw += '\0';
  // Counted before zero units go. Ten bytes of UTF-16 after the mark are logged as length 5, even
  // if one unit is then removed and 4 are converted.
  unit_count_ = static_cast<int64_t>(raw.size()) / unit_size_;
  read_entry_ = result_.size() <= CXmlDocument::kResultTextLimit ? result_.size() : std::string::npos;
  AddEntry("read", "encoding", &encoding_, "length", unit_count_);
  // Zero units would end the text early.
  size_t kept = 0, removed = 0;
  for (size_t i = 0; i + static_cast<size_t>(unit_size_) <= raw.size(); i += static_cast<size_t>(unit_size_)) {
    // In a 16-bit file both bytes must be zero. The zero half of an ASCII character, as in "<\0",
    // has to stay.
    bool zero = raw[i] == 0 && (unit_size_ == 1 || raw[i + 1] == 0);
    if (zero) {
      ++removed;
      continue;
    }
    // Compacts in place. kept never passes i, so no byte is overwritten before it has been read.
    for (int32_t k = 0; k < unit_size_; ++k) raw[kept++] = raw[i + static_cast<size_t>(k)];
  }
  raw.resize(kept);
  if (removed) AddEntry("nulls_removed", nullptr, nullptr, "count", static_cast<int64_t>(removed));
  if (flags_ & CXmlDocument::kFlagUtf16Be) {
    SwapUnits(&raw);
    AddEntry("endian_swap", nullptr, nullptr, nullptr, 0);
  }
  // The carried bytes were cleaned and swapped by the previous call, so they join only now.
  // Swapping them again would reverse them.
  std::string data = carry_ + raw;
  carry_.clear();
  std::string source_encoding = unit_size_ == 2 ? std::string("UTF-16") : encoding_;
  bool detect = unit_size_ == 1 && encoding_.empty();
  bool more = position_ < file_length_;
  if (detect) {
    size_t above = 0;
    bool cut = false;
    bool valid = CXmlDocument::CheckUtf8(data.data(), data.size(), &above, &cut);
    // A character cut at the end of the chunk does not rule out UTF-8 while more of the file is to
    // come. If the test fails, encoding_ stays empty and the next chunk is tested afresh.
    if (valid || (cut && more)) {
      encoding_ = "UTF-8";
      source_encoding = encoding_;
      AddEntry("utf8_detection", nullptr, nullptr, nullptr, 0);
    }
  }
  // A byte file may declare UTF-16 or UTF-32: count it in those units, so
  // no conversion reads past the bytes.
  size_t source_unit = CXmlTextConverter::UnitSize(CXmlDocument::GetCodePage(source_encoding.c_str()));
  // The last chunk holds nothing back. carry_ is then empty, which AtEnd needs to become true.
  if (more) {
    size_t units = data.size() / source_unit;
    CXmlTextConverter boundary(source_encoding.c_str(), data.data(), units);
    size_t back = 0;
    if (!boundary.FindChunkBoundary(&back)) {
      std::string name = source_encoding.empty() ? std::string("ANSI") : source_encoding;
      // Without a boundary the chunk is converted as it stands; the entry records that its last
      // character may be cut.
      AddEntry("truncation_error", "encoding", &name, nullptr, 0);
      back = 0;
    }
    if (back) {
      // back counts units of the source encoding. If a chunk ends after two of the three bytes of
      // a UTF-8 euro sign, back is 2, and those two bytes wait for the third.
      size_t bytes = back * source_unit;
      carry_ = data.substr(data.size() - bytes);
      data.resize(data.size() - bytes);
      // The entry counts units of the file, not of the source encoding. For a byte file that
      // declares UTF-16, one unit held back takes 2 off the length.
      SetReadEntryLength(unit_count_ - static_cast<int64_t>(bytes / static_cast<size_t>(unit_size_)));
    }
  }
  bool convert = unit_size_ == 2 || CXmlDocument::IsConversionNeeded(source_encoding.c_str(), "");
  // Checked again because data may have lost its tail to carry_. Detected text with nothing above
  // ASCII is the same in both encodings, so it is copied and gets no converted_to entry.
  if (detect && source_encoding == "UTF-8") {
    size_t above = 0;
    bool cut = false;
    CXmlDocument::CheckUtf8(data.data(), data.size(), &above, &cut);
    convert = above > 0;
  }
  if (!convert) {
    out->append(data);
    return true;
  }
  size_t units = data.size() / source_unit;
  CXmlTextConverter converter(source_encoding.c_str(), data.data(), units);
  // Sized by a counting call, so no chunk is lost to a short buffer.
  size_t needed = converter.Convert(nullptr, 0, "");
  // Converted text goes straight behind what out already holds; the second resize cuts it to what
  // was really produced.
  size_t at = out->size();
  out->resize(at + needed);
  size_t produced = needed ? converter.Convert(&(*out)[at], needed, "") : 0;
  out->resize(at + produced);
  std::string empty;
  AddEntry("converted_to", "encoding", &empty, "length", static_cast<int64_t>(produced));
  if (converter.lost()) AddEntry("conversion_loss", nullptr, nullptr, nullptr, 0);
  return true;
}

bool CXmlFileState::Write(const std::string& text) {
  if (!file_) return false;
  // Only the first write may choose the encoding, because a declaration stands at the start of the
  // text. Later pieces of a streamed file keep that choice.
  if (!(flags_ & kMarkFlags) && encoding_.empty() && !text.empty() && !wrote_) {
    encoding_ = CXmlDocument::GetDeclaredEncoding(text);
    if (encoding_.empty()) encoding_ = "UTF-8";
  }
  wrote_ = true;
  std::string bytes;
  std::string empty;
  if (unit_size_ == 2 || CXmlDocument::IsConversionNeeded("", encoding_.c_str())) {
    std::string target = unit_size_ == 2 ? std::string("UTF-16") : encoding_;
    // A byte file may still declare UTF-16 or UTF-32: its units are bytes
    // of that size.
    size_t unit = CXmlTextConverter::UnitSize(CXmlDocument::GetCodePage(target.c_str()));
    CXmlTextConverter converter("", text.data(), text.size());
    size_t needed = converter.Convert(nullptr, 0, target.c_str());
    // The converter counts units of the target, not bytes. 43 characters written as UTF-16 need 86
    // bytes.
    bytes.resize(needed * unit);
    size_t produced = needed ? converter.Convert(&bytes[0], needed, target.c_str()) : 0;
    bytes.resize(produced * unit);
    AddEntry("converted_from", "encoding", &empty, "length", static_cast<int64_t>(text.size()));
    if (converter.lost()) AddEntry("conversion_loss", nullptr, nullptr, nullptr, 0);
    if (flags_ & CXmlDocument::kFlagUtf16Be) {
      SwapUnits(&bytes);
      AddEntry("endian_swap", nullptr, nullptr, nullptr, 0);
    }
  } else {
    bytes = text;
  }
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    FileError(platform::LastSystemError());
    return false;
  }
  position_ += static_cast<int64_t>(bytes.size());
  unit_count_ = static_cast<int64_t>(bytes.size()) / unit_size_;
  AddEntry("write", "encoding", &encoding_, "length", unit_count_);
  return true;
}

bool CXmlFileState::Flush() {
  if (!file_) return false;
  if (fflush(file_) != 0) {
    FileError(platform::LastSystemError());
    return false;
  }
  return true;
}

bool CXmlFileState::Close() {
  if (!file_) return true;
  FILE* f = file_;
  // Cleared before fclose, whose handle is gone even when it fails. Buffered data may be written
  // only at this point, so a full disk can first show up here.
  file_ = nullptr;
  if (fclose(f) != 0) {
    FileError(platform::LastSystemError());
    return false;
  }
  return true;
}

// Skips levels[0], the document, and leaves out the number of a first sibling: "/log/item[2]/v".
// Without a main element the result is empty unless the parent path is wanted.
std::string CXmlFileState::StreamPath(bool parent) const {
  std::string path;
  for (size_t i = 1; i < levels.size(); ++i) {
    path += "/" + levels[i].name;
    if (levels[i].number > 1) path += "[" + std::to_string(levels[i].number) + "]";
  }
  if (!parent) {
    if (main_name.empty()) return std::string();
    path += "/" + main_name;
    if (main_number > 1) path += "[" + std::to_string(main_number) + "]";
  }
  return path;
}

bool CXmlDocument::ReadTextFile(const char* path, std::string* text, std::string* result, uint32_t* flags,
                                std::string* encoding) {
  CXmlFileState file;
  bool ok = file.Open(path, CXmlFileState::kRead, 0, encoding ? *encoding : std::string());
  std::string read;
  if (ok) {
    // The whole file is one chunk, so no character is cut and nothing is left in carry_.
    file.set_read_size(file.remaining());
    ok = file.ReadChunk(&read);
  }
  if (!file.Close()) ok = false;
  if (text) *text = ok ? read : std::string();
  if (result) *result = file.result();
  // The mode bits are cleared, the mark bits replaced by what the file had, and the caller's other
  // bits kept. The variable must therefore hold a value before the call.
  if (flags)
    *flags = (*flags & ~(kMarkFlags | kFlagReadFile | kFlagWriteFile | kFlagAppendFile)) | (file.flags() & kMarkFlags);
  if (encoding) *encoding = file.encoding();
  return ok;
}

bool CXmlDocument::WriteTextFile(const char* path, const std::string& text, std::string* result, uint32_t* flags,
                                 std::string* encoding) {
  CXmlFileState file;
  uint32_t marks = flags ? (*flags & kMarkFlags) : 0;
  bool ok = file.Open(path, CXmlFileState::kWrite, marks, encoding ? *encoding : std::string());
  if (ok) ok = file.Write(text);
  if (!file.Close()) ok = false;
  if (result) *result = file.result();
  if (flags)
    *flags = (*flags & ~(kMarkFlags | kFlagReadFile | kFlagWriteFile | kFlagAppendFile)) | (file.flags() & kMarkFlags);
  if (encoding) *encoding = file.encoding();
  return ok;
}

bool CXmlDocument::LoadFile(const char* path) {
  if (Streaming()) return false;
  std::string text, result;
  uint32_t flags = flags_;
  bool read = ReadTextFile(path, &text, &result, &flags, nullptr);
  flags_ = flags;
  // Runs even after a failed read, on the empty text that ReadTextFile then gives. The new flags
  // are stored before it.
  bool well_formed = ParseText(text);
  // The file's entries come before those of the parse.
  result_ = result + result_;
  return read && well_formed;
}

bool CXmlDocument::SaveFile(const char* path) {
  if (Streaming()) return false;
  // A copy, so what WriteTextFile stores there is dropped and flags_ stays as it was.
  uint32_t flags = flags_;
  return WriteTextFile(path, text_, &result_, &flags, nullptr);
}

bool CXmlDocument::OpenFile(const char* path, uint32_t flags) {
  if (Streaming()) return false;
  CXmlFileState::Mode mode;
  if (flags & kFlagReadFile)
    mode = CXmlFileState::kRead;
  else if (flags & kFlagWriteFile)
    mode = (flags & kFlagAppendFile) ? CXmlFileState::kAppend : CXmlFileState::kWrite;
  else
    return false;
  // Opened before the document is touched: if this fails, text, index and cursor keep their state
  // and only the result changes.
  auto file = std::make_unique<CXmlFileState>();
  if (!file->Open(path, mode, flags & kMarkFlags, std::string())) {
    result_ = file->result();
    return false;
  }
  text_.clear();
  result_.clear();
  ClearCursor();
  DeletePositionMaps();
  ClearIndex();
  flags_ = (flags_ & ~(kMarkFlags | kFlagModified)) | file->flags();
  file_ = std::move(file);
  if (mode == CXmlFileState::kRead) {
    // Record 1 is the current element of the stream.
    next_free_ = 2;
    Rec(1) = XmlElementRecord();
    file_->levels.assign(1, CXmlFileState::Level());
    file_->set_read_size(file_->chunk_size());
    if (!file_->ReadChunk(&text_)) {
      // file_ already belongs to the document here, so the stream has to be ended, which also
      // moves the file's error entry into result_.
      EndStream();
      return false;
    }
    Rec(0).length = static_cast<int32_t>(text_.size());
  }
  return true;
}

// Two buffers are emptied in order: first the text the document still holds, then that of the I/O
// library.
bool CXmlDocument::FlushFile() {
  if (!StreamWriting() || !file_) return false;
  StreamFlushBeforeCurrent(true);
  return file_->Flush();
}

bool CXmlDocument::CloseFile() {
  if (!Streaming() || !file_) return false;
  bool ok = true;
  if (StreamWriting() && !text_.empty()) ok = file_->Write(text_);
  if (!file_->Close()) ok = false;
  // Taken after Close, so that an error from closing is part of the result, and before file_ is
  // released.
  result_ += file_->result();
  file_.reset();
  text_.clear();
  flags_ &= ~(kFlagReadFile | kFlagWriteFile | kFlagAppendFile);
  ClearCursor();
  ClearIndex();
  return ok;
}

void CXmlDocument::EndStream() {
  if (Streaming()) CloseFile();
}
