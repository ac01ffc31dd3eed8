/*
 * Carries a log item between its fields and three outer forms: a binary record, named parameters
 * and a tab-separated line. One method serves both directions of each serialized form, chosen by
 * the read flag, so a field added to one branch needs its match in the other. The binary form
 * depends on field order, while the parameter form goes by key.
 */
#include "foundation/log_item.h"

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "foundation/time_text.h"
#include "platform/bounded_format.h"

CLogItem::CLogItem(uint32_t id)
    : CRKObject(kTypeName), id_(id), utc_time_(kNoTime), level_(kLogDebug3), user_field_(0) {}

// Null texts become empty ones, since a std::string must not be built from a null pointer.
CLogItem::CLogItem(int64_t utc_time, const char* label, const char* message, uint32_t level, uint64_t user_field)
    : CRKObject(kTypeName),
      id_(0),
      utc_time_(utc_time),
      label_(label ? label : ""),
      message_(message ? message : ""),
      level_(level),
      user_field_(user_field) {}

void CLogItem::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (read) {
    uint8_t level = 0;
    buffer.ReadUInt16(module_id_).ReadInt64(utc_time_).ReadString(label_).ReadString(message_).ReadUInt8(level);
    buffer.ReadUInt64(user_field_);
    level_ = level;
    return;
  }
  buffer.WriteUInt32(id_).WriteUInt16(module_id_).WriteInt64(utc_time_).WriteString(label_).WriteString(message_);
  // The level travels as one byte, so values up to 255 survive the round trip.
  buffer.WriteUInt8(static_cast<uint8_t>(level_)).WriteUInt64(user_field_);
}

void CLogItem::SerializeParameters(CParameters& parameters, bool read) {
  if (read) {
    parameters.GetUInt("id", id_);
    parameters.GetUInt16("moduleid", module_id_);
    parameters.GetInt64("utctime", utc_time_);
    parameters.GetString("label", label_);
    parameters.GetString("message", message_);
    parameters.GetUInt("level", level_);
    int64_t user = 0;
    // Passes through a signed number and back without changing bits; without the key the old value
    // stays.
    if (parameters.GetInt64("userfield", user)) user_field_ = static_cast<uint64_t>(user);
    return;
  }
  parameters.SetUInt("id", id_);
  // Written only on request by the field mask, yet read whenever the key is present.
  if (parameters.GetFieldMask() & kFieldModuleId) parameters.SetUInt16("moduleid", module_id_);
  parameters.SetInt64("utctime", utc_time_);
  parameters.SetString("label", label_);
  parameters.SetString("message", message_);
  parameters.SetUInt("level", level_);
  parameters.SetInt64("userfield", static_cast<int64_t>(user_field_));
}

const char* CLogItem::LevelText(uint32_t level) {
  static const char* const kTexts[] = {"ERROR", "WARN ", "INFO ", "DBG-1", "DBG-2", "DBG-3"};
  return level < sizeof(kTexts) / sizeof(kTexts[0]) ? kTexts[level] : "-?\?\?-";
}

char* CLogItem::FormatLine(char* buf, size_t size) const {
  if (!buf || size == 0) return buf;
  // Stays empty for an item without time, but its tab is still written, so the columns keep their
  // places.
  char time[32] = "";
  char date[32] = "";
  if (utc_time_ != kNoTime) {
    FormatDuration(time, sizeof(time), utc_time_, false, 3);
    FormatDate(date, sizeof(date), utc_time_);
  }
  platform::BoundedFormat(buf, size, "%s\t%s\t%s\t%s\t%d\t%lld\r\n", time, date, label_.c_str(), message_.c_str(),
                          static_cast<int>(level_), static_cast<long long>(user_field_));
  return buf;
}
