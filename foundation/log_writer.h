// CRKLogWriter: the abstract writer of structured log items. It filters by
// level, formats the message (cut to 255 characters), stamps it with the
// writer's UTC time and hands a CLogItem to the sink (OnLogItem) that the
// derived class defines; the item lives only for that call. It also declares
// the time interface that every writer implements, since each item needs a
// time stamp.
//
// A writer belongs to one thread (the thread or client that owns it).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/log_item.h"

class CRKLogWriter {
 public:
  static constexpr int32_t kDefaultLevel = kLogInfo;
  static constexpr size_t kFormatSize = 4096;
  static constexpr size_t kMaxMessageLength = 255;
  static constexpr size_t kProfileSize = 256;

  CRKLogWriter();
  virtual ~CRKLogWriter() = default;
  CRKLogWriter(const CRKLogWriter&) = delete;
  CRKLogWriter& operator=(const CRKLogWriter&) = delete;

  // The time interface (slots 1 to 6).
  virtual bool IsTimeSynced() = 0;
  // Microseconds since 1970, UTC.
  virtual int64_t GetUtcTime() = 0;
  // Microseconds on the library's time scale.
  virtual int64_t GetTime() = 0;
  virtual uint32_t GetTimeSource() = 0;
  virtual int64_t TimeToUtc(int64_t time) = 0;
  virtual int64_t UtcToTime(int64_t utc_time) = 0;

  // Writes an item when level is at most the writer's level (signed); above
  // it nothing is formatted.
  virtual void Log(const char* label, int32_t level, int64_t user_field, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  // With a name, the profile text becomes "PROFILE: name [ELAP: ms]" of the
  // time since the profile start; with restart, the start becomes now (read
  // after the text). Returns the profile text.
  virtual const char* Profile(const char* name, bool restart);

  // The sink.
  virtual void OnLogItem(CLogItem& item) = 0;

  void LogV(const char* label, int32_t level, int64_t user_field, const char* format, va_list args);

  void SetLogLevel(int32_t level) { level_ = level; }
  const char* GetProfileText() const { return profile_; }

 private:
  friend class CRKLogWriterTestPeer;  // log_writer_test_peer.h
  int32_t level_;
  char profile_[kProfileSize];
  int64_t profile_start_;
};
