/*
 * Keeps keyed values as text and byte vectors, and turns the whole set into a counted binary form
 * and back. Numeric setters format their value as decimal text and store it through StoreText, and
 * typed getters parse that text again, so a value may be set as one type and read as another. The
 * integer getters share ScanMagnitude, which takes the range limit from its caller. Reading the
 * binary form goes through ReadCount and ReadCounted, which check each count against the bytes
 * left before using it. Iteration depends on cursors kept in the set: First must start one before
 * Next returns keys.
 */
#include "foundation/parameters.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/buffer.h"
#include "foundation/conversions.h"
#include "platform/c_locale.h"

namespace {

// The blanks that the standard formatted input skips, in the "C" locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Needs zero-terminated text: the zero is not a blank, so the loop stops there at the latest.
const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Optional sign and decimal digits as a magnitude; false without digits.
// Sets overflow when the magnitude passes limit.
bool ScanMagnitude(const char*& p, bool* negative, uint64_t limit, uint64_t* magnitude, bool* overflow) {
  *negative = false;
  *overflow = false;
  // Takes at most one sign, so "+-5" has no digit at this point and counts as no number.
  if (*p == '+' || *p == '-') *negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  uint64_t m = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // After an overflow the remaining digits are still consumed, but the magnitude keeps its last
    // value within the limit; callers must look at overflow before using it.
    if (*overflow) continue;
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tests before multiplying, so m itself cannot wrap. With limit 4294967295 and m 429496729,
    // digit 5 gives (limit - 5) / 10 = 429496729 and passes; digit 6 gives 429496728, so m is
    // greater and the number overflows.
    if (m > (limit - digit) / 10) {
      *overflow = true;
      continue;
    }
    m = m * 10 + digit;
  }
  *magnitude = m;
  return true;
}

// The binary form's reads: a count that the bytes left cannot hold stops the
// reading at the end of the body and marks the buffer as failed.
void FailAtEnd(CRKBuffer& buffer) {
  // The mark tells the caller that the set is incomplete; moving to the end leaves no bytes that a
  // later read could take for valid data.
  buffer.MarkFailed();
  if (buffer.GetPosition() < buffer.GetLength()) buffer.SetPosition(buffer.GetLength());
}

bool ReadCount(CRKBuffer& buffer, uint32_t* count) {
  if (buffer.GetRemaining() < 4) {
    FailAtEnd(buffer);
    return false;
  }
  buffer.ReadUInt32(*count);
  return true;
}

template <typename Out>
bool ReadCounted(CRKBuffer& buffer, Out* out) {
  uint32_t n = 0;
  if (!ReadCount(buffer, &n)) return false;
  // Checked before the assign, so a huge count in a short body fails here instead of causing a
  // huge allocation.
  if (n > buffer.GetRemaining()) {
    FailAtEnd(buffer);
    return false;
  }
  const uint8_t* at = buffer.GetData() + buffer.GetPosition();
  out->assign(reinterpret_cast<const typename Out::value_type*>(at),
              reinterpret_cast<const typename Out::value_type*>(at + n));
  // The bytes were taken directly from the buffer's memory, which does not move its cursor, so it
  // is advanced by hand past them.
  buffer.SetPosition(buffer.GetPosition() + n);
  return true;
}

// Stores under the key; keys that arrive in order (as every form the set
// writes has them) go in at the end without a search.
template <typename Map, typename Value>
void Store(Map& map, std::string&& key, Value&& value) {
  // Appending is right only for a key greater than the last one. An equal or smaller key takes the
  // path below, where a duplicate replaces the earlier value.
  if (map.empty() || map.rbegin()->first < key) {
    map.emplace_hint(map.end(), std::move(key), std::forward<Value>(value));
    return;
  }
  map[std::move(key)] = std::forward<Value>(value);
}

}  // namespace

CParameters::CParameters(const char* name, uint64_t field_mask) : name_(name ? name : ""), field_mask_(field_mask) {
  memset(current_key_, 0, sizeof(current_key_));
}

CParameters::CParameters(const CParameters& other) : field_mask_(other.field_mask_) {
  memset(current_key_, 0, sizeof(current_key_));
  *this = other;
}

CParameters& CParameters::operator=(const CParameters& other) {
  // Without this check, Clear would empty the source before its values are copied.
  if (this == &other) return *this;
  Clear(other.name_.c_str(), other.field_mask_);
  text_ = other.text_;
  // Each byte vector is copied into a new one, so the two sets never share an owner. A null entry
  // becomes an empty vector.
  for (const auto& entry : other.binary_)
    binary_[entry.first] = std::make_unique<Bytes>(entry.second ? *entry.second : Bytes());
  return *this;
}

void CParameters::Swap(CParameters& other) {
  name_.swap(other.name_);
  std::swap(field_mask_, other.field_mask_);
  text_.swap(other.text_);
  binary_.swap(other.binary_);
}

CParameters::~CParameters() { Clear(); }

// Destroys the byte vectors, so pointers obtained earlier from GetBinary are no longer valid. Both
// cursors return to their initial state, and Next gives empty text until First is called again.
void CParameters::Clear(const char* name, uint64_t field_mask) {
  binary_.clear();
  text_.clear();
  text_cursor_ = KeyCursor();
  binary_cursor_ = KeyCursor();
  name_ = name ? name : "";
  field_mask_ = field_mask;
}

void CParameters::StoreText(const char* key, std::string value) {
  if (!key) return;
  Store(text_, std::string(key), std::move(value));
}

// The value is taken by length and may contain zero bytes; the key ends at its first zero.
void CParameters::StoreText(const char* key, const char* value, size_t length) {
  if (!key) return;
  Store(text_, std::string(key), std::string(value, length));
}

// The pointer refers to the string inside the map, so it holds until that key's text is removed or
// the set is cleared.
const std::string* CParameters::FindText(const char* key) const {
  if (!key) return nullptr;
  auto it = text_.find(key);
  return it != text_.end() ? &it->second : nullptr;
}

void CParameters::SetUInt(const char* key, uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%u", value);
  StoreText(key, text);
}

void CParameters::SetInt(const char* key, int32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", value);
  StoreText(key, text);
}

void CParameters::SetInt64(const char* key, int64_t value) {
  // The longest text, "-9223372036854775808", takes 20 characters and a zero.
  char text[24];
  snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
  StoreText(key, text);
}

void CParameters::SetDouble(const char* key, double value) {
  platform::ScopedCLocale c_locale;
  // The largest finite double takes 309 digits before the point.
  char text[400];
  int n = snprintf(text, sizeof(text), "%0.6f", value);
  if (n < 0) return;
  if (char* comma = strchr(text, ',')) *comma = '.';
  StoreText(key, text);
}

void CParameters::SetString(const char* key, const char* value) {
  if (value) StoreText(key, value);
}

void CParameters::SetString(const char* key, const std::string& value) { StoreText(key, value); }

void CParameters::SetFormatted(const char* key, const char* format, ...) {
  if (!format) return;
  char text[64];
  {
    // The scope ends before the text is stored, so the "C" locale covers just the formatting.
    platform::ScopedCLocale c_locale;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A formatting error stores an empty text under the key rather than leaving the earlier value
    // in place.
    if (n < 0) text[0] = 0;
  }
  StoreText(key, text);
}

void CParameters::CopyTextValues(const CParameters& other) {
  if (&other == this) return;
  // Keys that exist just in this set stay, as do its binary values.
  for (const auto& entry : other.text_) text_[entry.first] = entry.second;
}

void CParameters::SetBinary(const char* key, Bytes* value) {
  if (!value) return;
  // Ownership is taken before the key is checked, so a null key frees the vector instead of
  // leaking it.
  std::unique_ptr<Bytes> owned(value);
  if (!key) return;
  binary_[key] = std::move(owned);
}

// Goes through the same binary form as WriteBinary, so the nested set's name and field mask are
// not kept. A failed write leaves the key's earlier binary value alone.
void CParameters::SetParameters(const char* key, const CParameters& nested) {
  CRKBuffer scratch(0);
  nested.WriteBinary(scratch);
  if (scratch.HasFailed()) return;
  SetBinary(key, new Bytes(scratch.GetData(), scratch.GetData() + scratch.GetLength()));
}

CParameters::Bytes* CParameters::GetBinary(const char* key, bool decode) {
  if (!key) return nullptr;
  auto it = binary_.find(key);
  if (it != binary_.end()) return it->second.get();
  if (!decode) return nullptr;
  auto text = text_.find(key);
  if (text == text_.end()) return nullptr;
  auto bytes = std::make_unique<Bytes>();
  if (!DecodeBase64(text->second.data(), text->second.size(), bytes.get())) return nullptr;
  // The text goes only after decoding has succeeded; from then on the key has a binary value, and
  // later calls return it without decoding again.
  text_.erase(text);
  Bytes* result = bytes.get();
  binary_[key] = std::move(bytes);
  return result;
}

bool CParameters::HasKey(const char* key) const { return FindText(key) != nullptr; }

bool CParameters::HasValue(const char* key) const {
  const std::string* text = FindText(key);
  // A text value decides alone: "(NULL)" gives false even when the key also has a binary value.
  if (text) return *text != kNull;
  return key && binary_.count(key) != 0;
}

std::string CParameters::GetValue(const char* key) const {
  const std::string* text = FindText(key);
  return text ? *text : std::string();
}

int CParameters::ScanUnsigned32(const char* key, uint32_t* value) const {
  const std::string* text = FindText(key);
  if (!text || *text == kNull) return -1;
  const char* p = SkipBlanks(text->c_str());
  if (!*p) return -1;
  bool negative, overflow;
  uint64_t magnitude;
  // Text such as "abc" gives 0, which the getters report as true with the output untouched; the -1
  // results become false.
  if (!ScanMagnitude(p, &negative, UINT32_MAX, &magnitude, &overflow)) return 0;
  if (overflow) return -1;
  // As the original platform's unsigned conversion: a minus sign negates in
  // 32-bit arithmetic ("-1" is 4294967295).
  *value = negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
  return 1;
}

int CParameters::ScanSigned32(const char* key, int32_t* value) const {
  const std::string* text = FindText(key);
  if (!text || *text == kNull) return -1;
  const char* p = SkipBlanks(text->c_str());
  if (!*p) return -1;
  bool negative, overflow;
  uint64_t magnitude;
  // The limit is 2147483648, one above the positive maximum, so that "-2147483648" can be scanned.
  // The next check then refuses the same magnitude without a minus sign.
  if (!ScanMagnitude(p, &negative, uint64_t{INT32_MAX} + 1, &magnitude, &overflow)) return 0;
  if (overflow || (!negative && magnitude > INT32_MAX)) return -1;
  *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return 1;
}

bool CParameters::GetUInt(const char* key, uint32_t& value) const { return ScanUnsigned32(key, &value) >= 0; }

bool CParameters::GetInt(const char* key, int32_t& value) const { return ScanSigned32(key, &value) >= 0; }

bool CParameters::GetUInt8(const char* key, uint8_t& value) const {
  uint32_t v = 0;
  int r = ScanUnsigned32(key, &v);
  // Only the low 8 bits are kept: "300" is stored as 44 and "-1" as 255.
  if (r > 0) value = static_cast<uint8_t>(v);
  return r >= 0;
}

bool CParameters::GetUInt16(const char* key, uint16_t& value) const {
  uint32_t v = 0;
  int r = ScanUnsigned32(key, &v);
  if (r > 0) value = static_cast<uint16_t>(v);
  return r >= 0;
}

bool CParameters::GetInt16(const char* key, int16_t& value) const {
  int32_t v = 0;
  int r = ScanSigned32(key, &v);
  // Keeps the low 16 bits and reads them as signed: "40000" becomes 40000 - 65536 = -25536.
  if (r > 0) value = static_cast<int16_t>(static_cast<uint16_t>(v));
  return r >= 0;
}

bool CParameters::GetBool(const char* key, bool& value) const {
  int32_t v = 0;
  int r = ScanSigned32(key, &v);
  if (r > 0) value = v != 0;
  return r >= 0;
}

bool CParameters::GetDouble(const char* key, double& value) const {
  const std::string* text = FindText(key);
  if (!text || *text == kNull) return false;
  const char* p = SkipBlanks(text->c_str());
  if (!*p) return false;
  char* end = nullptr;
  double v = platform::StrToDouble(p, &end);
  // When no number was parsed, end stays at p and the output keeps its value, though the result is
  // still true.
  if (end != p) value = v;
  return true;
}

bool CParameters::GetInt64(const char* key, int64_t& value) const {
  const std::string* text = FindText(key);
  if (!text || *text == kNull) return false;
  const char* p = SkipBlanks(text->c_str());
  bool negative = false, overflow = false;
  uint64_t magnitude = 0;
  // Unlike the 32-bit getters, there is no test for blank text: an empty or non-numeric text sets
  // the output to 0 and returns true.
  if (!ScanMagnitude(p, &negative, uint64_t{INT64_MAX} + 1, &magnitude, &overflow)) {
    value = 0;
    return true;
  }
  if (overflow || (!negative && magnitude > INT64_MAX)) return false;
  // Negates in unsigned arithmetic, because the magnitude 2^63 of INT64_MIN has no positive
  // int64_t counterpart.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

int64_t CParameters::GetInt64Value(const char* key) const {
  const std::string* text = FindText(key);
  if (!text) return kNoValue64;
  const char* p = SkipBlanks(text->c_str());
  bool negative = false, overflow = false;
  uint64_t magnitude = 0;
  // "(NULL)" needs no test of its own: it starts with neither a sign nor a digit, so it gives 0
  // here.
  if (!ScanMagnitude(p, &negative, uint64_t{INT64_MAX} + 1, &magnitude, &overflow)) return 0;
  if (negative) return overflow ? INT64_MIN : static_cast<int64_t>(0 - magnitude);
  return overflow || magnitude > INT64_MAX ? INT64_MAX : static_cast<int64_t>(magnitude);
}

double CParameters::GetDoubleValue(const char* key) const {
  const std::string* text = FindText(key);
  if (!text) return 0.0;
  return platform::StrToDouble(text->c_str(), nullptr);
}

bool CParameters::GetString(const char* key, std::string& value) const {
  const std::string* text = FindText(key);
  if (text) {
    if (*text == kNull) return false;
    value = *text;
    return true;
  }
  if (!key) return false;
  auto it = binary_.find(key);
  // An empty byte vector counts as no value, and the output is left as it was.
  if (it == binary_.end() || !it->second || it->second->empty()) return false;
  value.assign(it->second->begin(), it->second->end());
  return true;
}

bool CParameters::RemoveKey(const char* key) { return key && text_.erase(key) != 0; }

void CParameters::RemoveTextValues() {
  text_.clear();
  text_cursor_ = KeyCursor();
}

template <typename Map>
std::string CParameters::First(const Map& map, KeyCursor& cursor) {
  if (map.empty()) {
    cursor.state = KeyCursor::kAtEnd;
    cursor.key.clear();
    return std::string();
  }
  cursor.state = KeyCursor::kOnKey;
  cursor.key = map.begin()->first;
  return cursor.key;
}

template <typename Map>
std::string CParameters::Next(const Map& map, KeyCursor& cursor) {
  if (cursor.state != KeyCursor::kOnKey) return std::string();
  // Searches by the stored key instead of holding an iterator, so the map may change between
  // calls. With keys a, b and c, removing b after it was returned still leads to c; a key added
  // behind the cursor is not visited.
  auto it = map.upper_bound(cursor.key);
  if (it == map.end()) {
    cursor.state = KeyCursor::kAtEnd;
    cursor.key.clear();
    return std::string();
  }
  cursor.key = it->first;
  return cursor.key;
}

std::string CParameters::GetFirstKey() { return First(text_, text_cursor_); }
std::string CParameters::GetNextKey() { return Next(text_, text_cursor_); }
std::string CParameters::GetFirstBinaryKey() { return First(binary_, binary_cursor_); }
std::string CParameters::GetNextBinaryKey() { return Next(binary_, binary_cursor_); }

bool CParameters::Equals(const CParameters& other) const {
  if (Count() != other.Count()) return false;
  for (const auto& entry : text_) {
    auto it = other.text_.find(entry.first);
    if (it == other.text_.end() || it->second != entry.second) return false;
  }
  return true;
}

// Layout: the text count, then key and value pairs, then the binary count with its pairs.
// SerializeBinary must read in this same order. Name and field mask are not written. The maps are
// walked in key order, which lets the reader append without searching.
void CParameters::WriteBinary(CRKBuffer& buffer) const {
  buffer.WriteUInt32(static_cast<uint32_t>(text_.size()));
  for (const auto& entry : text_) buffer.WriteString(entry.first).WriteString(entry.second);
  buffer.WriteUInt32(static_cast<uint32_t>(binary_.size()));
  static const Bytes kEmpty;
  for (const auto& entry : binary_) buffer.WriteString(entry.first).WriteVector(entry.second ? *entry.second : kEmpty);
}

void CParameters::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    WriteBinary(buffer);
    return;
  }
  Clear("", kAllFields);
  // Every entry takes at least its two counts, so no count read from the
  // body makes the loops outlast the bytes left.
  uint32_t n = 0;
  if (!ReadCount(buffer, &n)) return;
  for (uint32_t i = 0; i < n; ++i) {
    std::string key, value;
    // On failure the entries stored so far stay in the set, so the caller has to check the
    // buffer's failed mark.
    if (!ReadCounted(buffer, &key) || !ReadCounted(buffer, &value)) return;
    Store(text_, std::move(key), std::move(value));
  }
  uint32_t m = 0;
  if (!ReadCount(buffer, &m)) return;
  for (uint32_t i = 0; i < m; ++i) {
    std::string key;
    auto bytes = std::make_unique<Bytes>();
    if (!ReadCounted(buffer, &key) || !ReadCounted(buffer, bytes.get())) return;
    Store(binary_, std::move(key), std::move(bytes));
  }
}

// The returned buffer is the one passed in; a failed read shows in its failed mark, not in a
// result of its own.
CRKBuffer& ReadParameters(CRKBuffer& buffer, CParameters& parameters) {
  parameters.SerializeBinary(buffer, true);
  return buffer;
}

CRKBuffer& WriteParameters(CRKBuffer& buffer, CParameters& parameters) {
  parameters.SerializeBinary(buffer, false);
  return buffer;
}

bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out) {
  // Decodes into a local vector and appends at the end, so a malformed later group leaves out
  // unchanged.
  std::vector<uint8_t> bytes;
  bytes.reserve(length / 4 * 3);
  size_t at = 0;
  while (at < length) {
    char first = text[at];
    // Decoding ends before a group that does not start like one.
    if (first != '=' && Base64Index(static_cast<unsigned char>(first)) < 0) break;
    if (length - at < 4) return false;
    int32_t group = DecodeBase64Group(text + at);
    if (group < 0) return false;
    // The group decoder returns the number of pads above bit 23 and three bytes below it. For
    // "TWE=" there is one pad, so 0x4D and 0x61 are stored and the last byte is dropped.
    uint32_t pads = static_cast<uint32_t>(group) >> 24;
    uint32_t value = static_cast<uint32_t>(group) & 0xFFFFFFu;
    bytes.push_back(static_cast<uint8_t>(value >> 16));
    if (pads < 2) bytes.push_back(static_cast<uint8_t>(value >> 8));
    if (pads < 1) bytes.push_back(static_cast<uint8_t>(value));
    at += 4;
  }
  out->insert(out->end(), bytes.begin(), bytes.end());
  return true;
}
