/*
 * Turns monotonic clock readings into internal time and UTC by adding a cached offset and applying
 * cached leap data. Readers first pass through RefreshLocked, which copies the shared block into
 * the cache once the refresh period has run out; setters change the block itself under the named
 * mutex. Where both locks are needed, cache_mutex_ is taken before the named mutex, and new code
 * must keep that order to avoid deadlock. Without a block, refreshes and block writes do nothing
 * and the cache alone serves the clock.
 */
#include "foundation/rk_time.h"

#include <cstring>

#include "foundation/monotonic_clock.h"
#include "foundation/time_text.h"
#include "foundation/trace.h"
#include "platform/bounded_format.h"

namespace {

int64_t DefaultMonotonic() { return static_cast<int64_t>(GetMonotonicMicroseconds()); }

// Two's-complement sums and differences without undefined behaviour: times
// from the network may be anything.
int64_t Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Sub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }

}  // namespace

int64_t GetTimeEpochOffset() { return CRKTime::kEpochOffset; }

// With the default leap data, time 1025136035000000 plus the epoch offset is 1341100816000000;
// less 16000000 that gives 1341100800000000, which is 2012-07-01 00:00:00 UTC.
int64_t CRKTime::ConvertTimeToUtc(int64_t time, int64_t when, int64_t before, int64_t after) {
  return Sub(Add(time, kEpochOffset), time >= when ? after : before);
}

int64_t CRKTime::ConvertUtcToTime(int64_t utc_time, int64_t when, int64_t before, int64_t after) {
  int64_t x = Sub(utc_time, kEpochOffset);
  int64_t with_before = Add(x, before);
  // The change time is on the internal scale, so the candidate is tested after adding before. With
  // when 100, before 2 and after 3, x 97 gives 99 and x 98 gives 101. Internal times 99 and 100
  // both convert to x 97, and the way back picks the earlier.
  return with_before < when ? with_before : Add(x, after);
}

CRKTime::CRKTime() : monotonic_(&DefaultMonotonic) {
  // The mutex is set up before any method can lock it; the cache is filled without the lock
  // because no other thread has the object yet.
  cache_mutex_.Init();
  cache_.local_offset = ComputeLocalOffset();
  cache_.offset_in_use = cache_.local_offset;
}

CRKTime::~CRKTime() { CloseSharedMemory(); }

// Adding a monotonic reading to the result gives internal time: if the system clock reads 1000 on
// that scale and the monotonic clock 400, the offset is 600, and a later reading of 450 means
// 1050.
int64_t CRKTime::ComputeLocalOffset() const {
  // With the cached leap data: the defaults until a block gives others.
  return Sub(ConvertUtcToTime(GetSystemUtcTime(), cache_.leap_when, cache_.leap_before, cache_.leap_after),
             monotonic_());
}

// Null restores the default source. The local offset measured with the previous source stays until
// ResetTimeOffsets.
void CRKTime::SetMonotonicSource(MonotonicSource source) { monotonic_ = source ? source : &DefaultMonotonic; }

bool CRKTime::IsTimeSynced() {
  platform::MutexLock lock(&cache_mutex_);
  return cache_.synchronised;
}

uint32_t CRKTime::GetTimeSource() {
  platform::MutexLock lock(&cache_mutex_);
  return cache_.source;
}

int64_t CRKTime::GetUtcTime() {
  // Read before the locks, so a wait for either mutex does not shift the time returned.
  int64_t now = monotonic_();
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(now);
  return ConvertTimeToUtc(Add(now, cache_.offset_in_use), cache_.leap_when, cache_.leap_before, cache_.leap_after);
}

int64_t CRKTime::GetTime() {
  int64_t now = monotonic_();
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(now);
  return Add(now, cache_.offset_in_use);
}

int64_t CRKTime::TimeToUtc(int64_t time) {
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(monotonic_());
  return ConvertTimeToUtc(time, cache_.leap_when, cache_.leap_before, cache_.leap_after);
}

int64_t CRKTime::UtcToTime(int64_t utc_time) {
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(monotonic_());
  return ConvertUtcToTime(utc_time, cache_.leap_when, cache_.leap_before, cache_.leap_after);
}

void CRKTime::FormatBlockName(uint32_t instance_id, char (&name)[kNameSize]) {
  // The id is padded to eight hex digits: 26 gives "timememory_0000001a".
  platform::BoundedFormat(name, sizeof(name), "timememory_%08x", instance_id);
}

void CRKTime::FormatMutexName(uint32_t instance_id, char (&name)[kNameSize]) {
  platform::BoundedFormat(name, sizeof(name), "timemutex_%08x", instance_id);
}

bool CRKTime::OpenSharedMemory(bool initialise, uint32_t instance_id) {
  CloseSharedMemory();
  char block_name[kNameSize];
  char mutex_name[kNameSize];
  FormatBlockName(instance_id, block_name);
  FormatMutexName(instance_id, mutex_name);
  memcpy(block_name_, block_name, sizeof(block_name_));
  if (!block_.Open(block_name, sizeof(SharedBlock))) return false;
  if (!mutex_.Open(mutex_name)) {
    // View() alone tells the other methods whether shared state is in use, so the block may not
    // stay open without its mutex.
    block_.Close();
    return false;
  }
  if (!initialise) return true;
  int64_t when, before, after;
  {
    // This scope ends before SetLeapSeconds and GetUtcTime, which take cache_mutex_ themselves.
    platform::MutexLock lock(&cache_mutex_);
    WriteStartOffsetsLocked(cache_.local_offset);
    when = cache_.leap_when;
    before = cache_.leap_before;
    after = cache_.leap_after;
  }
  SetLeapSeconds(when, before, after);
  char text[32];
  FormatDuration(text, sizeof(text), GetUtcTime(), false, 3);
  LogSdk("Local system-time is now: %s (UTC)\r\n", text);
  return true;
}

void CRKTime::CloseSharedMemory() {
  mutex_.Close();
  block_.Close();
}

void CRKTime::Refresh() {
  int64_t now = monotonic_();
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(now);
}

void CRKTime::RefreshLocked(int64_t now) {
  SharedBlock* block = View();
  if (!block) return;
  int64_t since = Sub(now, cache_.last_refresh);
  // |since| <= period, written so that the most negative value cannot overflow.
  if (since <= kRefreshPeriod && since >= -kRefreshPeriod) return;
  // The named mutex is held just for the copy, so other processes wait as briefly as possible.
  if (mutex_.Lock(kMutexWaitMilliseconds)) {
    SharedBlock copy;
    memcpy(&copy, block, sizeof(copy));
    mutex_.Unlock();
    cache_.synchronised = copy.synchronised == 1;
    cache_.source = copy.source;
    // A source of 3 or more would index past the offsets; the offset already in use is then kept.
    if (copy.source < kSourceCount) cache_.offset_in_use = copy.offsets[copy.source];
    cache_.leap_when = copy.leap_when;
    cache_.leap_before = copy.leap_before;
    cache_.leap_after = copy.leap_after;
  }
  // Moved on even when the mutex was not obtained, so a busy mutex costs one wait per period
  // rather than one on every call.
  cache_.last_refresh = now;
}

// An offset of 0 counts as not set when sources are ranked. An unknown source changes no offset
// but still updates the synchronised flag.
void CRKTime::ApplyOffset(SharedBlock* block, bool synchronised, int64_t offset, uint32_t source) {
  switch (source) {
    case 0:
      block->offsets[0] = offset;
      if (block->offsets[1] == 0 && block->offsets[2] == 0) block->source = 0;
      break;
    case 1:
      block->offsets[1] = offset;
      block->source = 1;
      break;
    case 2:
      if (block->offsets[1] == 0) block->source = 2;
      block->offsets[2] = offset;
      break;
    default: break;
  }
  block->synchronised = synchronised ? 1 : 0;
}

void CRKTime::NoteSourceLocked(const SharedBlock* block) {
  if (block->source != cache_.source) cache_.last_refresh = 0;
}

void CRKTime::SetTimeOffset(bool synchronised, int64_t offset, uint32_t source) {
  SharedBlock* block = View();
  if (!block) return;
  platform::MutexLock lock(&cache_mutex_);
  if (!mutex_.Lock(kMutexWaitMilliseconds)) return;
  ApplyOffset(block, synchronised, offset, source);
  NoteSourceLocked(block);
  mutex_.Unlock();
}

void CRKTime::WriteStartOffsetsLocked(int64_t local_offset) {
  SharedBlock* block = View();
  if (!block || !mutex_.Lock(kMutexWaitMilliseconds)) return;
  // One hold of the mutex for all three: between the steps the block names
  // source 1 or 2 with offset 0, which no reader may see.
  ApplyOffset(block, false, 0, 1);
  ApplyOffset(block, false, 0, 2);
  // Source 0 must come last: the two calls above leave the block at source 1 and then 2, and
  // source 0 takes over only once both their offsets are 0.
  ApplyOffset(block, false, local_offset, 0);
  NoteSourceLocked(block);
  mutex_.Unlock();
}

int64_t CRKTime::GetTimeOffset(uint32_t source) {
  SharedBlock* block = View();
  if (!block) {
    if (source != 0) return 0;
    platform::MutexLock lock(&cache_mutex_);
    return cache_.local_offset;
  }
  // The range test comes first, so a bad source neither waits for the mutex nor reads outside the
  // array.
  if (source >= kSourceCount || !mutex_.Lock(kMutexWaitMilliseconds)) return 0;
  int64_t offset = block->offsets[source];
  mutex_.Unlock();
  return offset;
}

void CRKTime::ResetTimeOffsets() {
  platform::MutexLock lock(&cache_mutex_);
  cache_.local_offset = ComputeLocalOffset();
  cache_.offset_in_use = cache_.local_offset;
  // Set before the block is written, so that NoteSourceLocked finds the sources equal and forces
  // no refresh.
  cache_.source = 0;
  WriteStartOffsetsLocked(cache_.local_offset);
}

void CRKTime::SetLeapSeconds(int64_t when, int64_t before, int64_t after) {
  SharedBlock* block = View();
  if (!block) return;
  {
    platform::MutexLock lock(&cache_mutex_);
    if (!mutex_.Lock(kMutexWaitMilliseconds)) return;
    block->leap_when = when;
    block->leap_before = before;
    block->leap_after = after;
    mutex_.Unlock();
    // The cache follows only after the block was written, so this object uses the new values at
    // once and a skipped write changes neither.
    cache_.leap_when = when;
    cache_.leap_before = before;
    cache_.leap_after = after;
  }
  // Outside both locks: a file write has no business holding other processes.
  WriteLeapFile();
}

int64_t CRKTime::GetLeapWhen() {
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(monotonic_());
  return cache_.leap_when;
}

int64_t CRKTime::GetLeapBefore() {
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(monotonic_());
  return cache_.leap_before;
}

int64_t CRKTime::GetLeapAfter() {
  platform::MutexLock lock(&cache_mutex_);
  RefreshLocked(monotonic_());
  return cache_.leap_after;
}

bool CRKTime::SetLeapFilePath(const char* path) {
  if (!path) path = "";
  // The scan stops at 64 bytes: 63 characters pass and leave the last zeroed byte as terminator,
  // while 64 or more are refused before the old path is cleared.
  size_t n = strnlen(path, kPathSize);
  if (n >= kPathSize) return false;
  platform::MutexLock lock(&cache_mutex_);
  memset(leap_file_path_, 0, sizeof(leap_file_path_));
  memcpy(leap_file_path_, path, n);
  return true;
}
