// CLogItem: one structured log item of the library's threads: id, module id,
// UTC time (kNoTime for none), label, message, level and a 64-bit user field.
// Its binary form is the body of message 11, by which a thread hands the item
// to its owner; the reader of that form reads the id first and constructs
// the item with it, so the item's own binary reader starts after the id.
//
// An item belongs to whoever made it; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/rk_object.h"

enum LogLevel : int32_t {
  kLogError = 0,
  kLogWarning = 1,
  kLogInfo = 2,
  kLogDebug1 = 3,
  kLogDebug2 = 4,
  kLogDebug3 = 5,
};

class CLogItem : public CRKObject {
 public:
  static constexpr const char* kTypeName = "logitem";
  // Field-mask bit of the module id in the parameter form.
  static constexpr uint64_t kFieldModuleId = 1;

  explicit CLogItem(uint32_t id = 0);
  CLogItem(int64_t utc_time, const char* label, const char* message, uint32_t level, uint64_t user_field);
  CLogItem(const CLogItem&) = default;
  CLogItem& operator=(const CLogItem&) = default;
  ~CLogItem() override = default;

  // Writing emits all seven fields, id first; reading starts at the module id.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  uint32_t GetId() const { return id_; }
  uint16_t GetModuleId() const { return module_id_; }
  int64_t GetUtcTime() const { return utc_time_; }
  std::string GetLabel() const { return label_; }
  std::string GetMessage() const { return message_; }
  const std::string& Label() const { return label_; }
  const std::string& Message() const { return message_; }
  uint32_t GetLevel() const { return level_; }
  uint64_t GetUserField() const { return user_field_; }

  // "ERROR", "WARN ", "INFO ", "DBG-1", "DBG-2", "DBG-3", or "-???-" for any other level.
  static const char* LevelText(uint32_t level);
  const char* GetLevelText() const { return LevelText(level_); }

  // "time\tdate\tlabel\tmessage\tlevel\tuser field\r\n"; empty time and date
  // for an item without time. Returns the buffer (an empty text when the line
  // does not fit).
  char* FormatLine(char* buf, size_t size) const;

 private:
  uint32_t id_;
  uint16_t module_id_ = 0;
  int64_t utc_time_;
  std::string label_;
  std::string message_;
  uint32_t level_;
  uint64_t user_field_;
};
