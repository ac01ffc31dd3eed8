// The leap-seconds file of CRKTime: the XML form of a parameter set named
// "leapseconds" with "when", "before" and "after" as signed decimal texts.
#include <cstring>
#include <string>

#include "foundation/parameters.h"
#include "foundation/rk_time.h"
#include "platform/text_file.h"

// The path and the three values are copied under one hold of the lock and the file is written
// after its release, so a slow disk does not hold up threads that need the cache. An empty path
// gives false before any file is touched.
bool CRKTime::WriteLeapFile() {
  char path[kPathSize];
  CParameters set("leapseconds", CParameters::kAllFields);
  {
    platform::MutexLock lock(&cache_mutex_);
    memcpy(path, leap_file_path_, sizeof(path));
    set.SetInt64("when", cache_.leap_when);
    set.SetInt64("before", cache_.leap_before);
    set.SetInt64("after", cache_.leap_after);
  }
  if (!path[0]) return false;
  std::string text;
  set.ToXml(text);
  return platform::WriteWholeTextFile(path, text.data(), text.size());
}

// Each failure returns before the cache is changed, so the leap values in use survive a missing or
// malformed file. On success the reason becomes an empty text; the pointer itself may be null.
bool CRKTime::ReadLeapFile(const char** reason) {
  char path[kPathSize];
  {
    platform::MutexLock lock(&cache_mutex_);
    memcpy(path, leap_file_path_, sizeof(path));
  }
  const char* why = nullptr;
  std::string text;
  switch (platform::ReadWholeTextFile(path, kMaxLeapFileSize, &text)) {
    case platform::TextFileRead::kOk: break;
    case platform::TextFileRead::kMissing: why = "File does not exist"; break;
    case platform::TextFileRead::kCannotOpen: why = "Permissions are wrong"; break;
    case platform::TextFileRead::kEmpty: why = "Length is zero"; break;
    case platform::TextFileRead::kTooLarge: why = "File is too large"; break;
  }
  if (why) {
    if (reason) *reason = why;
    return false;
  }
  CParameters set("leapseconds", CParameters::kAllFields);
  if (!set.FromXml(text)) {
    if (reason) *reason = "No leapseconds element";
    return false;
  }
  platform::MutexLock lock(&cache_mutex_);
  int64_t value = 0;
  // Each value is taken on its own: a key that is absent, or whose text GetInt64 refuses, leaves
  // the cached one as it was.
  if (set.HasKey("when") && set.GetInt64("when", value)) cache_.leap_when = value;
  if (set.HasKey("before") && set.GetInt64("before", value)) cache_.leap_before = value;
  if (set.HasKey("after") && set.GetInt64("after", value)) cache_.leap_after = value;
  if (reason) *reason = "";
  return true;
}
