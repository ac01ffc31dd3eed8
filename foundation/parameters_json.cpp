// The JSON form of the parameter set: one flat object whose members are the
// text values, then the non-empty binary values as base64 text, all as JSON
// strings in key order. JSON text is UTF-8; the set's texts are in the code
// page the caller names (parameters.h), 0 standing for the ANSI code page.
#include <cstdlib>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/parameters.h"
#include "foundation/yajl_v1.h"
#include "platform/code_page.h"
#include "platform/utf8_check.h"

namespace {

const yajl_callbacks kJsonCallbacks = {
    &CParameters::OnJsonNull,
    nullptr,  // true and false leave the key without a value
    nullptr,
    nullptr,
    &CParameters::OnJsonNumber,
    &CParameters::OnJsonString,
    &CParameters::OnJsonStartMap,
    &CParameters::OnJsonMapKey,
    nullptr,
    nullptr,
    nullptr,
};

bool IsAscii(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

// The page a set's texts are in: 0 stands for the ANSI code page.
uint32_t Resolve(uint32_t code_page) { return code_page == 0 ? platform::GetAnsiCodePage() : code_page; }

// The text of one code page in another, through UTF-16; false when a page
// cannot convert it. *lost is set when a character the target lacks had to
// be replaced, *replaced when bytes that are no character of the source
// became U+FFFD. The buffers are sized for the longest result (a byte gives
// at most one UTF-16 unit, a unit at most four bytes but in stateful pages),
// which spares counting calls.
bool Recode(uint32_t from, uint32_t to, const char* text, size_t length, std::string& out, bool* lost, bool* replaced) {
  std::u16string wide(length, u'\0');
  bool undecoded = false;
  size_t units = platform::MultiByteToWideChar(from, text, length, &wide[0], wide.size(), &undecoded);
  if (units == 0) return false;
  std::string converted(4 * units, '\0');
  bool substituted = false;
  size_t bytes = platform::WideCharToMultiByte(to, wide.data(), units, &converted[0], converted.size(), &substituted);
  if (bytes == 0) {
    // A stateful page's shifts may take more: count them.
    converted.resize(platform::WideCharToMultiByte(to, wide.data(), units, nullptr, 0, nullptr));
    if (converted.empty()) return false;
    bytes = platform::WideCharToMultiByte(to, wide.data(), units, &converted[0], converted.size(), &substituted);
    if (bytes == 0) return false;
  }
  converted.resize(bytes);
  if (substituted && lost) *lost = true;
  if (undecoded && replaced) *replaced = true;
  out.swap(converted);
  return true;
}

// UTF-8 text with each ill-formed sequence (its maximal subpart) replaced
// by U+FFFD, as common decoders read such bytes.
std::string ReplaceIllFormedUtf8(const char* text, size_t length) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(length + 8);
  for (size_t at = 0; at < length;) {
    size_t n = platform::Utf8SequenceLength(text + at, length - at);
    if (n) {
      out.append(text + at, n);
      at += n;
    } else {
      out.append(kReplacement, 3);
      at += platform::Utf8IllFormedLength(text + at, length - at);
    }
  }
  return out;
}

// Frees the generator on every way out; writes the set's texts as UTF-8.
class Generator {
 public:
  explicit Generator(uint32_t code_page) : strict_(code_page == CParameters::kUtf8Texts), page_(Resolve(code_page)) {
    const yajl1::GenConfig config = {0, ""};
    gen_ = yajl1::GenAlloc(&config);
  }
  ~Generator() { yajl1::GenFree(gen_); }
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;
  yajl_gen get() const { return gen_; }
  bool replaced() const { return replaced_; }
  bool Text(const char* text, size_t length) {
    if (IsAscii(text, length)) return String(text, length);
    if (strict_) return platform::IsStrictUtf8(text, length) && String(text, length);
    if (page_ == platform::kUtf8CodePage) {
      if (platform::IsStrictUtf8(text, length)) return String(text, length);
      replaced_ = true;
      std::string utf8 = ReplaceIllFormedUtf8(text, length);
      return String(utf8.data(), utf8.size());
    }
    std::string utf8;
    return Recode(page_, platform::kUtf8CodePage, text, length, utf8, nullptr, &replaced_) &&
           String(utf8.data(), utf8.size());
  }
  bool Text(const std::string& text) { return Text(text.data(), text.size()); }

 private:
  bool String(const char* text, size_t length) {
    return yajl1::GenString(gen_, reinterpret_cast<const unsigned char*>(text), length) == yajl_gen_status_ok;
  }

  bool strict_;
  uint32_t page_;
  bool replaced_ = false;
  yajl_gen gen_;
};

}  // namespace

struct CParameters::JsonReading {
  CParameters* set;
  uint32_t code_page;  // resolved: never 0
  bool lost;

  bool KeepsBytes(const char* text, size_t length) const {
    return code_page == platform::kUtf8CodePage || IsAscii(text, length);
  }
  // A string of the JSON text (well-formed UTF-8) in the set's code page;
  // false when the page cannot take it.
  bool Convert(const unsigned char* text, size_t length, std::string& out) {
    const char* bytes = reinterpret_cast<const char*>(text);
    if (KeepsBytes(bytes, length)) {
      out.assign(bytes, length);
      return true;
    }
    return Recode(platform::kUtf8CodePage, code_page, bytes, length, out, &lost, nullptr);
  }
};

int CParameters::OnJsonNull(void* context) {
  CParameters* self = static_cast<JsonReading*>(context)->set;
  self->StoreText(self->current_key_, kNull);
  return 1;
}

int CParameters::OnJsonNumber(void* context, const char* text, size_t length) {
  CParameters* self = static_cast<JsonReading*>(context)->set;
  self->StoreText(self->current_key_, text, length);
  return 1;
}

int CParameters::OnJsonString(void* context, const unsigned char* text, size_t length) {
  JsonReading* reading = static_cast<JsonReading*>(context);
  std::string value;
  if (!reading->Convert(text, length, value)) return 0;
  reading->set->StoreText(reading->set->current_key_, std::move(value));
  return 1;
}

int CParameters::OnJsonStartMap(void* context) {
  static_cast<JsonReading*>(context)->set->Clear("", kAllFields);
  return 1;
}

int CParameters::OnJsonMapKey(void* context, const unsigned char* key, size_t length) {
  JsonReading* reading = static_cast<JsonReading*>(context);
  CParameters* self = reading->set;
  const char* name = reinterpret_cast<const char*>(key);
  std::string converted;
  bool utf8 = reading->KeepsBytes(name, length);
  if (!utf8) {
    if (!reading->Convert(key, length, converted)) return 0;
    name = converted.data();
    length = converted.size();
  }
  // A longer member name is cut to the field, and not inside a character,
  // so that the key stays valid text that writes back as JSON.
  size_t n = platform::CutAtCharacter(utf8 ? platform::kUtf8CodePage : reading->code_page, name, length, kKeySize - 1);
  memcpy(self->current_key_, name, n);
  self->current_key_[n] = 0;
  return 1;
}

bool CParameters::FromJson(const char* text, size_t length, uint32_t code_page, bool* lost) {
  const yajl1::ParserConfig config = {1, 1};
  JsonReading reading = {this, Resolve(code_page), false};
  yajl1::Parser* parser = yajl1::Alloc(&kJsonCallbacks, &config, &reading);
  if (!parser) return false;
  static const unsigned char kEmpty[1] = {0};
  const unsigned char* bytes = text ? reinterpret_cast<const unsigned char*>(text) : kEmpty;
  bool ok = yajl1::Parse(parser, bytes, text ? length : 0) == yajl_status_ok &&
            yajl1::ParseComplete(parser) == yajl_status_ok;
  yajl1::Free(parser);
  if (lost) *lost = reading.lost;
  return ok;
}

bool CParameters::ToJson(std::string& text, uint32_t code_page, bool* replaced) const {
  Generator gen(code_page);
  if (!gen.get() || yajl1::GenMapOpen(gen.get()) != yajl_gen_status_ok) return false;
  for (const auto& entry : text_)
    if (!gen.Text(entry.first) || !gen.Text(entry.second)) return false;
  for (const auto& entry : binary_) {
    if (!entry.second || entry.second->empty()) continue;
    char* base64 = nullptr;
    long n = EncodeBase64(entry.second->data(), entry.second->size(), &base64);
    if (n < 0) return false;
    bool ok = gen.Text(entry.first) && gen.Text(base64, static_cast<size_t>(n));
    free(base64);
    if (!ok) return false;
  }
  if (yajl1::GenMapClose(gen.get()) != yajl_gen_status_ok) return false;
  const unsigned char* out = nullptr;
  size_t out_length = 0;
  if (yajl1::GenGetBuf(gen.get(), &out, &out_length) != yajl_gen_status_ok) return false;
  text.append(reinterpret_cast<const char*>(out), out_length);
  if (replaced) *replaced = gen.replaced();
  return true;
}

bool CParameters::SerializeJson(std::string& text, bool read) { return read ? FromJson(text) : ToJson(text); }
