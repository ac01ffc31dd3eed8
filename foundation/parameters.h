// CParameters: a named set of values keyed by text: text values and binary
// values (byte vectors), in two independent maps ordered by the keys' bytes
// (unsigned; a prefix before its extensions). It is the one intermediate form
// through which objects become JSON (and XML) text and back, and in which an
// object's user data travels. All numbers are stored as decimal text in the
// "C" form, whatever the process's locale; the text "(NULL)" stands for a
// null value, which the typed getters treat as no value.
//
// The set owns every byte vector among its binary values. A writing object
// chooses its keys by the 64-bit field mask; reading the binary or the JSON
// form sets the mask to all ones.
//
// A set has no lock: one thread at a time. Sets cross threads only as their
// binary form inside messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRKBuffer;

class CParameters {
 public:
  static constexpr const char* kNull = "(NULL)";
  static constexpr uint64_t kAllFields = ~0ull;
  // The JSON reader's current key: at most 31 characters and a zero.
  static constexpr size_t kKeySize = 32;

  using Bytes = std::vector<uint8_t>;
  using TextValues = std::map<std::string, std::string>;
  using BinaryValues = std::map<std::string, std::unique_ptr<Bytes>>;

  explicit CParameters(const char* name = "", uint64_t field_mask = kAllFields);
  CParameters(const CParameters& other);
  CParameters& operator=(const CParameters& other);
  virtual ~CParameters();

  // Frees every binary value, empties both maps, sets name and field mask.
  void Clear(const char* name = "", uint64_t field_mask = kAllFields);

  uint64_t GetFieldMask() const { return field_mask_; }
  const std::string& GetName() const { return name_; }

  // Setters store a text value under the key, replacing an earlier one; the
  // key's binary value, if any, stays.
  void SetUInt(const char* key, uint32_t value);
  void SetInt(const char* key, int32_t value);
  void SetUInt8(const char* key, uint8_t value) { SetInt(key, value); }
  void SetUInt16(const char* key, uint16_t value) { SetInt(key, value); }
  void SetInt16(const char* key, int16_t value) { SetInt(key, value); }
  void SetBool(const char* key, bool value) { SetInt(key, value ? 1 : 0); }
  void SetInt64(const char* key, int64_t value);
  // Fixed point with six decimals and a decimal point.
  void SetDouble(const char* key, double value);
  // A null text stores nothing.
  void SetString(const char* key, const char* value);
  void SetString(const char* key, const std::string& value);
  // The formatted text cut to 63 characters; a null format stores nothing.
  void SetFormatted(const char* key, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Every text value of the other set, added or replacing.
  void CopyTextValues(const CParameters& other);

  // The vector becomes the key's binary value (the set takes it over); a
  // null vector stores nothing.
  void SetBinary(const char* key, Bytes* value);
  // The nested set's binary form becomes the key's binary value.
  void SetParameters(const char* key, const CParameters& nested);
  // The key's binary value (the set keeps it), or null. Without one, and
  // with decode, a base64 text value is decoded and becomes the key's binary
  // value in place of the text; text that does not decode stays.
  Bytes* GetBinary(const char* key, bool decode);

  // The key has a text value (whatever it is).
  bool HasKey(const char* key) const;
  // A text value other than "(NULL)"; without text value, a binary value.
  bool HasValue(const char* key) const;
  // The text value as stored; empty when there is none.
  std::string GetValue(const char* key) const;

  // Typed getters. False for no text value, "(NULL)", an empty or blank
  // text, and an integer beyond the range of the type read (the output then
  // keeps its value). A text that does not begin with a number gives true and
  // leaves the output as it was. The narrower getters keep the low bits of
  // the 32-bit number.
  bool GetUInt(const char* key, uint32_t& value) const;
  bool GetInt(const char* key, int32_t& value) const;
  bool GetDouble(const char* key, double& value) const;
  bool GetUInt8(const char* key, uint8_t& value) const;
  bool GetUInt16(const char* key, uint16_t& value) const;
  bool GetInt16(const char* key, int16_t& value) const;
  bool GetBool(const char* key, bool& value) const;
  // Decimal 64-bit value (0 without digits): true for any text other than
  // "(NULL)", false beyond the 64-bit range.
  bool GetInt64(const char* key, int64_t& value) const;
  // No text value: kNoValue64; otherwise the text as GetInt64 reads it (0 for
  // "(NULL)", the nearest limit beyond the range).
  static constexpr int64_t kNoValue64 = INT64_MAX;
  int64_t GetInt64Value(const char* key) const;
  // No text value: 0.0; otherwise the leading number of the text, 0.0 when
  // there is none.
  double GetDoubleValue(const char* key) const;
  // The text value (not "(NULL)"), else the bytes of a non-empty binary value.
  bool GetString(const char* key, std::string& value) const;

  // Removes the text value; false when there was none. A binary value stays.
  bool RemoveKey(const char* key);
  // Removes every text value; the binary values, name and field mask stay.
  void RemoveTextValues();

  // Key iteration over the text values and, separately, the binary values:
  // an empty text at the end and when no iteration has been started. Adding
  // or removing values never leaves the cursor on a removed value.
  std::string GetFirstKey();
  std::string GetNextKey();
  std::string GetFirstBinaryKey();
  std::string GetNextBinaryKey();

  // Exchanges everything (name, field mask, text and binary values) with
  // the other set without copying a value; both key iterations start again.
  void Swap(CParameters& other);

  // Number of text values plus number of binary values.
  uint32_t Count() const { return static_cast<uint32_t>(text_.size() + binary_.size()); }
  // Same total count, and every text value present in the other set with the
  // same bytes; binary contents, names and masks are not compared.
  bool Equals(const CParameters& other) const;

  const TextValues& GetTextValues() const { return text_; }
  const BinaryValues& GetBinaryValues() const { return binary_; }

  // The binary form at the buffer's cursor: read (true) or write (false).
  // Reading clears the set first (empty name, all fields); it stops at the
  // end of the body, marking the buffer as failed, and allocates nothing
  // beyond what the bytes left can hold.
  void SerializeBinary(CRKBuffer& buffer, bool read);
  void WriteBinary(CRKBuffer& buffer) const;

  // The JSON form (one flat object of string members). FromJson is true when
  // the whole text parsed; values stored before a failure stay. ToJson
  // appends the object to the text; on false the text is unchanged.
  //
  // JSON text is UTF-8, and the reader refuses a text whose strings are not
  // well-formed UTF-8 (yajl_v1.h). The code page says what the set's own
  // texts (keys and text values) are in: kUtf8Texts keeps their bytes as
  // they are (the writer then refuses a text that is not well-formed UTF-8,
  // so that nothing it writes fails to read back); 0 stands for the ANSI
  // code page. Texts of a UTF-8 ANSI page keep their bytes too, but the
  // writer writes each ill-formed sequence of them as U+FFFD. Any other page
  // has texts with bytes above 0x7F converted to UTF-8 when written (bytes
  // that are no character of the page becoming U+FFFD) and back when read
  // (a character the page lacks becoming "?": *lost tells). *replaced tells
  // whether the writer wrote a U+FFFD for bytes of a text. A text the page
  // cannot convert fails either direction.
  static constexpr uint32_t kUtf8Texts = 65001;
  bool SerializeJson(std::string& text, bool read);
  bool FromJson(const char* text, size_t length) { return FromJson(text, length, kUtf8Texts); }
  bool FromJson(const std::string& text) { return FromJson(text.data(), text.size()); }
  bool FromJson(const char* text, size_t length, uint32_t code_page, bool* lost = nullptr);
  bool ToJson(std::string& text) const { return ToJson(text, kUtf8Texts); }
  bool ToJson(std::string& text, uint32_t code_page, bool* replaced = nullptr) const;

  // The XML form: one element named after the set, its text values as
  // attributes and its binary values as child elements of base64 text.
  // ToXml appends to the text and does not fail; FromXml is true when a
  // top-level element with exactly the set's name was found, whose
  // attributes then replace the text values (binary values stay).
  bool SerializeXml(std::string& text, bool read);
  bool ToXml(std::string& text) const;
  bool FromXml(const std::string& text);

  // Parser callbacks of the JSON reader (the parser's context is the
  // reading of FromJson: the set and its code page).
  static int OnJsonNull(void* context);
  static int OnJsonNumber(void* context, const char* text, size_t length);
  static int OnJsonString(void* context, const unsigned char* text, size_t length);
  static int OnJsonStartMap(void* context);
  static int OnJsonMapKey(void* context, const unsigned char* key, size_t length);

 private:
  struct JsonReading;
  void StoreText(const char* key, std::string value);
  void StoreText(const char* key, const char* value, size_t length);
  // The number at the start of the key's text value (see the getters): 1 read,
  // 0 no number (true, output kept), -1 false.
  int ScanUnsigned32(const char* key, uint32_t* value) const;
  int ScanSigned32(const char* key, int32_t* value) const;
  const std::string* FindText(const char* key) const;

  std::string name_;
  uint64_t field_mask_;
  char current_key_[kKeySize];
  TextValues text_;
  // A key iteration holds the key last returned and resumes after it, so a
  // removed value is never touched.
  struct KeyCursor {
    enum State { kNone, kOnKey, kAtEnd } state = kNone;
    std::string key;
  };
  template <typename Map>
  static std::string First(const Map& map, KeyCursor& cursor);
  template <typename Map>
  static std::string Next(const Map& map, KeyCursor& cursor);
  KeyCursor text_cursor_;
  BinaryValues binary_;
  KeyCursor binary_cursor_;
};

// Each returns the buffer, so that calls chain with the buffer's own.
CRKBuffer& ReadParameters(CRKBuffer& buffer, CParameters& parameters);
CRKBuffer& WriteParameters(CRKBuffer& buffer, CParameters& parameters);

// Base64 text (standard alphabet, "=" padding) in groups of four: decoding
// stops before a group that starts with neither "=" nor a letter of the
// alphabet; a short or malformed group fails. Appends the bytes; false on
// failure (out is then unchanged).
bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out);
