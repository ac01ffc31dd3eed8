#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/encoding_names.h"
#include "platform/utf8_check.h"

namespace platform {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16 units are exchanged with iconv as UTF-16LE");

std::atomic<uint32_t> g_ansi_code_page{kDefaultAnsiCodePage};

// Code pages whose iconv name is not "CP" followed by the number.
struct NamedPage {
  uint32_t code_page;
  const char* name;
};
constexpr NamedPage kNamedPages[] = {
    {154, "PT154"},         {1200, "UTF-16LE"},      {1201, "UTF-16BE"},       {10000, "MACINTOSH"},
    {10006, "MAC-GREEK"},   {10007, "MAC-CYRILLIC"}, {10017, "MAC-UKRAINIAN"}, {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},      {10081, "MAC-TURKISH"},  {12000, "UTF-32LE"},      {12001, "UTF-32BE"},
    {20127, "ASCII"},       {20866, "KOI8-R"},       {20932, "EUC-JP"},        {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},   {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"},  {50222, "ISO-2022-JP"},   {50225, "ISO-2022-KR"},
    {51932, "EUC-JP-MS"},   {51936, "EUC-CN"},       {51949, "EUC-KR"},        {54936, "GB18030"},
    {65000, "UTF-7"},       {65001, "UTF-8"},
};

uint32_t Resolve(uint32_t code_page) { return code_page == 0 ? GetAnsiCodePage() : code_page; }

void IconvName(uint32_t code_page, char* name, size_t size) {
  for (const NamedPage& p : kNamedPages) {
    if (p.code_page == code_page) {
      snprintf(name, size, "%s", p.name);
      return;
    }
  }
  snprintf(name, size, "CP%u", code_page);
}

// One conversion descriptor for one call; iconv descriptors carry state and
// are not shared between threads.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Opening an iconv descriptor costs far more than a short conversion (glibc
// loads a page's module and unloads it again when the descriptor closes), so
// each thread keeps the few it has opened, one per pair of names, and resets
// one's state before each use.
class DescriptorCache {
 public:
  DescriptorCache() = default;
  ~DescriptorCache() {
    for (Entry& e : entries_) iconv_close(e.cd);
  }
  DescriptorCache(const DescriptorCache&) = delete;
  DescriptorCache& operator=(const DescriptorCache&) = delete;

  // (iconv_t)-1 when iconv cannot convert between the two.
  iconv_t Get(const char* to, const char* from) {
    for (Entry& e : entries_) {
      if (e.to == to && e.from == from) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    if (entries_.size() >= kEntries) {
      iconv_close(entries_.front().cd);
      entries_.erase(entries_.begin());
    }
    entries_.push_back(Entry{to, from, cd});
    return cd;
  }

 private:
  static constexpr size_t kEntries = 8;
  struct Entry {
    std::string to, from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

thread_local DescriptorCache t_descriptors;

// Output that either counts or writes within a capacity.
class Sink {
 public:
  Sink(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
  bool counting() const { return out_ == nullptr; }
  // Runs one iconv step into the sink; returns iconv's result and errno.
  size_t Step(iconv_t cd, char** in, size_t* in_left, int* error) {
    char scratch[256];
    for (;;) {
      char* dest = counting() ? scratch : out_ + used_;
      size_t dest_left = counting() ? sizeof(scratch) : capacity_ - used_;
      size_t before = dest_left;
      size_t r = iconv(cd, in, in_left, &dest, &dest_left);
      int e = errno;
      used_ += before - dest_left;
      if (r == static_cast<size_t>(-1) && e == E2BIG && counting()) continue;
      *error = r == static_cast<size_t>(-1) ? e : 0;
      return r;
    }
  }
  bool Put(const char* bytes, size_t n) {
    if (!counting()) {
      if (capacity_ - used_ < n) return false;
      memcpy(out_ + used_, bytes, n);
    }
    used_ += n;
    return true;
  }
  size_t used() const { return used_; }

 private:
  char* out_;
  size_t capacity_;
  size_t used_ = 0;
};

// The conversion loop shared by both directions. unit is the size of one
// source unit; replacement is written for each source unit that does not
// convert (for UTF-8, each ill-formed sequence).
size_t Convert(const char* to, const char* from, const char* text, size_t length, size_t unit, char* out,
               size_t capacity, const char* replacement, size_t replacement_size, bool* replaced) {
  if (!text || length == 0) return 0;
  const bool from_utf8 = strcmp(from, "UTF-8") == 0;
  iconv_t cd = t_descriptors.Get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  Sink sink(out, capacity);
  char* in = const_cast<char*>(text);
  size_t in_left = length;
  while (in_left > 0) {
    int error = 0;
    size_t r = sink.Step(cd, &in, &in_left, &error);
    if (r != static_cast<size_t>(-1)) {
      if (r > 0 && replaced) *replaced = true;  // irreversible: something was substituted
      break;
    }
    if (error == E2BIG) return 0;  // the output is too small for the whole result
    if (error != EILSEQ && error != EINVAL) return 0;
    if (replaced) *replaced = true;
    if (!sink.Put(replacement, replacement_size)) return 0;
    // Skip the unit that failed; a surrogate pair that the target lacks is
    // one character and goes as a whole.
    size_t skip = unit <= in_left ? unit : in_left;
    if (from_utf8) skip = Utf8IllFormedLength(in, in_left);
    if (unit == 2 && in_left >= 4) {
      uint16_t first, second;
      memcpy(&first, in, 2);
      memcpy(&second, in + 2, 2);
      if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) skip = 4;
    }
    if (error == EINVAL) skip = in_left;  // incomplete at the end: one replacement for the rest
    in += skip;
    in_left -= skip;
  }
  // Stateful encodings end with their shift back to the initial state.
  char scratch[16];
  char* dest = scratch;
  size_t dest_left = sizeof(scratch);
  iconv(cd, nullptr, nullptr, &dest, &dest_left);
  if (!sink.Put(scratch, sizeof(scratch) - dest_left)) return 0;
  return sink.used();
}

// Lengths of the characters a lead byte begins, per code page, worked out
// once by asking iconv which single bytes are incomplete characters.
struct LeadTable {
  uint8_t length[256];
};

std::mutex g_tables_mutex;
std::map<uint32_t, std::unique_ptr<LeadTable>>* g_tables = nullptr;

const LeadTable* TableFor(uint32_t code_page) {
  std::lock_guard<std::mutex> lock(g_tables_mutex);
  if (!g_tables) g_tables = new std::map<uint32_t, std::unique_ptr<LeadTable>>();  // lives for the process
  auto found = g_tables->find(code_page);
  if (found != g_tables->end()) return found->second.get();
  auto table = std::make_unique<LeadTable>();
  memset(table->length, 1, sizeof(table->length));
  if (code_page == 65001) {
    for (int b = 0xC0; b <= 0xDF; ++b) table->length[b] = 2;
    for (int b = 0xE0; b <= 0xEF; ++b) table->length[b] = 3;
    for (int b = 0xF0; b <= 0xF7; ++b) table->length[b] = 4;
  } else if (code_page != 1200 && code_page != 1201 && code_page != 12000 && code_page != 12001) {
    char name[32];
    IconvName(code_page, name, sizeof(name));
    Iconv cd("UTF-16LE", name);
    if (cd.ok()) {
      for (int b = 0x80; b <= 0xFF; ++b) {
        char byte = static_cast<char>(b);
        char* in = &byte;
        size_t in_left = 1;
        char16_t unit[4];
        char* dest = reinterpret_cast<char*>(unit);
        size_t dest_left = sizeof(unit);
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd.get(), &in, &in_left, &dest, &dest_left) == static_cast<size_t>(-1) && errno == EINVAL)
          table->length[b] = 2;
      }
    }
  }
  const LeadTable* result = table.get();
  (*g_tables)[code_page] = std::move(table);
  return result;
}

}  // namespace

uint32_t GetAnsiCodePage() { return g_ansi_code_page.load(std::memory_order_relaxed); }

uint32_t LocaleCodePage() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = getenv(variable);
    if (name && *name) break;
    name = nullptr;
  }
  if (!name) return kUtf8CodePage;
  // "language_TERRITORY.codeset@modifier"; "C" and "POSIX" have no dot.
  const char* dot = strchr(name, '.');
  if (!dot) return kUtf8CodePage;
  const char* end = strchr(dot + 1, '@');
  std::string codeset(dot + 1, end ? static_cast<size_t>(end - dot - 1) : strlen(dot + 1));
  int page = CodePageOfEncodingName(codeset.c_str());
  switch (page) {
    case -1:
    case 1200:   // UTF-16LE and BE, UTF-32LE and BE: the characters of
    case 1201:   // such pages are not made of bytes, so no C string
    case 12000:  // holds them
    case 12001: return kUtf8CodePage;
    default: return static_cast<uint32_t>(page);
  }
}

bool SetAnsiCodePage(uint32_t code_page) {
  if (code_page == 0) code_page = kDefaultAnsiCodePage;
  g_ansi_code_page.store(code_page, std::memory_order_relaxed);
  return IsCodePageAvailable(code_page);
}

bool IsCodePageAvailable(uint32_t code_page) {
  char name[32];
  IconvName(Resolve(code_page), name, sizeof(name));
  Iconv cd("UTF-16LE", name);
  return cd.ok();
}

size_t MultiByteToWideChar(uint32_t code_page, const char* text, size_t length, char16_t* out, size_t capacity,
                           bool* replaced) {
  char name[32];
  IconvName(Resolve(code_page), name, sizeof(name));
  static const char16_t kReplacement = 0xFFFD;
  if (capacity > SIZE_MAX / 2) capacity = SIZE_MAX / 2;
  bool any = false;
  size_t bytes = Convert("UTF-16LE", name, text, length, 1, reinterpret_cast<char*>(out), capacity * 2,
                         reinterpret_cast<const char*>(&kReplacement), 2, &any);
  if (replaced) *replaced = any;
  return bytes / 2;
}

size_t WideCharToMultiByte(uint32_t code_page, const char16_t* text, size_t length, char* out, size_t capacity,
                           bool* lost) {
  char name[32];
  IconvName(Resolve(code_page), name, sizeof(name));
  bool replaced = false;
  if (length > SIZE_MAX / 2) return 0;
  size_t n =
      Convert(name, "UTF-16LE", reinterpret_cast<const char*>(text), length * 2, 2, out, capacity, "?", 1, &replaced);
  if (lost) *lost = replaced;
  return n;
}

namespace {
// The ANSI page's table, looked up once per change of the page.
std::atomic<const LeadTable*> g_ansi_table{nullptr};
std::atomic<uint32_t> g_ansi_table_page{0};

const LeadTable* AnsiTable() {
  uint32_t page = GetAnsiCodePage();
  const LeadTable* table = g_ansi_table.load(std::memory_order_acquire);
  if (table && g_ansi_table_page.load(std::memory_order_acquire) == page) return table;
  table = TableFor(page);
  g_ansi_table_page.store(0, std::memory_order_release);
  g_ansi_table.store(table, std::memory_order_release);
  g_ansi_table_page.store(page, std::memory_order_release);
  return table;
}
}  // namespace

bool IsAnsiSingleByte() {
  const LeadTable* table = AnsiTable();
  for (int b = 0x80; b <= 0xFF; ++b)
    if (table->length[b] != 1) return false;
  return true;
}

size_t CodePageCharLength(uint32_t code_page, const char* text, size_t remaining) {
  if (remaining == 0) return 0;
  uint8_t lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return 1;
  bool ansi = code_page == 0 || code_page == GetAnsiCodePage();
  code_page = Resolve(code_page);
  // Not by the lead byte alone: a lead byte before a "<" must not take it in.
  if (code_page == kUtf8CodePage) {
    size_t n = Utf8SequenceLength(text, remaining);
    return n ? n : 1;
  }
  size_t n = (ansi ? AnsiTable() : TableFor(code_page))->length[lead];
  // GB18030: a digit as second byte makes a four-byte character.
  if (code_page == 54936 && n == 2 && remaining >= 2 && text[1] >= '0' && text[1] <= '9') n = 4;
  return n < remaining ? n : remaining;
}

size_t CharLength(const char* text, size_t remaining) { return CodePageCharLength(0, text, remaining); }

size_t CutAtCharacter(uint32_t code_page, const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  code_page = Resolve(code_page);
  if (code_page == kUtf8CodePage) {
    // UTF-8 finds its boundaries from anywhere: only a well-formed sequence
    // that begins within three bytes before the cut can cross it.
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
      size_t start = limit - back;
      if (Utf8SequenceLength(text + start, length - start) > back) return start;
      if ((static_cast<uint8_t>(text[start]) & 0xC0) != 0x80) break;
    }
    return limit;
  }
  bool ansi = code_page == GetAnsiCodePage();
  const LeadTable* table = ansi ? AnsiTable() : TableFor(code_page);
  bool single_byte = true;
  for (int b = 0x80; b <= 0xFF && single_byte; ++b) single_byte = table->length[b] == 1;
  if (single_byte) return limit;
  // Other multibyte pages have no such marks: walk from the start.
  size_t at = 0;
  while (at < limit) {
    size_t step = CodePageCharLength(code_page, text + at, length - at);
    if (at + step > limit) break;
    at += step;
  }
  return at;
}

size_t IncompleteTailLength(uint32_t code_page, const char* text, size_t length) {
  if (!text || length == 0) return 0;
  code_page = Resolve(code_page);
  char name[32];
  IconvName(code_page, name, sizeof(name));
  Iconv cd("UTF-16LE", name);
  if (!cd.ok()) return 0;
  char* in = const_cast<char*>(text);
  size_t in_left = length;
  char scratch[1024];
  while (in_left > 0) {
    char* dest = scratch;
    size_t dest_left = sizeof(scratch);
    if (iconv(cd.get(), &in, &in_left, &dest, &dest_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) return in_left;  // the rest begins a character the text does not complete
    // A byte that does not decode is a character of its own.
    ++in;
    --in_left;
  }
  return 0;
}

}  // namespace platform
