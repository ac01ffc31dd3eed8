/*
 * Turns a printf-style call into one CLogItem on the stack and passes it to the derived class's
 * sink, which must copy what it wants to keep. Log only gathers the arguments; LogV formats, cuts
 * and stamps. Profile works apart from this and produces text but no item.
 */
#include "foundation/log_writer.h"

#include <cstdio>
#include <cstring>

#include "foundation/monotonic_clock.h"
#include "platform/bounded_format.h"
#include "platform/c_locale.h"

CRKLogWriter::CRKLogWriter() : level_(kDefaultLevel), profile_start_(0) { memset(profile_, 0, sizeof(profile_)); }

void CRKLogWriter::Log(const char* label, int32_t level, int64_t user_field, const char* format, ...) {
  if (level > level_) return;
  va_list args;
  va_start(args, format);
  LogV(label, level, user_field, format, args);
  va_end(args);
}

void CRKLogWriter::LogV(const char* label, int32_t level, int64_t user_field, const char* format, va_list args) {
  // Repeated here because LogV is public and can be called without Log.
  if (level > level_) return;
  char text[kFormatSize];
  text[0] = 0;
  if (format) {
    platform::ScopedCLocale c_locale;
    if (vsnprintf(text, sizeof(text), format, args) < 0) text[0] = 0;
  }
  // A shorter text keeps its own earlier terminator.
  text[kMaxMessageLength] = 0;
  CLogItem item(GetUtcTime(), label, text, static_cast<uint32_t>(level), static_cast<uint64_t>(user_field));
  OnLogItem(item);
}

const char* CRKLogWriter::Profile(const char* name, bool restart) {
  if (name) {
    // Until the first restart the start is 0, so this is the clock's full reading.
    int64_t elapsed = static_cast<int64_t>(GetMonotonicMicroseconds()) - profile_start_;
    platform::BoundedFormat(profile_, sizeof(profile_), "PROFILE: %-20s [ELAP: %8.3f ms]", name, elapsed / 1000.0);
  }
  if (restart) profile_start_ = static_cast<int64_t>(GetMonotonicMicroseconds());
  return profile_;
}
