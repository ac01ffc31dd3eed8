// The JSON form of the parameter set: one flat object whose members are the
// text values, then the non-empty binary values as base64 text, all as JSON
// strings in key order.
#include <cstdlib>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/parameters.h"
#include "foundation/yajl_v1.h"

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

// Frees the generator on every way out.
class Generator {
 public:
  Generator() {
    const yajl1::GenConfig config = {0, ""};
    gen_ = yajl1::GenAlloc(&config);
  }
  ~Generator() { yajl1::GenFree(gen_); }
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;
  yajl_gen get() const { return gen_; }
  bool String(const char* text, size_t length) {
    return yajl1::GenString(gen_, reinterpret_cast<const unsigned char*>(text), length) == yajl_gen_status_ok;
  }
  bool String(const std::string& text) { return String(text.data(), text.size()); }

 private:
  yajl_gen gen_;
};

}  // namespace

int CParameters::OnJsonNull(void* context) {
  CParameters* self = static_cast<CParameters*>(context);
  self->StoreText(self->current_key_, kNull);
  return 1;
}

int CParameters::OnJsonNumber(void* context, const char* text, size_t length) {
  CParameters* self = static_cast<CParameters*>(context);
  self->StoreText(self->current_key_, text, length);
  return 1;
}

int CParameters::OnJsonString(void* context, const unsigned char* text, size_t length) {
  CParameters* self = static_cast<CParameters*>(context);
  self->StoreText(self->current_key_, reinterpret_cast<const char*>(text), length);
  return 1;
}

int CParameters::OnJsonStartMap(void* context) {
  static_cast<CParameters*>(context)->Clear("", kAllFields);
  return 1;
}

int CParameters::OnJsonMapKey(void* context, const unsigned char* key, size_t length) {
  CParameters* self = static_cast<CParameters*>(context);
  // A longer member name is cut to the field, and not inside a UTF-8
  // sequence, so that the key stays valid text that writes back as JSON.
  size_t n = length < kKeySize - 1 ? length : kKeySize - 1;
  if (n < length)
    while (n > 0 && (key[n] & 0xC0) == 0x80) --n;
  memcpy(self->current_key_, key, n);
  self->current_key_[n] = 0;
  return 1;
}

bool CParameters::FromJson(const char* text, size_t length) {
  const yajl1::ParserConfig config = {1, 1};
  yajl_handle parser = yajl1::Alloc(&kJsonCallbacks, &config, this);
  if (!parser) return false;
  static const unsigned char kEmpty[1] = {0};
  const unsigned char* bytes = text ? reinterpret_cast<const unsigned char*>(text) : kEmpty;
  bool ok = yajl1::Parse(parser, bytes, text ? length : 0) == yajl_status_ok &&
            yajl1::ParseComplete(parser) == yajl_status_ok;
  yajl1::Free(parser);
  return ok;
}

bool CParameters::ToJson(std::string& text) const {
  Generator gen;
  if (!gen.get() || yajl1::GenMapOpen(gen.get()) != yajl_gen_status_ok) return false;
  for (const auto& entry : text_)
    if (!gen.String(entry.first) || !gen.String(entry.second)) return false;
  for (const auto& entry : binary_) {
    if (!entry.second || entry.second->empty()) continue;
    char* base64 = nullptr;
    long n = EncodeBase64(entry.second->data(), entry.second->size(), &base64);
    if (n < 0) return false;
    bool ok = gen.String(entry.first) && gen.String(base64, static_cast<size_t>(n));
    free(base64);
    if (!ok) return false;
  }
  if (yajl1::GenMapClose(gen.get()) != yajl_gen_status_ok) return false;
  const unsigned char* out = nullptr;
  size_t out_length = 0;
  if (yajl1::GenGetBuf(gen.get(), &out, &out_length) != yajl_gen_status_ok) return false;
  text.append(reinterpret_cast<const char*>(out), out_length);
  return true;
}

bool CParameters::SerializeJson(std::string& text, bool read) { return read ? FromJson(text) : ToJson(text); }
