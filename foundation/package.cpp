/*
 * Settles the folders for a program's files, reads the network adapter's address and turns text
 * keys into formatted texts. The folders are settled once, in the constructor. For texts,
 * LoadLanguages comes first: it fills the built-in table and lists the language files by their
 * headers; SelectLanguage later reads one file's texts into the current table, and Translate looks
 * a key up in both. A file's text goes through ParseConversions and Place instead of being handed
 * to printf, while the built-in text decides which arguments are taken and how each is formatted.
 * A global pointer publishes the package to the process.
 */
#include "foundation/package.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/monotonic_clock.h"
#include "foundation/trace.h"
#include "platform/c_locale.h"
#include "platform/clock_source.h"
#include "platform/files.h"
#include "platform/host_folders.h"
#include "platform/network_adapter.h"
#include "platform/socket_library.h"

namespace {

std::atomic<CPackage*> g_package{nullptr};

// Little-endian reads over a language file's bytes; a count that passes the
// end of the file fails the read.
class LanguageFile {
 public:
  // Keeps a reference, so the byte vector must outlive the reader.
  explicit LanguageFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool ReadU32(uint32_t* value) {
    // at_ never passes the size, so the unsigned subtraction cannot wrap. ReadText relies on the
    // same rule for its count.
    if (bytes_.size() - at_ < 4) return false;
    *value = static_cast<uint32_t>(bytes_[at_]) | static_cast<uint32_t>(bytes_[at_ + 1]) << 8 |
             static_cast<uint32_t>(bytes_[at_ + 2]) << 16 | static_cast<uint32_t>(bytes_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  // A counted text, cut to CPackage::kMaxFileText bytes (and at a zero byte).
  bool ReadText(std::string* text) {
    uint32_t n = 0;
    if (!ReadU32(&n) || n > bytes_.size() - at_) return false;
    const char* start = reinterpret_cast<const char*>(bytes_.data() + at_);
    size_t keep = n < CPackage::kMaxFileText ? n : CPackage::kMaxFileText;
    text->assign(start, strnlen(start, keep));
    // Moves by the full count even when the text was cut, so the next read starts at the next
    // field: a count of 2000 keeps 1023 bytes and skips 2000.
    at_ += n;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// One conversion of a printf template and the kind of argument it takes.
struct Conversion {
  // A half-open range over the template: in "a %5d" begin is 2 and end is 5. The kind stands for
  // the argument's C type, not for the conversion letter, so %d and %x are both 'i'.
  size_t begin, end;
  char kind;
};

// The conversions of a template. False for what a translation may not use:
// positional arguments, "*" widths, %n, an unknown or unfinished conversion.
bool ParseConversions(const std::string& text, std::vector<Conversion>* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t begin = i++;
    // For "%%" i now stands on the second sign and the loop's own step passes it, so nothing is
    // recorded.
    if (i < text.size() && text[i] == '%') continue;
    while (i < text.size() && strchr("-+ #0'", text[i]) && text[i]) ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    // At most two length letters are taken. A third one is then read as the conversion letter and
    // refused, and so is a pair such as "hl" that no branch below accepts.
    std::string length;
    while (i < text.size() && text[i] && strchr("hlLqjzt", text[i]) && length.size() < 2) length += text[i++];
    if (i >= text.size()) return false;
    char c = text[i];
    // Stays 0 for whatever the branches below do not accept, which is how "*", "$" and %n are
    // refused.
    char kind = 0;
    if (c && strchr("diouxX", c)) {
      if (length.empty() || length == "h" || length == "hh")
        kind = 'i';
      else if (length == "l")
        kind = 'l';
      else if (length == "ll" || length == "q")
        kind = 'L';
      else if (length == "j")
        kind = 'j';
      else if (length == "z")
        kind = 'z';
      else if (length == "t")
        kind = 't';
    } else if (c && strchr("eEfFgGaA", c)) {
      if (length.empty() || length == "l")
        kind = 'd';
      else if (length == "L")
        kind = 'D';
    } else if (c == 'c') {
      if (length.empty()) kind = 'c';
    } else if (c == 's') {
      if (length.empty()) kind = 's';
    } else if (c == 'p') {
      if (length.empty()) kind = 'p';
    }
    if (!kind) return false;
    out->push_back({begin, i + 1, kind});
  }
  return true;
}

// Compares kinds in order and ignores flags, width and precision. "%s then %d" gives s, i and "%d
// then %s" gives i, s, so those two differ.
bool SameArguments(const std::vector<Conversion>& a, const std::vector<Conversion>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind) return false;
  return true;
}

std::string Cut(const std::string& text, size_t limit) { return text.size() > limit ? text.substr(0, limit) : text; }

// One argument taken by its kind and formatted with the program's own
// conversion for it.
std::string FormatArgument(const std::string& conversion, char kind, va_list* args) {
  // Holds 511 characters and the closing zero; snprintf cuts a longer result. Each va_arg moves
  // the caller's list on by one, so this must be called once per conversion, in the built-in
  // text's order, with the type the kind stands for.
  char text[CPackage::kMaxTranslation + 1];
  int n = -1;
  switch (kind) {
    case 'i': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, int)); break;
    // A char passed through "..." arrives as an int.
    case 'c': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, int)); break;
    case 'l': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, long)); break;
    case 'L': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, long long)); break;
    case 'j': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, intmax_t)); break;
    case 'z': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, size_t)); break;
    case 't': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, ptrdiff_t)); break;
    case 'd': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, double)); break;
    case 'D': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, long double)); break;
    case 's': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, const char*)); break;
    case 'p': n = snprintf(text, sizeof(text), conversion.c_str(), va_arg(*args, void*)); break;
    default: break;
  }
  return n < 0 ? std::string() : std::string(text);
}

// The template's literal text with "%%" as "%" and each conversion replaced
// by the next filled-in argument (left as written when there are none).
std::string Place(const std::string& text, const std::vector<Conversion>& conversions,
                  const std::vector<std::string>* filled) {
  std::string out;
  // Index of the next conversion to meet. The conversions must come from this same text, in
  // ascending order, and filled needs one entry for each. "Bonjour %s, %d fois" with "World" and
  // "3" becomes "Bonjour World, 3 fois".
  size_t next = 0;
  for (size_t i = 0; i < text.size();) {
    if (next < conversions.size() && i == conversions[next].begin) {
      if (filled)
        out += (*filled)[next];
      else
        out.append(text, conversions[next].begin, conversions[next].end - conversions[next].begin);
      i = conversions[next++].end;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      i += 2;
    } else {
      out += text[i++];
    }
  }
  // Each filled argument may be 511 characters long by itself, so the joined text needs its own
  // cut.
  return Cut(out, CPackage::kMaxTranslation);
}

}  // namespace

// The acquire load pairs with the release store in SetPackage: a thread that sees the pointer also
// sees what was written to the object before it was published. The pointer carries no ownership.
CPackage* GetPackage() { return g_package.load(std::memory_order_acquire); }
void SetPackage(CPackage* package) { g_package.store(package, std::memory_order_release); }
uint32_t GetPackageInstanceId() {
  CPackage* package = GetPackage();
  return package ? package->GetInstanceId() : 0;
}

CPackage::CPackage() {
  FolderInputs inputs;
  platform::GetExecutablePath(&inputs.executable);
  platform::GetShellFolder(platform::ShellFolder::kDocuments, &inputs.documents);
  platform::GetShellFolder(platform::ShellFolder::kProgramFiles, &inputs.program_files);
  platform::GetShellFolder(platform::ShellFolder::kCommonAppData, &inputs.common_app_data);
  inputs.os_major_version = platform::GetOsMajorVersion();
  folders_ = SettleFolders(inputs, &platform::CreateDirectory);
}

CPackage::~CPackage() { languages_.DeleteAll(); }

std::map<int32_t, std::string> CPackage::SettleFolders(const FolderInputs& inputs, const CreateDirectoryFn& create) {
  size_t slash = inputs.executable.rfind('/');
  // The base keeps its final slash. An executable without any slash gives an empty base, and so
  // empty program and data folders.
  std::string base = slash == std::string::npos ? std::string() : inputs.executable.substr(0, slash + 1);
  std::map<int32_t, std::string> folders = {{kFolderProgram, base}, {kFolderData, base}, {kFolderDocuments, base}};
  if (!inputs.documents.empty()) folders[kFolderDocuments] = inputs.documents + "/";

  const std::string& program_files = inputs.program_files;
  const std::string& data = folders[kFolderData];
  // Inside program files means below it, whole path components matching:
  // "/opt/app" is not inside "/opt/ap".
  bool inside =
      !program_files.empty() && data.compare(0, program_files.size(), program_files) == 0 &&
      (data.size() == program_files.size() || data[program_files.size()] == '/' || program_files.back() == '/');
  if (inputs.os_major_version < 6 || !inside || inputs.common_app_data.empty()) return folders;
  // Copied out because data refers to the map's own entry, which is replaced below.
  std::string relative = data.substr(program_files.size());
  if (!relative.empty() && relative[0] == '/') relative.erase(0, 1);

  // All components are checked before the first directory is created, so a ".." found late leaves
  // nothing behind.
  std::vector<std::string> components;
  for (size_t start = 0; start < relative.size();) {
    size_t end = relative.find('/', start);
    std::string component = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A component that climbs would create outside common application data.
    if (component == "." || component == "..") return folders;
    if (!component.empty()) components.push_back(component);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The relative part still ends with the base's slash, or is empty when the program lies directly
  // in program files; either way the folder ends with "/".
  folders[kFolderData] = inputs.common_app_data + "/" + relative;
  std::string path = inputs.common_app_data;
  // Parents come before children. The answer of create is not examined, because a directory that
  // already exists may be reported as a failure and the next level must still be tried.
  for (const std::string& component : components) {
    path += "/" + component;
    if (create) create(path);
  }
  return folders;
}

bool CPackage::ReadMacAddress() {
  const uint16_t kVersion11 = 0x0101;
  // Cleared first, so a failed start leaves 0 and the shifts below begin from nothing.
  mac_address_ = 0;
  uint16_t granted = 0;
  if (!platform::StartSocketLibrary(kVersion11, &granted)) return false;
  if (granted != kVersion11) {
    // The library did start, though in another version, so it has to be stopped on this path too.
    platform::StopSocketLibrary();
    return false;
  }
  uint8_t address[6];
  if (platform::GetFirstAdapterAddress(address)) {
    // The first byte ends up highest: 01 02 03 04 05 06 becomes 0x010203040506.
    for (uint8_t byte : address) mac_address_ = (mac_address_ << 8) | byte;
  } else {
    LogSdk("Error: unable to get the MAC address (using test format).\r\n");
    mac_address_ = kTestMacAddress;
  }
  platform::StopSocketLibrary();
  return true;
}

int64_t CPackage::GetMonotonicTime() {
  int64_t seconds = 0, nanoseconds = 0;
  GetMonotonicClock(1, &seconds, &nanoseconds);
  // The rest below a microsecond is dropped: 5 s and 1500 ns give 5000001.
  return seconds * 1000000 + nanoseconds / 1000;
}

std::string CPackage::GetFolder(int32_t index) const {
  auto it = folders_.find(index);
  return it != folders_.end() ? it->second : std::string();
}

const char* CPackage::GetInfoText(int index) const { return index >= 0 && index < 4 ? info_texts_[index] : ""; }

const CLanguageEntry* CPackage::FindLanguage(uint32_t id) const {
  for (const CLanguageEntry* entry : languages_)
    if (entry && entry->id == id) return entry;
  return nullptr;
}

void CPackage::LoadLanguages(const TextPair* table, uint32_t count, const char* folder) {
  languages_.DeleteAll();
  // Added before the files are read, so a file that claims id 9 counts as a repeat and is skipped.
  languages_.Add(new CLanguageEntry{kEnglish, 0, "English", ""});
  for (uint32_t i = 0; table && i < count; ++i)
    if (table[i].key) built_in_texts_[table[i].key] = table[i].text ? table[i].text : "";
  if (!folder) return;
  std::string directory = std::string(folder) + "/Languages";
  std::vector<std::string> names;
  if (!platform::ListFiles(directory, ".lang", &names)) return;
  for (const std::string& name : names) {
    std::string path = directory + "/" + name;
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(path, kMaxLanguageFile, &bytes) != platform::FileRead::kOk || bytes.empty()) continue;
    LanguageFile file(bytes);
    uint32_t word = 0, id = 0;
    std::string language;
    // Reads no further than the name. A file damaged in its texts is still listed, and the damage
    // shows when SelectLanguage reads it.
    if (!file.ReadU32(&word) || !file.ReadU32(&id) || FindLanguage(id) || !file.ReadText(&language)) continue;
    languages_.Add(new CLanguageEntry{id, word, language, path});
  }
}

bool CPackage::SelectLanguage(uint32_t id) {
  if (id == current_language_) return false;
  const CLanguageEntry* entry = FindLanguage(id);
  if (!entry) return false;
  // Collected apart from current_texts_ and swapped in at the end, so a file that cannot be read
  // leaves the former language whole.
  std::map<std::string, std::string> texts;
  // The built-in language has no file: its texts are the built-in ones.
  if (!entry->path.empty()) {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(entry->path, kMaxLanguageFile, &bytes) != platform::FileRead::kOk) return false;
    LanguageFile file(bytes);
    uint32_t word = 0, file_id = 0, count = 0;
    std::string name;
    if (file.ReadU32(&word) && file.ReadU32(&file_id) && file.ReadText(&name) && file.ReadU32(&count)) {
      // The count comes from the file, but each text read takes at least 4 bytes, so an overlong
      // count ends at the first failed read and the pairs before it are kept.
      for (uint32_t i = 0; i < count; ++i) {
        std::string key, text;
        if (!file.ReadText(&key) || !file.ReadText(&text)) break;
        // An empty text is left out so that Translate falls back to the built-in one.
        if (!text.empty()) texts[key] = text;
      }
    }
  }
  current_texts_.swap(texts);
  current_language_ = id;
  return true;
}

bool CPackage::SetLanguageTexts(uint32_t id, const TextPair* table, uint32_t count) {
  std::map<std::string, std::string>& target = id == kEnglish ? built_in_texts_ : current_texts_;
  if (id == kEnglish) built_in_texts_.clear();
  // Emptied for every id: for English so that no translation hides the new built-in texts, for
  // another id so that no key of the former language stays.
  current_texts_.clear();
  for (uint32_t i = 0; table && i < count; ++i)
    if (table[i].key) target[table[i].key] = table[i].text ? table[i].text : "";
  current_language_ = id;
  return true;
}

void CPackage::CopyBuiltInText(const char* key, const char* source) {
  if (!key) return;
  auto it = source ? built_in_texts_.find(source) : built_in_texts_.end();
  // An absent source still stores an entry. Translate then gives an empty text for the key instead
  // of the key itself, unless the current table has one.
  built_in_texts_[key] = it != built_in_texts_.end() ? it->second : std::string();
}

std::string CPackage::Translate(const char* key, ...) {
  va_list args;
  va_start(args, key);
  std::string text = TranslateV(key, args);
  va_end(args);
  return text;
}

std::string CPackage::TranslateV(const char* key, va_list args) {
  if (!key) return std::string();
  auto built_in = built_in_texts_.find(key);
  auto current = current_texts_.find(key);
  bool has_built_in = built_in != built_in_texts_.end();
  bool has_current = current != current_texts_.end();
  // The key is returned unformatted, so a "%" inside it takes no argument.
  if (!has_built_in && !has_current) return key;

  platform::ScopedCLocale c_locale;
  std::string format = has_built_in ? Cut(built_in->second, kMaxTranslation) : std::string();
  if (has_current) {
    std::string translation = Cut(current->second, kMaxTranslation);
    std::vector<Conversion> wanted, given;
    bool parsed = ParseConversions(translation, &given);
    // Without a built-in text nothing says what the arguments are: the
    // translation is shown as it is.
    if (!has_built_in) return parsed ? Place(translation, given, nullptr) : Cut(translation, kMaxTranslation);
    // When the translation cannot be parsed or its kinds differ, control falls through to the
    // built-in text below.
    if (parsed && ParseConversions(format, &wanted) && SameArguments(wanted, given)) {
      std::vector<std::string> filled;
      // The arguments are read from a copy, which leaves the caller's list untouched.
      va_list copy;
      va_copy(copy, args);
      for (const Conversion& c : wanted)
        filled.push_back(FormatArgument(format.substr(c.begin, c.end - c.begin), c.kind, &copy));
      va_end(copy);
      return Place(translation, given, &filled);
    }
  }
  char text[kMaxTranslation + 1];
  va_list copy;
  va_copy(copy, args);
  // A result longer than 511 characters is cut and still closed with a zero; a negative answer is
  // the only failure.
  int n = vsnprintf(text, sizeof(text), format.c_str(), copy);
  va_end(copy);
  return n < 0 ? std::string() : std::string(text);
}
