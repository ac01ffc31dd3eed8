/*
 * Keeps one discovered service instance, converts it to and from its binary form and interprets
 * its TXT items. Numbers in TXT values and in instance names go through the same check for a
 * leading number before they are converted, which lets GetTxtNumber tell text without a number
 * from a real zero.
 */
#include "transport/available_service.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"

CAvailableService::CAvailableService(uint64_t id) : CRKObject(kTypeName), id_(id), domain_("local") {}

void CAvailableService::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt64(id_).WriteString(name_).WriteString(type_).WriteString(domain_).WriteString(host_);
    buffer.WriteUInt32(address_).WriteUInt16(port_).WriteUInt32(static_cast<uint32_t>(txt_.size()));
    for (const auto& item : txt_) buffer.WriteString(item.first).WriteString(item.second);
    return;
  }
  uint32_t count = 0;
  buffer.ReadString(name_).ReadString(type_).ReadString(domain_).ReadString(host_);
  buffer.ReadUInt32(address_).ReadUInt16(port_).ReadUInt32(count);
  if (buffer.HasFailed()) return;
  // Each entry takes at least its two lengths.
  if (count > buffer.GetRemaining() / 8) {
    // With 20 bytes left at most 2 entries fit, so a count of 3 fails here.
    buffer.MarkFailed();
    return;
  }
  std::string key, value;
  for (uint32_t i = 0; i < count && !buffer.HasFailed(); ++i) {
    buffer.ReadString(key).ReadString(value);
    // A pair cut off midway is dropped, but pairs stored before it stay in the map.
    if (!buffer.HasFailed()) txt_[key] = value;
  }
}

bool CAvailableService::GetTxtValue(const char* key, std::string& value) const {
  if (!key) return false;
  auto it = txt_.find(key);
  if (it == txt_.end()) return false;
  value = it->second;
  return true;
}

namespace {
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a scanf-style integer conversion finds a number at text: blanks,
// a sign, then (for hexadecimal, after an optional 0x) a digit.
bool StartsWithNumber(const char* text, bool hex) {
  while (IsBlank(*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  // The 0 of a 0x prefix is itself a hexadecimal digit, so the prefix needs no step of its own.
  if (hex) return IsHexDigit(*text);
  return IsDigit(*text);
}
}  // namespace

bool CAvailableService::GetTxtNumber(const char* key, uint32_t& value) const {
  std::string text;
  if (!GetTxtValue(key, text)) return false;
  bool hex = text.size() > 1 && text[0] == '0' && text[1] == 'x';
  if (!StartsWithNumber(text.c_str(), hex)) return true;
  // Wider than the field and truncated to it: no overflow, whatever the text.
  if (hex)
    value = static_cast<uint32_t>(strtoull(text.c_str(), nullptr, 16));
  else
    value = static_cast<uint32_t>(strtoll(text.c_str(), nullptr, 10));
  return true;
}

// No dot goes between type and domain, so the type has to bring its own.
std::string CAvailableService::GetFullName() const { return name_ + "." + type_ + domain_; }

uint64_t CAvailableService::IdFromName(const char* name) {
  if (!name) return 0;
  const char* open = strchr(name, '(');
  if (!open || !strchr(name, ')')) return 0;
  const char* text = open + 1;
  if (!StartsWithNumber(text, true)) return 0;
  // strtoull sets errno when the digits exceed 64 bits; the caller's value is put back.
  int saved = errno;
  uint64_t id = strtoull(text, nullptr, 16);
  errno = saved;
  return id;
}
