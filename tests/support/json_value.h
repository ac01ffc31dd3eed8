// JsonValue: a small JSON tree for the fake appliance's control channel
// (requests written, answers parsed). Numbers keep their literal text, so
// 64-bit integers pass exactly. Strings carry bytes: a byte of 0x80 or more
// is written as \u00XX and \u0000 to \u00FF are read back as single bytes,
// which is how the fake appliance maps its texts to wire bytes; higher code
// points are read as UTF-8.
//
// Test code only; a value belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool v) : type_(Type::kBool), bool_(v) {}
  JsonValue(int v) : type_(Type::kNumber), text_(std::to_string(v)) {}
  JsonValue(unsigned v) : type_(Type::kNumber), text_(std::to_string(v)) {}
  JsonValue(long v) : type_(Type::kNumber), text_(std::to_string(v)) {}
  JsonValue(unsigned long v) : type_(Type::kNumber), text_(std::to_string(v)) {}
  JsonValue(long long v) : type_(Type::kNumber), text_(std::to_string(v)) {}
  JsonValue(unsigned long long v) : type_(Type::kNumber), text_(std::to_string(v)) {}
  JsonValue(const char* v) : type_(Type::kString), text_(v ? v : "") {}
  JsonValue(std::string v) : type_(Type::kString), text_(std::move(v)) {}

  static JsonValue Array() { return JsonValue(Type::kArray); }
  // A number from its literal text, taken as it is (the parser's entry).
  static JsonValue Number(std::string literal) {
    JsonValue v(Type::kNumber);
    v.text_ = std::move(literal);
    return v;
  }
  static JsonValue Object() { return JsonValue(Type::kObject); }

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsObject() const { return type_ == Type::kObject; }
  bool IsArray() const { return type_ == Type::kArray; }

  // Conversions yield false, 0 or "" for a value of another type.
  bool AsBool() const { return type_ == Type::kBool && bool_; }
  int64_t AsInt() const;
  uint64_t AsUint() const;
  double AsDouble() const;
  const std::string& AsString() const;

  // Arrays: element count (members for an object), element, append.
  size_t size() const;
  const JsonValue& operator[](size_t index) const;
  JsonValue& Push(JsonValue value);

  // Objects: member or a null value; Set replaces or appends and returns
  // the object, so members chain.
  const JsonValue& operator[](const std::string& key) const;
  bool Has(const std::string& key) const;
  JsonValue& Set(const std::string& key, JsonValue value);
  const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }

  std::string Serialize() const;
  // Parses one JSON text; false with a reason when it is not one.
  static bool Parse(const std::string& text, JsonValue* out, std::string* error = nullptr);

 private:
  explicit JsonValue(Type type) : type_(type) {}
  void SerializeTo(std::string* out) const;

  Type type_ = Type::kNull;
  bool bool_ = false;
  std::string text_;  // number literal or string bytes
  std::vector<JsonValue> elements_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};
