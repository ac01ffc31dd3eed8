/*
 * Turns JSON text into a tree of values by recursive descent, reads that tree leniently, and
 * writes it back as text. Parsing runs over one shared position in the input: a value's first
 * character picks the routine, and containers call back into the value routine for their contents.
 * The first failure ends the parse and unwinds through false returns. Readers answer a wrong type
 * or a missing entry with a neutral value instead of an error. Strings are escaped so that parsing
 * the output restores the same bytes.
 */
#include "support/json_value.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// One shared null lives for the whole program, so the index operators can return a reference even
// when nothing matches. Lookups therefore chain: v["a"]["b"] is null when "a" is missing.
const JsonValue& NullValue() {
  static const JsonValue null_value;
  return null_value;
}

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

// Holds a reference to the text, not a copy, so the text must outlive the parser. Use one instance
// per text, since the position and the error are not reset.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  // Only whitespace may follow the value: "1 2" fails with "text after the value at byte 2". The
  // caller may pass a null error pointer.
  bool ParseDocument(JsonValue* out, std::string* error) {
    bool ok = ParseValue(out, 0);
    SkipSpace();
    if (ok && pos_ != text_.size()) ok = Fail("text after the value");
    if (!ok && error) *error = error_ + " at byte " + std::to_string(pos_);
    return ok;
  }

 private:
  // Bounds the recursion, and with it the stack used by nested input. The outermost value has
  // depth 0, so 65 nested arrays parse and a value inside the 65th is refused.
  static constexpr int kMaxDepth = 64;

  bool Fail(const char* why) {
    // The first reason is kept, so a later failure on the way out cannot replace it.
    if (error_.empty()) error_ = why;
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool Literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (text_.compare(pos_, n, word) != 0) return Fail("unknown literal");
    pos_ += n;
    return true;
  }

  // Skips leading whitespace itself, so callers need not do so before a value. A character that
  // starts no other kind goes to ParseNumber, which rejects it if it is not a number.
  bool ParseValue(JsonValue* out, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    SkipSpace();
    if (pos_ >= text_.size()) return Fail("value expected");
    char c = text_[pos_];
    if (c == '{') return ParseObject(out, depth);
    if (c == '[') return ParseArray(out, depth);
    if (c == '"') {
      std::string s;
      if (!ParseString(&s)) return false;
      *out = JsonValue(std::move(s));
      return true;
    }
    // The comma operator makes the assignment yield true, and && runs it only after the word has
    // matched, so a failed literal leaves *out alone.
    if (c == 't') return Literal("true") && (*out = JsonValue(true), true);
    if (c == 'f') return Literal("false") && (*out = JsonValue(false), true);
    if (c == 'n') return Literal("null") && (*out = JsonValue(), true);
    return ParseNumber(out);
  }

  // Only finds where the literal ends and stores that slice unconverted: "-12.5e3" is kept as
  // those seven characters. Conversion waits for the As... readers.
  bool ParseNumber(JsonValue* out) {
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    // Marked after the sign, so a lone "-" counts as having no digits and fails.
    size_t digits = pos_;
    while (pos_ < text_.size() && isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == digits) return Fail("number expected");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      while (pos_ < text_.size() && isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    *out = JsonValue::Number(text_.substr(start, pos_ - start));
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The position moves only once all four digits have been read, so a failure leaves it on the
  // first of them.
  bool ParseHex4(unsigned* value) {
    if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = HexDigit(text_[pos_ + i]);
      if (d < 0) return Fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    pos_ += 4;
    *value = v;
    return true;
  }

  // Splits the code point into six-bit groups behind a lead byte that tells the length. 0x20AC
  // takes the three-byte branch and gives E2 82 AC.
  static void AppendUtf8(std::string* s, unsigned cp) {
    if (cp < 0x80) {
      s->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      s->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      s->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Expects the position on the opening quote and leaves it after the closing one. Text is
  // appended to *s, so callers pass an empty string.
  bool ParseString(std::string* s) {
    ++pos_;  // opening quote
    while (true) {
      if (pos_ >= text_.size()) return Fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        s->push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return Fail("unterminated escape");
      char e = text_[pos_++];
      switch (e) {
        case '"': s->push_back('"'); break;
        case '\\': s->push_back('\\'); break;
        case '/': s->push_back('/'); break;
        case 'b': s->push_back('\b'); break;
        case 'f': s->push_back('\f'); break;
        case 'n': s->push_back('\n'); break;
        case 'r': s->push_back('\r'); break;
        case 't': s->push_back('\t'); break;
        case 'u': {
          unsigned cp;
          if (!ParseHex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && text_.compare(pos_, 2, "\\u") == 0) {
            size_t save = pos_;
            pos_ += 2;
            unsigned low;
            if (ParseHex4(&low) && low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape was no low surrogate, so step back and let the loop read it
              // again on its own. If its digits were bad, that second reading fails too.
              pos_ = save;
            }
          }
          if (cp <= 0xFF) {
            s->push_back(static_cast<char>(cp));  // a byte, as the fake writes it
          } else {
            AppendUtf8(s, cp);
          }
          break;
        }
        default: return Fail("unknown escape");
      }
    }
  }

  bool ParseArray(JsonValue* out, int depth) {
    ++pos_;
    *out = JsonValue::Array();
    SkipSpace();
    // The empty array is settled here because the loop demands a value after "[" and after each
    // comma, which is also why "[1,]" fails.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      JsonValue element;
      if (!ParseValue(&element, depth + 1)) return false;
      out->Push(std::move(element));
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("unterminated array");
      char c = text_[pos_++];
      if (c == ']') return true;
      if (c != ',') return Fail("',' or ']' expected");
    }
  }

  bool ParseObject(JsonValue* out, int depth) {
    ++pos_;
    *out = JsonValue::Object();
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("member name expected");
      std::string key;
      if (!ParseString(&key)) return false;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' expected");
      ++pos_;
      JsonValue value;
      if (!ParseValue(&value, depth + 1)) return false;
      // Set replaces an existing member, so for a repeated name the last value wins in the first
      // one's place: {"a":1,"b":2,"a":3} yields a=3, then b=2.
      out->Set(key, std::move(value));
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("unterminated object");
      char c = text_[pos_++];
      if (c == '}') return true;
      if (c != ',') return Fail("',' or '}' expected");
    }
  }

  const std::string& text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

int64_t JsonValue::AsInt() const {
  if (type_ != Type::kNumber) return 0;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise turn a good number into 0. Out-of-range literals yield 0, and conversion stops at
  // the first non-digit: "2.7" gives 2.
  errno = 0;
  long long v = strtoll(text_.c_str(), nullptr, 10);
  return errno ? 0 : static_cast<int64_t>(v);
}

uint64_t JsonValue::AsUint() const {
  // The sign is checked first because strtoull accepts a minus and wraps the result: "-1" would
  // become the largest unsigned value.
  if (type_ != Type::kNumber || text_.empty() || text_[0] == '-') return 0;
  errno = 0;
  unsigned long long v = strtoull(text_.c_str(), nullptr, 10);
  return errno ? 0 : static_cast<uint64_t>(v);
}

double JsonValue::AsDouble() const { return type_ == Type::kNumber ? strtod(text_.c_str(), nullptr) : 0.0; }

const std::string& JsonValue::AsString() const { return type_ == Type::kString ? text_ : EmptyText(); }

size_t JsonValue::size() const {
  if (type_ == Type::kArray) return elements_.size();
  if (type_ == Type::kObject) return members_.size();
  return 0;
}

const JsonValue& JsonValue::operator[](size_t index) const {
  return type_ == Type::kArray && index < elements_.size() ? elements_[index] : NullValue();
}

// A value that is not an array is first replaced by an empty one, losing its content. The argument
// is taken by value, so pushing a copy of one of the array's own elements works.
JsonValue& JsonValue::Push(JsonValue value) {
  if (type_ != Type::kArray) *this = Array();
  elements_.push_back(std::move(value));
  return *this;
}

// A linear search in insertion order. The reference points into this object, so do not keep it
// across a Set that may add a member.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  if (type_ == Type::kObject) {
    for (const auto& m : members_)
      if (m.first == key) return m.second;
  }
  return NullValue();
}

bool JsonValue::Has(const std::string& key) const {
  if (type_ != Type::kObject) return false;
  for (const auto& m : members_)
    if (m.first == key) return true;
  return false;
}

// Keeps names unique and members in the order they were first added, which is also the order they
// are serialized in. Anything but an object is discarded and replaced by an empty one.
JsonValue& JsonValue::Set(const std::string& key, JsonValue value) {
  if (type_ != Type::kObject) *this = Object();
  for (auto& m : members_) {
    if (m.first == key) {
      m.second = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(key, std::move(value));
  return *this;
}

namespace {

void SerializeString(const std::string& s, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x80) {
      // Bytes as code points 0 to 255: the fake maps them back to the same bytes.
      out->append("\\u00");
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  out->push_back('"');
}

}  // namespace

// The whole tree appends to one string, so nested values need no temporaries. Numbers go out as
// their stored literal, without rounding.
void JsonValue::SerializeTo(std::string* out) const {
  switch (type_) {
    case Type::kNull: out->append("null"); break;
    case Type::kBool: out->append(bool_ ? "true" : "false"); break;
    case Type::kNumber: out->append(text_); break;
    case Type::kString: SerializeString(text_, out); break;
    case Type::kArray:
      out->push_back('[');
      for (size_t i = 0; i < elements_.size(); ++i) {
        if (i) out->push_back(',');
        elements_[i].SerializeTo(out);
      }
      out->push_back(']');
      break;
    case Type::kObject:
      out->push_back('{');
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out->push_back(',');
        SerializeString(members_[i].first, out);
        out->push_back(':');
        members_[i].second.SerializeTo(out);
      }
      out->push_back('}');
      break;
  }
}

std::string JsonValue::Serialize() const {
  std::string out;
  SerializeTo(&out);
  return out;
}

bool JsonValue::Parse(const std::string& text, JsonValue* out, std::string* error) {
  // Parsed into a local first, so *out keeps its old value when the text is rejected part way
  // through.
  JsonValue value;
  Parser parser(text);
  if (!parser.ParseDocument(&value, error)) return false;
  *out = std::move(value);
  return true;
}
